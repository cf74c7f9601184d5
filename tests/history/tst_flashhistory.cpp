// The flash history: its CSV as a spreadsheet reads it, rows that stay
// whole when many programs append at once, and the row each ending of a
// transfer leaves, with a history that cannot be written said once.

#include "TestSupport.h"
#include "firmware/Fingerprint.h"
#include "common/NativePath.h"
#include "history/FlashHistory.h"
#include "transfer/HistoryRecorder.h"
#include "transfer/Machine.h"
#include "ports/QtSerialControl.h"
#include "transfer/DeclareDLL.h"
#include "transfer/TransferEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Text in a field that, after its line break, looks like a whole row of a
// transfer that never was, with an escape sequence in its ending.
const QString ForgedRow = QStringLiteral("x\n2026-01-01T09:00:00+00:00,cli,GOOD-v9.bin,262404,,COM9,,finished"
                                         "\x1b]2;owned\x07,262404,150.0,");

// A machine on a pseudo-terminal COM3 that records its transfers.
struct Rig
{
    QTemporaryDir files;
    QTemporaryDir state;
    DeviceFolder devices;
    PtyPeer *peer = nullptr;
    QtSerialControl serial;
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
        : peer(&devices.addPort(3))
        , serial(devices.path())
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

}  // namespace

class FlashHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void record_isReadBackByACsvReader_data();
    void record_isReadBackByACsvReader();
    void file_hasOneHeaderAndTheRowsInOrder();
    void manyProgramsAppendingAtOnce_neverMixTheirRows();
    void rowAfterAFileCutShort_staysWhole();
    void endings_eachLeaveTheirRow_data();
    void endings_eachLeaveTheirRow();
    void unwritableHistory_isSaidOnceAndTheTransferEnds();
    void folder_followsXdgStateHome_data();
    void folder_followsXdgStateHome();
    void oddHistoryFile_isRefusedAndNeverHoldsUpTheTransfer_data();
    void oddHistoryFile_isRefusedAndNeverHoldsUpTheTransfer();
    void newHistory_isTheUsersAlone();
    void rowCutInsideQuotes_doesNotSwallowTheNextRow_data();
    void rowCutInsideQuotes_doesNotSwallowTheNextRow();
    void append_mendsOnlyARowCutShort_data();
    void append_mendsOnlyARowCutShort();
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
    const std::optional<QList<QStringList>> records = readCsvWithPython(history.filePath());
    QVERIFY(records);
    QCOMPARE(records->size(), 2);
    QCOMPARE(records->at(0), FlashHistory::Columns);
    QCOMPARE(records->at(1), row.fields());
    QCOMPARE(records->at(1).at(2), path);
    // The program's own reader agrees.
    const QList<HistoryRow> rows = history.rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).fields(), row.fields());
}

void FlashHistoryTest::file_hasOneHeaderAndTheRowsInOrder()
{
    QTemporaryDir dir;
    FlashHistory history(dir.filePath(QStringLiteral("a/b/flash-firmware")));  // folders made as needed
    for (int i = 0; i < 3; ++i)
        QVERIFY(history.append(sampleRow(QStringLiteral("/fw/%1.bin").arg(i))));
    QFile file(history.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("started,program,file,size,sha256,port,device,ending,bytes,seconds,message\r\n"));
    QCOMPARE(text.count("started,program"), 1);
    const QList<HistoryRow> rows = history.rows();
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rows.at(i).file, QStringLiteral("/fw/%1.bin").arg(i));
    QCOMPARE(rows.at(0).seconds, 44.3);  // one decimal in the file
    // Started: ISO 8601 with the offset from UTC, which Qt reads back.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                 .match(rows.at(0).started)
                 .hasMatch(),
             qPrintable(rows.at(0).started));
    const QDateTime started = QDateTime::fromString(rows.at(0).started, Qt::ISODate);
    QVERIFY(started.isValid());
    QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTime())) < 600);
}

