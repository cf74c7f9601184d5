// The window's file and what surrounds a transfer: the chosen file's
// fingerprint and the checksum file beside it, a file named on the command
// line or dropped on the window, and the flash history with its window.

#include "TestSupport.h"
#include "common/SignalNotifier.h"
#include "ports/QtSerialControl.h"
#include "app/HistoryDialog.h"
#include "app/HistoryModel.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "app/SelectedFile.h"
#include "firmware/FileProcess.h"
#include "firmware/Fingerprint.h"
#include "firmware/ImageCheck.h"
#include "history/FlashHistory.h"
#include "transfer/TransferEngine.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QIcon>
#include <QTableView>
#include <QTest>

#include <csignal>
#include <unistd.h>
#include <QUrl>

#include <algorithm>

namespace {

// Because 20000 bytes differs from FirmwareImageSize, every send of this image asks the size
// question, which the tests answer Yes.
constexpr qint64 SmallImage = 20000;  // not the firmware size: no programming wait

// A window with COM3 on a pseudo-terminal, chosen.
struct Rig
{
    // The images a test makes live here and go away with the rig.
    QTemporaryDir files;
    // Its port 3 is what the window's scan finds as COM3, because the window is given this folder.
    DeviceFolder devices;
    // Points into devices, so it is valid only while the rig lives.
    PtyPeer *peer = nullptr;
    std::unique_ptr<TestWindow> t;
    QString image;

    // Members are built in declaration order, so devices exists before the port is added and its
    // folder is handed to the window.
    explicit Rig(WindowOptions options = {})
    {
        peer = &devices.addPort(3);
        options.deviceFolder = devices.path();
        t = makeWindow(options);
        image = makeImageFile(files, SmallImage);
    }
    frmMicroPrj &w() { return *t->window; }
    // Why ready() failed: the port scan's word on the port.
    QString problem;
    // Runs the window's port scan and chooses COM3 against the peer; the scan's text is kept in
    // problem so QVERIFY2 can print it.
    bool ready()
    {
        problem = chooseSerialPortAfterScan(w(), QStringLiteral("COM3"), *peer);
        if (!problem.isEmpty())
            return false;
        return true;
    }
    // Sends `file` as chosen on the command line, answering the size question Yes.
    void send(const QString &file)
    {
        // The Yes is queued before Send is clicked, so it is waiting when the size question comes.
        w().takeFile(file);
        t->prompts->answers.enqueue(true);
        w().cmdSend_Click();
    }
    QByteArray received()
    {
        // Drains the peer before reading received, so bytes the window wrote lately are counted
        // too.
        peer->drain();
        return peer->received;
    }
    QList<QStringList> historyRecords() const
    {
        // Rows are written off the loop: the ones posted so far first.
        t->window->history().finish(10000);
        return exportedHistoryRows(t->historyFolder);
    }
};

// QVERIFY and QCOMPARE in a void helper return from the helper only; the calling test goes on
// after a failure here.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Opens what QDesktopServices is asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // setUrlHandler calls this by its name, so it must stay a slot taking a QUrl.
    void open(const QUrl &url) { opened << url; }
};

}  // namespace

class FileChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void chosenFile_showsItsFingerprint();
    void checksumFileBeside_isAskedAboutWhenItDiffers_data();
    void checksumFileBeside_isAskedAboutWhenItDiffers();
    void checksumFileBeside_waitsForTheFingerprintOfALargeFile();
    void fingerprint_isOfTheBytesSent_data();
    void fingerprint_isOfTheBytesSent();
    void history_recordsEachEndingOfTheWindow_data();
    void history_recordsEachEndingOfTheWindow();
    void history_thatCannotBeWritten_isSaidOnce();
    void droppedFile_isChosenUnlessATransferRuns();
    void historyWindow_showsNewestFirstSortsCopiesAndOpensTheFolder();
};

// Runs before each test function and each data row: clears a path left chosen by an earlier test
// and fixes the program folder, so results do not depend on where the test runs.
void FileChoiceTest::init()
{
    FileProcess::FilePath.clear();
    FileProcess::setProgramFolderSource([] { return QStringLiteral("/opt/flash"); });
}

