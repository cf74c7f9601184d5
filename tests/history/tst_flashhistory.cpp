// The flash history: its database, written by many programs and machines
// at once; what is at its name refused, a held or full one never holding up
// a transfer and said once, rows that wait going in later; an old
// history.csv imported once; the CSV export as a spreadsheet reads it; the
// row each ending of a transfer leaves.

#include "HistoryFixture.h"
#include "ServeUntil.h"
#include "TestImages.h"
#include "firmware/Fingerprint.h"
#include "common/NativePath.h"
#include "history/FlashHistory.h"
#include "transfer/HistoryRecorder.h"
#include "transfer/Machine.h"
#include "ports/SerialControl.h"
#include "transfer/DeclareDLL.h"
#include "transfer/Clock.h"
#include "transfer/TransferEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

// Larger than a pseudo-terminal holds, so that a line that is not read stops it.
constexpr qint64 ImageBytes = 100000;

HistoryRow sampleRow(const QString &file, const QString &message = {})
{
    HistoryRow row;
    row.started = FlashHistory::timestampNow();
    row.program = QStringLiteral("cli");
    row.file = file;
    row.size = 262404;
    row.sha256 = QString(64, QLatin1Char('a'));
    row.port = QStringLiteral("COM3");
    row.device = QStringLiteral("/dev/ttyUSB0, serial number A1");
    row.ending = Endings::historyWord(EndingKind::Finished);
    row.bytes = 262404;
    row.seconds = 44.25;
    row.message = message;
    return row;
}

// The file's bytes.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The record the writer makes of `row`: its fields made harmless for a spreadsheet.
QByteArray recordOf(const HistoryRow &row)
{
    QStringList fields = row.fields();
    for (QString &field : fields)
        field = FlashHistory::harmlessField(field);
    return FlashHistory::csvRecord(fields);
}

// The CSV export of the whole history, as `flash-firmware-cli --history --csv` writes it.
QByteArray exportOf(const FlashHistory &history)
{
    QByteArray csv = FlashHistory::csvHeader();
    const HistorySpan span = history.lastRowsSpan(std::numeric_limits<int>::max());
    history.readSpan(span, [&csv](const HistoryRecord &record) { csv += FlashHistory::csvOf(record); });
    return csv;
}

// The export in a file of `dir`, for a CSV reader.
QString exportFileOf(const FlashHistory &history, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(exportOf(history));
    return path;
}

// Text in a field that, after its line break, looks like a whole row of a
// transfer that never was, with an escape sequence in its ending.
const QString ForgedRow = QStringLiteral("x\n2026-01-01T09:00:00+00:00,cli,GOOD-v9.bin,262404,,COM9,,finished"
                                         "\x1b]2;owned\x07,262404,150.0,");

// A machine on a serial line COM3 (HistoryFixture.h) that records its transfers.
struct Rig
{
    QTemporaryDir files;
    QTemporaryDir state;
    FixtureLine line;
    SerialControl &serial;
    d2xx::Library library;
    DeclareDLL usb;
    MonotonicClock clock;
    FlashHistory history;
    Machine machine;
    TransferEngine &engine;
    HistoryRecorder *recorder = nullptr;
    QString image;
    bool over = false;

    explicit Rig(const QString &historyFolder = {})
        : serial(line.control())
        , library(QStringLiteral("libftd2xx-not-installed.so"), d2xx::Library::Fallback::None)
        , usb(library)
        , history(historyFolder.isEmpty() ? state.filePath(QStringLiteral("flash-firmware")) : historyFolder)
        , machine(parts())
        , engine(*machine.engine())
    {
        image = makeImageFile(files, ImageBytes);
        serial.setSettings(QStringLiteral("19200,n,8,2"));
        engine.setTimeScale(0.001);
        engine.setStallLimits(300, 100);
        recorder = machine.recorder();
        QObject::connect(&engine, &TransferEngine::finished, [this] { over = true; });
        QObject::connect(&engine, &TransferEngine::stopped, [this] { over = true; });
        QObject::connect(&engine, &TransferEngine::failed, [this] { over = true; });
    }
    Machine::Parts parts()
    {
        Machine::Parts p;
        p.serial = &serial;
        p.usb = &usb;
        p.clock = &clock;
        p.history = &history;
        p.program = QStringLiteral("window");
        return p;
    }
    TransferJob job(int port = 3)
    {
        serial.setCommPort(port);
        machine.setPort(PortSpec::com(port));
        TransferJob job = TransferJob::checked(image, checkImage(image));
        job.sha256 = sha256OfFile(image);
        return job;
    }
};

// The rows each machine of another program posts at once.
constexpr int RowsEach = 20;

