// The command-line flasher with several machines: several --port options at
// once (every image whole, a summary, the exit status of the worst ending),
// Ctrl+C that stops them all, the station that flashes machine after
// machine, and the JSON Lines output read with a real JSON parser.
//
// Transfers that wait while the machine programs its flash run in the
// test's own process, with that wait shortened (CommandInProcess); the
// other cases run the program as a process.

#include "CommandInProcess.h"
#include "TestSupport.h"
#include "cli/FlashCommand.h"
#include "firmware/Fingerprint.h"
#include "history/FlashHistory.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Size of the image most tests send. The tests that pick other sizes say those sizes skip the
// machine's programming wait, so this size is followed by that wait; json_eventsInOrderPerPort
// sees its "programming" events.
constexpr qint64 ImageSize = 262404;
using Kind = Machine::Ending::Kind;

// What one run of the command left behind: its exit status, its standard output and its standard
// error. The status stays -1 when finish() had to kill the program or it did not exit normally.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Each private slot is a Qt Test function. QTest calls init() before each one, and for a _data
// pair it calls the data function first and then the test once per row. Each test drives either a
// process (start) or the in-process command (startInProcess), and the helpers below use whichever
// is set.
class StationTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void combinedStatus_isTheWorstEnding_data();
    void combinedStatus_isTheWorstEnding();
    void severalPorts_eachMachineEndsOnItsOwn_data();
    void severalPorts_eachMachineEndsOnItsOwn();
    void severalUsbChips_eachGetsItsImageAndItsOwnError_data();
    void severalUsbChips_eachGetsItsImageAndItsOwnError();
    void interrupt_stopsEveryMachine();
    void station_flashesMachineAfterMachine();
    void station_waitsAtADevicePath();
    void station_keepsEachComNameForItsPlace_data();
    void station_keepsEachComNameForItsPlace();
    void station_imageRewrittenWhileWaiting_data();
    void station_imageRewrittenWhileWaiting();
    void station_interrupt_data();
    void station_interrupt();
    void station_uncleanConnection_data();
    void station_uncleanConnection();
    void json_eventsInOrderPerPort();
    void json_listPorts();

private:
    // The program as a process.
    QProcess *start(const QStringList &arguments);
    // Its front end in the test's process, with the same environment.
    void startInProcess(const QStringList &arguments);
    // Ctrl+C for the command in the test's process.
    void interruptInProcess() { m_command->command().interrupt(); }
    // Takes what the program wrote to standard output since (into m_out).
    void readOutput();
    // True while the command of either kind has not yet ended.
    bool running() const;
    Run finish(int timeoutMs = 90000);
    bool outputShows(const QString &text, int timeoutMs = 30000);

    // Temporary folder for images, received files, logs and history state. init() replaces it for
    // each test, and destroying the old QTemporaryDir deletes the last test's files.
    std::unique_ptr<QTemporaryDir> m_files;
    // Folder of simulated serial devices that the command is pointed at through
    // FLASH_FIRMWARE_DEVICE_DIR. Tests add and remove devices in it to plug and unplug machines.
    std::unique_ptr<DeviceFolder> m_devices;
    // Image of ImageSize bytes made by init(), sent by the tests that need the programming wait.
    QString m_image;
    // Set by start(); the helpers look at m_command first and use this only when no in-process
    // command exists.
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<CommandInProcess> m_command;
    // Standard output gathered so far, by readOutput() and by the polling loops some tests write
    // themselves.
    QString m_out;
    QHash<QString, QString> m_env;  // added to the program's environment
};

// Runs before every test function, so each test starts with no command left running, a new folder
// and device folder, a new image, and empty output and extra environment.
void StationTest::init()
{
    // What a failed test left running ends before its ports go.
    m_command.reset();
    m_process.reset();
    m_files = std::make_unique<QTemporaryDir>();
    // Each test's history is its own, also when the test is run by hand
    // outside the suite: never the user's.
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_files->filePath(QStringLiteral("state"))));
    m_devices = std::make_unique<DeviceFolder>();
    // The tests compare what peers receive with imageBytes(ImageSize), so that function must give
    // the same contents makeImageFile writes.
    m_image = makeImageFile(*m_files, ImageSize);
    m_out.clear();
    m_env.clear();
}

// Replaces any earlier process. The program gets the system environment without the simulated USB
// setup, and then m_env, which goes in last and so wins over both.
QProcess *StationTest::start(const QStringList &arguments)
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FLASH_FIRMWARE_DEVICE_DIR"), m_devices->path());
    // The simulated USB library only where a test asks for it.
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    // Every FTSIM_ variable inherited from the test's own environment is dropped, so a chip setup
    // reaches the program only through m_env.
    for (const QString &name : env.keys())
        if (name.startsWith(QLatin1String("FTSIM_")))
            env.remove(name);
    for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
        env.insert(it.key(), it.value());
    m_process->setProcessEnvironment(env);
    m_process->start(QStringLiteral(CLI_PROGRAM), arguments);
    return m_process.get();
}

void StationTest::startInProcess(const QStringList &arguments)
{
    // The in-process command gets the device folder plus each m_env entry converted to local 8-bit
    // bytes. CommandInProcess takes them when it is constructed, before start() runs the
    // arguments.
    CommandInProcess::Environment env{{"FLASH_FIRMWARE_DEVICE_DIR", QFile::encodeName(m_devices->path())}};
    for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
        env.append({it.key().toLocal8Bit(), it.value().toLocal8Bit()});
    m_command = std::make_unique<CommandInProcess>(env);
    m_command->start(arguments);
}

void StationTest::readOutput()
{
    // The in-process out() holds everything written so far, so m_out is replaced. A process's
    // readAllStandardOutput() hands over only what arrived since the last read, so it is appended.
    if (m_command)
        m_out = m_command->out();
    else
        m_out += QString::fromLocal8Bit(m_process->readAllStandardOutput());
}