void FileChoiceTest::chosenFile_showsItsFingerprint()
{
    Rig rig;
    // 262404 bytes, the size the data rows below call the whole image, next to the small rig
    // image.
    const QString full = makeImageFile(rig.files, 262404, QStringLiteral("full.bin"));
    for (const QString &file : {full, rig.image}) {
        rig.t->dialog->answers.enqueue(file);
        rig.w().mnuOpenFile_Click();
        const QString expected = Texts::fingerprintLine(sha256sumOf(file));
        // The fingerprint arrives off the loop, so the loop is served for up to 10 seconds until
        // the tooltip shows it.
        QVERIFY(serveUntil([&] { return rig.w().txtFilePath->toolTip() == expected; }, 10000));
        QCOMPARE(rig.w().chosenFingerprint(), sha256sumOf(file));
    }
    // A file that cannot be read says why instead.
    rig.t->dialog->answers.enqueue(rig.files.path());
    rig.w().mnuOpenFile_Click();
    QVERIFY(serveUntil([&] { return rig.w().txtFilePath->toolTip().contains(QStringLiteral("a folder")); }, 10000));
}

void FileChoiceTest::checksumFileBeside_isAskedAboutWhenItDiffers_data()
{
    QTest::addColumn<QString>("published");  // "", "right", "wrong", "garbage"
    QTest::addColumn<int>("answer");          // to the warning: -1 none asked, 0 No (the default), 1 Yes
    QTest::addColumn<bool>("sent");
    // Only a wrong or unreadable checksum file asks; No, the default, keeps the image back.
    QTest::newRow("none") << "" << -1 << true;
    QTest::newRow("the same") << "right" << -1 << true;
    QTest::newRow("another, not sent") << "wrong" << 0 << false;
    QTest::newRow("another, sent anyway") << "wrong" << 1 << true;
    QTest::newRow("not understood, not sent") << "garbage" << 0 << false;
}

