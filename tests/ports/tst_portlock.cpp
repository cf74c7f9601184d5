// Holding a serial port exclusively: the lock files other serial programs
// keep, flock() on the device, and the reasons a port is refused.

#include "TestSupport.h"
#include "common/Texts.h"
#include "ports/DeviceNode.h"
#include "ports/PortLock.h"
#include "ports/QtSerialControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A process of its own that lives until the test ends it, or one that has
// already ended. A living one shows as `name` when one is given.
struct OtherProcess
{
    pid_t pid = -1;
    explicit OtherProcess(bool alive, const char *name = nullptr)
    {
        int named[2];
        QVERIFY(::pipe2(named, O_CLOEXEC) == 0);
        pid = ::fork();
        if (pid == 0) {
            if (name)
                ::prctl(PR_SET_NAME, name, 0, 0, 0);
            const char done = 1;
            if (::write(named[1], &done, 1) == 1 && alive)
                ::pause();
            ::_exit(0);
        }
        ::close(named[1]);
        char done = 0;
        QVERIFY(::read(named[0], &done, 1) == 1);
        ::close(named[0]);
        if (!alive)
            ::waitpid(pid, nullptr, 0);
    }
    ~OtherProcess()
    {
        if (::kill(pid, SIGKILL) == 0)
            ::waitpid(pid, nullptr, 0);
    }
};

void writeLockFile(const QString &path, const QString &form, pid_t pid)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (form == QLatin1String("ASCII"))
        file.write(QByteArray::number(pid).rightJustified(10, ' ') + '\n');
    else if (form == QLatin1String("with program and user"))
        file.write(QByteArray::number(pid).rightJustified(10, ' ') + " minicom alice\n");
    else if (form == QLatin1String("binary")) {
        const qint32 binary = pid;
        file.write(reinterpret_cast<const char *>(&binary), sizeof binary);
    }
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens COMn of `devices` as the scan does; the error, if refused.
std::optional<CommError> openPort(QtSerialControl &control, int n)
{
    control.setCommPort(n);
    control.setSettings(QStringLiteral("19200,n,8,2"));
    try {
        control.setPortOpen(true);
    } catch (const CommError &error) {
        return error;
    }
    return std::nullopt;
}
}  // namespace

class PortLockTest : public QObject
{
    Q_OBJECT

private slots:
    void lockFile_ofAnotherProgram_isHonouredOrCleared_data();
    void lockFile_ofAnotherProgram_isHonouredOrCleared();
    void binaryLockFile_isReadAsItsNumberWhateverItsBytes_data();
    void binaryLockFile_isReadAsItsNumberWhateverItsBytes();
    void lockFile_andProcessNames_areShownHarmlessAndChecked_data();
    void lockFile_andProcessNames_areShownHarmlessAndChecked();
    void lockName_takenByWhatIsNoLockFile_refusesWithoutWaiting_data();
    void lockName_takenByWhatIsNoLockFile_refusesWithoutWaiting();
    void lookOnly_leavesAStaleLockFileAndSaysSo();
    void openPort_heldOpenExclusivelyByAnother_isRefused();
    void openPort_writesItsLockFileAndFlocksTheDevice();
    void openPort_refusedWhileAnotherProgramFlocksTheDevice();
    void openPort_refusedWhileThisProgramHoldsThePort();
    void openPort_inTheSystemLockFolder_takesAndReleasesTheLockFile();
    void openPort_withoutPermission_namesTheGroup();
    void openPort_staleLockFileOfAnotherUser_namesItsOwnerAndTheRemedy_data();
    void openPort_staleLockFileOfAnotherUser_namesItsOwnerAndTheRemedy();
    void openPort_ofAGoneDevice_namesPortAndDevice();
    void openPort_ofADeviceKnownGone_opensNothingThatTookItsName_data();
    void openPort_ofADeviceKnownGone_opensNothingThatTookItsName();
};