bool StationTest::running() const
{
    return m_command ? m_command->running() : m_process->state() != QProcess::NotRunning;
}

bool StationTest::outputShows(const QString &text, int timeoutMs)
{
    // Polls for at most timeoutMs and counts an ended command as done, so a test does not sit out
    // the whole timeout for a program that has exited. The contains check after serveUntil makes
    // an exit without the text, or a timeout, return false.
    return serveUntil([&] {
        readOutput();
        return m_out.contains(text) || !running();
    }, timeoutMs) && m_out.contains(text);
}

Run StationTest::finish(int timeoutMs)
{
    Run r;
    if (m_command) {
        // In process, CommandInProcess::finish supplies the status and waits as long as it is
        // given.
        r.status = m_command->finish(timeoutMs);
        r.out = m_command->out();
        r.err = m_command->err();
        return r;
    }
    QProcess *p = m_process.get();
    // A process still running after timeoutMs is killed and reaped, and the returned Run keeps
    // status -1 and empty text. A death by signal also gives -1 through the exitStatus check.
    if (!serveUntil([p] { return p->state() == QProcess::NotRunning; }, timeoutMs)) {
        p->kill();
        p->waitForFinished();
        return r;
    }
    r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    // Output that readOutput() or a test's own loop already took is in m_out and gone from the
    // process buffer, so it is placed in front of whatever is left.
    r.out = m_out + QString::fromLocal8Bit(p->readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p->readAllStandardError());
    return r;
}

// The summary's row for `port`: its words.
QStringList summaryRow(const QString &out, const QString &port)
{
    // The header is the line Port, Device, Ending, Bytes, Seconds separated by runs of spaces. A
    // row must start with the port followed by a space, so COM3 cannot match a COM30 row. Without
    // a header, header is -1 and the loop condition stops at once, giving an empty list.
    const QStringList lines = out.split(QLatin1Char('\n'));
    const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral("^Port +Device +Ending +Bytes +Seconds$")));
    for (qsizetype i = header + 1; header >= 0 && i < lines.size(); ++i)
        if (lines[i].startsWith(port + QLatin1Char(' ')))
            return lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {};
}

// Lines before the summary that do not start with one of the ports (but
// the image's fingerprint, said once for all).
QStringList unprefixed(const QString &text, const QStringList &ports)
{
    // Scanning stops at the first line starting with "Port ", which is the summary header, so only
    // text before the summary is checked. Every other nonempty line there must begin with one of
    // the ports followed by ": ".
    QStringList wrong;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("Port ")))
            break;
        if (line.startsWith(QLatin1String("SHA-256: ")))
            continue;
        if (std::none_of(ports.cbegin(), ports.cend(),
                         [&](const QString &p) { return line.startsWith(p + QStringLiteral(": ")); }))
            wrong << line;
    }
    return wrong;
}

void StationTest::combinedStatus_isTheWorstEnding_data()
{
    // Each row lists several machines' endings and the status they combine to. Read together, the
    // rows rank Failed (5) above NotOpened (4) above Stopped (6) above Finished (0), whatever the
    // order in the list. So the combined status is not the largest number: in "failed before
    // stopped", Stopped's 6 loses to Failed's 5.
    QTest::addColumn<QList<Kind>>("endings");
    QTest::addColumn<int>("status");
    QTest::newRow("all finished") << QList<Kind>{Kind::Finished, Kind::Finished, Kind::Finished} << 0;
    QTest::newRow("one failed") << QList<Kind>{Kind::Finished, Kind::Failed} << 5;
    QTest::newRow("failed before not opened") << QList<Kind>{Kind::NotOpened, Kind::Failed} << 5;
    QTest::newRow("failed before stopped") << QList<Kind>{Kind::Stopped, Kind::Failed, Kind::Finished} << 5;
    QTest::newRow("one not opened") << QList<Kind>{Kind::Finished, Kind::NotOpened} << 4;
    QTest::newRow("not opened before stopped") << QList<Kind>{Kind::Stopped, Kind::NotOpened} << 4;
    QTest::newRow("stopped") << QList<Kind>{Kind::Finished, Kind::Stopped} << 6;
}

void StationTest::combinedStatus_isTheWorstEnding()
{
    QFETCH(QList<Kind>, endings);
    QFETCH(int, status);
    // Cli::combinedStatus is called directly; no program runs here.
    QCOMPARE(Cli::combinedStatus(endings), status);
}

void StationTest::severalPorts_eachMachineEndsOnItsOwn_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QStringList>("endings");  // per port, as the summary says
    QTest::addColumn<QString>("unplugged");    // hung up in the middle of its transfer
    QTest::addColumn<int>("status");
    QTest::newRow("three machines") << QStringList{"COM3", "COM4", "COM5"}
                                    << QStringList{"finished", "finished", "finished"} << QString() << 0;
    QTest::newRow("one unplugged mid-way") << QStringList{"COM3", "COM4"} << QStringList{"finished", "failed"}
                                           << "COM4" << 5;
    QTest::newRow("one port not there") << QStringList{"COM3", "COM6"} << QStringList{"finished", "not opened"}
                                        << QString() << 4;
}

