#pragma once
// Doubles and helpers shared by the tests.

#include "ServeUntil.h"
#include "TestImages.h"
#include "app/MainWindow.h"
#include "desktop/DesktopSession.h"
#include "app/Prompts.h"
#include "ports/PortNames.h"
#include "ports/HostFacts.h"
#include "ports/SerialControl.h"
#include "app/FileDialog.h"
#include "transfer/Clock.h"

#include <QByteArray>
#include <QProcess>
#include <QQueue>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>
#include <thread>

#include <sys/types.h>
#include <optional>

// An open-file dialog that plays back the operator's answers: a path to
// pick (text or bytes), or std::nullopt to cancel.
class ScriptedFileDialog : public FileDialog
{
public:
    QQueue<std::optional<NativePath>> answers;
    QStringList initDirsSeen;
    QStringList presetsSeen;
    std::function<void()> whileOpen;  // runs while the dialog is "open"
    bool ShowOpen(QWidget *) override;
};

// Records every message box; answers questions from a queue (Yes when empty).
class RecordingPrompts : public Prompts
{
public:
    struct Shown
    {
        QString title;
        QString text;
        bool question;
        bool warning = false;  // a warning whose default is No
    };
    QList<Shown> shown;
    QQueue<bool> answers;
    std::function<void()> onCritical;
    void critical(const QString &title, const QString &text) override;
    bool askYesNo(const QString &title, const QString &text) override;
    // Answers from the same queue, No when it is empty (the default button).
    bool warnYesNo(const QString &title, const QString &text) override;
    QStringList criticalTexts() const;

    // Choices offered, and the answers to them by index (-1: Cancel); an
    // unanswered choice is cancelled.
    struct Choice
    {
        QString title;
        QString text;
        QStringList items;
    };
    QList<Choice> choices;
    QQueue<int> choiceAnswers;
    int chooseOne(const QString &title, const QString &text, const QStringList &items) override;
};

// The real serial control, with every hand-over recorded; `onOutput` runs
// after each one with the number of hand-overs so far.
class RecordingSerialControl : public SerialControl
{
public:
    explicit RecordingSerialControl(std::unique_ptr<SerialControl> inner) : m_inner(std::move(inner)) {}
    QList<int> outputSizes;
    int opens = 0;
    std::function<void()> beforeOpen;  // may throw, as a refused open does
    std::function<void(int)> onOutput;

    void setCommPort(int port) override { m_inner->setCommPort(port); }
    int commPort() const override { return m_inner->commPort(); }
    void setPortDevice(const QString &device) override { m_inner->setPortDevice(device); }
    QString portDevice() const override { return m_inner->portDevice(); }
    void setPortDeviceGone(bool gone) override { m_inner->setPortDeviceGone(gone); }
    void setPortDeviceNode(const QString &node) override { m_inner->setPortDeviceNode(node); }
    void setSettings(const QString &s) override { m_inner->setSettings(s); }
    QString settings() const override { return m_inner->settings(); }
    void setPortOpen(bool open) override
    {
        if (open && beforeOpen)
            beforeOpen();
        m_inner->setPortOpen(open);
        opens += open ? 1 : 0;
    }
    bool portOpen() const override { return m_inner->portOpen(); }
    void output(const QByteArray &bytes) override
    {
        m_inner->output(bytes);
        outputSizes << bytes.size();
        if (onOutput)
            onOutput(outputSizes.size());
    }
    qint64 bytesWaiting() const override { return m_inner->bytesWaiting(); }
    bool hasRoomFor(int next) const override { return m_inner->hasRoomFor(next); }
    int lineMilliseconds(int bytes) const override { return m_inner->lineMilliseconds(bytes); }
    void setActivityHandler(std::function<void()> handler) override { m_inner->setActivityHandler(std::move(handler)); }
    bool drainLine() override { return m_inner->drainLine(); }
    void discardOutput() override { m_inner->discardOutput(); }
    SerialPlaces places() const override { return m_inner->places(); }
    QString failure() const override { return m_inner->failure(); }

private:
    std::unique_ptr<SerialControl> m_inner;
};

