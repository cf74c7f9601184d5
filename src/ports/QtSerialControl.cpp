#include "QtSerialControl.h"
#include "DeviceNode.h"
#include "Processes.h"
#include "common/OutsideText.h"
#include "common/Texts.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

QtSerialControl::QtSerialControl(SerialPlaces places)
    : m_places(std::move(places))
{
    QObject::connect(&m_port, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError || !m_port.isOpen() || !m_failure.isEmpty())
            return;
        m_failure = portFailure();
        notifyActivity();
    });
    QObject::connect(&m_port, &QSerialPort::bytesWritten, [this] { notifyActivity(); });
    // However the port closes, its lock file goes with it (the flock goes
    // with the descriptor).
    QObject::connect(&m_port, &QIODevice::aboutToClose, [this] { m_lock.reset(); });
}

QtSerialControl::QtSerialControl(const QString &deviceFolder)
    : QtSerialControl([&] {
        SerialPlaces places;
        places.deviceFolder = deviceFolder;
        return places;
    }())
{
}

QtSerialControl::~QtSerialControl()
{
    if (m_port.isOpen())
        m_port.close();
}

namespace {
QSerialPort::Parity qtParity(SerialLine::Parity parity)
{
    switch (parity) {
    case SerialLine::Parity::Even: return QSerialPort::EvenParity;
    case SerialLine::Parity::Odd: return QSerialPort::OddParity;
    case SerialLine::Parity::Mark: return QSerialPort::MarkParity;
    case SerialLine::Parity::Space: return QSerialPort::SpaceParity;
    case SerialLine::Parity::None: break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits qtStopBits(SerialLine::StopBits stopBits)
{
    switch (stopBits) {
    case SerialLine::StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case SerialLine::StopBits::Two: return QSerialPort::TwoStop;
    case SerialLine::StopBits::One: break;
    }
    return QSerialPort::OneStop;
}
}  // namespace

namespace {
// The group that owns a device: the one a user must belong to.
QString owningGroup(const QByteArray &path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        if (const struct group *g = ::getgrgid(st.st_gid))
            return QString::fromLocal8Bit(g->gr_name);
    }
    return QStringLiteral("dialout");
}

bool permitted(const QByteArray &path)
{
    return ::access(path.constData(), R_OK | W_OK) == 0 || errno != EACCES;
}
}  // namespace

CommError QtSerialControl::cannotOpen(const QString &device, const QString &reason, CommError::Kind kind,
                                      const QString &group, bool ownRemedy) const
{
    // A port named by its device path needs it only once.
    const QString text = name() == device ? Texts::cannotOpen(device, reason) : Texts::cannotOpen(name(), device, reason);
    // The device's name, a lock file's name and the program it names come
    // from outside.
    return CommError(OutsideText::shown(text).toStdString(), kind, device, group, ownRemedy);
}

QString QtSerialControl::deviceToOpen() const
{
    if (!m_device.isEmpty())
        return m_device;
    if (const std::optional<PortInfo> info = PortNames(m_places).port(m_commPort))
        return info->device;
    throw CommError(Texts::cannotOpen(name(), Texts::PortDoesNotExist).toStdString(), CommError::Kind::Missing);
}

CommError QtSerialControl::openError(const QString &device) const
{
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return cannotOpen(device, Texts::PortDoesNotExist, CommError::Kind::Missing);
    case QSerialPort::PermissionError: {
        const QByteArray path = QFile::encodeName(device);
        if (!permitted(path)) {
            const QString group = owningGroup(path);
            return cannotOpen(device, Texts::serialNoPermission(group), CommError::Kind::NoPermission, group);
        }
        return cannotOpen(device, Texts::portInUseDetail(m_port.errorString()), CommError::Kind::Busy);
    }
    default:
        return cannotOpen(device, m_port.errorString(), CommError::Kind::Other);
    }
}

void QtSerialControl::checkLockName(const QString &device, const PortLock &lock, qint64 holder) const
{
    if (holder != PortLock::NotALockFile)
        return;
    const PortLock::NotAFile there = lock.notAFile();
    throw cannotOpen(device, Texts::lockNameNotAFile(lock.path(), there.what, there.owner), CommError::Kind::Busy, {},
                     true);
}

