#include "TransferEngine.h"

#include "common/Formats.h"
#include "common/Texts.h"
#include "ports/SerialControl.h"
#include "transfer/Clock.h"
#include "transfer/DeclareDLL.h"

#include <algorithm>

TransferEngine::TransferEngine(SerialControl &serial, DeclareDLL &usb, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_serial(serial)
    , m_usb(usb)
    , m_clock(clock)
{
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, [this] {
        if (this->usb()) {
            sendNextChunk();
        } else {
            m_state = State::WaitingForRoom;
            checkSerialLine();
        }
    });
    m_lineCheck.setSingleShot(true);
    connect(&m_lineCheck, &QTimer::timeout, this, &TransferEngine::checkSerialLine);
    m_programming.setSingleShot(true);
    m_programming.setTimerType(Qt::PreciseTimer);
    connect(&m_programming, &QTimer::timeout, this, &TransferEngine::programmingTimerTick);
    m_usbGiveUp.setSingleShot(true);
    connect(&m_usbGiveUp, &QTimer::timeout, this, &TransferEngine::giveUpUsbCall);
}

TransferEngine::~TransferEngine()
{
    m_serial.setActivityHandler({});
    // A device left open, or in a call that has not returned, is closed in
    // the driver's thread after that call, also once the engine is gone.
    if (usb() && (m_usbCalls.busy() || m_usb.deviceOpen()))
        m_usbCalls.run(m_usb.closeCall());
}

double TransferEngine::elapsed() const
{
    return m_clock.seconds() - m_startTime;
}

int TransferEngine::scaled(int ms) const
{
    return std::max(1, static_cast<int>(ms * m_timeScale));
}

bool TransferEngine::start(const TransferJob &job)
{
    if (running())
        return false;
    reset();
    m_job = job;
    m_startTime = m_clock.seconds();
    emit started(m_job.totalBytes, elapsed());

    if (usb()) {
        QString why;
        if (!m_usb.driverAvailable(&why)) {
            fail(TransferFailure::Kind::UsbDriverMissing, why, Texts::UsbLibraryMissingLine, 0);
            return false;
        }
        if (m_usbChipCheck) {
            // The driver's list can take seconds: it is asked in its thread.
            auto chips = std::make_shared<QList<d2xx::FtdiDevice>>();
            runUsbCall(State::Listing, m_usb.listCall(chips), [this, chips] { usbChipsListed(*chips); });
        } else {
            openUsb();
        }
        return true;
    }
    {
        try {
            m_serial.setPortOpen(true);
        } catch (const CommError &error) {
            m_openError = {error.kind(), error.device().isEmpty() ? m_serial.portDevice() : error.device(),
                           error.group()};
            fail(TransferFailure::Kind::PortNotOpened, QString::fromStdString(error.what()),
                 Texts::portNotOpened(portName()), 0);
            return false;
        }
        m_serial.setActivityHandler([this] { serialActivity(); });
    }
    m_transportOpen = true;
    return beginSending();
}

void TransferEngine::usbChipsListed(const QList<d2xx::FtdiDevice> &chips)
{
    const TransferFailure refused = m_usbChipCheck(chips);
    if (!refused.message.isEmpty()) {
        fail(refused.kind, refused.message, refused.statusLine, 0);
        return;
    }
    openUsb();
}

void TransferEngine::openUsb()
{
    // A device that did not open shows itself at the first poll, as the
    // window has always told it: through the USB error.
    m_transportOpen = true;
    runUsbCall(State::Opening, m_usb.openCall(m_job.usbSerial, m_job.usbPath), [this] { usbOpened(); });
}

void TransferEngine::listUsbChips(std::function<void(const QList<d2xx::FtdiDevice> &chips)> answer)
{
    auto chips = std::make_shared<QList<d2xx::FtdiDevice>>();
    m_usbCalls.run(m_usb.listCall(chips), [chips, answer = std::move(answer)] { answer(*chips); });
}

void TransferEngine::usbOpened()
{
    m_usbDeviceOpened = m_usb.deviceOpen();
    beginSending();
}

