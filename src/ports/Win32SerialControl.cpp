#include "Win32SerialControl.h"
#include "common/OutsideText.h"
#include "common/Texts.h"

#include <QStringList>
#include <QWinEventNotifier>

#include <windows.h>

#include <algorithm>

struct Win32SerialControl::Io
{
    HANDLE port = INVALID_HANDLE_VALUE;
    OVERLAPPED write{};  // the write under way; its event (manual reset) tells its end
    QByteArray writing;  // its bytes, kept until it has ended
    QByteArray pending;  // handed over since, to follow it
    std::unique_ptr<QWinEventNotifier> writeEnded;
};

namespace {
// The system's words for an error code, without the full stop that the
// texts put after them.
QString systemReason(DWORD code)
{
    return Texts::asReason(qt_error_string(int(code)));
}

// What a write or drain fails with once the port's device has gone away
// (an adapter unplugged) or its line was hung up: each driver has its own.
bool deviceWentAway(DWORD code)
{
    switch (code) {
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_ACCESS_DENIED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NOT_READY:  // Wine: the line was hung up
        return true;
    default:
        return false;
    }
}

// "COM3" as the system's device path; a path is kept as it is.
QString devicePath(const QString &device)
{
    return device.startsWith(QLatin1String("\\\\")) ? device : QStringLiteral("\\\\.\\") + device;
}
}  // namespace

Win32SerialControl::Win32SerialControl(SerialPlaces places)
    : m_places(std::move(places))
    , m_io(std::make_unique<Io>())
{
    m_io->write.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_io->writeEnded = std::make_unique<QWinEventNotifier>(m_io->write.hEvent);
    m_io->writeEnded->setEnabled(false);
    QObject::connect(m_io->writeEnded.get(), &QWinEventNotifier::activated, [this] { writeEnded(); });
}

Win32SerialControl::~Win32SerialControl()
{
    // Whoever followed the port may be gone already.
    m_step = nullptr;
    m_activity = nullptr;
    setPortOpen(false);
    m_io->writeEnded.reset();
    ::CloseHandle(m_io->write.hEvent);
}

QString Win32SerialControl::deviceToOpen() const
{
    return m_device.isEmpty() ? portName(m_commPort) : m_device;
}

CommError Win32SerialControl::cannotOpen(const QString &device, const QString &reason, CommError::Kind kind) const
{
    // A port named by its device needs it only once.
    const QString text = name() == device ? Texts::cannotOpen(device, reason) : Texts::cannotOpen(name(), device, reason);
    return CommError(OutsideText::shown(text).toStdString(), kind, device);
}

CommError Win32SerialControl::openError(const QString &device, unsigned long code) const
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return cannotOpen(device, Texts::PortDoesNotExist, CommError::Kind::Missing);
    case ERROR_ACCESS_DENIED:      // the port's driver: another program has it open
    case ERROR_SHARING_VIOLATION:  // the same, said by the system's own sharing check
    case ERROR_LOCK_VIOLATION:     // Wine: a Linux program holds the device exclusively
        return cannotOpen(device, Texts::PortInUse, CommError::Kind::Busy);
    default:
        return cannotOpen(device, systemReason(code), CommError::Kind::Other);
    }
}

bool Win32SerialControl::portOpen() const
{
    return m_io->port != INVALID_HANDLE_VALUE;
}