void PortLockTest::lockFile_ofAnotherProgram_isHonouredOrCleared_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("holderAlive");
    QTest::addColumn<QString>("reachedAs");
    QTest::addColumn<bool>("refused");
    // The program named in the refusal: the lock file's word, else the
    // holding process's name as the system shows it (this test's own child).
    QTest::addColumn<QString>("program");
    const QString child = QCoreApplication::applicationName().left(15);
    for (const char *via : {"ttyUSB0", "com3"}) {
        const QString reachedAs = QLatin1String(via);
        QTest::addRow("ASCII, process lives, as %s", via) << "ASCII" << true << reachedAs << true << child;
        QTest::addRow("binary, process lives, as %s", via) << "binary" << true << reachedAs << true << child;
        QTest::addRow("with program and user, process lives, as %s", via)
            << "with program and user" << true << reachedAs << true << "minicom";
        QTest::addRow("ASCII, process gone, as %s", via) << "ASCII" << false << reachedAs << false << "";
        QTest::addRow("binary, process gone, as %s", via) << "binary" << false << reachedAs << false << "";
        QTest::addRow("with program and user, process gone, as %s", via)
            << "with program and user" << false << reachedAs << false << "";
        QTest::addRow("empty, as %s", via) << "empty" << false << reachedAs << true << "";
    }
}

void PortLockTest::lockFile_ofAnotherProgram_isHonouredOrCleared()
{
    QFETCH(QString, form);
    QFETCH(bool, holderAlive);
    QFETCH(QString, reachedAs);
    QFETCH(bool, refused);
    QFETCH(QString, program);
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    int port = 5;
    if (reachedAs == QLatin1String("com3")) {
        devices.addLink(QStringLiteral("com3"), QStringLiteral("ttyUSB0"));
        port = 3;
    }
    // The lock is on the real device, whatever link the port is reached by.
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    const QString lockFile = devices.places().lockFolder + QStringLiteral("/LCK..")
        + device.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    // The process that a lock file naming minicom gives runs minicom.
    OtherProcess other(holderAlive, form == QLatin1String("with program and user") ? "minicom" : nullptr);
    writeLockFile(lockFile, form, other.pid);
    const QByteArray before = contentOf(lockFile);

    QtSerialControl control(devices.places());
    const std::optional<CommError> error = openPort(control, port);
    if (refused) {
        QVERIFY(error);
        QCOMPARE(error->kind(), CommError::Kind::Busy);
        const QString text = QString::fromStdString(error->what());
        QVERIFY2(text.contains(QStringLiteral("COM%1").arg(port)) && text.contains(device) && text.contains(lockFile),
                 qPrintable(text));
        if (!program.isEmpty()) {
            const QString holder = QStringLiteral("in use by %1 (process %2,").arg(program).arg(other.pid);
            QVERIFY2(text.contains(holder), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("names no process")), qPrintable(text));
        }
        QVERIFY(!control.portOpen());
        QCOMPARE(contentOf(lockFile), before);  // never touched
    } else {
        QVERIFY2(!error, error ? error->what() : "");
        QVERIFY(control.portOpen());
        // The stale file is gone; the lock file now names this program.
        QCOMPARE(contentOf(lockFile), QByteArray::number(::getpid()).rightJustified(10, ' ') + '\n');
        control.setPortOpen(false);
        QVERIFY(!QFile::exists(lockFile));
    }
}