// Another program's machines posting their rows into `folder` as fast as
// they can, each row long; 0 when none was lost.
int postRows(const QString &folder, int program, int machines)
{
    int lost = 0;
    {
        FlashHistory history(folder);
        for (int r = 0; r < RowsEach; ++r) {
            for (int m = 0; m < machines; ++m)
                history.post(sampleRow(QStringLiteral("/fw/p%1-m%2-row%3.bin").arg(program).arg(m).arg(r),
                                       QString(6000, QLatin1Char('a' + program))),
                             [&lost](const HistoryAnswer &answer) { lost += answer.state == HistoryAnswer::Lost; });
            QCoreApplication::processEvents();
        }
        lost += history.finish(20000) ? 0 : 1;
    }
    return lost == 0 ? 0 : 1;
}

}  // namespace

int otherProgramTask(const QString &task, const QStringList &args)
{
    // "post FOLDER PROGRAM MACHINES": postRows().
    if (task == QLatin1String("post") && args.size() == 3)
        return postRows(args.at(0), args.at(1).toInt(), args.at(2).toInt());
    // "read FOLDER": the number of rows read there (at most 250).
    if (task == QLatin1String("read") && args.size() == 1)
        return int(std::min<qsizetype>(FlashHistory(args.at(0)).rows().size(), 250));
    return 255;
}

class FlashHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void record_isReadBackByACsvReader_data();
    void record_isReadBackByACsvReader();
    void export_hasOneHeaderAndTheRowsInOrder();
    void manyWritersAtOnce_loseNoRowAndMixNone_data();
    void manyWritersAtOnce_loseNoRowAndMixNone();
    void endings_eachLeaveTheirRow_data();
    void endings_eachLeaveTheirRow();
    void unwritableHistory_isSaidOnceAndTheTransferEnds();
    void folder_followsXdgStateHome_data();
    void folder_followsXdgStateHome();
    void oddOrHeldHistory_neverHoldsUpTheTransfer_data();
    void oddOrHeldHistory_neverHoldsUpTheTransfer();
    void newHistory_isTheUsersAlone();
    void oldHistory_isImportedOnce_data();
    void oldHistory_isImportedOnce();
    void oldHistory_comesBackByteForByteAsTheExport();
    void forgedRowInAField_staysInItsRow_data();
    void forgedRowInAField_staysInItsRow();
    void lastRows_ofALongHistory_readOnlyItsEnd();
    void fileNames_areSafeInASpreadsheetAndFoundAgain_data();
    void fileNames_areSafeInASpreadsheetAndFoundAgain();
};

void FlashHistoryTest::record_isReadBackByACsvReader_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("/home/op/fw.bin");
    QTest::newRow("comma") << QStringLiteral("/home/op/fw,v2.bin");
    QTest::newRow("quotes") << QStringLiteral("/home/op/\"new\" fw.bin");
    QTest::newRow("line break") << QStringLiteral("/home/op/fw\nnext line.bin");
    QTest::newRow("carriage return") << QStringLiteral("/home/op/fw\r.bin");
    QTest::newRow("all at once") << QStringLiteral("/tmp/a,\"b\"\r\n,c");
    QTest::newRow("blank at the ends") << QStringLiteral(" fw.bin ");
    QTest::newRow("not ASCII") << QStringLiteral("/home/jürgen/Größe €.bin");
}

void FlashHistoryTest::record_isReadBackByACsvReader()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    FlashHistory history(dir.filePath(QStringLiteral("h")));
    const HistoryRow row = sampleRow(path, QStringLiteral("Cannot open COM3, \"busy\"\nTry again."));
    QString error;
    QVERIFY2(history.append(row, &error), qPrintable(error));
    if (HistoryFixture::hasCsvReader()) {
        const std::optional<QList<QStringList>> records = HistoryFixture::readCsv(exportFileOf(history, dir));
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        QCOMPARE(records->at(0), FlashHistory::Columns);
        QCOMPARE(records->at(1), row.fields());
        QCOMPARE(records->at(1).at(2), path);
    }
    // The program's own reader agrees.
    const QList<HistoryRow> rows = history.rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).fields(), row.fields());
}

