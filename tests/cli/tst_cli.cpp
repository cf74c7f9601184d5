// The command-line flasher as a process: whole images over a
// pseudo-terminal and over the simulated USB machine, the exit status of
// each kind of ending, Ctrl+C in the middle of a transfer, --list-ports.

#include "TestSupport.h"
#include "firmware/Fingerprint.h"
#include "history/FlashHistory.h"
#include "ports/QtSerialControl.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {
constexpr qint64 ImageSize = 262404;

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

class CliTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void wholeImage_overASerialPort();
    void wholeImage_overUsb();
    void exitStatus_tellsTheEnding_data();
    void exitStatus_tellsTheEnding();
    void interrupt_stopsReleasesThePortAndSaysWhatWentOut();
    void listPorts_namesEachPortWithItsDevice();
    void fingerprint_decidesWhetherToSend_data();
    void fingerprint_decidesWhetherToSend();
    void history_recordsEachEnding_data();
    void history_recordsEachEnding();
    void history_twoTransfersAtOnceLeaveTwoWholeRows();
    void history_thatCannotBeWritten_isSaidOnceAndTheFlashFinishes();
    void history_isPrintedAsAlignedText();

private:
    // The rows of the history the program wrote, as a CSV reader sees them.
    QList<QStringList> historyRecords(const QString &stateFolder) const;

    QProcess *start(const QStringList &arguments, bool usbSim = false);
    Run finish(QProcess *process, int timeoutMs = 60000);
    Run run(const QStringList &arguments, bool usbSim = false) { return finish(start(arguments, usbSim)); }

    std::unique_ptr<QTemporaryDir> m_files;
    QString m_state;  // XDG_STATE_HOME of the program
    std::unique_ptr<DeviceFolder> m_devices;
    QString m_image;
    std::unique_ptr<QProcess> m_process;
};

void CliTest::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    m_devices = std::make_unique<DeviceFolder>();
    m_image = makeImageFile(*m_files, ImageSize);
    m_state = m_files->filePath(QStringLiteral("state"));
}

QProcess *CliTest::start(const QStringList &arguments, bool usbSim)
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FLASH_FIRMWARE_DEVICE_DIR"), m_devices->path());
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_state);
    if (usbSim) {
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(FTSIM_DIR));
        env.insert(QStringLiteral("FTSIM_LOG"), m_files->filePath(QStringLiteral("calls.log")));
        env.insert(QStringLiteral("FTSIM_RECEIVED"), m_files->filePath(QStringLiteral("received.bin")));
    }
    for (const QString &name : env.keys())
        if (name.startsWith(QLatin1String("FTSIM_")) && !usbSim)
            env.remove(name);
    m_process->setProcessEnvironment(env);
    m_process->start(QStringLiteral(CLI_PROGRAM), arguments);
    return m_process.get();
}

Run CliTest::finish(QProcess *process, int timeoutMs)
{
    Run r;
    // Served, not blocked: the pseudo-terminals' far ends read from the event loop.
    if (!serveUntil([process] { return process->state() == QProcess::NotRunning; }, timeoutMs)) {
        process->kill();
        process->waitForFinished();
        return r;
    }
    r.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    r.out = QString::fromLocal8Bit(process->readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process->readAllStandardError());
    return r;
}