void PortLockTest::lockFile_andProcessNames_areShownHarmlessAndChecked_data()
{
    // What a living lock file's line names besides the process id (empty:
    // nothing), what that process runs now, and both as the refusal shows
    // them; `running` empty: the process runs the program the lock names.
    QTest::addColumn<QByteArray>("lockNames");
    QTest::addColumn<QByteArray>("process");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("running");
    QTest::newRow("lock names minicom, which runs") << QByteArray("minicom") << QByteArray("minicom") << "minicom" << "";
    QTest::newRow("lock names minicom by its path") << QByteArray("/usr/bin/minicom") << QByteArray("minicom")
                                                    << "/usr/bin/minicom" << "";
    QTest::newRow("lock names a program whose name the system cuts")
        << QByteArray("flash-firmware-cli") << QByteArray("flash-firmware-") << "flash-firmware-cli" << "";
    QTest::newRow("lock names minicom, its process number now runs sleep")
        << QByteArray("minicom") << QByteArray("sleep") << "minicom" << "sleep";
    QTest::newRow("CSI clear-screen in the lock file") << QByteArray("\x1b[2J\x1b[Hmc") << QByteArray("\x1b[2J\x1b[Hmc")
                                                       << "\\x1b[2J\\x1b[Hmc" << "";
    QTest::newRow("OSC title in the lock file, its process runs sleep")
        << QByteArray("\x1b]0;owned\x07") << QByteArray("sleep") << "\\x1b]0;owned\\x07" << "sleep";
    QTest::newRow("OSC title in the process name, lock names minicom")
        << QByteArray("minicom") << QByteArray("\x1b]0;owned\x07") << "minicom" << "\\x1b]0;owned\\x07";
    QTest::newRow("ESC in the process name") << QByteArray() << QByteArray("mini\x1b[2Jcom") << "mini\\x1b[2Jcom" << "";
    QTest::newRow("BEL in the process name") << QByteArray() << QByteArray("a\x07" "b") << "a\\x07b" << "";
    QTest::newRow("CR in the process name") << QByteArray() << QByteArray("over\rwritten") << "over\\rwritten" << "";
    QTest::newRow("newline in the process name") << QByteArray() << QByteArray("a\nFinished") << "a\\nFinished" << "";
    QTest::newRow("one-character CSI in the process name") << QByteArray() << QByteArray("\xc2\x9b" "2J")
                                                           << "\\x9b2J" << "";
}

void PortLockTest::lockFile_andProcessNames_areShownHarmlessAndChecked()
{
    QFETCH(QByteArray, lockNames);
    QFETCH(QByteArray, process);
    QFETCH(QString, named);
    QFETCH(QString, running);
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    const QString lockFile = devices.places().lockFolder + QLatin1Char('/') + PortLock::fileName(device);
    OtherProcess other(true, process.constData());
    {
        QFile file(lockFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(other.pid).rightJustified(10, ' ')
                   + (lockNames.isEmpty() ? QByteArray() : ' ' + lockNames + " alice") + '\n');
    }

    QtSerialControl control(devices.places());
    const std::optional<CommError> error = openPort(control, 5);
    QVERIFY(error);
    QCOMPARE(error->kind(), CommError::Kind::Busy);
    const QString text = QString::fromStdString(error->what());
    QVERIFY2(!hasControlCharacters(text), qPrintable(text));
    const QString pid = QString::number(other.pid);
    const QString expected = running.isEmpty()
        ? QStringLiteral("the port is in use by %1 (process %2, lock file %3)").arg(named, pid, lockFile)
        : Texts::lockNamesAnotherProgram(lockFile, named, other.pid, running);
    QVERIFY2(text.endsWith(expected + QLatin1Char('.')), qPrintable(text));
    if (!running.isEmpty())
        QVERIFY2(text.contains(QStringLiteral("now runs ") + running) && text.contains(QStringLiteral("names ") + named),
                 qPrintable(text));
    QVERIFY(QFile::exists(lockFile));  // a living process's lock is never touched
}

void PortLockTest::lockName_takenByWhatIsNoLockFile_refusesWithoutWaiting_data()
{
    QTest::addColumn<QString>("kind");
    // "own": the lock folder of the control; "system": the system's folder,
    // where Qt SerialPort keeps a lock file of its own under the same name.
    QTest::addColumn<QString>("folder");
    for (const char *kind : {"FIFO", "link to a FIFO", "folder", "device"})
        for (const char *folder : {"own", "system"})
            QTest::addRow("%s in the %s lock folder", kind, folder) << kind << folder;
}