void FileChoiceTest::checksumFileBeside_isAskedAboutWhenItDiffers()
{
    QFETCH(QString, published);
    QFETCH(int, answer);
    QFETCH(bool, sent);
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    const QString actual = sha256sumOf(rig.image);
    const QString other = sha256Hex("another image");
    // The checksum file is written in sha256sum's form, hash, two spaces, name: either the image's
    // own hash or another one; "garbage" gives a line without a hash.
    if (!published.isEmpty())
        writeFile(rig.image + QStringLiteral(".sha256"),
                  published == QLatin1String("garbage")
                      ? QByteArray("checksum: unknown\n")
                      : ((published == QLatin1String("right") ? actual : other) + QStringLiteral("  image.bin\n")).toLatin1());
    rig.w().takeFile(rig.image);
    rig.t->prompts->answers.enqueue(true);  // the size question
    // The warning's answer goes after the size answer, since the answers are taken in the order
    // the questions come.
    if (answer >= 0)
        rig.t->prompts->answers.enqueue(answer == 1);
    rig.w().cmdSend_Click();
    // Known as the transfer starts, not later from the background: a short
    // transfer can end before a fingerprint taken there arrives.
    if (sent)
        QCOMPARE(rig.w().engine().job().sha256, actual);
    QVERIFY(finishTransfer(rig.w()));

    // Only prompts marked as warnings count, so the size question is left out and an expected
    // checksum warning gives exactly one.
    QList<RecordingPrompts::Shown> warnings;
    for (const RecordingPrompts::Shown &shown : std::as_const(rig.t->prompts->shown))
        if (shown.warning)
            warnings << shown;
    QCOMPARE(warnings.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const QString text = warnings.constFirst().text;
        QVERIFY2(text.endsWith(WindowTexts::SendAnyway), qPrintable(text));
        // A differing checksum shows both hashes; a file that cannot be understood says it cannot
        // be used.
        if (published == QLatin1String("wrong"))
            QVERIFY2(text.contains(actual) && text.contains(other), qPrintable(text));
        else
            QVERIFY2(text.contains(QStringLiteral("cannot be used")), qPrintable(text));
    }
    // When the image is kept back, nothing reaches the peer and no history row is written.
    QCOMPARE(rig.received(), sent ? imageBytes(SmallImage) : QByteArray());
    QCOMPARE(rig.historyRecords().size(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(rig.historyRecords().constFirst().at(4), actual);
}

// A large file of another size gets its fingerprint in the background; a
// checksum file beside it cannot be compared before that is known, so Send
// says so and sends nothing, without the warning about the checksum file.
void FileChoiceTest::checksumFileBeside_waitsForTheFingerprintOfALargeFile()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    // Sparse: nothing is stored, but its fingerprint takes a while.
    const QString file = rig.files.filePath(QStringLiteral("large.bin"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (!f.resize((qint64(1) << 30) + 1))
            QSKIP("this file system cannot hold a sparse file of that size");
    }
    // A hash-shaped line of 64 hex characters; it is never compared, since the fingerprint is not
    // ready when Send is pressed.
    writeFile(file + QStringLiteral(".sha256"), QByteArray(64, 'e') + "  large.bin\n");
    rig.w().takeFile(file);
    rig.t->prompts->answers.enqueue(true);  // the size question
    rig.w().cmdSend_Click();
    QVERIFY(finishTransfer(rig.w()));

    // The only critical message is that the fingerprint is still being computed, and no warning is
    // shown before it.
    QCOMPARE(rig.t->prompts->criticalTexts(), QStringList{WindowTexts::fingerprintStillComputed(file)});
    for (const RecordingPrompts::Shown &shown : std::as_const(rig.t->prompts->shown))
        QVERIFY2(!shown.warning, qPrintable(shown.text));
    // The button still reads Send and not Stop, so no transfer was started.
    QCOMPARE(rig.w().cmdSend->text(), WindowTexts::Send);
    QVERIFY(rig.received().isEmpty());
    QVERIFY(rig.historyRecords().isEmpty());
}

void FileChoiceTest::fingerprint_isOfTheBytesSent_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("published");  // a checksum file beside it gives the image as it was chosen
    // 262404 bytes equals the whole image, so the size question is skipped for these two rows (see
    // the check against FirmwareImageSize below).
    QTest::newRow("whole image") << qint64(262404) << false;
    QTest::newRow("whole image, checksum file") << qint64(262404) << true;
    QTest::newRow("another size") << SmallImage << false;
    QTest::newRow("another size, checksum file") << SmallImage << true;
}

// The image is rewritten after it was chosen, with its times put back as
// cp -p and rsync -t leave them: what Send shows, checks and records is the
// fingerprint of the bytes that go out, not the one taken at the choice.
void FileChoiceTest::fingerprint_isOfTheBytesSent()
{
    QFETCH(qint64, size);
    QFETCH(bool, published);
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    const QString file = makeImageFile(rig.files, size, QStringLiteral("fw.bin"));
    const QString chosen = sha256sumOf(file);
    if (published)
        writeFile(file + QStringLiteral(".sha256"), (chosen + QStringLiteral("  fw.bin\n")).toLatin1());
    rig.w().takeFile(file);
    // Waits until the fingerprint taken at the choice is known, so the rewrite below comes after
    // it.
    QVERIFY(serveUntil([&] { return rig.w().chosenFingerprint() == chosen; }, 10000));

    // The same bytes reversed: the size stays, the fingerprint changes, and the times are put
    // back, so size and time alone cannot tell the rewrite.
    QByteArray rewritten = imageBytes(size);
    std::reverse(rewritten.begin(), rewritten.end());
    QVERIFY(rewriteKeepingTimes(file, rewritten));
    const QString sent = sha256Hex(rewritten);
    if (size != FirmwareImageSize)
        rig.t->prompts->answers.enqueue(true);  // the size question
    // The checksum file matches the chosen bytes but not the rewritten ones, so the warning comes
    // and No keeps the image back.
    if (published)
        rig.t->prompts->answers.enqueue(false);  // No to the warning
    rig.w().cmdSend_Click();
    QVERIFY(finishTransfer(rig.w()));

    QStringList warnings;
    for (const RecordingPrompts::Shown &shown : std::as_const(rig.t->prompts->shown))
        if (shown.warning)
            warnings << shown.text;
    if (published) {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.constFirst().contains(sent) && warnings.constFirst().contains(chosen),
                 qPrintable(warnings.constFirst()));
        QVERIFY(rig.received().isEmpty());
        QVERIFY(rig.historyRecords().isEmpty());
        return;
    }
    // Without a checksum file no warning appears, the peer gets the rewritten bytes, and the
    // history row records their hash.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(rig.received(), rewritten);
    const QList<QStringList> records = rig.historyRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.constFirst().at(4), sent);
    // The tooltip moves on to the fingerprint of the bytes actually sent.
    QVERIFY(serveUntil([&] { return rig.w().txtFilePath->toolTip() == Texts::fingerprintLine(sent); }, 10000));
}

