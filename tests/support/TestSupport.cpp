/*
 * Provides the Linux test fixtures for the flashing window: scripted file dialogs and prompts that
 * record what they were shown, pseudo-terminals that stand in for serial ports, and temporary
 * device, sysfs and lock folders that describe them. makeWindow puts these fakes into a Platform
 * and hands ownership to the window, while TestWindow keeps raw pointers so tests can script and
 * inspect them. Other helpers fork child processes to hold device locks, flicker lock names or run
 * work under another user. They also run python3, sha256sum and dbus-daemon to check exported
 * files and databases with tools outside the program.
 */
#include "TestSupport.h"

#include "history/FlashHistory.h"

#include "ports/PortLock.h"

#include "ports/QtSerialControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <limits>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

bool ScriptedFileDialog::ShowOpen(QWidget *)
{
    // Every call is recorded, so a test can check which folder and preset name each opening of the
    // dialog started from.
    initDirsSeen << m_initDir;
    presetsSeen << m_fileName.text();
    if (whileOpen)
        whileOpen();
    // An empty queue means cancel; a queued empty optional is also a cancel but uses up its turn,
    // and a queued path is accepted as the chosen file.
    if (answers.isEmpty())
        return false;
    const std::optional<NativePath> answer = answers.dequeue();
    if (answer)
        m_fileName = *answer;
    return answer.has_value();
}

void RecordingPrompts::critical(const QString &title, const QString &text)
{
    shown.append({title, text, false});
    if (onCritical)
        onCritical();
}

bool RecordingPrompts::askYesNo(const QString &title, const QString &text)
{
    // askYesNo and warnYesNo take from the same answers queue, so queued answers are consumed in
    // call order across both.
    shown.append({title, text, true});
    // With nothing queued, a plain question is answered yes.
    return answers.isEmpty() ? true : answers.dequeue();
}

int RecordingPrompts::chooseOne(const QString &title, const QString &text, const QStringList &items)
{
    choices.append({title, text, items});
    // Returns -1, meaning no choice, when no answer is queued.
    return choiceAnswers.isEmpty() ? -1 : choiceAnswers.dequeue();
}

bool RecordingPrompts::warnYesNo(const QString &title, const QString &text)
{
    shown.append({title, text, true, true});
    // Unlike askYesNo, a warning defaults to no when nothing is queued.
    return answers.isEmpty() ? false : answers.dequeue();
}

QStringList RecordingPrompts::criticalTexts() const
{
    QStringList texts;
    for (const Shown &s : shown)
        if (!s.question)
            texts << s.text;
    return texts;
}

namespace {
// Whether the system's lock folder holds a file at the lock name of the
// pseudo-terminal `slave` that this user cannot remove (another user's, as
// a run as root may leave one): Qt SerialPort would not open it.
bool lockNameTakenForGood(const QString &slave)
{
    // Root can remove any lock file, so for root no name is taken for good.
    if (::geteuid() == 0)
        return false;
    struct stat st {};
    const QString lockFile = PortLock::systemFolder() + QLatin1Char('/') + PortLock::fileName(slave);
    // lstat checks the entry itself, so a symbolic link is judged by its own owner; a file owned
    // by this user does not count.
    return ::lstat(QFile::encodeName(lockFile).constData(), &st) == 0 && st.st_uid != ::geteuid();
}
}  // namespace

PtyPeer::PtyPeer()
{
    // Pseudo-terminals whose names are taken for good in the lock folder are
    // held here, so that the next one asked for is another.
    static std::vector<int> passedOver;
    // Tries up to 64 pseudo-terminals; if all are taken, m_master ends at -1 and no notifier is
    // made.
    for (int attempt = 0; attempt < 64; ++attempt) {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0)
            return;
        if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            ::close(m_master);
            m_master = -1;
            return;
        }
        // ptsname gives the slave side's path, which is what the device folder links to and what
        // the lock name is derived from.
        m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
        if (!lockNameTakenForGood(m_slavePath))
            break;
        // Keeping the master open holds that terminal's number, so the next posix_openpt cannot
        // return the same one.
        passedOver.push_back(m_master);
        m_master = -1;
        m_slavePath.clear();
    }
    if (m_master < 0)
        return;
    // Raw mode on the shared terminal settings lets bytes pass unchanged, without echo or line
    // editing.
    termios t{};
    ::tcgetattr(m_master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_master, TCSANOW, &t);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    // Each time the master becomes readable, drain pulls everything waiting into `received`.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
}