void PortLockTest::lockName_takenByWhatIsNoLockFile_refusesWithoutWaiting()
{
    QFETCH(QString, kind);
    QFETCH(QString, folder);
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    const QString lockFolder = folder == QLatin1String("own") ? devices.places().lockFolder : PortLock::systemFolder();
    if (!QFileInfo(lockFolder).isWritable())
        QSKIP("the system's lock folder takes no file from this user");
    const QString lockFile = lockFolder + QLatin1Char('/') + PortLock::fileName(device);
    LockNameTaken taken(lockFile, kind);
    if (!taken.made())
        QSKIP("only root makes device nodes");

    QtSerialControl control(devices.places());
    const std::optional<CommError> error = openPort(control, 5);
    QVERIFY(!taken.waitedOn());
    QVERIFY(error);
    QCOMPARE(error->kind(), CommError::Kind::Busy);
    const QString text = QString::fromStdString(error->what());
    const QString owner = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    QVERIFY2(text.contains(QStringLiteral("lock file %1 is not a lock file but %2 of the user %3")
                               .arg(lockFile, LockNameTaken::shownAs(kind), owner)),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("sudo rm ") + lockFile), qPrintable(text));
    QVERIFY(!control.portOpen());
    QVERIFY(QFileInfo(lockFile).exists() || QFileInfo(lockFile).isSymLink());  // left as it was

    // Its own lock file is never written over it either: a holder that
    // was looked at just before the thing appeared meets it on taking.
    PortLock lock(lockFolder, device);
    QVERIFY(!lock.take());
    QCOMPARE(lock.notAFile().what, LockNameTaken::shownAs(kind));
    QVERIFY(!taken.waitedOn());
}

void PortLockTest::lookOnly_leavesAStaleLockFileAndSaysSo()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    const QString lockFile = devices.places().lockFolder + QLatin1Char('/') + PortLock::fileName(device);
    OtherProcess ended(false);
    writeLockFile(lockFile, QStringLiteral("ASCII"), ended.pid);
    const QByteArray before = contentOf(lockFile);

    QtSerialControl looking(devices.places());
    looking.setLookOnly(true);
    QVERIFY(!openPort(looking, 5));
    QVERIFY(!looking.portOpen());
    QCOMPARE(contentOf(lockFile), before);
    QCOMPARE(looking.staleLockNote(),
             QStringLiteral("The lock file %1 names process %2, which has ended: a transfer would remove it. "
                            "The port was not opened, so that the dry run leaves it as it is.")
                 .arg(lockFile)
                 .arg(ended.pid));

    // A transfer clears it, as before.
    QtSerialControl sending(devices.places());
    QVERIFY(!openPort(sending, 5));
    QVERIFY(sending.portOpen());
    QVERIFY(sending.staleLockNote().isEmpty());
    QVERIFY(contentOf(lockFile).startsWith(QByteArray::number(::getpid()).rightJustified(10, ' ')));
}

void PortLockTest::openPort_heldOpenExclusivelyByAnother_isRefused()
{
    // Another program holds the port in the terminal's exclusive mode, as
    // terminal programs do, without a lock file or flock(). That keeps out
    // everyone but root, who is kept out by its name found in /proc.
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    int ready[2];
    QVERIFY(::pipe2(ready, O_CLOEXEC) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_NAME, "picocom", 0, 0, 0);
        const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        const char ok = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0;
        if (::write(ready[1], &ok, 1) == 1 && ok)
            ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    QVERIFY(::read(ready[0], &ok, 1) == 1 && ok);
    ::close(ready[0]);

    QtSerialControl control(devices.places());
    const std::optional<CommError> error = openPort(control, 5);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    QVERIFY(error);
    QCOMPARE(error->kind(), CommError::Kind::Busy);
    QVERIFY(!control.portOpen());
    const QString text = QString::fromStdString(error->what());
    if (::geteuid() == 0)
        QVERIFY2(text.contains(QStringLiteral("the port is held open by picocom (process %1)").arg(child)),
                 qPrintable(text));
    QVERIFY(QDir(devices.places().lockFolder).entryList(QDir::Files).isEmpty());
}