void FlashHistoryTest::export_hasOneHeaderAndTheRowsInOrder()
{
    QTemporaryDir dir;
    FlashHistory history(dir.filePath(QStringLiteral("a/b/flash-firmware")));  // folders made as needed
    for (int i = 0; i < 3; ++i)
        QVERIFY(history.append(sampleRow(QStringLiteral("/fw/%1.bin").arg(i))));
    const QByteArray text = exportOf(history);
    QVERIFY(text.startsWith("started,program,file,size,sha256,port,device,ending,bytes,seconds,message\r\n"));
    QCOMPARE(text.count("started,program"), 1);
    const QList<HistoryRow> rows = history.rows();
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rows.at(i).file, QStringLiteral("/fw/%1.bin").arg(i));
    QCOMPARE(rows.at(0).seconds, 44.3);  // one decimal, as the history has always kept it
    // Started: ISO 8601 with the offset from UTC, which Qt reads back.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                 .match(rows.at(0).started)
                 .hasMatch(),
             qPrintable(rows.at(0).started));
    const QDateTime started = QDateTime::fromString(rows.at(0).started, Qt::ISODate);
    QVERIFY(started.isValid());
    QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTime())) < 600);
    // Each row has its local id and the station's identity, made once.
    QByteArray station;
    {
        QFile file(history.folder() + QStringLiteral("/station"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        station = file.readAll().trimmed();
    }
    QVERIFY2(!QUuid::fromString(QString::fromLatin1(station)).isNull(), station.constData());
    const QString file = history.filePath();
    const QStringList unreadable{QStringLiteral("unreadable")};
    QCOMPARE(HistoryFixture::queryDatabase(file, QStringLiteral("PRAGMA journal_mode")).value_or(unreadable),
             QStringList{QStringLiteral("wal")});
    QCOMPARE(HistoryFixture::queryDatabase(file, QStringLiteral("PRAGMA user_version")).value_or(unreadable),
             QStringList{QStringLiteral("1")});
    const std::optional<QStringList> lines = HistoryFixture::queryDatabase(
        file, QStringLiteral("SELECT local_id, station, host, shipped_at FROM flashes ORDER BY local_id"));
    QVERIFY(lines);
    QCOMPARE(lines->size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines->at(i), QStringLiteral("%1 %2 %3 None").arg(i + 1).arg(QString::fromLatin1(station),
                                                                             QSysInfo::machineHostName()));
}

void FlashHistoryTest::manyWritersAtOnce_loseNoRowAndMixNone_data()
{
    QTest::addColumn<int>("programs");
    QTest::addColumn<int>("machines");  // of each program, each posting its rows
    QTest::newRow("nine machines of one program") << 1 << 9;
    QTest::newRow("two programs at once") << 2 << 1;
    QTest::newRow("two programs of nine machines") << 2 << 9;
    QTest::newRow("six programs") << 6 << 1;
}

void FlashHistoryTest::manyWritersAtOnce_loseNoRowAndMixNone()
{
    // Each program is a process of its own with long rows, each machine
    // posting its rows as fast as it can; the database is new, so the
    // programs also race to make it.
    QFETCH(int, programs);
    QFETCH(int, machines);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("flash-firmware"));
    std::vector<std::unique_ptr<OtherProgram>> others;
    for (int c = 0; c < programs; ++c)
        others.push_back(std::make_unique<OtherProgram>(
            QStringLiteral("post"), QStringList{folder, QString::number(c), QString::number(machines)}));
    for (const std::unique_ptr<OtherProgram> &other : others)
        QCOMPARE(other->wait(), 0);  // it lost no row
    // Rows that waited for another program go in with the next reading.
    FlashHistory history(folder);
    const QList<HistoryRow> rows = history.rows();
    QCOMPARE(rows.size(), programs * machines * RowsEach);
    QCOMPARE(history.waitingRows(), 0);
    QHash<QString, int> nextRow;  // of each machine
    for (const HistoryRow &row : rows) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^/fw/(p(\\d)-m\\d)-row(\\d+)\\.bin$")).match(row.file);
        QVERIFY2(m.hasMatch(), qPrintable(row.file));
        QCOMPARE(row.message, QString(6000, QLatin1Char('a' + m.captured(2).toInt())));
        // Each machine's rows in the order it posted them.
        QCOMPARE(m.captured(3).toInt(), nextRow[m.captured(1)]++);
    }
    const std::optional<QStringList> files = HistoryFixture::filesInDatabase(history.filePath());
    QVERIFY(files);
    QCOMPARE(files->size(), rows.size());
}

void FlashHistoryTest::endings_eachLeaveTheirRow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("ending");  // empty: no row
    QTest::newRow("finished") << "finish" << Endings::historyWord(EndingKind::Finished);
    QTest::newRow("stopped") << "stop" << Endings::historyWord(EndingKind::Stopped);
    QTest::newRow("line hung up") << "hang up" << Endings::historyWord(EndingKind::Failed);
    QTest::newRow("program ended") << "abandon" << Endings::historyWord(EndingKind::Stopped);
    QTest::newRow("port not there") << "no port" << QString();
}