PtyPeer::~PtyPeer()
{
    hangUp();
}

void PtyPeer::drain()
{
    if (m_master < 0)
        return;
    char buffer[4096];
    for (;;) {
        // The master is non-blocking, so the loop ends with -1 once the buffer is empty, or with 0
        // when the other side is gone.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<int>(n));
    }
}

void PtyPeer::setReading(bool on)
{
    // While reading is off, written bytes stay in the pseudo-terminal's buffer until the notifier
    // is enabled again.
    if (m_notifier)
        m_notifier->setEnabled(on);
}

void PtyPeer::hangUp()
{
    // The notifier goes first so it never watches a descriptor that has been closed; a second
    // hangUp does nothing.
    m_notifier.reset();
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

std::vector<std::unique_ptr<PtyPeer>> replacePseudoTerminal(PtyPeer &gone)
{
    std::vector<std::unique_ptr<PtyPeer>> newcomers;
    const QByteArray name = QFile::encodeName(gone.slavePath());
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        QTest::qFail("the pseudo-terminal to replace is not there", __FILE__, __LINE__);
        return newcomers;
    }
    // The old node's change time, taken before the close, is what the clock must pass.
    const timespec changed = st.st_ctim;
    gone.hangUp();
    // A guard against a clock that does not move: 10 s.
    for (int waited = 0; waited < 10000; ++waited) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > changed.tv_sec || (now.tv_sec == changed.tv_sec && now.tv_nsec > changed.tv_nsec))
            break;
        ::usleep(1000);
    }
    // Opens new pseudo-terminals until one takes the closed name, up to 1000; all of them are
    // returned so they stay open, and any that fail to open end the search.
    for (int made = 0; ::access(name.constData(), F_OK) != 0 && made < 1000; ++made) {
        newcomers.push_back(std::make_unique<PtyPeer>());
        if (!newcomers.back()->ok())
            break;
    }
    if (::access(name.constData(), F_OK) != 0)
        QTest::qFail("no new pseudo-terminal took the closed one's name", __FILE__, __LINE__);
    return newcomers;
}

void PtyPeer::type(const QByteArray &bytes)
{
    if (m_master >= 0)
        QVERIFY(::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size());
}

DeviceFolder::DeviceFolder()
{
    // The temporary folder gets separate dev, sys and lock subfolders, which places() hands out as
    // the serial places of a window.
    for (const char *sub : {"dev", "sys", "lock"})
        QDir(m_dir.path()).mkdir(QLatin1String(sub));
}

SerialPlaces DeviceFolder::places() const
{
    SerialPlaces places;
    places.deviceFolder = path();
    places.sysfsRoot = m_dir.filePath(QStringLiteral("sys"));
    places.lockFolder = m_dir.filePath(QStringLiteral("lock"));
    return places;
}

PtyPeer &DeviceFolder::addPort(int n, const std::function<void(PtyPeer &)> &beforeLink)
{
    // Port n appears under the name "com<n>", for example com3 for n = 3.
    return addDevice(QStringLiteral("com%1").arg(n), beforeLink);
}

PtyPeer &DeviceFolder::addDevice(const QString &name, const std::function<void(PtyPeer &)> &beforeLink)
{
    auto peer = std::make_unique<PtyPeer>();
    // The callback sees the peer before its name appears in the folder, so it can prepare state
    // that a scan must not see without.
    if (beforeLink)
        beforeLink(*peer);
    QFile::link(peer->slavePath(), QDir(path()).filePath(name));
    PtyPeer &ref = *peer;
    // A second device with the same name replaces the stored peer, which destroys and hangs up the
    // first.
    m_peers[name] = std::move(peer);
    return ref;
}

void DeviceFolder::addLink(const QString &name, const QString &target)
{
    const QFileInfo link(QDir(path()).filePath(name));
    QDir().mkpath(link.path());
    // The link is relative, so it resolves inside the temporary folder; for example, name
    // "serial/by-id/a" with target "com1" creates serial/by-id and points to "../../com1".
    const QString relative = QDir(link.path()).relativeFilePath(QDir(path()).filePath(target));
    ::symlink(QFile::encodeName(relative).constData(), QFile::encodeName(link.filePath()).constData());
}