// The port or device is open: the file is opened and the first chunk follows.
bool TransferEngine::beginSending()
{
    m_state = State::Pausing;
    emit opened();

    if (!m_job.image.isEmpty()) {
        m_reader.open(m_job.image);
    } else if (!m_reader.open(m_job.path, m_job.identity, m_job.totalBytes)) {
        const bool changed = m_reader.changed();
        const QString why = m_reader.error();
        closeThen([this, changed, why] {
            fail(changed ? TransferFailure::Kind::FileChanged : TransferFailure::Kind::FileUnreadable,
                 Texts::fileCannotBeRead(m_job.path.text(), why),
                 changed ? Texts::NothingSentFileChanged : Texts::NothingSentFileUnreadable, 0);
        });
        return false;
    }
    if (m_reader.atEnd())
        endOfLoop();
    else
        pauseThenSend();
    return running();
}

void TransferEngine::runUsbCall(State state, std::function<void()> call, std::function<void()> report)
{
    m_state = state;
    const quint64 transfer = m_transferNumber;
    m_usbCalls.run(std::move(call), [this, transfer, report = std::move(report)] {
        if (transfer != m_transferNumber)
            return;  // given up, or abandoned
        m_usbGiveUp.stop();
        report();
    });
    if (m_stopRequested)
        m_usbGiveUp.start(m_stoppedStallLimitMs);
    else if (state == State::Closing && m_reachedEnd)
        m_usbGiveUp.start(m_usbCloseLimitMs);
}

// A driver call has not returned within its limit: Stop came and the
// stopped-stall limit passed, or a close after the whole image took longer
// than the close limit. The transfer goes on without it: the device is
// closed in the driver's thread once the call returns.
void TransferEngine::giveUpUsbCall()
{
    if (!usb()
        || (m_state != State::Listing && m_state != State::Opening && m_state != State::Writing
            && m_state != State::Closing))
        return;
    ++m_transferNumber;
    // The end of the program does not wait for it either.
    m_usbCalls.giveUp();
    if (m_state == State::Closing && m_reachedEnd) {
        // The whole image is handed over: it is not stopped, the machine
        // programs it. The close handed over already closes the chip.
        m_transportOpen = false;
        finishSending(true);
        return;
    }
    m_usbCalls.run(m_usb.closeCall());
    m_transportOpen = false;
    m_reader.close();
    m_step.stop();
    emit sendingEnded(false);
    m_state = State::Idle;
    emit stopped(m_handedOver);
}

void TransferEngine::closeThen(std::function<void()> next)
{
    if (!usb() || !m_transportOpen) {
        closeTransport();
        next();
        return;
    }
    m_transportOpen = false;
    runUsbCall(State::Closing, m_usb.closeCall(), std::move(next));
}

void TransferEngine::pauseThenSend()
{
    // Everything that waits in the event loop (a Stop, the timers, repaints)
    // runs before the next chunk.
    m_state = State::Pausing;
    m_step.start();
}

void TransferEngine::sendNextChunk()
{
    m_state = State::Pausing;
    if (!m_reader.read(m_chunk)) {
        const qint64 delivered = usb() ? m_handedOver : serialDelivered();
        const QString why = m_reader.error();
        const bool changed = m_reader.changed();
        closeThen([this, delivered, why, changed] {
            if (changed) {
                fail(TransferFailure::Kind::FileChanged,
                     Texts::fileChanged(m_job.path.text(), delivered, m_job.totalBytes),
                     Texts::FileChangedLine, delivered);
                return;
            }
            fail(TransferFailure::Kind::FileUnreadable,
                 Texts::fileCannotBeRead(m_job.path.text(), why) + QLatin1Char('\n')
                     + Texts::transferStoppedAt(delivered, m_job.totalBytes),
                 Texts::transferFailedAt(delivered, m_job.totalBytes), delivered);
        });
        return;
    }
    if (m_chunk.isEmpty()) {  // the file became shorter since the check
        endOfLoop();
        return;
    }
    m_taken += m_chunk.size();
    emit chunkTaken(m_chunk, m_taken);

    if (usb()) {
        // The write's own copy: the library takes a writable buffer.
        auto result = std::make_shared<DeclareDLL::WriteResult>(DeclareDLL::WriteResult::StatusFailed);
        runUsbCall(State::Writing, m_usb.writeCall(m_chunk, result), [this, result] { usbChunkWritten(*result); });
        return;
    }
    m_serial.output(m_chunk);
    if (!m_serial.failure().isEmpty()) {
        serialFailed();
        return;
    }
    m_lastWaiting = m_serial.bytesWaiting();
    m_sinceLineMoved.start();
    chunkHandedOver();
}