void FlashHistoryTest::endings_eachLeaveTheirRow()
{
    QFETCH(QString, how);
    QFETCH(QString, ending);
    Rig rig;
    QSignalSpy recorded(rig.recorder, &HistoryRecorder::recorded);
    if (how != QLatin1String("finish"))
        rig.line.setReading(false);  // the line fills and waits
    const bool started = rig.machine.start(rig.job(how == QLatin1String("no port") ? 4 : 3));
    QCOMPARE(started, how != QLatin1String("no port"));
    if (started && how != QLatin1String("finish")) {
        QVERIFY(serveUntil([&] { return rig.engine.takenBytes() >= 1000; }, 10000));
        if (how == QLatin1String("stop"))
            rig.engine.stop();
        else if (how == QLatin1String("hang up"))
            rig.line.hangUp();
        else if (how == QLatin1String("abandon")) {
            rig.machine.abandon();
            rig.over = true;
        }
    }
    if (started)
        QVERIFY(serveUntil([&] { return rig.over; }, 20000));
    // The row is written off the loop; recorded() tells when it is in.
    if (!ending.isEmpty())
        QVERIFY(serveUntil([&] { return !recorded.isEmpty(); }, 10000));
    QTest::qWait(20);

    if (ending.isEmpty()) {
        QVERIFY(!QFile::exists(rig.history.filePath()));
        QVERIFY(rig.history.rows().isEmpty());
        return;
    }
    const QList<HistoryRow> rows = rig.history.rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(recorded.size(), 1);
    const HistoryRow &row = rows.constFirst();
    QCOMPARE(row.ending, ending);
    QCOMPARE(row.program, QStringLiteral("window"));
    QCOMPARE(row.file, rig.image);
    QCOMPARE(row.size, ImageBytes);
    QCOMPARE(row.sha256, sha256OfFile(rig.image));
    QCOMPARE(row.port, QStringLiteral("COM3"));
    QVERIFY2(row.device.contains(rig.line.deviceShown()), qPrintable(row.device));
    QVERIFY(row.seconds >= 0 && row.seconds < 60);
    if (how == QLatin1String("finish"))
        QCOMPARE(row.bytes, ImageBytes);
    else
        QVERIFY2(row.bytes < ImageBytes, qPrintable(QString::number(row.bytes)));
    QCOMPARE(row.message.isEmpty(), how == QLatin1String("finish") || how == QLatin1String("stop"));
}

void FlashHistoryTest::unwritableHistory_isSaidOnceAndTheTransferEnds()
{
    // A folder under a file cannot be made, whoever runs the test.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Rig rig(dir.filePath(QStringLiteral("file/flash-firmware")));
    QSignalSpy unwritable(rig.recorder, &HistoryRecorder::unwritable);
    QSignalSpy finished(&rig.engine, &TransferEngine::finished);
    for (int i = 0; i < 2; ++i) {
        rig.over = false;
        QVERIFY(rig.machine.start(rig.job()));
        QVERIFY(serveUntil([&] { return rig.over; }, 20000));
    }
    QCOMPARE(finished.size(), 2);
    QVERIFY(serveUntil([&] { return !unwritable.isEmpty(); }, 10000));
    QTest::qWait(100);  // the second row's trouble is not said again
    QCOMPARE(rig.line.received(), imageBytes(ImageBytes) + imageBytes(ImageBytes));
    QCOMPARE(unwritable.size(), 1);
    QVERIFY2(unwritable.at(0).at(0).toString().contains(rig.history.filePath()),
             qPrintable(unwritable.at(0).at(0).toString()));
}

void FlashHistoryTest::folder_followsXdgStateHome_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("folder");
    QTest::newRow("set") << QByteArray("/srv/state") << QStringLiteral("/srv/state/flash-firmware");
    QTest::newRow("unset") << QByteArray() << QDir::homePath() + QStringLiteral("/.local/state/flash-firmware");
    QTest::newRow("relative, so ignored") << QByteArray("state") << QDir::homePath() + QStringLiteral("/.local/state/flash-firmware");
}

void FlashHistoryTest::folder_followsXdgStateHome()
{
    if (HistoryFixture::onWindows())
        QSKIP("XDG_STATE_HOME is Linux's; on Windows the history is under %LOCALAPPDATA%\\FlashFirmware");
    QFETCH(QByteArray, state);
    QFETCH(QString, folder);
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state);
    const QString found = FlashHistory::defaultFolder();
    qputenv("XDG_STATE_HOME", saved);
    QCOMPARE(found, folder);
}