void DeviceFolder::remove(const QString &name)
{
    QFile::remove(QDir(path()).filePath(name));
}

PtyPeer *DeviceFolder::peer(int n)
{
    return peer(QStringLiteral("com%1").arg(n));
}

PtyPeer *DeviceFolder::peer(const QString &name)
{
    auto it = m_peers.find(name);
    // Returns null for a name never added.
    return it == m_peers.end() ? nullptr : it->second.get();
}

QString DeviceFolder::deviceOf(const QString &name) const
{
    // Follows the link to the pseudo-terminal's real path; the result is empty when the link or
    // its target is gone.
    return QFileInfo(QDir(path()).filePath(name)).canonicalFilePath();
}

QString DeviceFolder::sysfsFolder(const QString &name)
{
    // As the kernel files a USB serial adapter: the character device's
    // number leads into the USB device's folder.
    struct stat st {};
    ::stat(QFile::encodeName(deviceOf(name)).constData(), &st);
    const QDir sys(m_dir.filePath(QStringLiteral("sys")));
    // The minor number names the USB device; for a node numbered 136:3 named com1, the tty folder
    // is devices/usb1/1-3/1-3:1.0/com1/tty/com1.
    const QString usbDevice = QStringLiteral("devices/usb1/1-%1").arg(minor(st.st_rdev));
    const QString tty = usbDevice + QStringLiteral("/1-%1:1.0/%2/tty/%2").arg(minor(st.st_rdev)).arg(name);
    sys.mkpath(tty);
    sys.mkpath(QStringLiteral("dev/char"));
    const QString number = QStringLiteral("dev/char/%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    // dev/char/136:3 then links to that tty folder, so a lookup by device number reaches it.
    QFile::link(sys.filePath(tty), sys.filePath(number));
    return sys.filePath(usbDevice);
}

void DeviceFolder::describe(const QString &name, const QString &product, const QString &maker, const QString &serial)
{
    const QDir usb(sysfsFolder(name));
    const std::pair<const char *, QString> attributes[] = {
        {"idVendor", QStringLiteral("0403")}, {"idProduct", QStringLiteral("6001")}, {"product", product}, {"manufacturer", maker}, {"serial", serial}};
    for (const auto &[file, value] : attributes) {
        QFile f(usb.filePath(QLatin1String(file)));
        f.open(QIODevice::WriteOnly);
        f.write(value.toUtf8() + '\n');
    }
}

void DeviceFolder::markWithoutHardware(const QString &name)
{
    const QDir sys(m_dir.filePath(QStringLiteral("sys")));
    // The call builds the folders and the dev/char link that the type file is written through.
    sysfsFolder(name);
    struct stat st {};
    ::stat(QFile::encodeName(deviceOf(name)).constData(), &st);
    // The path passes through the dev/char link, so the file lands inside the tty folder.
    QFile f(sys.filePath(QStringLiteral("dev/char/%1:%2/type").arg(major(st.st_rdev)).arg(minor(st.st_rdev))));
    f.open(QIODevice::WriteOnly);
    f.write("0\n");
}

BytesTemporaryDir::~BytesTemporaryDir()
{
    if (!isValid())
        return;
    // Deepest first, without following links.
    ::nftw(QFile::encodeName(path()).constData(),
           [](const char *entry, const struct stat *, int, struct FTW *) { return std::remove(entry); }, 16,
           FTW_DEPTH | FTW_PHYS);
}

namespace {
bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    // Fails on an open error or a short write.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}
}  // namespace

UsbSysfs::UsbSysfs()
{
    // Builds the bus and device-node folders, then a root hub and one other device at addresses 1
    // and 9.
    QDir(m_dir.path()).mkpath(QStringLiteral("sys/bus/usb/devices"));
    QDir(m_dir.path()).mkpath(QStringLiteral("dev/bus/usb/001"));
    addDevice(QStringLiteral("usb1"), QStringLiteral("1d6b"), QStringLiteral("0002"), 1);
    addDevice(QStringLiteral("1-4"), QStringLiteral("046d"), QStringLiteral("c077"), 9);
}

QString UsbSysfs::sysRoot() const
{
    return m_dir.filePath(QStringLiteral("sys"));
}

QString UsbSysfs::devRoot() const
{
    return m_dir.filePath(QStringLiteral("dev"));
}

void UsbSysfs::addDevice(const QString &port, const QString &vendor, const QString &product, int address)
{
    const QString device = sysRoot() + QStringLiteral("/bus/usb/devices/") + port;
    QDir().mkpath(device);
    writeText(device + QStringLiteral("/idVendor"), vendor + QLatin1Char('\n'));
    writeText(device + QStringLiteral("/idProduct"), product + QLatin1Char('\n'));
    writeText(device + QStringLiteral("/busnum"), QStringLiteral("1\n"));
    writeText(device + QStringLiteral("/devnum"), QStringLiteral("%1\n").arg(address));
    // Node names are three-digit and zero-padded under bus 001, which matches busnum 1; address 9
    // becomes 009.
    const QString node = devRoot() + QStringLiteral("/bus/usb/001/%1").arg(address, 3, 10, QLatin1Char('0'));
    writeText(node, QString());
    // Readable and writable by anyone, so opening the node succeeds whoever runs the test.
    QFile::setPermissions(node, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

QString UsbSysfs::addFtdiChip(const QString &port, int address, const QString &driver, const QString &tty,
                              const QString &serial)
{
    addDevice(port, QStringLiteral("0403"), QStringLiteral("6001"), address);
    // Serial and product text are written only when a serial is given.
    if (!serial.isEmpty()) {
        const QString device = sysRoot() + QStringLiteral("/bus/usb/devices/") + port;
        writeText(device + QStringLiteral("/serial"), serial + QLatin1Char('\n'));
        writeText(device + QStringLiteral("/product"), QStringLiteral("FT232R USB UART\n"));
    }
    // The interface folder is the port name plus ":1.0"; port "1-2" gives "1-2:1.0".
    const QString interface = sysRoot() + QStringLiteral("/bus/usb/devices/") + port + QStringLiteral(":1.0");
    QDir().mkpath(interface);
    if (!driver.isEmpty()) {
        const QString driverFolder = sysRoot() + QStringLiteral("/bus/usb/drivers/") + driver;
        QDir().mkpath(driverFolder);
        // The driver is given as a link to a folder under bus/usb/drivers, as sysfs shows it.
        QFile::link(driverFolder, interface + QStringLiteral("/driver"));
    }
    if (!tty.isEmpty())
        QDir().mkpath(interface + QLatin1Char('/') + tty);
    // Returns the device node, for example devRoot/bus/usb/001/005 for address 5.
    return devRoot() + QStringLiteral("/bus/usb/001/%1").arg(address, 3, 10, QLatin1Char('0'));
}

bool rewriteKeepingTimes(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return false;
    // The change time moves in the system clock's ticks of a few
    // milliseconds; a write within the tick of the file's last change would
    // leave it as it was, which no real rewrite after a check does.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Writes from offset 0 and then truncates to the new size, so a shorter content drops the
        // old tail.
        const bool written = ::pwrite(fd, bytes.constData(), bytes.size(), 0) == bytes.size()
            && ::ftruncate(fd, bytes.size()) == 0;
        // Putting back the old access and modification times leaves only the change time to show
        // the rewrite.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        const bool timesPutBack = ::futimens(fd, times) == 0;
        struct stat after;
        const bool seen = ::fstat(fd, &after) == 0;
        ::close(fd);
        if (!written || !timesPutBack || !seen)
            return false;
        // Success only once the change time differs; 200 tries with 5 ms pauses give up after
        // about a second.
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            return true;
        QTest::qSleep(5);
    }
    return false;
}

std::unique_ptr<TestWindow> makeWindow(const WindowOptions &options)
{
    // These defaults are shared by every window that names no folder of its own and last until the
    // program ends.
    static QTemporaryDir emptyDevices;
    static QTemporaryDir emptySystem;
    static QTemporaryDir locks;
    auto t = std::make_unique<TestWindow>();
    Platform p;
    p.serialPlaces.deviceFolder = options.deviceFolder.isEmpty() ? emptyDevices.path() : options.deviceFolder;
    p.serialPlaces.sysfsRoot = options.sysfsRoot.isEmpty() ? emptySystem.path() : options.sysfsRoot;
    p.serialPlaces.lockFolder = options.lockFolder.isEmpty() ? locks.path() : options.lockFolder;
    // The recording control wraps the Qt serial control; TestWindow keeps a raw pointer while the
    // Platform takes ownership.
    auto comm = std::make_unique<RecordingSerialControl>(std::make_unique<QtSerialControl>(p.serialPlaces));
    // No test ever opens a real serial port: only pseudo-terminals pass.
    comm->beforeOpen = refuseRealPorts(*comm);
    // Raw pointers are taken before each std::move, since the unique_ptr is empty afterward.
    t->comm = comm.get();
    p.comm = std::move(comm);
    auto dialog = std::make_unique<ScriptedFileDialog>();
    t->dialog = dialog.get();
    p.fileDialog = std::move(dialog);
    // With real message boxes asked for, no recording prompts are made and t->prompts is left as
    // it was.
    if (!options.messageBoxes) {
        auto prompts = std::make_unique<RecordingPrompts>();
        t->prompts = prompts.get();
        p.prompts = std::move(prompts);
    }
    p.usbLibrary = std::make_unique<d2xx::Library>(
        options.usbLibrary, options.libftdiFallback ? d2xx::Library::Fallback::Libftdi : d2xx::Library::Fallback::None);
    // A manual clock is made only on request; otherwise the Platform's own default stays.
    if (options.manualClock) {
        auto clock = std::make_unique<ManualClock>();
        t->clock = clock.get();
        p.clock = std::move(clock);
    }
    auto desktop = std::make_unique<RecordingDesktop>();
    t->desktop = desktop.get();
    p.desktop = std::move(desktop);
    p.timerScale = options.timerScale;
    // Facts that the test keeps and may change while the window runs.
    p.serialObstacles = std::make_unique<FactsObstacles>(options.facts ? options.facts : std::make_shared<GivenFacts>());
    t->own = std::make_unique<QTemporaryDir>();
    t->settingsFile = options.settingsFile.isEmpty() ? t->own->filePath(QStringLiteral("settings.conf"))
                                                     : options.settingsFile;
    t->historyFolder = options.historyFolder.isEmpty() ? t->own->filePath(QStringLiteral("state/flash-firmware"))
                                                       : options.historyFolder;
    // With user settings, the Platform gets an empty settings path, but t->settingsFile still
    // names the would-be file.
    p.settingsFile = options.userSettings ? QString() : t->settingsFile;
    p.historyFolder = t->historyFolder;
    TestWindow *raw = t.get();
    // The lambda holds a raw TestWindow pointer; this is sound because the window it goes to is
    // owned by that same TestWindow.
    p.endProgram = [raw] { ++raw->endProgramCalls; };
    t->window = std::make_unique<frmMicroPrj>(std::move(p));
    return t;
}

WindowOptions windowOptions(const DeviceFolder &devices)
{
    WindowOptions options;
    const SerialPlaces places = devices.places();
    options.deviceFolder = places.deviceFolder;
    options.sysfsRoot = places.sysfsRoot;
    options.lockFolder = places.lockFolder;
    return options;
}

bool finishScan(frmMicroPrj &window)
{
    // The scan is counted as finished once Timer1 stops, within serveUntil's default of 20
    // seconds.
    return serveUntil([&] { return !window.Timer1.isActive(); });
}

std::optional<QByteArray> reportAsNobody(const std::function<QByteArray()> &work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(pipeEnds[0]);
        // When running as root, the child drops all extra groups and moves to group and user 65534
        // before working; exit status 2 marks a failed drop, and 3 a short write.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const QByteArray report = work();
        ::_exit(::write(pipeEnds[1], report.constData(), report.size()) == report.size() ? 0 : 3);
    }
    ::close(pipeEnds[1]);
    QByteArray report;
    char buffer[1024];
    // Reads until end of file, which comes when the child exits, so reports larger than the pipe
    // buffer still pass.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<int>(n));
    ::close(pipeEnds[0]);
    int status = -1;
    // Any failed drop, failed work or short write gives nullopt instead of a partial report.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return report;
}

std::function<void()> refuseRealPorts(const SerialControl &control)
{
    // Captures the control by reference, so it must outlive the returned check.
    return [&control] {
        // A device that is not there cannot be opened anyway.
        const QString device = control.portDevice();
        // canonicalFilePath follows links such as com1 to the real node, so only devices that
        // resolve under /dev/pts/ pass.
        const QString real = QFileInfo(device).canonicalFilePath();
        if (!real.isEmpty() && !real.startsWith(QLatin1String("/dev/pts/")))
            throw CommError("test refuses to open a port that is not a pseudo-terminal: " + device.toStdString());
    };
}

RecordingDesktop::RecordingDesktop() = default;

void RecordingDesktop::transferEnded(Ending ending, const QString &text, bool notify)
{
    // A port that did not open is a failure to the desktop.
    const char *kind = ending == Ending::Finished ? "finished" : ending == Ending::Stopped ? "stopped" : "failed";
    // Records lines like "ended failed quiet <text>".
    calls << QStringLiteral("ended %1 %2 %3").arg(QLatin1String(kind), notify ? QStringLiteral("notify") : QStringLiteral("quiet"), text);
}

bool finishTransfer(frmMicroPrj &window, int timeoutMs)
{
    // Done when no transfer is running; timeoutMs bounds the wait.
    return serveUntil([&] { return !window.transferRunning(); }, timeoutMs);
}

OpenWatch::OpenWatch()
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

OpenWatch::~OpenWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OpenWatch::watch(const QString &path)
{
    // Watches only open events, and fails if inotify could not be set up.
    return m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
}

int OpenWatch::opens()
{
    int count = 0;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking, so once the queue is empty, read gives -1 and the count
        // so far is returned; each call counts only opens since the last call.
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return count;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            if (event->mask & IN_OPEN)
                ++count;
            // Each event is its fixed header followed by `len` bytes of name, so steps vary in
            // size.
            at += sizeof(struct inotify_event) + event->len;
        }
    }
}