void FileChoiceTest::history_recordsEachEndingOfTheWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("ending");
    // The ending is the word expected in column 7 of the row; an empty ending means no row is
    // written at all.
    QTest::newRow("finished") << "finish" << "finished";
    QTest::newRow("stopped") << "stop" << "stopped";
    // From the terminal the window was started from: File > Exit, a Stop
    // on the way out.
    QTest::newRow("ended by Ctrl+C") << "SIGINT" << "stopped";
    QTest::newRow("ended by SIGTERM") << "SIGTERM" << "stopped";
    QTest::newRow("line hung up") << "hang up" << "failed";
    QTest::newRow("USB driver missing") << "no driver" << "";
}

void FileChoiceTest::history_recordsEachEndingOfTheWindow()
{
    QFETCH(QString, how);
    QFETCH(QString, ending);
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    const QString file = makeImageFile(rig.files, 200000, QStringLiteral("big.bin"));
    // The first port option is the USB port, whose driver is missing here, so Send ends in one
    // critical message and writes no row.
    if (how == QLatin1String("no driver"))
        rig.w().optSelectPorts[0]->click();
    // The device path behind com3, expected in column 6 of the row.
    const QString device = rig.devices.deviceOf(QStringLiteral("com3"));
    const bool bySignal = how.startsWith(QLatin1String("SIG"));
    // These endings need the transfer still running when they strike.
    const bool cutShort = how == QLatin1String("stop") || how == QLatin1String("hang up") || bySignal;
    // Delivers SIGINT and SIGTERM on the loop to endBySignal, as the program wires them.
    SignalNotifier stops({SIGINT, SIGTERM});
    QObject::connect(&stops, &SignalNotifier::received, &rig.w(), &frmMicroPrj::endBySignal);
    if (cutShort)
        rig.peer->setReading(false);
    // The message box about the ending waits for the operator; the row is
    // with the history before it shows.
    int rowsAtMessage = -1;
    // Counts the rows written by the time the critical message shows; only the failed ending
    // checks this count.
    rig.t->prompts->onCritical = [&] {
        rig.w().history().finish(5000);
        rowsAtMessage = rig.historyRecords().size();
    };
    rig.send(file);
    if (cutShort) {
        // Waits for 2000 bytes to be taken, so the cut comes in mid-transfer.
        QVERIFY(serveUntil([&] { return rig.w().engine().takenBytes() >= 2000; }, 10000));
        if (how == QLatin1String("stop"))
            rig.w().cmdSend_Click();
        else if (bySignal)
            ::kill(::getpid(), how == QLatin1String("SIGINT") ? SIGINT : SIGTERM);
        else
            rig.peer->hangUp();
    }
    if (bySignal) {
        // The window must ask exactly once for the program to end.
        QVERIFY(serveUntil([&] { return rig.t->endProgramCalls == 1; }, 10000));
        // The port and its lock were let go: it opens at once.
        QtSerialControl after(rig.devices.places());
        after.setCommPort(3);
        after.setPortOpen(true);
        QVERIFY(after.portOpen());
    }
    // Waits until the transfer is over, whichever way it ended.
    QVERIFY(finishTransfer(rig.w()));
    const QList<QStringList> records = rig.historyRecords();
    if (ending.isEmpty()) {
        QCOMPARE(rig.t->prompts->criticalTexts().size(), 1);  // the driver is missing
        QVERIFY(records.isEmpty());
        return;
    }
    QCOMPARE(records.size(), 1);
    if (ending == QLatin1String("failed"))
        QCOMPARE(rowsAtMessage, 1);
    const QStringList &row = records.constFirst();
    // Eleven columns: start, program, file, size, SHA-256, port, device, ending, bytes, a column
    // not checked here, and message.
    QCOMPARE(row.size(), 11);
    QCOMPARE(row.at(1), QStringLiteral("window"));
    QCOMPARE(row.at(2), file);
    QCOMPARE(row.at(3), QStringLiteral("200000"));
    QCOMPARE(row.at(4), sha256sumOf(file));
    QCOMPARE(row.at(5), QStringLiteral("COM3"));
    QCOMPARE(row.at(6), device);
    QCOMPARE(row.at(7), ending);
    if (ending == QLatin1String("finished"))
        QCOMPARE(row.at(8), QStringLiteral("200000"));
    else
        QVERIFY(row.at(8).toLongLong() < 200000);
    // An ending by signal carries a fixed message; otherwise only a failure has one.
    if (bySignal)
        QCOMPARE(row.at(10), QStringLiteral("The program ended during the transfer."));
    else
        QCOMPARE(row.at(10).isEmpty(), ending != QLatin1String("failed"));
    // Column 0 is the start time in ISO form.
    QVERIFY(QDateTime::fromString(row.at(0), Qt::ISODate).isValid());
}