void FlashHistoryTest::oddOrHeldHistory_neverHoldsUpTheTransfer_data()
{
    // Each system makes what it has of these (HistoryFixture.h); a row with
    // nothing like it there is skipped with the reason.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // in the message said once
    QTest::addColumn<bool>("waits");      // the rows wait and go in once it is free
    QTest::newRow("held by BEGIN EXCLUSIVE in another program") << "locked" << "locked" << true;
    QTest::newRow("an empty FIFO") << "fifo" << "not a regular file" << true;
    QTest::newRow("a FIFO kept full") << "full fifo" << "not a regular file" << true;
    QTest::newRow("a symbolic link") << "link" << "symbolic link" << true;
    QTest::newRow("a file of another user") << "other owner" << "another user" << true;
    QTest::newRow("a FIFO at the -wal name") << "wal fifo" << "not a regular file" << true;
    QTest::newRow("a link at the -shm name") << "shm link" << "symbolic link" << true;
    QTest::newRow("a link at the station name") << "station link" << "symbolic link" << true;
    QTest::newRow("a disk too full for the database") << "disk full" << "disk is full" << true;
    QTest::newRow("a read-only folder") << "read-only" << "may not be written" << false;
    QTest::newRow("a read-only database") << "read-only database" << "may not be written" << true;
    QTest::newRow("a folder at the database's name") << "folder" << "not a regular file" << true;
    QTest::newRow("a folder at the -wal name") << "wal folder" << "not a regular file" << true;
    QTest::newRow("held by another program without sharing") << "held without sharing" << "locked" << true;
}

