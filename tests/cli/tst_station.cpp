// The command-line flasher with several machines: several --port options at
// once (every image whole, a summary, the exit status of the worst ending),
// Ctrl+C that stops them all, the station that flashes machine after
// machine, and the JSON Lines output read with a real JSON parser.

#include "TestSupport.h"
#include "cli/FlashCommand.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace {
constexpr qint64 ImageSize = 262404;
using Kind = Machine::Ending::Kind;

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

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
    void station_interrupt_data();
    void station_interrupt();
    void json_eventsInOrderPerPort();
    void json_listPorts();

private:
    QProcess *start(const QStringList &arguments);
    Run finish(int timeoutMs = 90000);
    bool outputShows(const QString &text, int timeoutMs = 30000);

    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<DeviceFolder> m_devices;
    QString m_image;
    std::unique_ptr<QProcess> m_process;
    QString m_out;
    QHash<QString, QString> m_env;  // added to the program's environment
};

void StationTest::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    m_devices = std::make_unique<DeviceFolder>();
    m_image = makeImageFile(*m_files, ImageSize);
    m_out.clear();
    m_env.clear();
}

QProcess *StationTest::start(const QStringList &arguments)
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FLASH_FIRMWARE_DEVICE_DIR"), m_devices->path());
    for (const QString &name : env.keys())
        if (name.startsWith(QLatin1String("FTSIM_")))
            env.remove(name);
    for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
        env.insert(it.key(), it.value());
    m_process->setProcessEnvironment(env);
    m_process->start(QStringLiteral(CLI_PROGRAM), arguments);
    return m_process.get();
}

bool StationTest::outputShows(const QString &text, int timeoutMs)
{
    return serveUntil([&] {
        m_out += QString::fromLocal8Bit(m_process->readAllStandardOutput());
        return m_out.contains(text) || m_process->state() == QProcess::NotRunning;
    }, timeoutMs) && m_out.contains(text);
}

Run StationTest::finish(int timeoutMs)
{
    Run r;
    QProcess *p = m_process.get();
    if (!serveUntil([p] { return p->state() == QProcess::NotRunning; }, timeoutMs)) {
        p->kill();
        p->waitForFinished();
        return r;
    }
    r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.out = m_out + QString::fromLocal8Bit(p->readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p->readAllStandardError());
    return r;
}

// The summary's row for `port`: its words.
QStringList summaryRow(const QString &out, const QString &port)
{
    const QStringList lines = out.split(QLatin1Char('\n'));
    const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral("^Port +Device +Ending +Bytes +Seconds$")));
    for (qsizetype i = header + 1; header >= 0 && i < lines.size(); ++i)
        if (lines[i].startsWith(port + QLatin1Char(' ')))
            return lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {};
}

// Lines before the summary that do not start with one of the ports.
QStringList unprefixed(const QString &text, const QStringList &ports)
{
    QStringList wrong;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("Port ")))
            break;
        if (std::none_of(ports.cbegin(), ports.cend(),
                         [&](const QString &p) { return line.startsWith(p + QStringLiteral(": ")); }))
            wrong << line;
    }
    return wrong;
}

void StationTest::combinedStatus_isTheWorstEnding_data()
{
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
        if (endings[i] != QLatin1String("not opened"))
            m_devices->addPort(ports[i].mid(3).toInt());
        arguments << QStringLiteral("--port") << ports[i];
    }
    PtyPeer *cut = unplugged.isEmpty() ? nullptr : m_devices->peer(unplugged.mid(3).toInt());
    if (cut)
        cut->setReading(false);
    start(arguments << m_image);
    if (cut) {
        QVERIFY(outputShows(unplugged + QStringLiteral(": Sending ")));
        QTest::qWait(200);
        cut->hangUp();
    }
    const Run r = finish();
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(unprefixed(r.out, ports).isEmpty(), qPrintable(r.out));
    QVERIFY2(unprefixed(r.err, ports).isEmpty(), qPrintable(r.err));
    for (int i = 0; i < ports.size(); ++i) {
        const QStringList row = summaryRow(r.out, ports[i]);
        QVERIFY2(row.size() >= 5, qPrintable(r.out));
        QCOMPARE(row.mid(2, row.size() - 4).join(QLatin1Char(' ')), endings[i]);
        if (endings[i] == QLatin1String("finished")) {
            PtyPeer *peer = m_devices->peer(ports[i].mid(3).toInt());
            peer->drain();
            QVERIFY2(peer->received == imageBytes(ImageSize), qPrintable(ports[i]));
            QCOMPARE(row.at(row.size() - 2), QString::number(ImageSize));
            QVERIFY(r.out.contains(ports[i] + QStringLiteral(": Finished in ")));
        } else {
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
    m_env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(FTSIM_DIR));
    m_env.insert(QStringLiteral("FTSIM_DEVICES"), QString::fromUtf8(devices));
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
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray received = file.readAll();
        const QStringList errors = r.err.split(QLatin1Char('\n')).filter(QRegularExpression(
            QStringLiteral("^%1: ").arg(QRegularExpression::escape(ports[i]))));
        // Port, device (some words), ending, bytes, seconds.
        const QStringList row = summaryRow(r.out, ports[i]);
        const QString ending = row.value(row.size() - 3);
        if (i == failing) {
            QCOMPARE(ending, QStringLiteral("failed"));
            QCOMPARE(received, imageBytes(Size).left(2 * 200));
            QVERIFY2(errors.join(QLatin1Char('\n')).contains(QStringLiteral("FT_Write returned 4")), qPrintable(r.err));
        } else {
            QCOMPARE(ending, QStringLiteral("finished"));
            QVERIFY2(received == imageBytes(Size), qPrintable(ports[i]));
            QVERIFY2(!errors.join(QLatin1Char('\n')).contains(QStringLiteral("FT_Write")), qPrintable(r.err));
        }
    }
}