void CliTest::wholeImage_overASerialPort()
{
    PtyPeer &peer = m_devices->addPort(3);
    const Run r = run({QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    peer.drain();
    QCOMPARE(peer.received, imageBytes(ImageSize));
    // Not a terminal: plain progress lines, the programming countdown, the report.
    QVERIFY2(r.out.contains(QStringLiteral("100% 262404 of 262404 bytes in ")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Do not TURN OFF the machine now!")));
    QVERIFY(r.out.contains(QStringLiteral("Programming: 1 s left")));
    QVERIFY2(r.out.trimmed().endsWith(QStringLiteral(".0 seconds!")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Finished in 2")));  // about 21 seconds in all
}

void CliTest::wholeImage_overUsb()
{
    const Run r = run({m_image}, true);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile received(m_files->filePath(QStringLiteral("received.bin")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QVERIFY(received.readAll() == imageBytes(ImageSize));
    QVERIFY(r.out.contains(QStringLiteral("Finished in ")));
}

void CliTest::exitStatus_tellsTheEnding_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("usbSim");
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    const QString image = QStringLiteral("@image");
    const QString small = QStringLiteral("@small");
    QTest::newRow("no file") << QStringList{} << false << QByteArray() << 2 << "no firmware file given";
    QTest::newRow("unknown port") << QStringList{"--port", "COM12", image} << false << QByteArray() << 2
                                  << "--port takes usb or COM1 to COM9";
    QTest::newRow("unknown option") << QStringList{"--fast", image} << false << QByteArray() << 2 << "Unknown option 'fast'";
    QTest::newRow("missing file") << QStringList{"/nonexistent/image.bin"} << false << QByteArray() << 3
                                  << "/nonexistent/image.bin";
    QTest::newRow("wrong size") << QStringList{"--port", "COM3", small} << false << QByteArray() << 3
                                << "has diffirent size than it should ( 1000 bytes";
    QTest::newRow("wrong size with --yes") << QStringList{"--port", "COM3", "--yes", small} << false << QByteArray()
                                           << 0 << QString();
    QTest::newRow("port not there") << QStringList{"--port", "COM4", image} << false << QByteArray() << 4
                                    << "Cannot open COM4";
    QTest::newRow("usb device not found") << QStringList{image} << true << QByteArray("FT_Open") << 4
                                          << "USB Error! Please check the USB cable again!";
    QTest::newRow("usb write fails") << QStringList{image} << true << QByteArray("FT_Write@3") << 5
                                     << "USB Error! Please check the USB cable again!";
}

void CliTest::exitStatus_tellsTheEnding()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, usbSim);
    QFETCH(QByteArray, fail);
    QFETCH(int, status);
    QFETCH(QString, says);
    m_devices->addPort(3);
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    arguments.replaceInStrings(QStringLiteral("@image"), m_image);
    arguments.replaceInStrings(QStringLiteral("@small"), small);
    if (!fail.isEmpty())
        qputenv("FTSIM_FAIL", fail);
    const Run r = run(arguments, usbSim);
    qunsetenv("FTSIM_FAIL");
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
}

void CliTest::interrupt_stopsReleasesThePortAndSaysWhatWentOut()
{
    PtyPeer &peer = m_devices->addPort(3);
    // The machine stops reading, so the transfer is surely under way when
    // Ctrl+C comes.
    peer.setReading(false);
    QProcess *p = start({QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    QVERIFY(serveUntil([p] { return p->readAllStandardOutput().contains("Sending "); }, 10000));
    QTest::qWait(300);
    QVERIFY(p->state() == QProcess::Running);
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(p, 10000);
    QVERIFY2(r.status == 6, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(QStringLiteral("Aborted by User! ")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral(" of 262404 bytes went out")));
    peer.setReading(true);
    peer.drain();
    QVERIFY(peer.received.size() > 0 && peer.received.size() < ImageSize);
    QCOMPARE(peer.received, imageBytes(ImageSize).left(peer.received.size()));
    QtSerialControl other(m_devices->path());
    other.setCommPort(3);
    other.setPortOpen(true);
    QVERIFY(other.portOpen());
}

void CliTest::listPorts_namesEachPortWithItsDevice()
{
    const QString com2 = m_devices->addPort(2).slavePath();
    const QString com5 = m_devices->addPort(5).slavePath();
    const Run r = run({QStringLiteral("--list-ports")});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(r.out));
    QCOMPARE(lines[0], QStringLiteral("COM2  %1 (linked as %2/com2)").arg(com2, m_devices->path()));
    QCOMPARE(lines[1], QStringLiteral("COM5  %1 (linked as %2/com5)").arg(com5, m_devices->path()));
    QVERIFY(lines[2].startsWith(QStringLiteral("USB  ")));
}
QList<QStringList> CliTest::historyRecords(const QString &stateFolder) const
{
    const QString file = stateFolder + QStringLiteral("/flash-firmware/history.csv");
    if (!QFile::exists(file))
        return {};
    const std::optional<QList<QStringList>> records = readCsvWithPython(file);
    if (!records || records->isEmpty() || records->constFirst() != FlashHistory::Columns)
        return {QStringList{QStringLiteral("unreadable")}};
    return records->mid(1);
}

void CliTest::fingerprint_decidesWhetherToSend_data()
{
    QTest::addColumn<bool>("fullSize");     // else 1000 bytes, sent with --yes
    QTest::addColumn<QString>("expect");    // --expect-sha256: "", "right", "wrong"
    QTest::addColumn<QString>("published"); // FILE.sha256: "", "right", "wrong", "garbage", "folder"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("nothing to compare") << false << "" << "" << 0 << "";
    QTest::newRow("as expected") << false << "right" << "" << 0 << "";
    QTest::newRow("expected in upper case") << false << "RIGHT" << "" << 0 << "";
    QTest::newRow("as published") << false << "" << "right" << 0 << "";
    QTest::newRow("not as expected") << false << "wrong" << "" << 3 << "@both";
    QTest::newRow("whole image not as expected") << true << "wrong" << "" << 3 << "@both";
    QTest::newRow("not as published") << false << "" << "wrong" << 3 << "@both";
    QTest::newRow("whole image not as published") << true << "" << "wrong" << 3 << "@both";
    QTest::newRow("as expected, not as published") << false << "right" << "wrong" << 3 << "@both";
    QTest::newRow("checksum file not understood") << false << "" << "garbage" << 3
                                                 << "cannot be used: line 1 is not a SHA-256 line";
    QTest::newRow("checksum file cannot be read") << false << "" << "folder" << 3 << "cannot be used: it is a folder";
    QTest::newRow("expected is no fingerprint") << false << "abc" << "" << 2 << "--expect-sha256 takes 64";
}

void CliTest::fingerprint_decidesWhetherToSend()
{
    QFETCH(bool, fullSize);
    QFETCH(QString, expect);
    QFETCH(QString, published);
    QFETCH(int, status);
    QFETCH(QString, says);
    PtyPeer &peer = m_devices->addPort(3);
    const QString file = fullSize ? m_image : makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    const QString actual = sha256Hex(imageBytes(fullSize ? ImageSize : 1000));
    const QString wrong = sha256Hex("another image");
    auto valueOf = [&](const QString &which) {
        return which.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0
            ? (which == QLatin1String("RIGHT") ? actual.toUpper() : actual)
            : which == QLatin1String("wrong") ? wrong : which;
    };
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--yes")};
    if (!expect.isEmpty())
        arguments << QStringLiteral("--expect-sha256") << valueOf(expect);
    const QString sums = file + QStringLiteral(".sha256");
    if (published == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(sums));
    } else if (!published.isEmpty()) {
        QFile f(sums);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(published == QLatin1String("garbage") ? QByteArray("not a checksum\n")
                                                      : (valueOf(published) + QStringLiteral(" *small.bin\n")).toLatin1());
    }
    const Run r = run(arguments << file);
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    if (status == 2)
        return;
    // The fingerprint is said before anything is sent, from the bytes that would go out.
    QVERIFY2(r.out.startsWith(QStringLiteral("SHA-256: %1\n").arg(actual)), qPrintable(r.out));
    peer.drain();
    if (status == 0) {
        QCOMPARE(peer.received, imageBytes(1000));
        QCOMPARE(r.out.contains(QStringLiteral("The SHA-256 matches ")), published == QLatin1String("right"));
        return;
    }
    QVERIFY(peer.received.isEmpty());
    QVERIFY2(r.err.contains(QStringLiteral("Nothing was sent.")), qPrintable(r.err));
    if (says == QLatin1String("@both")) {
        QVERIFY2(r.err.contains(actual) && r.err.contains(wrong), qPrintable(r.err));
        QVERIFY(r.err.contains(expect == QLatin1String("wrong") ? QStringLiteral("--expect-sha256") : sums));
    } else {
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
    }
    QVERIFY(historyRecords(m_state).isEmpty());
}

void CliTest::history_recordsEachEnding_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("usbSim");
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<bool>("interrupt");
    QTest::addColumn<QString>("ending");  // empty: no row
    QTest::addColumn<QString>("port");
    QTest::newRow("finished on COM3") << QStringList{"--port", "COM3", "--yes", "@small"} << false << QByteArray()
                                      << false << "finished" << "COM3";
    QTest::newRow("finished over USB") << QStringList{"--yes", "@small"} << true << QByteArray() << false
                                       << "finished" << "USB";
    QTest::newRow("stopped on COM3") << QStringList{"--port", "COM3", "@image"} << false << QByteArray() << true
                                     << "stopped" << "COM3";
    QTest::newRow("failed over USB") << QStringList{"@image"} << true << QByteArray("FT_Write@3") << false << "failed"
                                     << "USB";
    QTest::newRow("port not there") << QStringList{"--port", "COM4", "@image"} << false << QByteArray() << false
                                    << "" << "";
    QTest::newRow("USB device not found") << QStringList{"@image"} << true << QByteArray("FT_Open") << false << ""
                                          << "";
}

void CliTest::history_recordsEachEnding()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, usbSim);
    QFETCH(QByteArray, fail);
    QFETCH(bool, interrupt);
    QFETCH(QString, ending);
    QFETCH(QString, port);
    PtyPeer &peer = m_devices->addPort(3);
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    arguments.replaceInStrings(QStringLiteral("@image"), m_image);
    arguments.replaceInStrings(QStringLiteral("@small"), small);
    const QString file = arguments.constLast();
    if (!fail.isEmpty())
        qputenv("FTSIM_FAIL", fail);
    QProcess *p = start(arguments, usbSim);
    if (interrupt) {
        peer.setReading(false);
        QVERIFY(serveUntil([p] { return p->readAllStandardOutput().contains("Sending "); }, 10000));
        QTest::qWait(200);
        ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    }
    const Run r = finish(p);
    qunsetenv("FTSIM_FAIL");
    peer.setReading(true);
    peer.drain();
    QVERIFY2(r.status >= 0, qPrintable(r.err));

    const QList<QStringList> records = historyRecords(m_state);
    if (ending.isEmpty()) {
        QVERIFY2(records.isEmpty(), qPrintable(r.err));
        return;
    }
    QCOMPARE(records.size(), 1);
    const QStringList &row = records.constFirst();
    QCOMPARE(row.size(), 11);
    QCOMPARE(row.at(1), QStringLiteral("cli"));
    QCOMPARE(row.at(2), file);
    QCOMPARE(row.at(3).toLongLong(), QFileInfo(file).size());
    QCOMPARE(row.at(4), sha256Hex(imageBytes(QFileInfo(file).size())));
    QCOMPARE(row.at(5), port);
    if (port == QLatin1String("COM3"))
        QCOMPARE(row.at(6), m_devices->deviceOf(QStringLiteral("com3")));
    QCOMPARE(row.at(7), ending);
    if (ending == QLatin1String("finished"))
        QCOMPARE(row.at(8).toLongLong(), QFileInfo(file).size());
    else
        QVERIFY(row.at(8).toLongLong() < ImageSize);
    if (ending == QLatin1String("stopped")) {
        // What the program said went out (a pseudo-terminal keeps some of it when it is closed).
        QVERIFY2(r.err.contains(QStringLiteral(" %1 of 262404 bytes went out").arg(row.at(8))), qPrintable(r.err));
        QVERIFY(row.at(8).toLongLong() >= peer.received.size());
    }
    bool secondsOk = false;
    QVERIFY(row.at(9).toDouble(&secondsOk) >= 0 && secondsOk);
    QCOMPARE(row.at(10).isEmpty(), ending != QLatin1String("failed"));
    if (ending == QLatin1String("failed"))
        QVERIFY2(row.at(10).contains(QStringLiteral("USB Error!")), qPrintable(row.at(10)));
}

void CliTest::history_twoTransfersAtOnceLeaveTwoWholeRows()
{
    m_devices->addPort(3);
    m_devices->addPort(5);
    const QString a = makeImageFile(*m_files, 150000, QStringLiteral("a.bin"));
    const QString b = makeImageFile(*m_files, 150000, QStringLiteral("b.bin"));
    QProcess *first = start({QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--yes"), a});
    std::unique_ptr<QProcess> keep = std::move(m_process);
    QProcess *second = start({QStringLiteral("--port"), QStringLiteral("COM5"), QStringLiteral("--yes"), b});
    const Run r1 = finish(first);
    const Run r2 = finish(second);
    QVERIFY2(r1.status == 0, qPrintable(r1.err));
    QVERIFY2(r2.status == 0, qPrintable(r2.err));
    const QList<QStringList> records = historyRecords(m_state);
    QCOMPARE(records.size(), 2);
    QStringList files;
    for (const QStringList &row : records) {
        QCOMPARE(row.size(), 11);
        QCOMPARE(row.at(7), QStringLiteral("finished"));
        files << row.at(2);
    }
    files.sort();
    QCOMPARE(files, (QStringList{a, b}));
}

void CliTest::history_thatCannotBeWritten_isSaidOnceAndTheFlashFinishes()
{
    PtyPeer &peer = m_devices->addPort(3);
    // A state folder under a file cannot be made, whoever runs the test.
    QFile blocker(m_files->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_state = blocker.fileName() + QStringLiteral("/state");
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    const Run r = run({QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--yes"), small});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    peer.drain();
    QCOMPARE(peer.received, imageBytes(1000));
    QVERIFY(r.out.contains(QStringLiteral("Finished in ")));
    QCOMPARE(r.err.count(QStringLiteral("flash history")), 1);
    QVERIFY2(r.err.contains(QStringLiteral("cannot be written")), qPrintable(r.err));
}

void CliTest::history_isPrintedAsAlignedText()
{
    FlashHistory history(m_state + QStringLiteral("/flash-firmware"));
    for (int i = 0; i < 4; ++i) {
        HistoryRow row;
        row.started = QStringLiteral("2026-01-0%1T10:00:00+01:00").arg(i + 1);
        row.program = i % 2 ? QStringLiteral("window") : QStringLiteral("cli");
        row.file = QStringLiteral("/fw/image-%1,final.bin").arg(i);
        row.size = 262404;
        row.sha256 = sha256Hex(QByteArray::number(i));
        row.port = i % 2 ? QStringLiteral("USB") : QStringLiteral("COM3");
        row.ending = i == 2 ? QStringLiteral("failed") : QStringLiteral("finished");
        row.bytes = i == 2 ? 400 : 262404;
        row.seconds = 10.5 * (i + 1);
        row.message = i == 2 ? QStringLiteral("USB Error!\nthe cable") : QString();
        QVERIFY(history.append(row));
    }
    const Run r = run({QStringLiteral("--history"), QStringLiteral("3")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);  // the heading and the last three rows, oldest first
    QVERIFY(lines.at(0).startsWith(QStringLiteral("STARTED")));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("2026-01-02T10:00:00+01:00")));
    QVERIFY(lines.at(3).startsWith(QStringLiteral("2026-01-04T10:00:00+01:00")));
    QVERIFY(lines.at(2).contains(QStringLiteral("USB Error! the cable")));
    QVERIFY(lines.at(2).contains(QStringLiteral("/fw/image-2,final.bin")));
    // Aligned: each column starts at the same place on every line.
    for (const QString &column : {QStringLiteral("ENDING"), QStringLiteral("FILE")}) {
        const int at = lines.at(0).indexOf(column);
        QVERIFY(at > 0);
        const QString first = column == QLatin1String("FILE") ? QStringLiteral("/fw/") : QStringLiteral("f");
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).mid(at).startsWith(first), qPrintable(lines.at(i)));
    }
    // The bytes column is right-aligned under its heading.
    const int bytesEnd = lines.at(0).indexOf(QStringLiteral("BYTES")) + 5;
    QCOMPARE(lines.at(2).mid(bytesEnd - 3, 3), QStringLiteral("400"));
    QCOMPARE(lines.at(1).mid(bytesEnd - 6, 6), QStringLiteral("262404"));

    const Run all = run({QStringLiteral("--history")});
    QCOMPARE(all.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 5);
    QCOMPARE(run({QStringLiteral("--history"), QStringLiteral("none")}).status, 2);
}
}  // namespace

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