void FlashHistoryTest::oddOrHeldHistory_neverHoldsUpTheTransfer()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, waits);
    Rig rig;
    QVERIFY(QDir().mkpath(rig.history.folder()));
    // A history with a row in it, as a user has it.
    const HistoryRow earlier = sampleRow(QStringLiteral("/fw/earlier.bin"));
    QVERIFY(rig.history.append(earlier));
    const QString database = rig.history.filePath();
    QString odd = database;  // the name something odd is put at
    if (kind.startsWith(QLatin1String("wal")))
        odd += QStringLiteral("-wal");
    else if (kind.startsWith(QLatin1String("shm")))
        odd += QStringLiteral("-shm");
    else if (kind.startsWith(QLatin1String("station")))
        odd = rig.history.folder() + QStringLiteral("/station");
    const QByteArray saved = contentsOf(odd);
    const QString elsewhere = rig.files.filePath(QStringLiteral("elsewhere"));
    std::unique_ptr<DatabaseHolder> holder;
    if (kind == QLatin1String("locked")) {
        holder = std::make_unique<DatabaseHolder>(database);
        QVERIFY(holder->held());
    }
    OddName name(kind == QLatin1String("wal folder") ? QStringLiteral("folder") : kind, odd, rig.history.folder(),
                 elsewhere);
    if (!name.unavailable.isEmpty())
        QSKIP(qPrintable(name.unavailable));
    QVERIFY2(name.error.isEmpty(), qPrintable(name.error));

    // The loop is watched all along: a timer that should fire every 10 ms.
    QElapsedTimer sinceTick;
    qint64 longestStandstill = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStandstill = std::max(longestStandstill, sinceTick.restart());
    });
    QSignalSpy unwritable(rig.recorder, &HistoryRecorder::unwritable);
    QSignalSpy recorded(rig.recorder, &HistoryRecorder::recorded);
    sinceTick.start();
    ticker.start();
    QVERIFY(rig.machine.start(rig.job()));
    QVERIFY(serveUntil([&] { return rig.over; }, 20000));
    QCOMPARE(rig.line.received(), imageBytes(ImageBytes));  // the transfer finished whole
    // A second transfer right away is not held up by the first one's row.
    rig.over = false;
    QVERIFY(rig.machine.start(rig.job()));
    QVERIFY(serveUntil([&] { return rig.over; }, 20000));
    QVERIFY(serveUntil([&] { return !unwritable.isEmpty(); }, 15000));
    QTest::qWait(FlashHistory::RetryMs + 500);  // the second row's trouble is not said again
    ticker.stop();
    name.endFullDisk();
    QCOMPARE(rig.line.received(), imageBytes(ImageBytes) + imageBytes(ImageBytes));
    QCOMPARE(unwritable.size(), 1);
    QVERIFY(recorded.isEmpty());
    const QString message = unwritable.at(0).at(0).toString();
    QVERIFY2(message.contains(database) && message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("wait")) == waits, qPrintable(message));
    QCOMPARE(rig.history.waitingRows(), waits ? 2 : 0);
    // Generous: a loop that waited on the history would stand still for seconds or for good.
    QVERIFY2(longestStandstill < 1000, qPrintable(QString::number(longestStandstill)));

    // Nothing was written through the name, and the reader refuses it alike.
    if (kind.endsWith(QLatin1String("link")))
        QCOMPARE(contentsOf(elsewhere), saved);
    QString error;
    if (kind != QLatin1String("locked") && kind != QLatin1String("disk full") && waits) {
        QVERIFY(rig.history.lastRows(5, &error).isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
    // Once the name holds the history again (the other program let go),
    // the rows that waited go in after the earlier one, in order: the
    // writer tries again by itself.
    if (holder)
        holder->letGo();
    QVERIFY(name.putBack());
    if (!waits) {
        QCOMPARE(rig.history.rows().size(), 1);
        return;
    }
    std::optional<QStringList> files;
    QVERIFY(serveUntil([&] { files = HistoryFixture::filesInDatabase(database); return files && files->size() == 3; }, 15000));
    QCOMPARE(*files, (QStringList{earlier.file, rig.image, rig.image}));
    QCOMPARE(rig.history.waitingRows(), 0);
}

void FlashHistoryTest::newHistory_isTheUsersAlone()
{
    if (HistoryFixture::onWindows())
        QSKIP("Windows files have no modes: the history takes the access of the user's own %LOCALAPPDATA%");
    QTemporaryDir dir;
    const int saved = HistoryFixture::setCreationMask(0);  // whatever the umask, the history is kept private
    FlashHistory history(dir.filePath(QStringLiteral("state/flash-firmware")));
    const bool written = history.append(sampleRow(QStringLiteral("/fw/a.bin")));
    HistoryFixture::setCreationMask(saved);
    QVERIFY(written);
    QCOMPARE(HistoryFixture::fileMode(history.folder()), 0700);
    QCOMPARE(HistoryFixture::fileMode(dir.filePath(QStringLiteral("state"))), 0700);
    for (const QString &file : {history.filePath(), history.folder() + QStringLiteral("/station")})
        QCOMPARE(HistoryFixture::fileMode(file), 0600);
    // Its side files, while it is open, alike.
    DatabaseHolder holder(history.filePath());
    QVERIFY(holder.held());
    for (const char *side : {"-wal", "-shm"})
        QCOMPARE(HistoryFixture::fileMode(history.filePath() + QLatin1String(side)), 0600);
    holder.letGo();
}

void FlashHistoryTest::oldHistory_isImportedOnce_data()
{
    // An old history.csv as earlier versions wrote it: each record its
    // fields made harmless (recordOf), with what a crash or a hand left.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("files");  // the rows imported, in order
    const QByteArray header = FlashHistory::csvRecord(FlashHistory::Columns);
    const QByteArray first = recordOf(sampleRow(QStringLiteral("/fw/first.bin")));
    const QByteArray next = recordOf(sampleRow(QStringLiteral("/fw/next.bin")));
    const HistoryRow twoLines =
        sampleRow(QStringLiteral("/fw/two\nlines.bin"), QStringLiteral("Cannot open COM3, \"busy\"\nTry again."));
    const HistoryRow forged = sampleRow(QStringLiteral("/fw/") + ForgedRow);
    const HistoryRow formula = sampleRow(QStringLiteral("=HYPERLINK(\"x\").bin"), QStringLiteral("-1"));
    const QStringList both{QStringLiteral("/fw/first.bin"), QStringLiteral("/fw/next.bin")};
    QTest::newRow("whole rows") << header + first + next << both;
    QTest::newRow("a file name and a message with line breaks")
        << header + first + recordOf(twoLines) + next << QStringList{both.at(0), twoLines.file, both.at(1)};
    QTest::newRow("a row in a quoted field") << header + first + recordOf(forged) + next
                                             << QStringList{both.at(0), forged.file, both.at(1)};
    QTest::newRow("fields made harmless") << header + recordOf(formula) << QStringList{formula.file};
    QTest::newRow("cut in a quoted field, closed by the next writer")
        << header + first + "2026-01-01T00:00:00+00:00,cli,\"/fw/cut, short" + "\"\r\n" + next << both;
    QTest::newRow("cut after a line break in quotes, closed")
        << header + first + "2026-01-01T00:00:00+00:00,window,/fw/cut.bin,262404,,COM3,,failed,0,1.0,\"Cannot\r\n"
               + "\"\r\n" + next
        << QStringList{both.at(0), QStringLiteral("/fw/cut.bin"), both.at(1)};
    QTest::newRow("cut outside quotes, closed") << header + first + "2026-01-01T00:00:00+00:00,cli,/fw/cut\r\n" + next
                                                << both;
    QTest::newRow("cut at the end by a crash") << header + first + next + "2026-01-01T00:00:00+00:00,cli,\"/fw/cut"
                                               << both;
    QTest::newRow("cut at the end outside quotes") << header + first + next + next.left(40) << both;
    QTest::newRow("no header, a line of something else") << first + "hello, world\r\n" + next << both;
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void FlashHistoryTest::oldHistory_isImportedOnce()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("flash-firmware"));
    QVERIFY(QDir().mkpath(folder));
    {
        QFile old(folder + QStringLiteral("/history.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(csv);
    }
    // Two programs start at once and find no database: one of them imports.
    OtherProgram other(QStringLiteral("read"), {folder});
    FlashHistory history(folder);
    QStringList read;
    for (const HistoryRow &row : history.rows())
        read << row.file;
    QCOMPARE(other.wait(), files.size());  // the other program read as many
    QCOMPARE(read, files);
    // The old file stays, renamed; a new row goes after the imported ones.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/history.csv")));
    QCOMPARE(contentsOf(folder + QStringLiteral("/history.csv.imported")), csv);
    QVERIFY(history.append(sampleRow(QStringLiteral("/fw/new.bin"))));
    const std::optional<QStringList> stored = HistoryFixture::filesInDatabase(history.filePath());
    QVERIFY(stored);
    QCOMPARE(*stored, files + QStringList{QStringLiteral("/fw/new.bin")});
    // A history.csv put back later is not imported again.
    QVERIFY(QFile::copy(folder + QStringLiteral("/history.csv.imported"), folder + QStringLiteral("/history.csv")));
    QCOMPARE(FlashHistory(folder).rows().size(), files.size() + 1);
}

void FlashHistoryTest::oldHistory_comesBackByteForByteAsTheExport()
{
    // history-before.csv was written by the CSV writer of earlier versions
    // (eight rows with line breaks, quotes, a row inside a quoted field,
    // formulas, a file name that is not UTF-8, and two rows cut by a
    // crash); history-export.csv is what that writer made of the same eight
    // rows alone. The export of the imported history is the latter.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("flash-firmware"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(HISTORY_FIXTURES "/history-before.csv"), folder + QStringLiteral("/history.csv")));
    FlashHistory history(folder);
    const QByteArray expected = contentsOf(QStringLiteral(HISTORY_FIXTURES "/history-export.csv"));
    QVERIFY(expected.size() > 1000);
    QCOMPARE(exportOf(history), expected);
    QCOMPARE(history.rows().size(), 8);
    QVERIFY(QFile::exists(folder + QStringLiteral("/history.csv.imported")));
}

void FlashHistoryTest::forgedRowInAField_staysInItsRow_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("file name") << 2;
    QTest::newRow("device") << 6;
    QTest::newRow("message") << 10;
}

void FlashHistoryTest::forgedRowInAField_staysInItsRow()
{
    QFETCH(int, column);
    QTemporaryDir dir;
    FlashHistory history(dir.filePath(QStringLiteral("h")));
    HistoryRow real = sampleRow(QStringLiteral("/fw/real.bin"));
    QStringList fields = real.fields();
    fields[column] = (column == 2 ? QStringLiteral("/fw/") : QString()) + ForgedRow;
    QVERIFY(HistoryRow::fromFields(fields, real));
    const QList<HistoryRow> written{sampleRow(QStringLiteral("/fw/before.bin")), real,
                                    sampleRow(QStringLiteral("/fw/after.bin"))};
    for (const HistoryRow &row : written)
        QVERIFY(history.append(row));
    // Each row as the writer made it, nothing between them.
    QByteArray expected = FlashHistory::csvRecord(FlashHistory::Columns);
    for (const HistoryRow &row : written)
        expected += recordOf(row);
    QCOMPARE(exportOf(history), expected);
    // Python's csv reads every row of the export whole.
    if (HistoryFixture::hasCsvReader()) {
        const std::optional<QList<QStringList>> records = HistoryFixture::readCsv(exportFileOf(history, dir));
        QVERIFY(records);
        QCOMPARE(records->size(), 1 + written.size());
        for (int i = 0; i < written.size(); ++i)
            QCOMPARE(records->at(1 + i), written.at(i).fields());
    }
    // So does ours, the last rows: the real transfer, not the forged one.
    for (int count = 1; count <= 4; ++count) {
        bool more = false;
        const QList<HistoryRow> rows = history.lastRows(count, nullptr, &more);
        const qsizetype expectedCount = std::min<qsizetype>(count, written.size());
        QCOMPARE(rows.size(), expectedCount);
        QCOMPARE(more, count < written.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i).fields(), written.at(written.size() - expectedCount + i).fields());
    }
    // And, row by row from a span, as the command line reads it.
    const HistorySpan span = history.lastRowsSpan(2);
    QCOMPARE(span.rows, 2);
    QVERIFY(span.more);
    QStringList files;
    QVERIFY(history.readSpan(span, [&](const HistoryRecord &record) { files << record.text(HistoryRecord::File); }));
    QCOMPARE(files, (QStringList{real.file, QStringLiteral("/fw/after.bin")}));
}