void FileChoiceTest::history_thatCannotBeWritten_isSaidOnce()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    WindowOptions options;
    // The history folder would lie under a plain file, so it can never be made and every write of
    // a row fails.
    options.historyFolder = dir.filePath(QStringLiteral("file/flash-firmware"));
    Rig rig(options);
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    QStringList notices;
    // Two sends: the trouble is reported after the first only.
    for (int i = 0; i < 2; ++i) {
        rig.send(rig.image);
        QVERIFY(finishTransfer(rig.w()));
        QVERIFY2(rig.w().Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(rig.w().Label2->text()));
        // The history's trouble is said when its writer answers, after the transfer.
        if (i == 0)
            QVERIFY(serveUntil([&] { return rig.w().txtUserArea->toPlainText().contains(QStringLiteral("cannot be written")); }, 10000));
        else
            QTest::qWait(100);
        notices << rig.w().txtUserArea->toPlainText();
    }
    QCOMPARE(rig.received(), imageBytes(SmallImage) + imageBytes(SmallImage));
    QVERIFY2(notices.at(0).contains(QStringLiteral("cannot be written")), qPrintable(notices.at(0)));
    // The area begins with the count of bytes sent, then the notice.
    QVERIFY2(notices.at(0).startsWith(signedNumber(SmallImage)), qPrintable(notices.at(0)));
    // After the second send the area holds the count alone, so the notice is not repeated.
    QCOMPARE(notices.at(1), signedNumber(SmallImage));
    // The unwritable history never brings a critical message.
    QVERIFY(rig.t->prompts->criticalTexts().isEmpty());
}

void FileChoiceTest::droppedFile_isChosenUnlessATransferRuns()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    QVERIFY(rig.w().acceptDrops());
    // Sends a drag-enter and then a drop with the file's URL straight to the window; it counts as
    // taken only if both events were accepted.
    auto drop = [&](const QString &path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&rig.w(), &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&rig.w(), &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };
    QVERIFY(drop(rig.image));
    QCOMPARE(FileProcess::FilePath.text(), rig.image);
    QCOMPARE(rig.w().txtFilePath->text(), rig.image);
    // The tooltip fills once the fingerprint of the dropped file is known.
    QVERIFY(serveUntil([&] { return !rig.w().txtFilePath->toolTip().isEmpty(); }, 10000));

    const QString other = makeImageFile(rig.files, 1000, QStringLiteral("other.bin"));
    // With the peer not reading, the transfer is still running when the second file is dropped.
    rig.peer->setReading(false);
    rig.t->prompts->answers.enqueue(true);
    rig.w().cmdSend_Click();
    QVERIFY(rig.w().transferRunning());
    // A drop during the transfer is refused, and the chosen path stays the same.
    QVERIFY(!drop(other));
    QCOMPARE(FileProcess::FilePath.text(), rig.image);
    // Reading again lets the transfer finish; after that the same drop is taken.
    rig.peer->setReading(true);
    QVERIFY(finishTransfer(rig.w()));
    QVERIFY(drop(other));
    QCOMPARE(FileProcess::FilePath.text(), other);

    // Named on the command line, relative to the current folder.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(rig.files.path());
    QVERIFY(rig.w().takeFile(QStringLiteral("image.bin")));
    QDir::setCurrent(saved);
    QCOMPARE(rig.w().txtFilePath->text(), rig.image);
}