void TransferEngine::usbChunkWritten(DeclareDLL::WriteResult result)
{
    m_state = State::Pausing;
    {
        if (result != DeclareDLL::WriteResult::Written) {
            QString message = Texts::UsbError;
            if (result == DeclareDLL::WriteResult::ReceiveQueueFlooded)
                message += QLatin1Char('\n') + Texts::UsbFlooded;
            if (!m_usb.failureCause().isEmpty())
                message += QLatin1Char('\n') + m_usb.failureCause();
            qint64 delivered = m_handedOver;
            if (result == DeclareDLL::WriteResult::WriteShort) {
                message += QLatin1Char('\n') + Texts::usbShortWrite(m_usb.bytesWritten(), m_chunk.size());
                delivered += m_usb.bytesWritten();
            }
            // Closed, so that the next transfer opens the device afresh (it
            // may have been unplugged and plugged in again).
            const TransferFailure::Kind kind =
                m_usbDeviceOpened ? TransferFailure::Kind::UsbError : TransferFailure::Kind::UsbNotOpened;
            closeThen([this, kind, message, delivered] { fail(kind, message, Texts::UsbError, delivered); });
            return;
        }
    }
    chunkHandedOver();
}

void TransferEngine::chunkHandedOver()
{
    m_handedOver += m_chunk.size();
    emit progress(m_taken, m_job.totalBytes, elapsed());

    const bool stopNow = m_stopRequested && !m_stopDuringWrite;
    m_stopDuringWrite = false;
    if (m_reader.atEnd() || stopNow)
        endOfLoop();
    else
        pauseThenSend();
}

void TransferEngine::serialActivity()
{
    if (m_state == State::WaitingForRoom || m_state == State::Draining)
        checkSerialLine();
}

bool TransferEngine::lineStalled(int limitMs) const
{
    return m_sinceLineMoved.isValid() && m_sinceLineMoved.elapsed() >= limitMs;
}

void TransferEngine::checkSerialLine()
{
    if (m_state != State::WaitingForRoom && m_state != State::Draining)
        return;
    if (!m_serial.failure().isEmpty() || !m_serial.portOpen()) {
        serialFailed();
        return;
    }
    const qint64 waiting = m_serial.bytesWaiting();
    if (waiting < m_lastWaiting || !m_sinceLineMoved.isValid())
        m_sinceLineMoved.start();
    m_lastWaiting = waiting;

    if (m_state == State::WaitingForRoom && m_serial.hasRoomFor(ChunkSize)) {
        m_lineCheck.stop();
        sendNextChunk();
        return;
    }
    if (m_state == State::Draining && waiting == 0) {
        m_lineCheck.stop();
        if (!m_serial.drainLine()) {
            serialFailed();
            return;
        }
        closeTransport();
        finishSending(m_reachedEnd);
        return;
    }

    const int limit = m_stopRequested ? m_stoppedStallLimitMs : m_stallLimitMs;
    if (lineStalled(limit)) {
        m_lineCheck.stop();
        if (m_stopRequested) {
            stopAtOnce();
        } else {
            const qint64 delivered = serialDelivered();
            const QString port = portName();
            closeTransport();
            fail(TransferFailure::Kind::LineStalled,
                 Texts::lineTakesNothing(port, waiting, oneDecimal(limit / 1000.0)) + QLatin1Char('\n')
                     + Texts::transferStoppedAt(delivered, m_job.totalBytes),
                 Texts::transferFailedAt(delivered, m_job.totalBytes), delivered);
        }
        return;
    }
    // Look again when the line should have taken what stands in the way, or
    // when the line would count as stalled; the port's own notifications
    // usually come first.
    const qint64 ahead = m_state == State::Draining ? waiting : ChunkSize;
    const int lineMs = m_serial.lineMilliseconds(static_cast<int>(std::clamp<qint64>(ahead, 1, 1 << 20)));
    const int untilStalled = std::max<qint64>(1, limit - m_sinceLineMoved.elapsed());
    m_lineCheck.start(std::clamp(lineMs, 1, untilStalled));
}