void FlashHistoryTest::manyProgramsAppendingAtOnce_neverMixTheirRows()
{
    // Each child is a program of its own with rows longer than a pipe's
    // atomic write, appending as fast as it can; the file is new, so the
    // children also race to make it.
    constexpr int Children = 6;
    constexpr int RowsEach = 40;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("flash-firmware"));
    QList<pid_t> children;
    for (int c = 0; c < Children; ++c) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            FlashHistory history(folder);
            bool ok = true;
            for (int r = 0; r < RowsEach; ++r)
                ok = history.append(sampleRow(QStringLiteral("/fw/child%1-row%2.bin").arg(c).arg(r),
                                              QString(6000, QLatin1Char('a' + c))))
                    && ok;
            ::_exit(ok ? 0 : 1);
        }
        children << pid;
    }
    for (pid_t pid : std::as_const(children)) {
        int status = -1;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::optional<QList<QStringList>> records = readCsvWithPython(folder + QStringLiteral("/history.csv"));
    QVERIFY(records);
    QCOMPARE(records->size(), 1 + Children * RowsEach);
    QCOMPARE(records->at(0), FlashHistory::Columns);
    QSet<QString> seen;
    for (qsizetype i = 1; i < records->size(); ++i) {
        const QStringList &record = records->at(i);
        QCOMPARE(record.size(), FlashHistory::Columns.size());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^/fw/child(\\d)-row(\\d+)\\.bin$")).match(record.at(2));
        QVERIFY2(m.hasMatch(), qPrintable(record.at(2)));
        QCOMPARE(record.at(10), QString(6000, QLatin1Char('a' + m.captured(1).toInt())));
        seen << record.at(2);
    }
    QCOMPARE(seen.size(), Children * RowsEach);
}

void FlashHistoryTest::rowAfterAFileCutShort_staysWhole()
{
    QTemporaryDir dir;
    FlashHistory history(dir.filePath(QStringLiteral("h")));
    QVERIFY(history.append(sampleRow(QStringLiteral("/fw/first.bin"))));
    {
        QFile file(history.filePath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("2026-01-01T00:00:00+00:00,cli,/fw/cut");  // a row without its end
    }
    QVERIFY(history.append(sampleRow(QStringLiteral("/fw/second.bin"))));
    const QList<HistoryRow> rows = history.rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).file, QStringLiteral("/fw/first.bin"));
    QCOMPARE(rows.at(1).file, QStringLiteral("/fw/second.bin"));
    QCOMPARE(rows.at(1).device, sampleRow(QString()).device);
    QCOMPARE(rows.at(1).bytes, 262404);
    const std::optional<QList<QStringList>> records = readCsvWithPython(history.filePath());
    QVERIFY(records);
    QCOMPARE(records->size(), 4);  // the header, two rows and the piece between them
    QCOMPARE(records->at(3).at(2), QStringLiteral("/fw/second.bin"));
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
        rig.peer->setReading(false);  // the line fills and waits
    const bool started = rig.machine.start(rig.job(how == QLatin1String("no port") ? 4 : 3));
    QCOMPARE(started, how != QLatin1String("no port"));
    if (started && how != QLatin1String("finish")) {
        QVERIFY(serveUntil([&] { return rig.engine.takenBytes() >= 1000; }, 10000));
        if (how == QLatin1String("stop"))
            rig.engine.stop();
        else if (how == QLatin1String("hang up"))
            rig.peer->hangUp();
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

    const QList<HistoryRow> rows = rig.history.rows();
    if (ending.isEmpty()) {
        QVERIFY(rows.isEmpty());
        QVERIFY(!QFile::exists(rig.history.filePath()));
        return;
    }
    QCOMPARE(rows.size(), 1);
    QCOMPARE(recorded.size(), 1);
    const HistoryRow &row = rows.constFirst();
    QCOMPARE(row.ending, ending);
    QCOMPARE(row.program, QStringLiteral("window"));
    QCOMPARE(row.file, rig.image);
    QCOMPARE(row.size, ImageBytes);
    QCOMPARE(row.sha256, sha256OfFile(rig.image));
    QCOMPARE(row.port, QStringLiteral("COM3"));
    QVERIFY2(row.device.contains(QStringLiteral("/dev/pts/")), qPrintable(row.device));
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
    rig.peer->drain();
    QCOMPARE(rig.peer->received, imageBytes(ImageBytes) + imageBytes(ImageBytes));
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
    QFETCH(QByteArray, state);
    QFETCH(QString, folder);
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state);
    const QString found = FlashHistory::defaultFolder();
    qputenv("XDG_STATE_HOME", saved);
    QCOMPARE(found, folder);
}