void StationTest::severalPorts_eachMachineEndsOnItsOwn()
{
    QFETCH(QStringList, ports);
    QFETCH(QStringList, endings);
    QFETCH(QString, unplugged);
    QFETCH(int, status);
    QStringList arguments;
    for (int i = 0; i < ports.size(); ++i) {
        // Ports are named COMn, and mid(3) gives the device number: "COM4" gives 4. A port whose
        // expected ending is "not opened" gets no device, so the command finds nothing to open
        // there.
        if (endings[i] != QLatin1String("not opened"))
            m_devices->addPort(ports[i].mid(3).toInt());
        arguments << QStringLiteral("--port") << ports[i];
    }
    PtyPeer *cut = unplugged.isEmpty() ? nullptr : m_devices->peer(unplugged.mid(3).toInt());
    // The peer of the port to be unplugged stops reading, so that port's transfer cannot complete
    // before the hang-up.
    if (cut)
        cut->setReading(false);
    startInProcess(arguments << m_image);
    if (cut) {
        // Waits until that port has started sending, then 200 ms more, so the hang-up falls in the
        // middle of the transfer.
        QVERIFY(outputShows(unplugged + QStringLiteral(": Sending ")));
        QTest::qWait(200);
        cut->hangUp();
    }
    const Run r = finish();
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(unprefixed(r.out, ports).isEmpty(), qPrintable(r.out));
    QVERIFY2(unprefixed(r.err, ports).isEmpty(), qPrintable(r.err));
    QVERIFY2(r.out.count(QStringLiteral("SHA-256: ")) == 1, qPrintable(r.out));  // once for all
    // Each port's machine comes from the command's machine factory, once.
    QCOMPARE(m_command->machinesMade(), ports);
    for (int i = 0; i < ports.size(); ++i) {
        const QStringList row = summaryRow(r.out, ports[i]);
        QVERIFY2(row.size() >= 5, qPrintable(r.out));
        // A row is port, device, ending, bytes, seconds, and the ending is every word between the
        // device and the last two. For example "COM6 <device> not opened 0 0.1" has six words and
        // mid(2, 2) gives "not opened". This relies on the device being one word.
        QCOMPARE(row.mid(2, row.size() - 4).join(QLatin1Char(' ')), endings[i]);
        if (endings[i] == QLatin1String("finished")) {
            PtyPeer *peer = m_devices->peer(ports[i].mid(3).toInt());
            // drain() comes before received is read, as everywhere in these tests.
            peer->drain();
            QVERIFY2(peer->received == imageBytes(ImageSize), qPrintable(ports[i]));
            // The bytes column, second from the end, must show the whole image size.
            QCOMPARE(row.at(row.size() - 2), QString::number(ImageSize));
            QVERIFY(r.out.contains(ports[i] + QStringLiteral(": Finished in ")));
        } else {
            // A port that did not finish must have at least one line on standard error prefixed
            // with its name.
            QVERIFY2(r.err.contains(ports[i] + QStringLiteral(": ")), qPrintable(r.err));
        }
    }
}

void StationTest::severalUsbChips_eachGetsItsImageAndItsOwnError_data()
{
    QTest::addColumn<QByteArray>("devices");   // FTSIM_DEVICES
    QTest::addColumn<QStringList>("ports");    // the n-th is chip n of the list
    QTest::addColumn<int>("failing");          // the chip whose write of chunk 3 fails; -1: none
    QTest::addColumn<int>("status");
    // FTSIM_DEVICES lists chips separated by semicolons, each as a serial number, a comma and a
    // description. Here the four share one description and differ only in serial. Ports name a
    // chip by serial after "usb:", or by place after "usb@" when serials repeat, as in the DUP001
    // row.
    const QByteArray four = "A1B2C3D4,FT232R USB UART;B5C6D7E8,FT232R USB UART;C9D0E1F2,FT232R USB UART;"
                            "D3E4F5A6,FT232R USB UART";
    const QStringList fourPorts{"usb:A1B2C3D4", "usb:B5C6D7E8", "usb:C9D0E1F2", "usb:D3E4F5A6"};
    QTest::newRow("two chips") << QByteArray("A1B2C3D4,FT232R USB UART;B5C6D7E8,FT230X Basic UART")
                               << QStringList{"usb:A1B2C3D4", "usb:B5C6D7E8"} << -1 << 0;
    QTest::newRow("two chips, the second fails")
        << QByteArray("A1B2C3D4,FT232R USB UART;B5C6D7E8,FT230X Basic UART")
        << QStringList{"usb:A1B2C3D4", "usb:B5C6D7E8"} << 1 << 5;
    QTest::newRow("two chips sharing a serial number, by place")
        << QByteArray("DUP001,FT232R USB UART;DUP001,FT232R USB UART") << QStringList{"usb@1-1", "usb@1-2"} << -1
        << 0;
    QTest::newRow("four chips") << four << fourPorts << -1 << 0;
    QTest::newRow("four chips, the first fails") << four << fourPorts << 0 << 5;
}

void StationTest::severalUsbChips_eachGetsItsImageAndItsOwnError()
{
    QFETCH(QByteArray, devices);
    QFETCH(QStringList, ports);
    QFETCH(int, failing);
    QFETCH(int, status);
    // Of another size, so that no programming wait follows.
    constexpr qint64 Size = 4000;
    const QString small = makeImageFile(*m_files, Size, QStringLiteral("small.bin"));
    // Runs as a process so that LD_LIBRARY_PATH makes the program load the simulated USB library
    // from FTSIM_DIR.
    m_env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(FTSIM_DIR));
    m_env.insert(QStringLiteral("FTSIM_DEVICES"), QString::fromUtf8(devices));
    // The # in the name is read back as the chip's index, so file i holds what chip i received,
    // and port i names chip i.
    m_env.insert(QStringLiteral("FTSIM_RECEIVED"), m_files->filePath(QStringLiteral("received-#.bin")));
    m_env.insert(QStringLiteral("FTSIM_LOG"), m_files->filePath(QStringLiteral("calls.log")));
    if (failing >= 0)
        m_env.insert(QStringLiteral("FTSIM_FAIL_%1").arg(failing), QStringLiteral("FT_Write@3"));
    QStringList arguments{QStringLiteral("--yes")};
    for (const QString &port : ports)
        arguments << QStringLiteral("--port") << port;
    start(arguments << small);
    const Run r = finish();
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    for (int i = 0; i < ports.size(); ++i) {
        QFile file(m_files->filePath(QStringLiteral("received-%1.bin").arg(i)));
        // A received file must exist for every chip, including the failing one.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray received = file.readAll();
        // Only this port's lines on standard error. The port is escaped because it is matched as a
        // regular expression.
        const QStringList errors = r.err.split(QLatin1Char('\n')).filter(QRegularExpression(
            QStringLiteral("^%1: ").arg(QRegularExpression::escape(ports[i]))));
        // Port, device (some words), ending, bytes, seconds.
        const QStringList row = summaryRow(r.out, ports[i]);
        // Here the device column holds several words (the USB description), so the ending is read
        // third from the end. value() returns an empty string for a missing row, which then fails
        // the compare.
        const QString ending = row.value(row.size() - 3);
        if (i == failing) {
            QCOMPARE(ending, QStringLiteral("failed"));
            // Two writes got through before the third failed: 400 bytes, the start of the image,
            // which matches writes of 200 bytes each.
            QCOMPARE(received, imageBytes(Size).left(2 * 200));
            // The failing chip's error must name FT_Write and the value it returned.
            QVERIFY2(errors.join(QLatin1Char('\n')).contains(QStringLiteral("FT_Write returned 4")), qPrintable(r.err));
        } else {
            QCOMPARE(ending, QStringLiteral("finished"));
            QVERIFY2(received == imageBytes(Size), qPrintable(ports[i]));
            // No other chip mentions FT_Write, so one chip's error stays on its own port.
            QVERIFY2(!errors.join(QLatin1Char('\n')).contains(QStringLiteral("FT_Write")), qPrintable(r.err));
        }
    }
}