QString sha256sumOf(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    // sha256sum prints "<hash>  <path>", so the first space-separated field is the hash; failure
    // or a 20 s timeout gives an empty string.
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

std::optional<QList<QStringList>> readCsvWithPython(const QString &path)
{
    QProcess python;
    // Python's csv module checks the export with a parser independent of the program; strict CSV
    // and strict UTF-8 make malformed input exit non-zero and yield nullopt.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8', errors='strict') as f:\n"
                                 "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n"),
                  path});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return std::nullopt;
    QList<QStringList> records;
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    for (const QJsonValue &row : rows) {
        QStringList record;
        for (const QJsonValue &field : row.toArray())
            record << field.toString();
        records << record;
    }
    return records;
}

QList<QStringList> exportedHistoryRows(const QString &folder)
{
    const FlashHistory history(folder);
    // No file and no waiting rows means no history at all, which gives an empty list.
    if (!QFile::exists(history.filePath()) && history.waitingRows() == 0)
        return {};
    QByteArray csv = FlashHistory::csvHeader();
    // lastRowsSpan with the largest int covers every row, oldest to newest.
    history.readSpan(history.lastRowsSpan(std::numeric_limits<int>::max()),
                     [&csv](const HistoryRecord &record) { csv += FlashHistory::csvOf(record); });
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("export.csv")));
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
        return {QStringList{QStringLiteral("unwritable")}};
    file.close();
    const std::optional<QList<QStringList>> records = readCsvWithPython(file.fileName());
    // The header row must equal FlashHistory::Columns exactly; it is dropped from the result.
    if (!records || records->isEmpty() || records->constFirst() != FlashHistory::Columns)
        return {QStringList{QStringLiteral("unreadable")}};
    return records->mid(1);
}