// The desktop services, recorded instead of sent: "opened", "progress N",
// "ended finished|failed|stopped notify|quiet TEXT", "release".
class RecordingDesktop : public DesktopSession
{
public:
    RecordingDesktop();
    QStringList calls;
    void keepAwake() override { calls << QStringLiteral("opened"); }
    void letSleep() override {}
    void progress(int percent) override { calls << QStringLiteral("progress %1").arg(percent); }
    void transferEnded(Ending ending, const QString &text, bool notify) override;
    void release() override { calls << QStringLiteral("release"); }
};

class ManualClock : public Clock
{
public:
    double now = 1000.0;
    double seconds() override { return now; }
};

// The far end of a pseudo-terminal, as the machine on a serial line sees it:
// it collects what arrives, served by the event loop.
class PtyPeer
{
public:
    PtyPeer();
    ~PtyPeer();
    bool ok() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    QByteArray received;
    // Stop taking bytes (the line stalls) or take them again.
    void setReading(bool on);
    // Reads what is waiting now.
    void drain();
    // Closes the master side: the line is hung up.
    void hangUp();
    // Writes `bytes` at the far end, as keys typed on a terminal are.
    void type(const QByteArray &bytes);

private:
    int m_master = -1;
    QString m_slavePath;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Closes `gone` and makes new pseudo-terminals until one stands under its
// name, which the system gives to the lowest free number, so within a few
// (another program's may take it first: a node other than the closed one
// stands there then too). The first is made once the coarse clock that
// stamps the nodes has passed the closed one's change time, so that the
// new node's change time differs, as it does when a port is replaced long
// after it was listed. Returns them all, for the caller to keep; fails the
// test when the name does not come back.
std::vector<std::unique_ptr<PtyPeer>> replacePseudoTerminal(PtyPeer &gone);

// Runs `work` in a child process that is the user nobody (root drops its
// rights; anyone else runs as itself) and returns what it reported, or
// nothing when the child could not drop its rights or report.
std::optional<QByteArray> reportAsNobody(const std::function<QByteArray()> &work);

// A check for RecordingSerialControl::beforeOpen that refuses every device
// but a pseudo-terminal, so that no test can reach the machine's own ports.
std::function<void()> refuseRealPorts(const SerialControl &control);

// A folder that stands in for /dev, with a system folder (/sys) and a lock
// folder of its own: its ports are pseudo-terminals behind links.
class DeviceFolder
{
public:
    DeviceFolder();
    QString path() const { return m_dir.filePath(QStringLiteral("dev")); }
    SerialPlaces places() const;
    // Makes COMn (a comN link) a pseudo-terminal and returns its far end.
    PtyPeer &addPort(int n, const std::function<void(PtyPeer &)> &beforeLink = {});
    // Makes `name` (ttyUSB0, ttyS1, com3, ...) a link to a new
    // pseudo-terminal and returns its far end. `beforeLink` gets the new
    // pseudo-terminal before its link appears (to take its permissions away,
    // say).
    PtyPeer &addDevice(const QString &name, const std::function<void(PtyPeer &)> &beforeLink = {});
    // A link `name` to `target`, both in the folder, relative as udev makes
    // them ("serial/by-path/x" -> "../../ttyUSB0").
    void addLink(const QString &name, const QString &target);
    void remove(const QString &name);
    PtyPeer *peer(int n);
    PtyPeer *peer(const QString &name);
    // The pseudo-terminal behind `name`.
    QString deviceOf(const QString &name) const;
    // What the system folder tells of the USB adapter behind `name`.
    void describe(const QString &name, const QString &product, const QString &maker, const QString &serial);
    // The system folder says the port behind `name` has no hardware.
    void markWithoutHardware(const QString &name);

private:
    // The system's folder for the device behind `name`.
    QString sysfsFolder(const QString &name);

    QTemporaryDir m_dir;
    std::map<QString, std::unique_ptr<PtyPeer>> m_peers;
};

// A temporary folder that may come to hold names that are not UTF-8, which
// QTemporaryDir leaves behind (Qt does not list such names).
class BytesTemporaryDir : public QTemporaryDir
{
public:
    ~BytesTemporaryDir();
};

// Stands in for what /sys and /dev show of the USB devices attached: a root
// hub, a mouse, and the FTDI chips added.
class UsbSysfs
{
public:
    UsbSysfs();
    QString sysRoot() const;
    QString devRoot() const;
    // An FTDI chip 0403:6001 at USB port `port` ("1-1"), bus 1, address
    // `address`; its interface bound to the kernel driver `driver` (empty:
    // none), with the serial port `tty` under it (empty: none) and the
    // serial number `serial` (empty: none shown, and no product name).
    // Returns its device node, which everyone may read and write.
    QString addFtdiChip(const QString &port, int address, const QString &driver = {}, const QString &tty = {},
                        const QString &serial = {});

private:
    void addDevice(const QString &port, const QString &vendor, const QString &product, int address);
    QTemporaryDir m_dir;
};

// Sets an environment variable for as long as it lives, then puts back
// what was there (or unsets it).
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();

private:
    const char *m_name;
    bool m_was;
    QByteArray m_old;
};