void StationTest::interrupt_stopsEveryMachine()
{
    const QStringList ports{QStringLiteral("COM3"), QStringLiteral("COM4")};
    PtyPeer &com3 = m_devices->addPort(3);
    PtyPeer &com4 = m_devices->addPort(4);
    // Neither peer reads, so both transfers are still under way when SIGINT arrives. Status 6 is
    // the Stopped status from the combinedStatus rows.
    com3.setReading(false);
    com4.setReading(false);
    QProcess *p = start({QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--port"),
                         QStringLiteral("COM4"), m_image});
    QVERIFY(outputShows(QStringLiteral("COM3: Sending ")));
    QVERIFY(outputShows(QStringLiteral("COM4: Sending ")));
    QTest::qWait(200);
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(15000);
    QVERIFY2(r.status == 6, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(unprefixed(r.out, ports).isEmpty(), qPrintable(r.out));
    QVERIFY2(unprefixed(r.err, ports).isEmpty(), qPrintable(r.err));
    for (PtyPeer *peer : {&com3, &com4}) {
        peer->setReading(true);
        peer->drain();
        // Each peer got some of the image but not all of it, and what it got is an unbroken start
        // of the image.
        QVERIFY(peer->received.size() > 0 && peer->received.size() < ImageSize);
        QCOMPARE(peer->received, imageBytes(ImageSize).left(peer->received.size()));
    }
    for (const QString &port : ports) {
        // value(2) is the ending; "stopped" is one word, so no slicing is needed.
        QCOMPARE(summaryRow(r.out, port).value(2), QStringLiteral("stopped"));
        QVERIFY2(r.err.contains(port + QStringLiteral(": Aborted by User! ")), qPrintable(r.err));
    }
}

void StationTest::station_flashesMachineAfterMachine()
{
    // --wait makes a station that flashes one machine per attachment of COM3.
    startInProcess({QStringLiteral("--wait"), QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    QVERIFY(outputShows(QStringLiteral("COM3: waiting for a machine")));
    QList<QByteArray> received;
    // Each round plugs a new device at number 3, waits for that round's finish and for the wait
    // for unplugging, keeps the received bytes, removes the device, and waits until the station
    // looks for the next machine. Since the in-process output is all output so far, a count equal
    // to the round number means this round's message has come.
    for (int machine = 1; machine <= 2; ++machine) {
        PtyPeer &peer = m_devices->addPort(3);
        QVERIFY2(serveUntil([&] {
            readOutput();
            return m_out.count(QStringLiteral("COM3: Finished in ")) == machine;
        }, 60000), qPrintable(m_out));
        QVERIFY(outputShows(QStringLiteral("waiting until the machine is unplugged")));
        peer.drain();
        received << peer.received;
        // Unplugged: the station waits for the next one.
        m_devices->remove(QStringLiteral("com3"));
        QVERIFY2(serveUntil([&] {
            readOutput();
            return m_out.count(QStringLiteral("COM3: waiting for the next machine")) == machine;
        }, 5000), qPrintable(m_out));
    }
    // Interrupted while waiting with no machine attached, which ends with status 0, as in
    // station_interrupt's "while waiting" row.
    interruptInProcess();
    const Run r = finish(5000);
    QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QCOMPARE(r.out.count(QStringLiteral("COM3: machine attached: ")), 2);
    // A machine of its own for each one attached, from the machine factory.
    QCOMPARE(m_command->machinesMade(), (QStringList{"COM3", "COM3"}));
    // The last thing written is the station's tally of finished and failed machines.
    QVERIFY2(r.out.trimmed().endsWith(QStringLiteral("2 finished, 0 failed")), qPrintable(r.out));
    QCOMPARE(received.size(), 2);
    for (const QByteArray &bytes : received)
        QVERIFY(bytes == imageBytes(ImageSize));
}

// A port named by a path that udev makes only while the adapter is plugged
// in: the station waits for it, flashes, and names the port by that path.
void StationTest::station_waitsAtADevicePath()
{
    const QString name = QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0");
    const QString path = m_devices->path() + QLatin1Char('/') + name;
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    // The port is the link's full path inside the device folder, and that path does not exist when
    // the station starts.
    QProcess *p = start({QStringLiteral("--wait"), QStringLiteral("--yes"), QStringLiteral("--port"), path, small});
    QVERIFY(outputShows(path + QStringLiteral(": waiting for a machine")));
    // First the device appears, then the link to it; the station must find the link and flash
    // through it.
    PtyPeer &peer = m_devices->addDevice(QStringLiteral("ttyUSB0"));
    m_devices->addLink(name, QStringLiteral("ttyUSB0"));
    QVERIFY(outputShows(path + QStringLiteral(": Finished in ")));
    QVERIFY(outputShows(path + QStringLiteral(": waiting until the machine is unplugged")));
    // Removing only the link counts as unplugging the machine.
    m_devices->remove(name);
    QVERIFY(outputShows(path + QStringLiteral(": waiting for the next machine")));
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(5000);
    QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.out.contains(path + QStringLiteral(": machine attached: ")), qPrintable(r.out));
    QVERIFY2(r.out.trimmed().endsWith(QStringLiteral("1 finished, 0 failed")), qPrintable(r.out));
    peer.drain();
    QCOMPARE(peer.received, imageBytes(1000));
}

void StationTest::station_keepsEachComNameForItsPlace_data()
{
    QTest::addColumn<bool>("atStart");  // both adapters are plugged in before the station starts
    QTest::newRow("adapters there at the start") << true;
    // The first one into the second socket: by the order of the sockets it
    // is COM6 once the second is in, yet it appeared first.
    QTest::newRow("no adapter at the start, two appear one after the other") << false;
}

// COM5 to COM9 follow the order of the adapters plugged in. With the first
// adapter unplugged for a moment, the second one's device is COM5; and when
// the next machine is plugged into the first socket, under another device
// name, it is COM5 again. The station keeps each COM name for the socket of
// the adapter it stood for at the start, or of the adapter that appeared
// for it, in the order they appeared: every machine is flashed once, none
// twice.
void StationTest::station_keepsEachComNameForItsPlace()
{
    QFETCH(bool, atStart);
    const QString socket1 = QStringLiteral("serial/by-path/pci-0000:00:14.0-usb-0:1.1:1.0-port0");
    const QString socket2 = QStringLiteral("serial/by-path/pci-0000:00:14.0-usb-0:1.2:1.0-port0");
    // Without adapters at the start, the first adapter goes into the second socket, so the adapter
    // that appears first is not the first one in socket order.
    const QString firstSocket = atStart ? socket1 : socket2;
    const QString secondSocket = atStart ? socket2 : socket1;
    PtyPeer *first = nullptr;
    PtyPeer *second = nullptr;
    // Each plug adds a device and then the by-path link for its socket. first and second keep the
    // peers so they can be drained and hung up later.
    auto plugFirst = [&] {
        first = &m_devices->addDevice(QStringLiteral("ttyUSB0"));
        m_devices->addLink(firstSocket, QStringLiteral("ttyUSB0"));
    };
    auto plugSecond = [&] {
        second = &m_devices->addDevice(QStringLiteral("ttyUSB1"));
        m_devices->addLink(secondSocket, QStringLiteral("ttyUSB1"));
    };
    if (atStart) {
        plugFirst();
        plugSecond();
    }
    constexpr qint64 size = 20000;  // no programming wait
    const QString image = makeImageFile(*m_files, size, QStringLiteral("small.bin"));
    QProcess *p = start({QStringLiteral("--wait"), QStringLiteral("--yes"), QStringLiteral("--port"),
                         QStringLiteral("COM5"), QStringLiteral("--port"), QStringLiteral("COM6"), image});
    // Reads the process output straight into m_out until at least count finish messages from any
    // port have appeared, and gives up early if the program has ended. It returns true only when
    // the count is reached.
    auto finishes = [&](int count) {
        return serveUntil([&] {
            m_out += QString::fromLocal8Bit(p->readAllStandardOutput());
            return m_out.count(QStringLiteral(": Finished in ")) >= count || p->state() == QProcess::NotRunning;
        }, 30000) && m_out.count(QStringLiteral(": Finished in ")) >= count;
    };
    const QString dev = m_devices->path() + QLatin1Char('/');
    // Expected statements of which socket each COM name stands for; dev + socket is the full link
    // path the station reports.
    const QString com5At = QStringLiteral("COM5: COM5 is the adapter plugged in at %1 for this station")
                               .arg(dev + firstSocket);
    const QString com6At = QStringLiteral("COM6: COM6 is the adapter plugged in at %1 for this station")
                               .arg(dev + secondSocket);
    if (!atStart) {
        // Before any adapter is plugged in, COM6's waiting line must appear, and COM5 must not be
        // given to an adapter yet.
        QVERIFY2(outputShows(QStringLiteral("COM6: waiting for a machine")), qPrintable(m_out));
        QVERIFY2(!m_out.contains(QStringLiteral("COM5 is the adapter")), qPrintable(m_out));
        plugFirst();
        // COM5 goes to the first adapter that appears, here the one in the second socket, before
        // the second adapter is plugged in.
        QVERIFY2(outputShows(com5At), qPrintable(m_out));
        plugSecond();
    }
    // Two finishes, one for each adapter.
    QVERIFY2(finishes(2), qPrintable(m_out));
    QVERIFY2(m_out.contains(com5At), qPrintable(m_out));
    QVERIFY2(m_out.contains(com6At), qPrintable(m_out));
    QVERIFY(outputShows(QStringLiteral("COM5: waiting until the machine is unplugged")));
    QVERIFY(outputShows(QStringLiteral("COM6: waiting until the machine is unplugged")));

    // The first machine is unplugged; its socket stays empty for 3 seconds
    // while the second machine stays where it is.
    first->drain();
    const QByteArray toFirst = first->received;
    // The socket's link and its device are both removed and the peer hangs up, so nothing of the
    // first machine remains.
    m_devices->remove(firstSocket);
    m_devices->remove(QStringLiteral("ttyUSB0"));
    first->hangUp();
    // For 3 s the first socket stays empty while the second machine stays plugged in. If the
    // second machine were flashed again, its received bytes would exceed the image below.
    QTest::qWait(3000);
    // The next machine goes into the first socket and gets another device.
    PtyPeer &third = m_devices->addDevice(QStringLiteral("ttyUSB2"));
    m_devices->addLink(firstSocket, QStringLiteral("ttyUSB2"));
    QVERIFY2(finishes(3), qPrintable(m_out));
    QTest::qWait(2500);  // time enough for a machine flashed twice to start again
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(15000);
    QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    second->drain();
    third.drain();
    // Each machine received exactly the image. A second flash would leave more bytes than the
    // image holds.
    QVERIFY2(toFirst == imageBytes(size), qPrintable(QString::number(toFirst.size())));
    QVERIFY2(second->received == imageBytes(size), qPrintable(QString::number(second->received.size())));
    QVERIFY2(third.received == imageBytes(size), qPrintable(QString::number(third.received.size())));
    // COM5 flashed the first and third machines, and COM6 flashed the second.
    QCOMPARE(r.out.count(QStringLiteral("COM5: Finished in ")), 2);
    QCOMPARE(r.out.count(QStringLiteral("COM6: Finished in ")), 1);
    // Each port said once where it is kept.
    QCOMPARE(r.out.count(QStringLiteral("COM5 is the adapter")), 1);
    QCOMPARE(r.out.count(QStringLiteral("COM6 is the adapter")), 1);
    QVERIFY2(r.out.trimmed().endsWith(QStringLiteral("3 finished, 0 failed")), qPrintable(r.out));
}

void StationTest::station_imageRewrittenWhileWaiting_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("whole image") << ImageSize;
    QTest::newRow("another size, sent with --yes") << qint64(20000);
}

// The image is rewritten while the station waits for a machine, with its
// times put back as cp -p and rsync -t leave them. The machine gets the
// bytes whose fingerprint was shown at the start, or nothing.
void StationTest::station_imageRewrittenWhileWaiting()
{
    QFETCH(qint64, size);
    const QString file = makeImageFile(*m_files, size, QStringLiteral("fw.bin"));
    const QByteArray original = imageBytes(size);
    QByteArray rewritten = original;
    // Reversing keeps the size but changes the contents, and rewriteKeepingTimes puts the file
    // times back, so only the contents show the change.
    std::reverse(rewritten.begin(), rewritten.end());
    const QString state = m_files->filePath(QStringLiteral("state"));
    const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
    // XDG_STATE_HOME points at the state folder while the in-process command starts and is
    // restored right after. The history is read back from this folder's flash-firmware directory.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    startInProcess({QStringLiteral("--wait"), QStringLiteral("--yes"), QStringLiteral("--port"), QStringLiteral("COM3"),
                    file});
    qputenv("XDG_STATE_HOME", stateBefore);
    QVERIFY(outputShows(QStringLiteral("COM3: waiting for a machine")));
    // The fingerprint shown at the start is that of the original bytes.
    QVERIFY(outputShows(QStringLiteral("SHA-256: ") + sha256Hex(original)));
    QVERIFY(rewriteKeepingTimes(file, rewritten));
    PtyPeer &peer = m_devices->addPort(3);
    // Waits up to 60 s for either outcome: a finish, or the error that the file changed since it
    // was checked.
    QVERIFY2(serveUntil([&] {
        readOutput();
        return m_out.contains(QStringLiteral("COM3: Finished in "))
            || m_command->err().contains(QStringLiteral("changed since it was checked"));
    }, 60000), qPrintable(m_out + m_command->err()));
    interruptInProcess();
    const Run r = finish(10000);
    peer.drain();
    QList<HistoryRow> rows;
    // Polls for up to 10 s until the history holds exactly one row.
    QVERIFY(serveUntil([&] {
        return (rows = FlashHistory(state + QStringLiteral("/flash-firmware")).rows()).size() == 1;
    }, 10000));
    // In both rows the single history row carries the original fingerprint.
    QCOMPARE(rows.constFirst().sha256, sha256Hex(original));
    // With the whole image, the machine gets the bytes checked at the start, and the status is 0.
    if (size == ImageSize) {
        QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
        QVERIFY(peer.received == original);
        return;
    }
    // With the other size the change is caught: the run fails, the history records "failed", and
    // the machine receives nothing.
    QVERIFY2(r.status != 0, qPrintable(r.out));
    QVERIFY2(r.err.contains(QStringLiteral("changed since it was checked")), qPrintable(r.err));
    QCOMPARE(rows.constFirst().ending, QStringLiteral("failed"));
    QVERIFY(peer.received.isEmpty());
}