std::optional<QStringList> filesInDatabase(const QString &database)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sqlite3, sys\n"
                                 "db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True, timeout=5)\n"
                                 "json.dump([r[0] for r in db.execute('SELECT file FROM flashes ORDER BY local_id')], sys.stdout)\n"),
                  database});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return std::nullopt;
    QStringList files;
    for (const QJsonValue &file : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        files << file.toString();
    return files;
}

bool fillDatabaseWithPython(const QString &database, int rows, int message)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1])\n"
                                 "r = db.execute('SELECT station, host, started, program, size, sha256, port, device, ending, bytes, seconds FROM flashes ORDER BY local_id LIMIT 1').fetchone()\n"
                                 "db.executemany('INSERT INTO flashes (station, host, started, program, size, sha256, port, device, ending, bytes, seconds, file, message) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)',\n"
                                 "    (r + ('/fw/%d.bin' % i, 'm' * int(sys.argv[3])) for i in range(1, int(sys.argv[2]))))\n"
                                 "db.commit()\n"),
                  database, QString::number(rows), QString::number(message)});
    // An empty table leaves nothing to copy, so Python fails and the call returns false; up to 300
    // s are allowed for large fills.
    return python.waitForFinished(300000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

SqliteHolder::SqliteHolder(const QString &database)
{
    // The child takes an exclusive lock on the database and keeps it until a line arrives on its
    // standard input.
    process.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sqlite3, sys\n"
                                  "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                  "db.execute('BEGIN EXCLUSIVE')\n"
                                  "print('held', flush=True)\n"
                                  "sys.stdin.readline()\n"
                                  "db.execute('COMMIT')\n"),
                   database});
}