// Writes `bytes` over the file `path` where it is (the same file, never
// shorter or longer meanwhile) and puts its access and modification times
// back, as cp -p, rsync -t and touch -r leave a file. Returns once the
// file's change time shows the write; false when it cannot.
bool rewriteKeepingTimes(const QString &path, const QByteArray &bytes);

// What stands in a port's way, as a test sets it; by default nothing.
struct GivenFacts : SystemFacts
{
    bool modemManager = false;
    bool mmIgnores = false;
    bool brltty = false;
    QString rules;
    QString user = QStringLiteral("alice");
    QStringList members;
    bool hasGroup = true;
    QList<Processes::Process> holding;

    bool modemManagerRunning() const override { return modemManager; }
    bool modemManagerIgnores(const PortInfo &) const override { return mmIgnores; }
    bool brlttyRunning() const override { return brltty; }
    QString brlttyRules() const override { return rules; }
    QString userName() const override { return user; }
    QStringList groupMembers(const QString &) const override { return members; }
    bool processHasGroup(const QString &) const override { return hasGroup; }
    QList<Processes::Process> holders(const QString &) const override { return holding; }
};

struct WindowOptions
{
    std::shared_ptr<const SystemFacts> facts;  // empty: nothing stands in a port's way
    QString deviceFolder;               // empty: a folder without ports
    QString sysfsRoot;                  // empty: a system folder that tells nothing
    QString lockFolder;                 // empty: a lock folder of the tests' own
    QString usbLibrary = QStringLiteral("libftd2xx-not-installed.so");
    bool libftdiFallback = false;       // the program's own default is on
    double timerScale = 0.01;
    bool manualClock = false;
    QString settingsFile;               // empty: a settings file of the window's own
    QString historyFolder;              // empty: a history folder of the window's own
    bool messageBoxes = false;          // the window's real message boxes instead of recorded ones
    bool userSettings = false;          // the user's settings (XDG_CONFIG_HOME), not a file of the test's
};

// A main window on doubles. The handles stay owned by the window.
struct TestWindow
{
    std::unique_ptr<frmMicroPrj> window;
    ScriptedFileDialog *dialog = nullptr;
    RecordingSerialControl *comm = nullptr;
    RecordingPrompts *prompts = nullptr;  // none with messageBoxes
    ManualClock *clock = nullptr;  // only with manualClock
    RecordingDesktop *desktop = nullptr;
    int endProgramCalls = 0;
    std::unique_ptr<QTemporaryDir> own;  // the window's settings and history unless given
    QString settingsFile;
    QString historyFolder;
    frmMicroPrj *operator->() const { return window.get(); }
};
std::unique_ptr<TestWindow> makeWindow(const WindowOptions &options = {});
// Options for a window whose ports are those of `devices`.
WindowOptions windowOptions(const DeviceFolder &devices);

// Lets the first port scan finish.
bool finishScan(frmMicroPrj &window);
// Lets the first port scan finish and chooses the serial option with `port`
// (the far end of which is `peer`) chosen; empty when so, else why not, with
// what the scan said.
QString chooseSerialPortAfterScan(frmMicroPrj &window, const QString &port, const PtyPeer &peer);
// Serves events until the window's transfer (sending, draining and the
// programming wait) is over. Call it after every press of Send that starts
// a transfer.
bool finishTransfer(frmMicroPrj &window, int timeoutMs = 60000);