void Win32SerialControl::setPortOpen(bool open)
{
    if (!open) {
        if (portOpen()) {
            m_io->writeEnded->setEnabled(false);
            m_io->pending.clear();
            // A write still under way is cancelled, so that the close never
            // waits for a stalled line.
            abandonWrite();
            ::CloseHandle(m_io->port);
            m_io->port = INVALID_HANDLE_VALUE;
            tell(PortStep::Kind::Closed, m_openDevice);
        }
        m_failure.clear();
        return;
    }
    if (portOpen())
        throw CommError(Texts::portOpenAlready(name()).toStdString());
    m_failure.clear();
    const QString device = deviceToOpen();
    if (m_deviceGone)
        throw cannotOpen(device, Texts::SerialDeviceGone, CommError::Kind::Missing);
    const QString path = devicePath(device);
    // Not shared (0): the system refuses the port to every other program
    // while it is open here.
    const HANDLE port = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        throw openError(device, ::GetLastError());
    m_io->port = port;
    m_openDevice = path;
    tell(PortStep::Kind::Opened, path);
    const DWORD refused = applySettings();
    if (refused != ERROR_SUCCESS) {
        setPortOpen(false);
        // A name that opens but takes no serial port's calls has no port
        // behind it (Wine keeps such names for the ports it hides).
        if (refused == ERROR_INVALID_FUNCTION)
            throw cannotOpen(device, Texts::PortDoesNotExist, CommError::Kind::Missing);
        throw CommError(Texts::cannotSetUpPort(name(), m_settings, systemReason(refused)).toStdString());
    }
    tell(PortStep::Kind::LineSettingsApplied, m_settings);
    m_io->writeEnded->setEnabled(true);
}

unsigned long Win32SerialControl::applySettings()
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(m_io->port, &dcb))
        return ::GetLastError();
    dcb.BaudRate = DWORD(m_line.baud);
    dcb.ByteSize = BYTE(m_line.dataBits);
    switch (m_line.parity) {
    case SerialLine::Parity::None: dcb.Parity = NOPARITY; break;
    case SerialLine::Parity::Even: dcb.Parity = EVENPARITY; break;
    case SerialLine::Parity::Odd: dcb.Parity = ODDPARITY; break;
    case SerialLine::Parity::Mark: dcb.Parity = MARKPARITY; break;
    case SerialLine::Parity::Space: dcb.Parity = SPACEPARITY; break;
    }
    switch (m_line.stopBits) {
    case SerialLine::StopBits::One: dcb.StopBits = ONESTOPBIT; break;
    case SerialLine::StopBits::OneAndHalf: dcb.StopBits = ONE5STOPBITS; break;
    case SerialLine::StopBits::Two: dcb.StopBits = TWOSTOPBITS; break;
    }
    dcb.fBinary = TRUE;
    dcb.fParity = m_line.parity == SerialLine::Parity::None ? FALSE : TRUE;
    // No flow control, as on Linux: neither the modem lines nor XON/XOFF
    // hold the output back, and DTR and RTS stay raised, as a terminal
    // raises them when it opens.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    // A line error must not stop the writes until someone clears it.
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(m_io->port, &dcb))
        return ::GetLastError();
    // Reads (there are none) return at once; writes have no time limit of
    // their own: the transfer watches the line and gives up on a stall.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(m_io->port, &timeouts))
        return ::GetLastError();
    return ERROR_SUCCESS;
}

void Win32SerialControl::output(const QByteArray &bytes)
{
    if (!portOpen()) {
        if (m_failure.isEmpty())
            m_failure = Texts::portNotOpen(name());
        return;
    }
    m_io->pending += bytes;
    if (m_io->writing.isEmpty() && m_failure.isEmpty())
        startWrite();
}

void Win32SerialControl::startWrite()
{
    m_io->writing.swap(m_io->pending);
    OVERLAPPED &write = m_io->write;
    write.Internal = write.InternalHigh = 0;
    write.Offset = write.OffsetHigh = 0;
    // Done at once or later, the write's end is told by its event.
    if (::WriteFile(m_io->port, m_io->writing.constData(), DWORD(m_io->writing.size()), nullptr, &write))
        return;
    const DWORD code = ::GetLastError();
    if (code == ERROR_IO_PENDING)
        return;
    m_io->pending.prepend(m_io->writing);
    m_io->writing.clear();
    ::ResetEvent(write.hEvent);
    failWith(code);
    // Whoever waits for the line hears of it from the event loop.
    QMetaObject::invokeMethod(m_io->writeEnded.get(), [this] { notifyActivity(); }, Qt::QueuedConnection);
}