void StationTest::station_interrupt_data()
{
    QTest::addColumn<bool>("sending");  // a machine is being flashed, else none is attached
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("tally");
    QTest::newRow("while waiting") << false << 0 << "0 finished, 0 failed";
    QTest::newRow("while sending") << true << 6 << "0 finished, 0 failed, 1 stopped";
}

void StationTest::station_interrupt()
{
    QFETCH(bool, sending);
    QFETCH(int, status);
    QFETCH(QString, tally);
    // With a machine attached whose peer does not read, the interrupt falls in the middle of
    // sending; without one, it falls while the station waits. Interrupting a wait gives 0 and a
    // tally with no stopped count; interrupting a transfer gives 6 and "1 stopped".
    if (sending)
        m_devices->addPort(3).setReading(false);
    QProcess *p = start({QStringLiteral("--wait"), QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    QVERIFY(outputShows(sending ? QStringLiteral("COM3: Sending ") : QStringLiteral("COM3: waiting for a machine")));
    QTest::qWait(200);
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(10000);
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.out.trimmed().endsWith(tally), qPrintable(r.out));
    if (sending)
        QVERIFY2(r.err.contains(QStringLiteral("COM3: Aborted by User! ")), qPrintable(r.err));
}

void StationTest::station_uncleanConnection_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("lateMs");  // permissions or a busy port: how long until it opens
    QTest::addColumn<bool>("notReady");  // the port is reported not ready before it opens
    // 50 cycles of 10 ms plugged and 10 ms unplugged make 100 changes in about one second.
    QTest::newRow("bounces 100 times in a second") << "bounce" << QStringList() << 0 << false;
    QTest::newRow("permissions 400 ms late") << "permissions" << QStringList() << 400 << false;
    QTest::newRow("permissions 400 ms late, no settling")
        << "permissions" << QStringList{"--settle", "0"} << 400 << false;
    QTest::newRow("permissions 5 s late: not ready, tried again when they change")
        << "permissions" << QStringList{"--settle", "0.2"} << 5000 << true;
    QTest::newRow("busy for 400 ms, no settling") << "busy" << QStringList{"--settle", "0"} << 400 << false;
    QTest::newRow("drops out for 0.3 s after the finish") << "drop-out" << QStringList() << 300 << false;
}