void StationTest::interrupt_stopsEveryMachine()
{
    const QStringList ports{QStringLiteral("COM3"), QStringLiteral("COM4")};
    PtyPeer &com3 = m_devices->addPort(3);
    PtyPeer &com4 = m_devices->addPort(4);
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
        QVERIFY(peer->received.size() > 0 && peer->received.size() < ImageSize);
        QCOMPARE(peer->received, imageBytes(ImageSize).left(peer->received.size()));
    }
    for (const QString &port : ports) {
        QCOMPARE(summaryRow(r.out, port).value(2), QStringLiteral("stopped"));
        QVERIFY2(r.err.contains(port + QStringLiteral(": Aborted by User! ")), qPrintable(r.err));
    }
}

void StationTest::station_flashesMachineAfterMachine()
{
    QProcess *p = start({QStringLiteral("--wait"), QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    QVERIFY(outputShows(QStringLiteral("COM3: waiting for a machine")));
    QList<QByteArray> received;
    for (int machine = 1; machine <= 2; ++machine) {
        PtyPeer &peer = m_devices->addPort(3);
        QVERIFY2(serveUntil([&] {
            m_out += QString::fromLocal8Bit(p->readAllStandardOutput());
            return m_out.count(QStringLiteral("COM3: Finished in ")) == machine;
        }, 60000), qPrintable(m_out));
        QVERIFY(outputShows(QStringLiteral("waiting until the machine is unplugged")));
        peer.drain();
        received << peer.received;
        // Unplugged: the station waits for the next one.
        m_devices->remove(QStringLiteral("com3"));
        QVERIFY2(serveUntil([&] {
            m_out += QString::fromLocal8Bit(p->readAllStandardOutput());
            return m_out.count(QStringLiteral("COM3: waiting for the next machine")) == machine;
        }, 5000), qPrintable(m_out));
    }
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(5000);
    QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QCOMPARE(r.out.count(QStringLiteral("COM3: machine attached: ")), 2);
    QVERIFY2(r.out.trimmed().endsWith(QStringLiteral("2 finished, 0 failed")), qPrintable(r.out));
    QCOMPARE(received.size(), 2);
    for (const QByteArray &bytes : received)
        QVERIFY(bytes == imageBytes(ImageSize));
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

void StationTest::json_eventsInOrderPerPort()
{
    m_devices->addPort(3);
    start({QStringLiteral("--json"), QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--port"),
           QStringLiteral("COM6"), m_image});
    const Run r = finish();
    QCOMPARE(r.status, 4);
    QMap<QString, QStringList> events;
    QMap<QString, QList<QJsonObject>> objects;
    for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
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
    QCOMPARE(com3.first().value(QStringLiteral("size")).toInteger(), ImageSize);
    QCOMPARE(com3.first().value(QStringLiteral("sha256")).toString().size(), 64);
    qint64 lastBytes = -1;
    int progressEvents = 0;
    int lastLeft = 1000;
    for (const QJsonObject &o : com3) {
        const QString event = o.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("progress")) {
            const qint64 bytes = o.value(QStringLiteral("bytes")).toInteger();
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
    QCOMPARE(com3.last().value(QStringLiteral("bytes")).toInteger(), ImageSize);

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
    QCOMPARE(seen.first(), QStringLiteral("port COM2"));
    QCOMPARE(seen.last(), QStringLiteral("usb-driver usb"));
}
}  // namespace

QTEST_GUILESS_MAIN(StationTest)
#include "tst_station.moc"