// Counts every open of the files it watches (inotify), whoever opens them:
// shows that something never opened a port.
class OpenWatch
{
public:
    OpenWatch();
    ~OpenWatch();
    bool watch(const QString &path);
    // Opens seen since the last call.
    int opens();

private:
    int m_fd = -1;
};
// The records of the CSV file `path` as Python's csv module reads them
// (RFC 4180, UTF-8); nothing when it cannot be read.
std::optional<QList<QStringList>> readCsvWithPython(const QString &path);

// The rows of the flash history in `folder` as its CSV export gives them
// to a spreadsheet (the export written to a file, read by Python's csv
// module), without the header; empty when there is no history, one row
// "unreadable" when the export is not the history's CSV.
QList<QStringList> exportedHistoryRows(const QString &folder);

// The file column of every row of the flash history's database, in the
// order of their local ids, as Python's sqlite3 module reads them (nothing
// of the program's in between); nullopt when it cannot read them.
std::optional<QStringList> filesInDatabase(const QString &database);
// Fills the history's database up to `rows` rows, copies of its first row
// (which must be there) named /fw/N.bin, N from 1, with a message of `message` bytes, through
// Python's sqlite3 module; false when it could not.
bool fillDatabaseWithPython(const QString &database, int rows, int message = 1);

// Another program holding the history's database the way `sqlite3` in
// another terminal does with BEGIN EXCLUSIVE, until it is told to let go.
struct SqliteHolder
{
    QProcess process;
    explicit SqliteHolder(const QString &database);
    // Whether it holds the database (waits for it to say so).
    bool held();
    void letGo();
};
// What the system's sha256sum says of `path`; empty when it cannot say.
QString sha256sumOf(const QString &path);

// A child process of the test that shows as `name` to the system
// (/proc/PID/comm, at most 15 bytes, any bytes but NUL) and, when `device`
// is given, holds it open with an exclusive flock(), as terminal programs
// do. It lives until the object goes; pid() is 0 when it could not start.
class NamedProcess
{
public:
    explicit NamedProcess(const QByteArray &name, const QString &device = {});
    ~NamedProcess();
    NamedProcess(const NamedProcess &) = delete;
    NamedProcess &operator=(const NamedProcess &) = delete;
    qint64 pid() const { return m_pid; }

private:
    qint64 m_pid = 0;
};

// Something that is not a lock file at a lock file's name, as anyone may
// put one in the shared lock folder, for as long as the object lives:
// "FIFO", "link to a FIFO", "folder", "device" (made only by root: made()
// is false otherwise). A program that opened a FIFO for reading would wait
// there until a writer came: a writer comes after a few seconds, so such a
// program goes on and the test fails, instead of hanging, and waitedOn() says so.
class LockNameTaken
{
public:
    LockNameTaken(const QString &path, const QString &kind);
    ~LockNameTaken();
    LockNameTaken(const LockNameTaken &) = delete;
    LockNameTaken &operator=(const LockNameTaken &) = delete;
    bool made() const { return m_made; }
    bool waitedOn() const { return m_waitedOn; }
    // What the program calls it.
    static QString shownAs(const QString &kind);

private:
    QString m_path;
    QString m_fifo;  // the FIFO itself, empty: none
    bool m_made = false;
    std::atomic<bool> m_waitedOn{false};
    std::atomic<bool> m_done{false};
    std::thread m_writer;
};

// Another user (the user nobody, where the test is root) making a FIFO at a
// lock file's name and removing it again, over and over, in a process of
// its own, until this is destroyed: the FIFO stands there about half the
// time, for a millisecond or two each time.
class LockNameFlicker
{
public:
    explicit LockNameFlicker(const QString &path);
    // Ends the process and removes what it left.
    ~LockNameFlicker();
    LockNameFlicker(const LockNameFlicker &) = delete;
    LockNameFlicker &operator=(const LockNameFlicker &) = delete;
    // The FIFO has been seen at the name (within a few seconds of the start).
    bool running() const { return m_running; }

private:
    QString m_path;
    pid_t m_child = -1;
    bool m_running = false;
};

// Whether `text` holds a control character (which a terminal would act on).
bool hasControlCharacters(const QString &text);

// A dbus-daemon of our own that lets everyone own any name; it works the same
// for root and for a normal user.
struct PrivateBus
{
    QProcess daemon;
    QString address;

    // Starts it with its socket and its configuration (NAME.conf) in
    // `folder`; what went wrong, empty when it runs.
    QString start(const QString &folder, const QString &name);
    ~PrivateBus();
};