void FlashHistoryTest::lastRows_ofALongHistory_readOnlyItsEnd()
{
    // 300000 rows: the last few are read without reading the history into memory.
    constexpr int Rows = 300000;
    QTemporaryDir dir;
    FlashHistory history(dir.filePath(QStringLiteral("h")));
    QVERIFY(history.append(sampleRow(QStringLiteral("/fw/0.bin"))));
    QVERIFY(HistoryFixture::fillDatabase(history.filePath(), Rows, 100));
    QVERIFY(QFileInfo(history.filePath()).size() > 40 * 1024 * 1024);
    const qint64 before = HistoryFixture::peakMemoryKiB();
    QVERIFY(before > 0);
    bool more = false;
    QString error;
    const QList<HistoryRow> rows = history.lastRows(5, &error, &more);
    const qint64 after = HistoryFixture::peakMemoryKiB();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(more);
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rows.at(i).file, QStringLiteral("/fw/%1.bin").arg(Rows - 5 + i));
    // The peak memory grew by far less than the history.
    QVERIFY2(after - before < 16 * 1024, qPrintable(QString::number(after - before)));
}

void FlashHistoryTest::fileNames_areSafeInASpreadsheetAndFoundAgain_data()
{
    QTest::addColumn<QByteArray>("name");    // relative to a temporary folder
    QTest::addColumn<QString>("escaped");    // the name as the history writes it, after the folder
    QTest::addColumn<QString>("asField");    // the name's text in a field of its own, as a CSV reader reads it
    QTest::newRow("a formula") << QByteArray("=HYPERLINK(\"http://x\",\"y\").bin")
                               << "=HYPERLINK(\"http://x\",\"y\").bin" << "'=HYPERLINK(\"http://x\",\"y\").bin";
    QTest::newRow("plus") << QByteArray("+1.bin") << "+1.bin" << "'+1.bin";
    QTest::newRow("minus") << QByteArray("-1.bin") << "-1.bin" << "'-1.bin";
    QTest::newRow("at") << QByteArray("@SUM(1).bin") << "@SUM(1).bin" << "'@SUM(1).bin";
    QTest::newRow("tab") << QByteArray("\t=1.bin") << "\t=1.bin" << "'\t=1.bin";
    QTest::newRow("carriage return") << QByteArray("\r=1.bin") << "\r=1.bin" << "'\r=1.bin";
    QTest::newRow("apostrophe") << QByteArray("'quoted.bin") << "'quoted.bin" << "''quoted.bin";
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe fw.bin") << "\\xff\\xfe fw.bin" << "\\xff\\xfe fw.bin";
    QTest::newRow("cut UTF-8") << QByteArray("gr\xc3.bin") << "gr\\xc3.bin" << "gr\\xc3.bin";
    QTest::newRow("backslash") << QByteArray("a\\xff.bin") << "a\\\\xff.bin" << "a\\\\xff.bin";
    QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xb6\xc3\x9f" "e.bin") << QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e.bin")
                           << QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e.bin");
}