void PortLockTest::openPort_writesItsLockFileAndFlocksTheDevice()
{
    DeviceFolder devices;
    devices.addPort(2);
    const QString device = devices.deviceOf(QStringLiteral("com2"));
    // Opened before the control makes the port exclusive.
    const int other = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(other >= 0);
    QtSerialControl control(devices.places());
    QVERIFY(!openPort(control, 2));
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), -1);
    QCOMPARE(errno, EWOULDBLOCK);
    QCOMPARE(QDir(devices.places().lockFolder).entryList(QDir::Files), QStringList{PortLock::fileName(device)});
    control.setPortOpen(false);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    QVERIFY(QDir(devices.places().lockFolder).entryList(QDir::Files).isEmpty());
    ::close(other);
}

void PortLockTest::openPort_refusedWhileAnotherProgramFlocksTheDevice()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyACM0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyACM0"));
    const int other = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    QtSerialControl control(devices.places());
    const std::optional<CommError> error = openPort(control, 5);
    QVERIFY(error);
    QCOMPARE(error->kind(), CommError::Kind::Busy);
    QVERIFY2(QString::fromStdString(error->what()).contains(QStringLiteral("in use by another program")), error->what());
    QVERIFY(!control.portOpen());
    // The refused open leaves no lock file behind.
    QVERIFY(QDir(devices.places().lockFolder).entryList(QDir::Files).isEmpty());
    ::close(other);
    QVERIFY(!openPort(control, 5));
}

// A binary lock file whose bytes begin with digits and a blank or a newline
// is not a text lock file: read as one, it would name process 2 or 5, which
// live.
void PortLockTest::binaryLockFile_isReadAsItsNumberWhateverItsBytes_data()
{
    QTest::addColumn<qint32>("pid");
    // Above any process id the system gives, so no such process lives.
    QTest::newRow("'2', a newline") << qint32(0x7F0A32);
    QTest::newRow("'5', a blank") << qint32(0x7F2035);
    QTest::newRow("'1', '2', a tab") << qint32(0x093231);
    QTest::newRow("a newline first") << qint32(0x7FFF0A);
}

void PortLockTest::binaryLockFile_isReadAsItsNumberWhateverItsBytes()
{
    QFETCH(qint32, pid);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PortLock lock(folder.path(), QStringLiteral("/dev/ttyUSB0"));
    QFile file(lock.path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(&pid), sizeof pid);
    file.close();
    // Its process is gone: the file is stale and goes.
    QCOMPARE(lock.holder(), qint64(0));
    QVERIFY(!QFile::exists(lock.path()));
}

void PortLockTest::openPort_refusedWhileThisProgramHoldsThePort()
{
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    devices.addLink(QStringLiteral("com4"), QStringLiteral("ttyUSB0"));
    QtSerialControl first(devices.places());
    QtSerialControl second(devices.places());
    QVERIFY(!openPort(first, 4));
    const std::optional<CommError> error = openPort(second, 4);
    QVERIFY(error);
    QCOMPARE(error->kind(), CommError::Kind::Busy);
    first.setPortOpen(false);
    QVERIFY(!openPort(second, 4));
}

void PortLockTest::openPort_inTheSystemLockFolder_takesAndReleasesTheLockFile()
{
    // In the system's folder, the port's lock file names this process while
    // the port is open, and goes with the close; so does the lock file that
    // Qt SerialPort takes there for the private name it opens the device by.
    const QString folder = PortLock::systemFolder();
    if (!QFileInfo(folder).isWritable())
        QSKIP("the system's lock folder takes no file from this user");
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    SerialPlaces places = devices.places();
    places.lockFolder = folder;
    const QString lockFile = folder + QLatin1Char('/') + PortLock::fileName(devices.deviceOf(QStringLiteral("ttyUSB0")));
    QVERIFY(!QFile::exists(lockFile));
    QtSerialControl first(places);
    QtSerialControl second(places);
    const auto qtsOwn = [&] {
        // Named after the private name's folder, which the application's name begins.
        return QDir(folder).entryList({QStringLiteral("LCK..*%1-*").arg(QCoreApplication::applicationName())},
                                      QDir::System | QDir::Files | QDir::Hidden);
    };
    const QStringList before = qtsOwn();
    QVERIFY(!openPort(first, 5));
    QCOMPARE(contentOf(lockFile), QByteArray::number(::getpid()).rightJustified(10, ' ') + '\n');
    QCOMPARE(qtsOwn().size(), before.size() + 1);
    QVERIFY(openPort(second, 5));
    first.setPortOpen(false);
    QVERIFY(!QFile::exists(lockFile));
    QCOMPARE(qtsOwn(), before);
    QVERIFY(!openPort(second, 5));
    second.setPortOpen(false);
    QVERIFY(!QFile::exists(lockFile));
    QCOMPARE(qtsOwn(), before);
}