// Each machine is flashed once and counted once, however unclean its
// connection: a connector that bounces, a device whose permissions come
// late or that another program holds for a moment, a machine that drops out
// for a moment after its finish.
void StationTest::station_uncleanConnection()
{
    QFETCH(QString, trouble);
    QFETCH(QStringList, options);
    QFETCH(int, lateMs);
    QFETCH(bool, notReady);
    if (trouble == QLatin1String("permissions") && ::geteuid() == 0)
        QSKIP("root opens a device whatever its permissions; the busy row covers a refused open");
    // A file of another size: no programming wait.
    constexpr qint64 size = 20000;
    const QString image = makeImageFile(*m_files, size, QStringLiteral("small.bin"));
    // JSON Lines on standard output let the test read the events in order.
    QProcess *p = start(QStringList{"--wait", "--json", "--yes", "--port", "COM3"} + options + QStringList{image});
    QVERIFY2(outputShows(QStringLiteral("\"event\":\"waiting\"")), qPrintable(m_out));
    // An unplug removes the device named com3 and hangs up peer 3.
    auto unplug = [this] {
        m_devices->remove(QStringLiteral("com3"));
        m_devices->peer(3)->hangUp();
    };

    PtyPeer *machine = nullptr;
    int busyFd = -1;
    if (trouble == QLatin1String("bounce")) {
        for (int i = 0; i < 50; ++i) {
            m_devices->addPort(3);
            QTest::qWait(10);
            unplug();
            QTest::qWait(10);
        }
        machine = &m_devices->addPort(3);
    } else if (trouble == QLatin1String("permissions")) {
        // The callback sets the new device's mode to 0, so it cannot be opened until it is set to
        // 0600 after lateMs.
        machine = &m_devices->addPort(3, [](PtyPeer &peer) {
            QCOMPARE(::chmod(QFile::encodeName(peer.slavePath()).constData(), 0), 0);
        });
        QTest::qWait(lateMs);
        QCOMPARE(::chmod(QFile::encodeName(machine->slavePath()).constData(), 0600), 0);
    } else if (trouble == QLatin1String("busy")) {
        // A second descriptor opens the device and takes an exclusive flock on it without
        // blocking. Closing it after lateMs releases the lock.
        machine = &m_devices->addPort(3, [&busyFd](PtyPeer &peer) {
            busyFd = ::open(QFile::encodeName(peer.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(busyFd >= 0 && ::flock(busyFd, LOCK_EX | LOCK_NB) == 0);
        });
        QTest::qWait(lateMs);
        ::close(busyFd);
    } else {
        machine = &m_devices->addPort(3);
    }
    // Waits for the finished event, then for the wait for removal that follows it.
    QVERIFY2(serveUntil([&] {
        m_out += QString::fromLocal8Bit(p->readAllStandardOutput());
        return m_out.contains(QStringLiteral("\"event\":\"finished\"")) || p->state() == QProcess::NotRunning;
    }, 30000), qPrintable(m_out));
    QVERIFY2(outputShows(QStringLiteral("\"for\":\"removal\"")), qPrintable(m_out));
    machine->drain();
    const QByteArray received = machine->received;
    // After the finish the machine drops out for lateMs and comes back. It must receive nothing in
    // the 2.5 s after.
    if (trouble == QLatin1String("drop-out")) {
        // Back after 0.3 s: the same machine, not flashed again.
        unplug();
        QTest::qWait(lateMs);
        PtyPeer &again = m_devices->addPort(3);
        QTest::qWait(2500);
        again.drain();
        QCOMPARE(again.received.size(), 0);
    }
    // Unplugged for good: the station waits for the next machine.
    unplug();
    // Two waits "for":"machine" are expected: the one at the start and the one after this unplug.
    QVERIFY2(serveUntil([&] {
        m_out += QString::fromLocal8Bit(p->readAllStandardOutput());
        return m_out.count(QStringLiteral("\"for\":\"machine\"")) >= 2 || p->state() == QProcess::NotRunning;
    }, 10000), qPrintable(m_out));
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(10000);
    QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(received == imageBytes(size), qPrintable(QString::number(received.size())));

    QStringList events;  // each with what it waits for, if it does
    QJsonObject tally;
    bool notReadyFinally = false;
    // waiting events are recorded with what they wait for. progress and started are dropped, and
    // an event equal to the one just recorded is not recorded again. not_ready events must name
    // COM3 and are noted only when their retrying is false.
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString event = o.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("waiting")) {
            events << event + QLatin1Char(' ') + o.value(QStringLiteral("for")).toString();
        } else if (event == QLatin1String("not_ready")) {
            // Not a failed machine: why, and whether it is tried again.
            QVERIFY2(o.value(QStringLiteral("message")).toString().contains(QStringLiteral("COM3")), qPrintable(line));
            notReadyFinally = notReadyFinally || !o.value(QStringLiteral("retrying")).toBool();
        } else if (event != QLatin1String("progress") && event != QLatin1String("started")
                   && (events.isEmpty() || events.constLast() != event)) {
            events << event;  // a port attached again after it changed, once
        }
        if (event == QLatin1String("tally"))
            tally = o;
    }
    // The order for one machine: place, wait for a machine, attached, opened, finished, wait for
    // removal, wait for the next machine, tally.
    QCOMPARE(events, (QStringList{"place", "waiting machine", "attached", "opened", "finished", "waiting removal",
                                  "waiting machine", "tally"}));
    // Only the 5 s permissions row expects a not_ready event with retrying false.
    QCOMPARE(notReadyFinally, notReady);
    // The machine is counted once: one finished, none failed or stopped.
    QCOMPARE(tally.value(QStringLiteral("finished")).toInt(), 1);
    QCOMPARE(tally.value(QStringLiteral("failed")).toInt(), 0);
    QCOMPARE(tally.value(QStringLiteral("stopped")).toInt(), 0);
}