void QtSerialControl::checkStaleLock(const QString &device, const PortLock &lock) const
{
    const PortLock::StaleLock stale = lock.staleLockStays();
    if (stale.pid == 0)
        return;
    throw cannotOpen(device, Texts::staleLockOfAnotherUser(lock.path(), stale.pid, stale.owner), CommError::Kind::Busy,
                     {}, true);
}

bool QtSerialControl::lineLost() const
{
    if (m_port.error() == QSerialPort::ResourceError)
        return true;
    // An unplugged adapter takes its device with it; a hung-up line stays
    // but answers each call with an error of its own (EIO, EINVAL, ...).
    struct stat st {};
    return ::stat(QFile::encodeName(m_openDevice).constData(), &st) != 0 || lineHungUp();
}

QString QtSerialControl::portFailure() const
{
    const QString detail = m_port.errorString();
    return lineLost() ? Texts::portLineLost(name(), m_openDevice, detail) : Texts::portFailed(name(), detail);
}

bool QtSerialControl::lineHungUp() const
{
    if (!m_port.isOpen())
        return false;
    struct pollfd line {static_cast<int>(m_port.handle()), 0, 0};
    return ::poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR)) != 0;
}

bool QtSerialControl::checkLock(const QString &device, PortLock &lock)
{
    lock.setLookOnly(m_lookOnly);
    const qint64 holder = lock.holder();
    checkLockName(device, lock, holder);
    if (lock.staleHolder() != 0) {
        m_staleLockNote = Texts::staleLockWouldGo(lock.path(), lock.staleHolder());
        return false;
    }
    checkStaleLock(device, lock);
    if (holder == PortLock::UnknownHolder)
        throw cannotOpen(device, Texts::lockNamesNoProcess(lock.path()), CommError::Kind::Busy);
    if (holder != 0) {
        // The program that holds it, by the lock file's own word or else as
        // the system names the process. A lock file whose process number now
        // belongs to another program may be stale, or not: both are said.
        const QString named = lock.holderProgram();
        const QString running = Processes::name(holder);
        if (!named.isEmpty() && !running.isEmpty() && !Processes::isProgram(running, named))
            throw cannotOpen(device, Texts::lockNamesAnotherProgram(lock.path(), named, holder, running),
                             CommError::Kind::Busy);
        const QString program = named.isEmpty() ? running : named;
        if (program.isEmpty())
            throw cannotOpen(device, Texts::portInUseByProcess(holder, lock.path()), CommError::Kind::Busy);
        throw cannotOpen(device, Texts::portInUseByProgram(program, holder, lock.path()), CommError::Kind::Busy);
    }
    return true;
}

bool QtSerialControl::checkBeforeOpening(const QString &device)
{
    if (m_deviceGone)
        throw cannotOpen(device, Texts::SerialDeviceGone, CommError::Kind::Missing);
    // A pseudo-terminal made anew under the device's name keeps its path,
    // inode and device number; its node's change time tells it apart.
    if (!m_deviceNode.isEmpty() && DeviceNode::state(device, true) != m_deviceNode)
        throw cannotOpen(device, Texts::SerialDeviceGone, CommError::Kind::Missing);
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        throw cannotOpen(device, m_name.isEmpty() ? Texts::SerialDeviceGone : Texts::NoSuchSerialDevice,
                         CommError::Kind::Missing);
    if (!permitted(path)) {
        const QString group = owningGroup(path);
        throw cannotOpen(device, Texts::serialNoPermission(group), CommError::Kind::NoPermission, group);
    }
    // Other programs keep their lock files in the system's folder: with a
    // lock folder of our own, that name is honoured as well, and looked at
    // first.
    const QString lockFolder = m_places.lockFolder.isEmpty() ? PortLock::defaultFolder() : m_places.lockFolder;
    if (lockFolder != PortLock::systemFolder()) {
        PortLock qtsOwn(PortLock::systemFolder(), device);
        if (!checkLock(device, qtsOwn))
            return false;
    }
    PortLock lock(m_places.lockFolder, device);
    if (!checkLock(device, lock))
        return false;
    return true;
}