void PortLockTest::openPort_withoutPermission_namesTheGroup()
{
    // The device is there, but not for this user. Root may open anything,
    // so the open runs in a child process as nobody when the test is root.
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    QVERIFY(::chmod(QFile::encodeName(device).constData(), 0) == 0);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(device).constData(), &st) == 0);
    const QString group = QString::fromLocal8Bit(::getgrgid(st.st_gid)->gr_name);
    for (const QString &path : {devices.path(), devices.places().sysfsRoot, devices.places().lockFolder,
                                QFileInfo(devices.path()).path()})
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ExeOther);

    const std::optional<QByteArray> reported = reportAsNobody([&] {
        QtSerialControl control(devices.places());
        QByteArray report = "opened";
        if (const std::optional<CommError> error = openPort(control, 5))
            report = QByteArray::number(static_cast<int>(error->kind())) + ' ' + error->what() + "\x1f"
                + error->group().toUtf8();
        return report;
    });
    QVERIFY2(reported, "the child could not drop its privileges");
    const QByteArray report = *reported;

    QVERIFY2(report.startsWith(QByteArray::number(static_cast<int>(CommError::Kind::NoPermission)) + ' '),
             report.constData());
    const QList<QByteArray> parts = report.split('\x1f');
    const QString text = QString::fromUtf8(parts.value(0));
    QCOMPARE(QString::fromUtf8(parts.value(1)), group);
    for (const QString &part : {QStringLiteral("COM5"), device, group, QStringLiteral("log in again")})
        QVERIFY2(text.contains(part), qPrintable(text));
}

// A lock file left by an ended process of another user, in a lock folder
// that lets only a file's owner remove it (as /run/lock does): the port is
// refused, naming the lock file, its owner and the remedy, and the file
// stays; a dry run, which only looks, says the same. Root may remove
// anything, so the open runs in a child process as nobody when the test is
// root.
void PortLockTest::openPort_staleLockFileOfAnotherUser_namesItsOwnerAndTheRemedy_data()
{
    QTest::addColumn<bool>("lookOnly");
    QTest::newRow("opening") << false;
    QTest::newRow("looking only") << true;
}

void PortLockTest::openPort_staleLockFileOfAnotherUser_namesItsOwnerAndTheRemedy()
{
    QFETCH(bool, lookOnly);
    if (::geteuid() != 0)
        QSKIP("the lock file must belong to another user than the one who opens the port: run as root");
    DeviceFolder devices;
    devices.addDevice(QStringLiteral("ttyUSB0"));
    const QString device = devices.deviceOf(QStringLiteral("ttyUSB0"));
    const QString lockFolder = devices.places().lockFolder;
    const QString lockFile = lockFolder + QStringLiteral("/LCK..") + device.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    OtherProcess ended(false);
    writeLockFile(lockFile, QStringLiteral("ASCII"), ended.pid);  // root's
    const QByteArray before = contentOf(lockFile);
    QVERIFY(::chmod(QFile::encodeName(lockFolder).constData(), 01777) == 0);
    QVERIFY(::chmod(QFile::encodeName(device).constData(), 0666) == 0);
    for (const QString &path : {devices.path(), devices.places().sysfsRoot, QFileInfo(devices.path()).path()})
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ExeOther);

    const std::optional<QByteArray> reported = reportAsNobody([&] {
        QtSerialControl control(devices.places());
        control.setLookOnly(lookOnly);
        QByteArray report = "opened";
        if (const std::optional<CommError> error = openPort(control, 5))
            report = QByteArray::number(static_cast<int>(error->kind())) + ' ' + error->what();
        return report;
    });
    QVERIFY2(reported, "the child could not drop its privileges");
    QVERIFY2(reported->startsWith(QByteArray::number(static_cast<int>(CommError::Kind::Busy)) + ' '),
             reported->constData());
    const QString text = QString::fromUtf8(*reported);
    for (const QString &part : {QStringLiteral("COM5"), device, QStringLiteral("process %1, which has ended").arg(ended.pid),
                                QStringLiteral("the user root"), QStringLiteral("sudo rm ") + lockFile})
        QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("in use by another program")), qPrintable(text));
    QCOMPARE(contentOf(lockFile), before);
}