void StationTest::json_eventsInOrderPerPort()
{
    // COM3 exists and COM6 does not, so COM6 fails to open and the run ends with status 4, the
    // not-opened status.
    m_devices->addPort(3);
    startInProcess({QStringLiteral("--json"), QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--port"),
                    QStringLiteral("COM6"), m_image});
    const Run r = finish();
    QCOMPARE(r.status, 4);
    QMap<QString, QStringList> events;
    QMap<QString, QList<QJsonObject>> objects;
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        // Each line must parse on its own as a JSON object with schema 1 and a nonempty time.
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(), qPrintable(line));
        const QJsonObject o = doc.object();
        QCOMPARE(o.value(QStringLiteral("schema")).toInt(), 1);
        QVERIFY2(!o.value(QStringLiteral("time")).toString().isEmpty(), qPrintable(line));
        const QString port = o.value(QStringLiteral("port")).toString();
        const QString event = o.value(QStringLiteral("event")).toString();
        // Repeated events once each, to read the order.
        if (events[port].isEmpty() || events[port].constLast() != event)
            events[port] << event;
        objects[port] << o;
    }
    QCOMPARE(events.value(QStringLiteral("COM3")),
             (QStringList{"started", "opened", "progress", "programming", "finished"}));
    QCOMPARE(events.value(QStringLiteral("COM6")), (QStringList{"started", "failed"}));

    const QList<QJsonObject> com3 = objects.value(QStringLiteral("COM3"));
    // COM3's first event carries the image size and a 64-character sha256, the length of a hex
    // SHA-256.
    QCOMPARE(com3.first().value(QStringLiteral("size")).toInteger(), ImageSize);
    QCOMPARE(com3.first().value(QStringLiteral("sha256")).toString().size(), 64);
    qint64 lastBytes = -1;
    int progressEvents = 0;
    // lastLeft starts at 1000, so the first seconds_left only has to be below it, and each later
    // one must be lower than the one before.
    int lastLeft = 1000;
    for (const QJsonObject &o : com3) {
        const QString event = o.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("progress")) {
            const qint64 bytes = o.value(QStringLiteral("bytes")).toInteger();
            // progress bytes rise strictly, each event reports the whole size as total, and the
            // last one must reach it.
            QVERIFY(bytes > lastBytes);
            QCOMPARE(o.value(QStringLiteral("total")).toInteger(), ImageSize);
            lastBytes = bytes;
            ++progressEvents;
        } else if (event == QLatin1String("programming")) {
            const int left = o.value(QStringLiteral("seconds_left")).toInt();
            QVERIFY(left < lastLeft);
            lastLeft = left;
        }
    }
    QCOMPARE(lastBytes, ImageSize);
    QVERIFY2(progressEvents <= 102, qPrintable(QString::number(progressEvents)));  // once per percent at most
    // COM3's final event reports the full image size in bytes.
    QCOMPARE(com3.last().value(QStringLiteral("bytes")).toInteger(), ImageSize);

    // COM6's last event is its failure: exit status 4, no bytes sent, and the port named in the
    // message.
    const QJsonObject failed = objects.value(QStringLiteral("COM6")).last();
    QCOMPARE(failed.value(QStringLiteral("exit_status")).toInt(), 4);
    QCOMPARE(failed.value(QStringLiteral("bytes")).toInteger(), 0);
    QVERIFY(failed.value(QStringLiteral("message")).toString().contains(QStringLiteral("COM6")));
    // Messages for people go to standard error.
    QVERIFY2(r.err.contains(QStringLiteral("COM6: Cannot open COM6")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("COM3: Finished in ")), qPrintable(r.err));
}

void StationTest::json_listPorts()
{
    // --list-ports with --json writes one object per line. COM2's object must give its slave path
    // as the device and say that it opens.
    const QString com2 = m_devices->addPort(2).slavePath();
    start({QStringLiteral("--list-ports"), QStringLiteral("--json")});
    const Run r = finish(10000);
    QCOMPARE(r.status, 0);
    QStringList seen;
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        QVERIFY2(o.value(QStringLiteral("schema")).toInt() == 1, qPrintable(line));
        seen << o.value(QStringLiteral("event")).toString() + QLatin1Char(' ') + o.value(QStringLiteral("port")).toString();
        if (o.value(QStringLiteral("port")).toString() == QLatin1String("COM2")) {
            QCOMPARE(o.value(QStringLiteral("device")).toString(), com2);
            QCOMPARE(o.value(QStringLiteral("opens")).toBool(), true);
        }
    }
    // COM2 is listed first and the USB driver's line last.
    QCOMPARE(seen.first(), QStringLiteral("port COM2"));
    QCOMPARE(seen.last(), QStringLiteral("usb-driver usb"));
}
}  // namespace

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(StationTest)
#include "tst_station.moc"