void FlashHistoryTest::oddHistoryFile_isRefusedAndNeverHoldsUpTheTransfer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");  // in the message said once
    QTest::newRow("held by another program's lock") << "locked" << "locked";
    QTest::newRow("an empty FIFO") << "fifo" << "not a regular file";
    QTest::newRow("a FIFO kept full") << "full fifo" << "not a regular file";
    QTest::newRow("a symbolic link") << "link" << "symbolic link";
    QTest::newRow("a file of another user") << "other owner" << "another user";
}

void FlashHistoryTest::oddHistoryFile_isRefusedAndNeverHoldsUpTheTransfer()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    if (kind == QLatin1String("other owner") && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    Rig rig;
    QVERIFY(QDir().mkpath(rig.history.folder()));
    const QByteArray name = QFile::encodeName(rig.history.filePath());
    const QByteArray header = FlashHistory::csvRecord(FlashHistory::Columns);
    const QString elsewhere = rig.files.filePath(QStringLiteral("elsewhere.csv"));
    int held = -1;  // what this test keeps open at the history's name
    if (kind == QLatin1String("locked") || kind == QLatin1String("other owner")) {
        QFile file(rig.history.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(header);
        file.close();
        held = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        if (kind == QLatin1String("locked"))
            QCOMPARE(::flock(held, LOCK_EX), 0);
        else
            QCOMPARE(::fchown(held, 65534, 65534), 0);
    } else if (kind.endsWith(QLatin1String("fifo"))) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        held = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(held >= 0);
        if (kind == QLatin1String("full fifo")) {
            const QByteArray filler(4096, 'x');
            while (::write(held, filler.constData(), size_t(filler.size())) > 0) {
            }
        }
    } else {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(header);
        target.close();
        QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
    }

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
    rig.peer->drain();
    QCOMPARE(rig.peer->received, imageBytes(ImageBytes));  // the transfer finished whole
    // A second transfer right away is not held up by the first one's row.
    rig.over = false;
    QVERIFY(rig.machine.start(rig.job()));
    QVERIFY(serveUntil([&] { return rig.over; }, 20000));
    QVERIFY(serveUntil([&] { return !unwritable.isEmpty(); }, 15000));
    QTest::qWait(FlashHistory::LockWaitMs + 500);  // the second row's trouble is not said again
    ticker.stop();
    rig.peer->drain();
    QCOMPARE(rig.peer->received, imageBytes(ImageBytes) + imageBytes(ImageBytes));
    QCOMPARE(unwritable.size(), 1);
    QVERIFY(recorded.isEmpty());
    const QString message = unwritable.at(0).at(0).toString();
    QVERIFY2(message.contains(rig.history.filePath()) && message.contains(reason), qPrintable(message));
    // Generous: a loop that waited on the history would stand still for seconds or for good.
    QVERIFY2(longestStandstill < 1000, qPrintable(QString::number(longestStandstill)));

    // Nothing was written through the name, and the reader refuses it alike.
    if (kind == QLatin1String("link")) {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), header);
    }
    QString error;
    if (kind != QLatin1String("locked")) {
        QVERIFY(rig.history.lastRows(5, &error).isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
    if (held >= 0)
        ::close(held);
}

void FlashHistoryTest::newHistory_isTheUsersAlone()
{
    QTemporaryDir dir;
    const mode_t saved = ::umask(0);  // whatever the umask, the history is kept private
    FlashHistory history(dir.filePath(QStringLiteral("state/flash-firmware")));
    const bool written = history.append(sampleRow(QStringLiteral("/fw/a.bin")));
    ::umask(saved);
    QVERIFY(written);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(history.folder()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("state"))).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(::stat(QFile::encodeName(history.filePath()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

void FlashHistoryTest::rowCutInsideQuotes_doesNotSwallowTheNextRow_data()
{
    QTest::addColumn<QByteArray>("cut");
    QTest::newRow("in a quoted field") << QByteArray("2026-01-01T00:00:00+00:00,cli,\"/fw/cut, short");
    QTest::newRow("after a line break in quotes")
        << QByteArray("2026-01-01T00:00:00+00:00,window,/fw/cut.bin,262404,,COM3,,failed,0,1.0,\"Cannot\r\n");
    QTest::newRow("at a quote inside quotes") << QByteArray("2026-01-01T00:00:00+00:00,cli,\"/fw/\"\"cut\"\"");
}

void FlashHistoryTest::rowCutInsideQuotes_doesNotSwallowTheNextRow()
{
    QFETCH(QByteArray, cut);
    QTemporaryDir dir;
    auto appendRaw = [&](const FlashHistory &history, const QByteArray &bytes) {
        QFile file(history.filePath());
        QVERIFY(file.open(QIODevice::Append));
        file.write(bytes);
    };
    auto filesOf = [](const QList<HistoryRow> &rows) {
        QStringList files;
        for (const HistoryRow &row : rows) {
            if (!row.file.startsWith(QLatin1String("/fw/cut")))  // a cut row that still has every field
                files << row.file;
        }
        return files;
    };

    // A row cut inside quotes, and a whole row appended right after it by
    // something that did not mend it (earlier versions began a new line
    // when the file did not end with one): the rows after it are read
    // whole. (What comes before the open quote belongs to the quoted
    // field as CSV has it, for every reader.)
    FlashHistory earlier(dir.filePath(QStringLiteral("earlier")));
    QVERIFY(earlier.append(sampleRow(QStringLiteral("/fw/first.bin"))));
    appendRaw(earlier, cut);
    appendRaw(earlier, (cut.endsWith('\n') ? QByteArray() : QByteArray("\r\n"))
                           + FlashHistory::csvRecord(sampleRow(QStringLiteral("/fw/second.bin")).fields()));
    QVERIFY(earlier.append(sampleRow(QStringLiteral("/fw/third.bin"))));
    const QStringList all{QStringLiteral("/fw/first.bin"), QStringLiteral("/fw/second.bin"), QStringLiteral("/fw/third.bin")};
    QCOMPARE(filesOf(earlier.rows()).mid(filesOf(earlier.rows()).size() - 2), all.mid(1));
    QCOMPARE(filesOf(earlier.lastRows(2)), all.mid(1));

    // Our writer closes the cut field before its row, so that Python's csv
    // reads that row whole too.
    FlashHistory mended(dir.filePath(QStringLiteral("mended")));
    QVERIFY(mended.append(sampleRow(QStringLiteral("/fw/first.bin"))));
    appendRaw(mended, cut);
    const HistoryRow next = sampleRow(QStringLiteral("/fw/next.bin"));
    QVERIFY(mended.append(next));
    QCOMPARE(filesOf(mended.rows()), (QStringList{QStringLiteral("/fw/first.bin"), QStringLiteral("/fw/next.bin")}));
    const std::optional<QList<QStringList>> records = readCsvWithPython(mended.filePath());
    QVERIFY(records);
    QCOMPARE(records->constLast(), next.fields());
}

void FlashHistoryTest::append_mendsOnlyARowCutShort_data()
{
    QTest::addColumn<QByteArray>("last");     // how the file ends, after a whole row
    QTest::addColumn<QByteArray>("closing");  // what the writer puts before its row
    QTest::addColumn<QString>("before");      // the file of the row read before the writer's
    const HistoryRow twoLines =
        sampleRow(QStringLiteral("/fw/two.bin"), QStringLiteral("Cannot open COM3, \"busy\"\nTry again."));
    const HistoryRow forged = sampleRow(QStringLiteral("/fw/") + ForgedRow);
    const QString first = QStringLiteral("/fw/first.bin");
    QTest::newRow("a whole row") << recordOf(sampleRow(QStringLiteral("/fw/a.bin"))) << QByteArray()
                                 << QStringLiteral("/fw/a.bin");
    QTest::newRow("a whole row with a message of two lines") << recordOf(twoLines) << QByteArray() << twoLines.file;
    QTest::newRow("a whole row with a row in its file name") << recordOf(forged) << QByteArray() << forged.file;
    QTest::newRow("cut in a quoted field") << QByteArray("2026-01-01T00:00:00+00:00,cli,\"/fw/cut, short")
                                           << QByteArray("\"\r\n") << first;
    QTest::newRow("cut after a line break in quotes")
        << QByteArray("2026-01-01T00:00:00+00:00,window,/fw/cut.bin,262404,,COM3,,failed,0,1.0,\"Cannot\r\n")
        << QByteArray("\"\r\n") << QStringLiteral("/fw/cut.bin");
    QTest::newRow("cut in a row with a row in its file name")
        << recordOf(forged).left(recordOf(forged).indexOf("GOOD")) << QByteArray("\"\r\n") << first;
    QTest::newRow("cut outside quotes") << QByteArray("2026-01-01T00:00:00+00:00,cli,/fw/cut") << QByteArray("\r\n")
                                        << first;
    QTest::newRow("cut before its line end") << recordOf(twoLines).chopped(2) << QByteArray("\r\n") << twoLines.file;
}

void FlashHistoryTest::append_mendsOnlyARowCutShort()
{
    QFETCH(QByteArray, last);
    QFETCH(QByteArray, closing);
    QFETCH(QString, before);
    QTemporaryDir dir;
    FlashHistory history(dir.filePath(QStringLiteral("h")));
    QVERIFY(history.append(sampleRow(QStringLiteral("/fw/first.bin"))));
    {
        QFile file(history.filePath());
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(last), last.size());
    }
    const QByteArray earlier = contentsOf(history.filePath());
    const HistoryRow next = sampleRow(QStringLiteral("/fw/next.bin"));
    QVERIFY(history.append(next));
    // What was there stays as it was, with the closing (if any) between.
    QCOMPARE(contentsOf(history.filePath()), earlier + closing + recordOf(next));
    const std::optional<QList<QStringList>> records = readCsvWithPython(history.filePath());
    QVERIFY(records);
    QCOMPARE(records->constLast(), next.fields());
    const QList<HistoryRow> rows = history.lastRows(2);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).file, before);
    QCOMPARE(rows.at(1).fields(), next.fields());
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
    QCOMPARE(contentsOf(history.filePath()), expected);
    // Python's csv reads every row whole.
    const std::optional<QList<QStringList>> records = readCsvWithPython(history.filePath());
    QVERIFY(records);
    QCOMPARE(records->size(), 1 + written.size());
    for (int i = 0; i < written.size(); ++i)
        QCOMPARE(records->at(1 + i), written.at(i).fields());
    // So does ours, from the end back: the real transfer, not the forged one.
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
    // 300000 rows (about 60 MB): the last few are read without reading the
    // file into memory.
    constexpr int Rows = 300000;
    QTemporaryDir dir;
    FlashHistory history(dir.filePath(QStringLiteral("h")));
    QVERIFY(history.append(sampleRow(QStringLiteral("/fw/0.bin"))));
    {
        QFile file(history.filePath());
        QVERIFY(file.open(QIODevice::Append));
        QByteArray block;
        for (int i = 1; i < Rows; ++i) {
            block += FlashHistory::csvRecord(sampleRow(QStringLiteral("/fw/%1.bin").arg(i), QStringLiteral("m")).fields());
            if (block.size() > (1 << 20)) {
                QCOMPARE(file.write(block), block.size());
                block.clear();
            }
        }
        QCOMPARE(file.write(block), block.size());
    }
    QVERIFY(QFileInfo(history.filePath()).size() > 40 * 1024 * 1024);
    struct rusage before;
    ::getrusage(RUSAGE_SELF, &before);
    bool more = false;
    QString error;
    const QList<HistoryRow> rows = history.lastRows(5, &error, &more);
    struct rusage after;
    ::getrusage(RUSAGE_SELF, &after);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(more);
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rows.at(i).file, QStringLiteral("/fw/%1.bin").arg(Rows - 5 + i));
    // The peak memory grew by far less than the file (ru_maxrss is in KiB).
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 16 * 1024, qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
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
    // Python's csv reads the harmless form; the escape gives the bytes back.
    const std::optional<QList<QStringList>> records = readCsvWithPython(history.filePath());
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

QTEST_GUILESS_MAIN(FlashHistoryTest)
#include "tst_flashhistory.moc"