bool SqliteHolder::held()
{
    // Call this before relying on the lock: it waits up to 10 s for the child to report that it
    // holds it.
    return process.waitForReadyRead(10000) && process.readAll().startsWith("held");
}

void SqliteHolder::letGo()
{
    // The newline lets the child commit, which releases the lock; closing the channel also ends it
    // should the read still be waiting.
    process.write("\n");
    process.closeWriteChannel();
    process.waitForFinished(10000);
}

NamedProcess::NamedProcess(const QByteArray &name, const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and _exit.
        char ok = 1;
        if (!path.isEmpty()) {
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY);
            // With a device given, the child keeps it open under an exclusive non-blocking flock,
            // so others see the device as locked while the child lives.
            ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        }
        // PR_SET_NAME sets the process name that others see; the kernel keeps at most 15
        // characters of it.
        ok = ok && ::prctl(PR_SET_NAME, name.constData(), 0, 0, 0) == 0;
        // One byte tells the parent whether the open, lock and naming all worked.
        if (::write(ready[1], &ok, 1) != 1 || !ok)
            ::_exit(1);
        // Waits in pause until killed, holding the lock and the name meanwhile.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    // A failed fork gives no answer, and nothing is killed.
    const bool told = child > 0 && ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    // Only a child that reported success is kept; one that failed is killed and reaped at once.
    if (told && ok) {
        m_pid = child;
    } else if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