void QtSerialControl::takeLock(const QString &device)
{
    m_lock = std::make_unique<PortLock>(m_places.lockFolder, device);
    if (m_lock->take())
        return;
    const PortLock::NotAFile there = m_lock->notAFile();
    const PortLock::StaleLock stale = m_lock->staleLockStays();
    // These name their own remedy.
    const bool ownRemedy = !there.what.isEmpty() || stale.pid != 0 || m_lock->nameKeptChanging();
    const QString refused = !there.what.isEmpty() ? Texts::lockNameNotAFile(m_lock->path(), there.what, there.owner)
        : stale.pid != 0            ? Texts::staleLockOfAnotherUser(m_lock->path(), stale.pid, stale.owner)
        : m_lock->nameKeptChanging() ? Texts::lockNameKeptChanging(m_lock->path())
                                    : Texts::portInUseLockFile(m_lock->path());
    m_lock.reset();
    throw cannotOpen(device, refused, CommError::Kind::Busy, {}, ownRemedy);
}

void QtSerialControl::holdExclusively(const QString &device)
{
    if (::flock(static_cast<int>(m_port.handle()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        m_port.close();
        tell(PortStep::Kind::Closed, device);
        throw cannotOpen(device, Texts::PortInUse, CommError::Kind::Busy);
    }
    tell(PortStep::Kind::LockTaken, m_lock->path());
    refuseIfHeldByOthers(device);
}

namespace {
// Qt SerialPort takes a lock file of its own as it opens a port: in the
// shared lock folder, named after the name it is given, and it reads
// whatever it finds at that name in a way that waits (a FIFO that another
// user makes there holds the program for good). So it is given the device
// by a name that nobody else can know: a link with a random name, in a
// folder of our own that only we may look into. Its lock file then lands at
// a name that nobody can have taken before; the port's own lock file, by
// the real device's name, is ours (PortLock), and that code never waits.
class PrivateName
{
public:
    explicit PrivateName(const QString &device)
    {
        if (!m_folder.isValid())
            return;
        const QString name = QString::number(QRandomGenerator::system()->generate64(), 36)
            + QString::number(QRandomGenerator::system()->generate64(), 36);
        const QString link = m_folder.filePath(name);
        if (::symlink(QFile::encodeName(device).constData(), QFile::encodeName(link).constData()) == 0)
            m_path = link;
    }
    // Empty when no such name could be made.
    QString path() const { return m_path; }

private:
    QTemporaryDir m_folder;  // made by mkdtemp(): only its owner may look in
    QString m_path;
};
}  // namespace

void QtSerialControl::refuseIfHeldByOthers(const QString &device)
{
    // A terminal's exclusive mode, which a program sets to keep the port to
    // itself, keeps everyone out but root; so, run as root, the programs
    // that have the port open are looked for as well, and the port refused
    // as it would be to anyone else.
    if (::geteuid() != 0)
        return;
    const QList<Processes::Process> holders = Processes::holding(device);
    if (holders.isEmpty())
        return;
    QStringList named;
    for (const Processes::Process &holder : holders)
        named << Texts::programAndProcess(holder.name, holder.pid);
    m_port.close();
    tell(PortStep::Kind::Closed, device);
    throw cannotOpen(device, Texts::portHeldByOthers(named), CommError::Kind::Busy);
}

void QtSerialControl::tell(PortStep::Kind kind, const QString &detail) const
{
    if (m_step)
        m_step(PortStep{kind, detail});
}

void QtSerialControl::setPortOpen(bool open)
{
    if (!open) {
        if (m_port.isOpen()) {
            const QString lockFile = m_lock ? m_lock->path() : QString();
            m_port.close();
            tell(PortStep::Kind::Closed, m_openDevice);
            if (!lockFile.isEmpty())
                tell(PortStep::Kind::LockReleased, lockFile);
        }
        m_failure.clear();
        return;
    }
    if (m_port.isOpen())
        throw CommError(Texts::portOpenAlready(name()).toStdString());
    m_failure.clear();
    m_staleLockNote.clear();
    const QString device = deviceToOpen();
    if (!checkBeforeOpening(device))
        return;
    takeLock(device);
    {
        // Where no private name can be made (no temporary folder), Qt
        // SerialPort's lock file goes by the device's own name.
        const PrivateName privateName(device);
        m_port.setPortName(privateName.path().isEmpty() ? device : privateName.path());
        m_port.setReadBufferSize(InputBufferSize);
        if (!m_port.open(QIODevice::ReadWrite)) {
            m_lock.reset();
            throw openError(device);
        }
    }
    // The node looked at above may have been made anew before the open:
    // what was opened is checked as well, and left at once.
    if (!m_deviceNode.isEmpty() && DeviceNode::openState(m_port.handle()) != m_deviceNode) {
        m_port.close();
        m_lock.reset();
        throw cannotOpen(device, Texts::SerialDeviceGone, CommError::Kind::Missing);
    }
    m_openDevice = device;
    tell(PortStep::Kind::Opened, device);
    holdExclusively(device);
    m_port.clearError();
    const bool applied = m_port.setBaudRate(m_line.baud) && m_port.setParity(qtParity(m_line.parity))
        && m_port.setDataBits(static_cast<QSerialPort::DataBits>(m_line.dataBits))
        && m_port.setStopBits(qtStopBits(m_line.stopBits))
        && m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!applied) {
        const QString why = m_port.errorString();
        m_port.close();
        throw CommError(Texts::cannotSetUpPort(name(), m_settings, why).toStdString());
    }
    tell(PortStep::Kind::LineSettingsApplied, m_settings);
    m_failure.clear();
}

void QtSerialControl::output(const QByteArray &bytes)
{
    if (!m_port.isOpen()) {
        if (m_failure.isEmpty())
            m_failure = Texts::portNotOpen(name());
        return;
    }
    if (m_port.write(bytes) != bytes.size() && m_failure.isEmpty())
        m_failure = portFailure();
}

int QtSerialControl::systemQueueBytes() const
{
    int queued = 0;
    if (m_port.isOpen() && ::ioctl(static_cast<int>(m_port.handle()), TIOCOUTQ, &queued) == 0)
        return std::max(queued, 0);
    return 0;
}

int QtSerialControl::lineMilliseconds(int bytes) const
{
    return m_line.milliseconds(bytes);
}

qint64 QtSerialControl::bytesWaiting() const
{
    if (!m_port.isOpen())
        return 0;
    return m_port.bytesToWrite() + systemQueueBytes();
}

bool QtSerialControl::hasRoomFor(int nextBytes) const
{
    return m_port.isOpen() && m_port.bytesToWrite() == 0
        && systemQueueBytes() + nextBytes <= OutputBufferSize;
}

void QtSerialControl::setActivityHandler(std::function<void()> handler)
{
    m_activity = std::move(handler);
}

void QtSerialControl::notifyActivity()
{
    if (m_activity)
        m_activity();
}

void QtSerialControl::discardOutput()
{
    // Closing a terminal with output still queued blocks until it drains,
    // which on a stalled line may be never.
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

bool QtSerialControl::drainLine()
{
    if (!m_port.isOpen()) {
        if (m_failure.isEmpty())
            m_failure = Texts::portNotOpen(name());
        return false;
    }
    // What the system queue no longer counts may still sit in the UART.
    int drained;
    do
        drained = ::tcdrain(static_cast<int>(m_port.handle()));
    while (drained != 0 && errno == EINTR);
    if (drained != 0) {
        const QString detail = QString::fromLocal8Bit(::strerror(errno));
        if (m_failure.isEmpty())
            m_failure = lineLost() ? Texts::portLineLost(name(), m_openDevice, detail)
                                   : Texts::lastBytesNotOut(name(), detail);
        return false;
    }
    if (m_failure.isEmpty())
        tell(PortStep::Kind::Drained, name());
    return m_failure.isEmpty();
}