void Win32SerialControl::writeEnded()
{
    if (m_io->writing.isEmpty()) {
        // The end of a write that was cancelled and waited for.
        ::ResetEvent(m_io->write.hEvent);
        return;
    }
    if (!HasOverlappedIoCompleted(&m_io->write))
        return;
    // The notifier looks at the event again after this: it must not find
    // it still set.
    ::ResetEvent(m_io->write.hEvent);
    DWORD written = 0;
    const bool done = ::GetOverlappedResult(m_io->port, &m_io->write, &written, FALSE);
    const DWORD code = done ? ERROR_SUCCESS : ::GetLastError();
    // What a write left goes first in the next one.
    m_io->pending.prepend(m_io->writing.mid(int(written)));
    m_io->writing.clear();
    if (!done)
        failWith(code);
    else if (!m_io->pending.isEmpty())
        startWrite();
    notifyActivity();
}

void Win32SerialControl::abandonWrite()
{
    if (m_io->writing.isEmpty())
        return;
    ::CancelIoEx(m_io->port, &m_io->write);
    // The write ends at once when cancelled; its buffer and OVERLAPPED must
    // outlive it.
    DWORD written = 0;
    ::GetOverlappedResult(m_io->port, &m_io->write, &written, TRUE);
    m_io->writing.clear();
    ::ResetEvent(m_io->write.hEvent);
}

void Win32SerialControl::failWith(unsigned long code)
{
    if (m_failure.isEmpty())
        m_failure = lineFailure(code);
}

QString Win32SerialControl::lineFailure(unsigned long code) const
{
    const QString reason = systemReason(code);
    return deviceWentAway(code) ? Texts::portLineLost(name(), m_openDevice, reason) : Texts::portFailed(name(), reason);
}

qint64 Win32SerialControl::systemQueueBytes() const
{
    DWORD errors = 0;
    COMSTAT status{};
    if (portOpen() && ::ClearCommError(m_io->port, &errors, &status))
        return status.cbOutQue;
    return 0;
}

qint64 Win32SerialControl::bytesWaiting() const
{
    if (!portOpen())
        return 0;
    // A driver that holds a write until its bytes are on the line counts
    // them in its queue; one that takes them at once counts them there
    // after the write's end: the write's bytes are counted only once.
    return m_io->pending.size() + std::max<qint64>(m_io->writing.size(), systemQueueBytes());
}

bool Win32SerialControl::hasRoomFor(int nextBytes) const
{
    // One chunk may wait behind the write under way, so that the line does
    // not pause between writes.
    return portOpen() && m_failure.isEmpty() && m_io->pending.isEmpty()
        && bytesWaiting() + nextBytes <= OutputBufferSize;
}

int Win32SerialControl::lineMilliseconds(int bytes) const
{
    return m_line.milliseconds(bytes);
}

void Win32SerialControl::notifyActivity()
{
    if (m_activity)
        m_activity();
}

bool Win32SerialControl::drainLine()
{
    if (!portOpen()) {
        if (m_failure.isEmpty())
            m_failure = Texts::portNotOpen(name());
        return false;
    }
    // What the system queue no longer counts may still sit in the UART.
    if (!::FlushFileBuffers(m_io->port)) {
        const DWORD code = ::GetLastError();
        if (m_failure.isEmpty())
            m_failure = deviceWentAway(code) ? Texts::portLineLost(name(), m_openDevice, systemReason(code))
                                             : Texts::lastBytesNotOut(name(), systemReason(code));
        return false;
    }
    if (m_failure.isEmpty())
        tell(PortStep::Kind::Drained, name());
    return m_failure.isEmpty();
}

void Win32SerialControl::discardOutput()
{
    if (!portOpen())
        return;
    m_io->pending.clear();
    ::PurgeComm(m_io->port, PURGE_TXABORT | PURGE_TXCLEAR);
    abandonWrite();
}

void Win32SerialControl::tell(PortStep::Kind kind, const QString &detail) const
{
    if (m_step)
        m_step(PortStep{kind, detail});
}