NamedProcess::~NamedProcess()
{
    // Reaps the child after killing it, so no zombie remains.
    if (m_pid > 0 && ::kill(static_cast<pid_t>(m_pid), SIGKILL) == 0)
        ::waitpid(static_cast<pid_t>(m_pid), nullptr, 0);
}

bool hasControlCharacters(const QString &text)
{
    // Counts only the Unicode Cc category; "\t", "\n" and "\x1b" all count.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString PrivateBus::start(const QString &folder, const QString &name)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty())
        return QStringLiteral("dbus-daemon is missing: apt-get install dbus-daemon");
    const QString config = folder + QLatin1Char('/') + name + QStringLiteral(".conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + config;
    // The bus listens in a new socket under `folder` and lets any client send, receive and own any
    // name.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <listen>unix:dir=%1</listen>\n"
                              "  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\"/>\n"
                              "    <allow receive_sender=\"*\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n")
                   .arg(folder)
                   .toUtf8());
    file.close();
    // The daemon's error output goes to the test's own, so start-up complaints show in the log.
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(program, {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                           QStringLiteral("--config-file=") + config});
    // --print-address writes the bus address as the first line; the loop waits until a whole line
    // is there, or until 10 s pass with no new data.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
    }
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon did not start: ") + daemon.errorString();
    return {};
}