void TransferEngine::endOfLoop()
{
    // Whatever Stop said: once the whole file is handed over, it is on its
    // way to the machine, which will program it.
    m_reachedEnd = m_reader.atEnd();
    m_reader.close();
    if (usb()) {
        closeThen([this] { finishSending(m_reachedEnd); });
        return;
    }
    m_state = State::Draining;
    emit loopEnded(m_reachedEnd);
    checkSerialLine();
}

void TransferEngine::finishSending(bool reachedEnd)
{
    emit sendingEnded(reachedEnd);
    if (!reachedEnd) {
        m_state = State::Idle;
        emit stopped(m_handedOver);
    } else if (m_taken != m_job.totalBytes) {
        fail(TransferFailure::Kind::FileChanged, Texts::fileChanged(m_job.path.text(), m_taken, m_job.totalBytes),
             Texts::FileChangedLine, m_handedOver);
    } else {
        startProgramming();
    }
}

void TransferEngine::startProgramming()
{
    m_state = State::Programming;
    emit programmingStarted(m_job.sizeOk);
    if (!m_job.sizeOk) {
        finish();
        return;
    }
    m_sinceProgrammingStarted.start();
    m_programmingTicks = 0;
    if (!m_ownerCountsWait)
        nextProgrammingTick();
}

qint64 TransferEngine::programmingSecondMs() const
{
    return scaled(1000);
}

bool TransferEngine::programmingWaitOver() const
{
    return m_sinceProgrammingStarted.elapsed() >= ProgrammingSeconds * programmingSecondMs();
}

// Wakes up at the next whole second of the wait as the clock measures it;
// a timer that comes early only means one more look.
void TransferEngine::nextProgrammingTick()
{
    const qint64 second = programmingSecondMs();
    const qint64 elapsed = m_sinceProgrammingStarted.elapsed();
    m_programming.start(int((elapsed / second + 1) * second - elapsed));
}

void TransferEngine::programmingTimerTick()
{
    if (m_state != State::Programming)
        return;
    const int secondsDone =
        int(std::min<qint64>(m_sinceProgrammingStarted.elapsed() / programmingSecondMs(), ProgrammingSeconds));
    // Every second of the countdown is told, also when a tick came late.
    while (m_programmingTicks < secondsDone)
        emit programmingTick(++m_programmingTicks, ProgrammingSeconds);
    if (programmingWaitOver())
        finish();
    else if (!m_ownerCountsWait)
        nextProgrammingTick();
    else
        waitForTheRestOfTheProgrammingWait();
}

void TransferEngine::waitForTheRestOfTheProgrammingWait()
{
    const qint64 rest = ProgrammingSeconds * programmingSecondMs() - m_sinceProgrammingStarted.elapsed();
    m_programming.start(int(std::max<qint64>(1, rest)));
}

void TransferEngine::programmingDone()
{
    if (m_state != State::Programming)
        return;
    if (programmingWaitOver())
        finish();
    else
        waitForTheRestOfTheProgrammingWait();
}

void TransferEngine::finish()
{
    m_programming.stop();
    m_state = State::Idle;
    const double seconds = elapsed();
    emit finished(finishTime(seconds), seconds);
}

void TransferEngine::stop()
{
    if (!sending())
        return;
    m_stopRequested = true;
    // The chunk being written counts as handed over before the Stop, as it
    // was taken from the file: the one after it still goes out.
    m_stopDuringWrite = m_state == State::Writing;
    // A driver call that does not return is not waited for.
    if (m_state == State::Listing || m_state == State::Opening || m_state == State::Writing
        || m_state == State::Closing)
        m_usbGiveUp.start(m_stoppedStallLimitMs);
    // A line that has stopped taking bytes is not waited for any longer.
    if (m_state == State::WaitingForRoom || m_state == State::Draining)
        checkSerialLine();
}