void FileChoiceTest::historyWindow_showsNewestFirstSortsCopiesAndOpensTheFolder()
{
    // No rig here: only the window and its history folder are needed.
    auto t = makeWindow();
    // Rows appended through a FlashHistory on the window's folder, as the command-line program
    // would write them.
    FlashHistory history(t->historyFolder);
    const QStringList endings{QStringLiteral("finished"), QStringLiteral("failed"), QStringLiteral("stopped")};
    const QString sha256 = QStringLiteral("0123456789abcdef").repeated(4);
    // Three rows, each starting later than the one before, with a different ending, port and
    // serial number, and seconds falling from 3 to 1.
    for (int i = 0; i < 3; ++i) {
        HistoryRow row;
        row.started = QStringLiteral("2026-03-0%1T09:00:00+00:00").arg(i + 1);
        row.program = QStringLiteral("cli");
        row.file = QStringLiteral("/fw/%1.bin").arg(i);
        row.size = 262404;
        row.sha256 = sha256;
        row.port = QStringLiteral("COM%1").arg(i + 3);
        row.device = QStringLiteral("/dev/ttyUSB%1, serial number SN%1").arg(i);
        row.ending = endings.at(i);
        row.bytes = (i + 1) * 9000;  // 9000 < 18000 < 27000: sorted as numbers, not as text
        row.seconds = 3 - i;
        QVERIFY(history.append(row));
    }
    QCOMPARE(t->window->mnuFlashHistory->text(), QStringLiteral("Flash History..."));
    t->window->mnuFlashHistory->trigger();
    HistoryDialog *dialog = t->window->historyDialog();
    QVERIFY(dialog && dialog->isVisible());
    const QAbstractItemModel *shown = dialog->table->model();
    // The database answers in the background and the rows come in as they
    // are asked for: each step is looked at once all is in.
    auto settled = [&] {
        // Up to 50 rounds: wait for the dialog to settle, then check that every row's first cell
        // has data; a row not yet fetched starts another round.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (!serveUntil([&] { return dialog->isSettled(); }, 10000))
                return false;
            bool missing = false;
            for (int r = 0; r < shown->rowCount(); ++r)
                missing = !shown->index(r, 0).data().isValid() || missing;
            if (!missing)
                return true;
        }
        return false;
    };
    QVERIFY(settled());
    auto cell = [&](int r, int c) { return shown->index(r, c).data().toString(); };
    QCOMPARE(shown->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < shown->columnCount(); ++c)
        headers << shown->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers.mid(0, 7), (QStringList{QStringLiteral("When"), QStringLiteral("Ending"), QStringLiteral("Port"),
                                             QStringLiteral("Machine serial"), QStringLiteral("File name"),
                                             QStringLiteral("Bytes"), QStringLiteral("Seconds")}));
    // Newest start first, so the last row appended, /fw/2.bin, is at the top.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(cell(r, HistoryModel::File), QStringLiteral("/fw/%1.bin").arg(2 - r));
    // The When cell drops the ISO separator and the zone offset.
    QCOMPARE(cell(0, HistoryModel::When), QStringLiteral("2026-03-03 09:00:00"));
    QCOMPARE(cell(0, HistoryModel::Ending), QStringLiteral("Stopped"));
    QVERIFY(!shown->index(0, HistoryModel::Ending).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The serial is the text after "serial number" in the device field: ", serial number SN2"
    // gives SN2.
    QCOMPARE(cell(0, HistoryModel::Machine), QStringLiteral("SN2"));
    // The hash shows its first 12 characters and an ellipsis; the whole hash is in the tooltip.
    QCOMPARE(cell(0, HistoryModel::Sha256), QStringLiteral("0123456789ab\u2026"));
    QCOMPARE(shown->index(0, HistoryModel::Sha256).data(Qt::ToolTipRole).toString(), sha256);
    QCOMPARE(dialog->table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The columns read first fit the window as it opens.
    const QHeaderView *header = dialog->table->horizontalHeader();
    // The Seconds column ends inside the viewport, so the first seven columns fit as the window
    // opens.
    QVERIFY2(header->sectionViewportPosition(HistoryModel::Seconds) + header->sectionSize(HistoryModel::Seconds)
                 <= dialog->table->viewport()->width(),
             qPrintable(QString::number(header->sectionViewportPosition(HistoryModel::Seconds))));

    // Sorted as numbers, descending: 27000 first and 9000 last; sorted as text, 9000 would come
    // first.
    dialog->table->sortByColumn(HistoryModel::Bytes, Qt::DescendingOrder);
    QVERIFY(settled());
    QCOMPARE(cell(0, HistoryModel::Bytes), QStringLiteral("27000"));
    QCOMPARE(cell(2, HistoryModel::Bytes), QStringLiteral("9000"));
    // Sorted ascending by the shown word, Failed comes before Finished and Stopped.
    dialog->table->sortByColumn(HistoryModel::Ending, Qt::AscendingOrder);
    QVERIFY(settled());
    QCOMPARE(cell(0, HistoryModel::Ending), QStringLiteral("Failed"));

    // Copying the top row, the Failed one, gives its raw cells joined by tabs: the start as
    // stored, COM4, SN1, 18000, seconds as 2.0, then the full hash, with one tab fewer than there
    // are columns.
    dialog->table->setFocus();
    dialog->table->selectRow(0);
    QApplication::clipboard()->clear();
    QTest::keySequence(dialog->table, QKeySequence::Copy);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(copied.startsWith(QStringLiteral("2026-03-02T09:00:00+00:00\tFailed\tCOM4\tSN1\t/fw/1.bin\t18000\t2.0\t")
                               + sha256 + QLatin1Char('\t')),
             qPrintable(copied));
    QCOMPARE(copied.count(QLatin1Char('\t')), HistoryModel::ColumnCount - 1);

    // The filter looks in file names, ports, endings and serial numbers.
    for (const auto &[words, rows] : {std::pair{QStringLiteral("1.bin"), 1}, std::pair{QStringLiteral("com5"), 1},
                                      std::pair{QStringLiteral("finished"), 1}, std::pair{QStringLiteral("sn"), 3},
                                      std::pair{QStringLiteral("nowhere"), 0}}) {
        dialog->filter->setText(words);
        QVERIFY(settled());
        QCOMPARE(shown->rowCount(), rows);
    }
    // Clearing the filter brings all rows back for what follows.
    dialog->filter->clear();

    UrlCatcher catcher;
    // File URLs go to the catcher instead of the desktop; the handler is removed right after, so
    // later opens are not caught.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    dialog->openFolder->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(t->historyFolder)});

    // A row another program wrote shows when the dialog is opened again.
    dialog->table->sortByColumn(HistoryModel::When, Qt::DescendingOrder);
    HistoryRow row;
    row.started = QStringLiteral("2026-03-04T09:00:00+00:00");
    row.program = QStringLiteral("cli");
    row.file = QStringLiteral("/fw/3.bin");
    // A row with only some fields set is still appended and shown.
    QVERIFY(history.append(row));
    // Opening the history again reuses the same dialog and rereads the rows, now four.
    t->window->mnuFlashHistory->trigger();
    QCOMPARE(t->window->historyDialog(), dialog);
    QVERIFY(settled());
    QCOMPARE(shown->rowCount(), 4);
    QCOMPARE(cell(0, HistoryModel::File), QStringLiteral("/fw/3.bin"));
}

// QTEST_MAIN makes the QApplication that the window, drag events and clipboard need.
QTEST_MAIN(FileChoiceTest)
#include "tst_filechoice.moc"