PrivateBus::~PrivateBus()
{
    // Terminates the daemon and waits for it, so it never outlives the bus object.
    daemon.terminate();
    daemon.waitForFinished();
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    // Puts back the earlier value, or unsets a variable that did not exist before.
    if (m_was)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

LockNameTaken::LockNameTaken(const QString &path, const QString &kind)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    // Each kind builds a different non-lock-file object at the name; an unknown kind makes
    // nothing.
    if (kind == QLatin1String("FIFO")) {
        m_fifo = path;
        m_made = ::mkfifo(name.constData(), 0644) == 0;
    } else if (kind == QLatin1String("link to a FIFO")) {
        // The link variant makes the FIFO under "<path>.fifo" and points the lock name at it.
        m_fifo = path + QStringLiteral(".fifo");
        m_made = ::mkfifo(QFile::encodeName(m_fifo).constData(), 0644) == 0
            && ::symlink(QFile::encodeName(m_fifo).constData(), name.constData()) == 0;
    } else if (kind == QLatin1String("folder")) {
        m_made = ::mkdir(name.constData(), 0755) == 0;
    } else if (kind == QLatin1String("device")) {
        // A device like /dev/null: opening it would not wait, but it is no
        // lock file either.
        m_made = ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    }
    // Only FIFO kinds get a watcher thread.
    if (!m_made || m_fifo.isEmpty())
        return;
    m_writer = std::thread([this, fifo = QFile::encodeName(m_fifo)] {
        // A non-blocking open for writing succeeds only while a reader has
        // the FIFO open (or waits in its open()).
        for (int tick = 0; !m_done; ++tick) {
            // From tick 60 on, every 50 ms tick checks whether a reader has the FIFO open, and
            // records in m_waitedOn that someone waited on it.
            if (tick >= 60) {  // three seconds
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_waitedOn = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

LockNameFlicker::LockNameFlicker(const QString &path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    m_child = ::fork();
    if (m_child == 0) {
        // Never outlives the test, whatever ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // When running as root, the child moves to group and user 65534 before creating anything.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        unsigned seed = static_cast<unsigned>(::getpid());
        // Repeatedly creates the FIFO, keeps it for up to 2 ms, removes it and stays away for up
        // to 2 ms, so the name comes and goes.
        for (;;) {
            ::mkfifo(name.constData(), 0644);
            struct timespec pause {0, static_cast<long>(rand_r(&seed) % 2000000)};
            ::nanosleep(&pause, nullptr);
            ::unlink(name.constData());
            pause.tv_nsec = static_cast<long>(rand_r(&seed) % 2000000);
            ::nanosleep(&pause, nullptr);
        }
    }
    if (m_child < 0)
        return;
    struct stat st {};
    // Waits up to about 5 seconds for the FIFO to first appear, so the test starts while the
    // flicker runs.
    for (int tries = 0; tries < 5000 && !m_running; ++tries) {
        m_running = ::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
        if (!m_running)
            ::usleep(1000);
    }
}

LockNameFlicker::~LockNameFlicker()
{
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    struct stat st {};
    const QByteArray name = QFile::encodeName(m_path);
    // Removes only a FIFO left behind at the name, never any other kind of file.
    if (::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        ::unlink(name.constData());
}

LockNameTaken::~LockNameTaken()
{
    // The writer thread is stopped before the files it opens are removed.
    m_done = true;
    if (m_writer.joinable())
        m_writer.join();
    const QByteArray name = QFile::encodeName(m_path);
    // unlink fails on a folder, so rmdir is tried next.
    if (::unlink(name.constData()) != 0)
        ::rmdir(name.constData());
    // For the plain FIFO kind, m_fifo equals the path and was already removed, so this second
    // unlink does nothing.
    if (!m_fifo.isEmpty())
        ::unlink(QFile::encodeName(m_fifo).constData());
}

QString LockNameTaken::shownAs(const QString &kind)
{
    // Gives the wording for each kind; "folder" becomes "a folder" and "device" becomes "a
    // device".
    if (kind == QLatin1String("FIFO"))
        return QStringLiteral("a FIFO (named pipe)");
    if (kind == QLatin1String("link to a FIFO"))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("a ") + kind;
}

QString chooseSerialPortAfterScan(frmMicroPrj &window, const QString &port, const PtyPeer &peer)
{
    // Returns an empty string on success; each failure message carries the user area text for
    // context.
    if (!finishScan(window))
        return QStringLiteral("the port scan did not finish: ") + window.txtUserArea->toPlainText();
    if (window.Combo1->currentText() != port)
        return QStringLiteral("%1 (%2) is not the port chosen after the scan; the scan said: %3")
            .arg(port, peer.slavePath(), window.txtUserArea->toPlainText());
    // The port is chosen only after the combo box shows it, so the click acts on the expected
    // port.
    window.optSelectPorts[1]->click();
    return {};
}