void TransferEngine::stopAtOnce()
{
    const qint64 delivered = serialDelivered();
    m_reader.close();
    closeTransport();
    emit sendingEnded(false);
    m_state = State::Idle;
    emit stopped(delivered);
}

void TransferEngine::serialFailed()
{
    const QString why = m_serial.failure().isEmpty() ? Texts::PortClosed : m_serial.failure();
    const qint64 delivered = serialDelivered();
    closeTransport();
    fail(TransferFailure::Kind::PortFailed,
         why + QStringLiteral(".\n") + Texts::transferStoppedAt(delivered, m_job.totalBytes),
         Texts::transferFailedAt(delivered, m_job.totalBytes), delivered);
}

qint64 TransferEngine::serialDelivered() const
{
    return std::max<qint64>(0, m_handedOver - (m_transportOpen ? m_serial.bytesWaiting() : 0));
}

void TransferEngine::fail(TransferFailure::Kind kind, const QString &message, const QString &statusLine,
                          qint64 delivered)
{
    m_reader.close();
    m_step.stop();
    m_lineCheck.stop();
    m_programming.stop();
    m_usbGiveUp.stop();
    m_state = State::Idle;
    TransferFailure failure;
    failure.kind = kind;
    failure.message = message;
    failure.statusLine = statusLine;
    failure.delivered = delivered;
    if (kind == TransferFailure::Kind::PortNotOpened) {
        failure.portError = m_openError.kind;
        failure.device = m_openError.device;
        failure.group = m_openError.group;
    }
    m_openError = {};
    emit failed(failure);
}

void TransferEngine::closeTransport()
{
    if (!m_transportOpen)
        return;
    m_transportOpen = false;
    if (usb())
        return;  // closed in the driver's thread (closeThen)
    m_serial.setActivityHandler({});
    // After a complete drain nothing is left to drop; otherwise what still
    // waits is given up rather than waited for.
    if (m_serial.bytesWaiting() > 0 || !m_serial.failure().isEmpty())
        m_serial.discardOutput();
    m_serial.setPortOpen(false);
}

void TransferEngine::abandon()
{
    const bool wasRunning = running();
    const qint64 delivered = usb() ? m_handedOver : serialDelivered();
    m_reader.close();
    if (!usb())
        m_serial.setActivityHandler({});
    // The device is closed in the driver's thread, after the call under
    // way there; the owner's closeDevice() waits for that, within limits,
    // and the end of the program no longer does.
    ++m_transferNumber;
    m_usbCalls.giveUp();
    if (usb() && (m_usbCalls.busy() || m_usb.deviceOpen()))
        m_usbCalls.run(m_usb.closeCall());
    m_usbGiveUp.stop();
    m_transportOpen = false;
    m_step.stop();
    m_lineCheck.stop();
    m_programming.stop();
    m_state = State::Idle;
    if (wasRunning)
        emit abandoned(delivered);
}

QString TransferEngine::portName() const
{
    if (usb())
        return QStringLiteral("USB");
    return m_job.portName.isEmpty() ? SerialControl::portName(m_serial.commPort()) : m_job.portName;
}

PortInfo TransferEngine::serialPort() const
{
    PortInfo info;
    if (usb())
        return info;
    if (const std::optional<PortInfo> found = PortNames(m_serial.places()).port(m_serial.commPort()))
        info = *found;
    info.number = m_serial.commPort();
    const QString chosen = m_serial.portDevice();
    if (!chosen.isEmpty() && chosen != info.device) {
        // The name stands for another device by now.
        info = PortInfo();
        info.number = m_serial.commPort();
        info.device = chosen;
    }
    return info;
}

void TransferEngine::reset()
{
    m_taken = 0;
    m_handedOver = 0;
    m_stopRequested = false;
    m_stopDuringWrite = false;
    m_transportOpen = false;
    m_reachedEnd = false;
    m_programmingTicks = 0;
    m_lastWaiting = 0;
    m_sinceLineMoved.invalidate();
    m_chunk.clear();
}