void PortLockTest::openPort_ofAGoneDevice_namesPortAndDevice()
{
    DeviceFolder devices;
    devices.addPort(3);
    const QString device = devices.deviceOf(QStringLiteral("com3"));
    QtSerialControl control(devices.places());
    control.setCommPort(3);
    control.setPortDevice(device);
    // The device is unplugged; by the naming rule COM3 would now be ttyS2
    // (made first, so it cannot take the freed pseudo-terminal's number).
    devices.addDevice(QStringLiteral("ttyS2"));
    devices.peer(3)->hangUp();
    devices.remove(QStringLiteral("com3"));
    QVERIFY(!QFile::exists(device));
    try {
        control.setPortOpen(true);
        QFAIL("a gone device opened");
    } catch (const CommError &e) {
        QCOMPARE(e.kind(), CommError::Kind::Missing);
        const QString text = QString::fromStdString(e.what());
        QVERIFY2(text.contains(QStringLiteral("COM3")) && text.contains(device), qPrintable(text));
    }
    QVERIFY(!control.portOpen());
}

void PortLockTest::openPort_ofADeviceKnownGone_opensNothingThatTookItsName_data()
{
    // How the control knows that the device at the name is not the chosen
    // one: told that it was unplugged, or told the node the list showed,
    // which a new pseudo-terminal under the same name is not.
    QTest::addColumn<bool>("byNode");
    QTest::newRow("told it is gone") << false;
    QTest::newRow("a new node under its name") << true;
}

// The operator's adapter was unplugged and another device now answers to
// its device name: the port is refused as gone, and the other device is
// never opened.
void PortLockTest::openPort_ofADeviceKnownGone_opensNothingThatTookItsName()
{
    QFETCH(bool, byNode);
    DeviceFolder devices;
    PtyPeer &first = devices.addPort(3);
    const QString device = devices.deviceOf(QStringLiteral("com3"));  // stands for the name the other device took
    const QString listedNode = DeviceNode::state(device, true);
    std::vector<std::unique_ptr<PtyPeer>> newcomers;
    if (byNode) {
        newcomers = replacePseudoTerminal(first);
        if (QTest::currentTestFailed())
            return;
    }
    OpenWatch opens;
    QVERIFY(opens.watch(device));
    QtSerialControl control(devices.places());
    control.setCommPort(3);
    control.setPortDevice(device);
    if (byNode)
        control.setPortDeviceNode(listedNode);
    else
        control.setPortDeviceGone(true);
    try {
        control.setPortOpen(true);
        QFAIL("the device that took the name was opened");
    } catch (const CommError &e) {
        QCOMPARE(e.kind(), CommError::Kind::Missing);
        const QString text = QString::fromStdString(e.what());
        QVERIFY2(text.contains(QStringLiteral("COM3")) && text.contains(device), qPrintable(text));
    }
    QVERIFY(!control.portOpen());
    QCOMPARE(opens.opens(), 0);

    // Told again which device to use, it opens it (when that is the test's
    // own pseudo-terminal, not another program's).
    if (byNode && (newcomers.empty() || newcomers.back()->slavePath() != device))
        return;
    control.setPortDevice(device);
    control.setPortOpen(true);
    QVERIFY(control.portOpen());
    control.setPortOpen(false);
    QVERIFY(opens.opens() > 0);
}

QTEST_MAIN(PortLockTest)
#include "tst_portlock.moc"