void FlashHistoryTest::fileNames_areSafeInASpreadsheetAndFoundAgain()
{
    if (HistoryFixture::onWindows())
        QSKIP("file names as bytes are Unix's; a Windows name is UTF-16, recorded as UTF-8");
    QFETCH(QByteArray, name);
    QFETCH(QString, escaped);
    QFETCH(QString, asField);
    QTemporaryDir dir;
    // The name as given relative to the current folder is recorded whole.
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    HistoryRow row = sampleRow(FlashHistory::recordedFileName(NativePath::fromBytes("./" + name)));
    QVERIFY(QDir::setCurrent(saved));
    // The same text where a field begins with it (a message naming the file).
    row.message = FlashHistory::escapedFileName(name);
    const QString folder = QDir(dir.path()).canonicalPath();
    FlashHistory history(dir.filePath(QStringLiteral("h")));
    QVERIFY(history.append(row));
    // Python's csv reads the harmless form in the export; the escape gives the bytes back.
    const std::optional<QList<QStringList>> records = HistoryFixture::readCsv(exportFileOf(history, dir));
    QVERIFY(records);
    const QString field = records->at(1).at(2);
    QCOMPARE(field, folder + QLatin1Char('/') + escaped);
    QCOMPARE(records->at(1).at(10), asField);
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import codecs, sys\n"
                                 "sys.stdout.buffer.write(codecs.escape_decode(sys.argv[1].encode())[0])\n"),
                  field});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.readAllStandardOutput(), QFile::encodeName(folder) + '/' + name);
    // The program's own reader shows every field as it was.
    const QList<HistoryRow> rows = history.rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).file, row.file);
    QCOMPARE(rows.at(0).message, row.message);
    QCOMPARE(FlashHistory::unescapedFileName(rows.at(0).file), QFile::encodeName(folder) + '/' + name);
}

int main(int argc, char **argv)
{
    const int status = OtherProgram::runTask(argc, argv);
    if (status >= 0)
        return status;
    QCoreApplication app(argc, argv);
    FlashHistoryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_flashhistory.moc"
