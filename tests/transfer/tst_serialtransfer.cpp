// A whole transfer over a serial port, on pseudo-terminals: what reaches
// the far end, what the window shows, and how each ending leaves it.

#include "TestSupport.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "app/SelectedFile.h"
#include "firmware/Fingerprint.h"
#include "history/FlashHistory.h"
#include "ports/QtSerialControl.h"
#include "transfer/TransferEngine.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {
// Builds one transfer setup: a device folder with a pseudo-terminal port, a window that uses that
// folder, and a firmware image file. Tests own their Rig by value, so every file, the port and the
// window are removed when the test returns.
struct Rig
{
    // Holds the image file, plus any other image a test makes with makeImageFile, for the Rig's
    // lifetime.
    QTemporaryDir files;
    DeviceFolder devices;
    // The far end of COM3. It points into `devices`, which owns it, so it stays valid only while
    // the Rig lives.
    PtyPeer *peer = nullptr;
    std::unique_ptr<TestWindow> t;
    // Path of the image made in the constructor; ready() hands it to the window as the chosen
    // file.
    QString image;

    // The default of 262404 bytes is the size the window accepts as a full firmware image; the
    // tests pass other sizes to reach the wrong-size prompt. Setting manualClock makes the window
    // read a clock the test advances itself, so the times it reports are exact.
    explicit Rig(qint64 imageSize = 262404, bool manualClock = false)
    {
        // Port number 3 appears in the window and in its messages as COM3.
        peer = &devices.addPort(3);
        WindowOptions options;
        options.deviceFolder = devices.path();
        options.manualClock = manualClock;
        t = makeWindow(options);
        image = makeImageFile(files, imageSize);
    }
    frmMicroPrj &w() { return *t->window; }
    // Why ready() failed: the port scan's word on the port.
    QString problem;
    // Makes the window ready to send to COM3: it waits for the port scan, selects COM3, and fills
    // in the file. It returns false, leaving the scan's text in `problem`, when COM3 cannot be
    // chosen, and tests pass that text to QVERIFY2 so a failure says why.
    bool ready()
    {
        problem = chooseSerialPortAfterScan(w(), QStringLiteral("COM3"), *peer);
        if (!problem.isEmpty())
            return false;
        // The file is set in two places, the shared path and the text field, so Send neither opens
        // the dialog nor sees an empty field.
        FileProcess::FilePath = image;
        w().txtFilePath->setText(image);
        t->comm->opens = 0;  // the scan's probes do not count
        return true;
    }
    // Reads everything waiting on the far end into `received` before returning it. Without the
    // drain, bytes still in the pseudo-terminal would be missing and comparisons with the image
    // would fail at random.
    QByteArray received()
    {
        peer->drain();
        return peer->received;
    }
    // Runs `action` during the transfer's next yield after hand-over `n`.
    void atOutput(int n, std::function<void()> action)
    {
        // This replaces any onOutput set before, so a test can use either atOutput or its own
        // onOutput, not both. The count is compared exactly, so the action is queued once. The
        // zero-delay timer makes it run from the event loop when the transfer next yields, not
        // inside the hand-over callback.
        t->comm->onOutput = [n, action](int count) {
            if (count == n)
                QTimer::singleShot(0, action);
        };
    }
};

// Checks the state every ending other than a normal finish must leave: the given progress text,
// the Send caption back, both port kinds selectable again, the bar and Percent at zero, only
// Timer3 running, the banner reset and greyed out, the port closed, and no transfer running.
void verifyIdleAfterStop(frmMicroPrj &w, const QString &progress)
{
    QCOMPARE(w.Label2->text(), progress);
    QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
    QVERIFY(w.optSelectPorts[0]->isEnabled() && w.optSelectPorts[1]->isEnabled());
    QCOMPARE(w.ProgressBar1->value(), 0);
    QCOMPARE(w.Percent, 0);
    QVERIFY(!w.Timer2.isActive());
    QVERIFY(w.Timer3.isActive());
    QVERIFY(!w.Timer4.isActive() && !w.Timer5.isActive());
    QCOMPARE(w.Label3->text(), QStringLiteral("Flash Firmware"));
    QVERIFY(!w.Label3->isEnabled());
    QVERIFY(!w.MSComm1.portOpen());
    QVERIFY(!w.Status);
    QVERIFY(!w.transferRunning());
}
}  // namespace

class SerialTransferTest : public QObject
{
    Q_OBJECT

private slots:
    // FileProcess::FilePath is reached through its scope rather than through a window, so it
    // outlives each test. Clearing it here keeps one test's file from being sent by the next.
    void cleanup() { FileProcess::FilePath.clear(); }
    void fullImage_arrivesWholeInOrderThenFinishes();
    void stop_deliversExactlyOneMoreChunk_data();
    void stop_deliversExactlyOneMoreChunk();
    void stop_whileTheLastBytesGoOut_comesTooLateToStop();
    void wrongSize_yesSendsAllWithoutProgrammingWait();
    void wrongSize_noSendsNothing();
    void finishReport_measuresSendingAndWait_data();
    void finishReport_measuresSendingAndWait();
    void port_thatCannotOpen_isReportedAndNothingSent_data();
    void port_thatCannotOpen_isReportedAndNothingSent();
    void port_hungUpDuringTransfer_endsWithoutFinishReport();
    void file_changedDuringTransfer_data();
    void file_changedDuringTransfer();
    void exit_duringTransfer_closesThePortAndStopsWriting();
    void send_duringProgrammingWait_isIgnored();
    void send_withSerialKindAndNoPort_refuses();
    void stop_afterARescanBlankedThePortList_stillStops();
    void send_withEmptyFieldAndCancelledDialog_returnsSilently();
    void send_cancelledAfterAnEarlierPick_sendsNothing();
    void doubleClickOnSend_doesNotStop();
    void fileChosenDuringTransfer_isForTheNextSend();
    void banner_alternatesAndKeepsItsPlaceAcrossTransfers();
    void desktop_isToldOfOpenProgressAndTheRealEnd_data();
    void desktop_isToldOfOpenProgressAndTheRealEnd();
    void programmingWait_countsTwentyOneTicks();
    void programmingWait_lastsItsSecondsOnTheClock();
};

// Sends the full 262404-byte image and checks the bytes, the chunking, the progress shown on the
// way, the programming wait that follows, and the idle window at the end.
void SerialTransferTest::fullImage_arrivesWholeInOrderThenFinishes()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    QStringList lines;
    QList<int> bars;
    // Records each bar value together with the text showing at that moment. This lets the test
    // check both the order of percents and the wording tied to them.
    connect(w.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        bars << v;
        lines << w.Label2->text();
    });
    QString lastBeforeWait;
    QString userAreaBeforeWait;
    QStringList animation;
    QString firstLine;
    // Runs on each hand-over to the port, so these checks hold for every chunk, from the first to
    // the last.
    rig.t->comm->onOutput = [&](int count) {
        if (count == 1)
            firstLine = w.Label2->text();
        // While sending, Send is captioned Stop, the kind can't change, Timer2 (the banner) runs
        // and Timer3 is paused; the user area shows the running byte count after a space.
        QCOMPARE(w.cmdSend->text(), WindowTexts::Stop);
        QVERIFY(!w.optSelectPorts[0]->isEnabled() && !w.optSelectPorts[1]->isEnabled());
        QVERIFY(w.Timer2.isActive() && !w.Timer3.isActive());
        QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral(" %1").arg(w.SentBytes));
    };
    // Timer5 ticks only during the programming wait, so the first tick captures the last sending
    // state before the animation overwrites Label2.
    connect(&w.Timer5, &QTimer::timeout, this, [&] {
        if (lastBeforeWait.isEmpty()) {
            lastBeforeWait = lines.last();
            userAreaBeforeWait = w.txtUserArea->toPlainText();
        }
        QCOMPARE(w.Label3->text(), Texts::DoNotTurnOff);
        QCOMPARE(w.Label3->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(w.Label3->isEnabled());
        QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
        // The port is already closed when the wait starts, and Send is back: the data is all out
        // and the machine is only programming.
        QVERIFY(!w.MSComm1.portOpen());
        animation << w.Label2->text();
    });

    w.cmdSend_Click();

    // Pumps events until the transfer, including its programming wait, has ended.
    QVERIFY(finishTransfer(w));

    QCOMPARE(rig.received(), imageBytes(262404));
    // 262404 bytes in chunks of 200 is 1312 full chunks (262400 bytes) plus one of 4 bytes, so
    // there are 1313 hand-overs.
    QCOMPARE(rig.t->comm->outputSizes.size(), 1313);
    QCOMPARE(rig.t->comm->outputSizes.count(200), 1312);
    QCOMPARE(rig.t->comm->outputSizes.last(), 4);
    // One open only: ready() zeroed the count, so the scan's probes are not included.
    QCOMPARE(rig.t->comm->opens, 1);
    QVERIFY2(firstLine.startsWith(QStringLiteral("Sending... -  0% of  262404 bytes in ")), qPrintable(firstLine));
    QVERIFY(lines.first().startsWith(QStringLiteral(" 1% of  262404 bytes in ")));
    // valueChanged fires once for each new percent. The first three changes are 1, 2, 3 and the
    // hundredth is 100, so no percent is skipped or repeated.
    QCOMPARE(bars.mid(0, 3), (QList<int>{1, 2, 3}));
    QCOMPARE(bars.value(99), 100);
    QVERIFY2(lastBeforeWait.startsWith(QStringLiteral(" 100% of  262404 bytes in ")), qPrintable(lastBeforeWait));
    QCOMPARE(userAreaBeforeWait, QStringLiteral(" 262404"));
    // Each Timer5 tick adds one entry. The wait ends on the 21st tick (see
    // programmingWait_countsTwentyOneTicks), and at least 20 of those ticks record their text.
    QVERIFY(animation.size() >= 20);
    QVERIFY(animation.contains(QStringLiteral("Flash memory is programming! Please wait...   ")));
    QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
    QVERIFY(w.Label2->text().endsWith(QStringLiteral(" seconds!")));
    QCOMPARE(w.Label3->text(), QStringLiteral("Rirozidoriviv"));
    QVERIFY(!w.Label3->isEnabled());
    QCOMPARE(w.ProgressBar1->value(), 0);
    QVERIFY(w.Timer3.isActive() && !w.Timer2.isActive() && !w.Timer4.isActive() && !w.Timer5.isActive());
    QVERIFY(w.optSelectPorts[0]->isEnabled() && w.optSelectPorts[1]->isEnabled());
    QVERIFY(!w.Status && w.ProgramDone);
    QCOMPARE(w.ProgramTicks, qint16(0));
    QVERIFY(rig.t->prompts->shown.isEmpty());
    QVERIFY(!w.MSComm1.portOpen());
}

// Stops after a varied number of chunks, from the button and from the menu, to show that both
// paths stop the same way.
void SerialTransferTest::stop_deliversExactlyOneMoreChunk_data()
{
    QTest::addColumn<int>("pressAfter");
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("after the first chunk, button") << 1 << false;
    QTest::newRow("after 37 chunks, menu") << 37 << true;
    QTest::newRow("after 500 chunks, button") << 500 << false;
}

void SerialTransferTest::stop_deliversExactlyOneMoreChunk()
{
    QFETCH(int, pressAfter);
    QFETCH(bool, fromMenu);
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // The Stop press runs during the transfer's yield after hand-over `pressAfter`, while
    // cmdSend_Click is still running the loop. The press is nested inside it.
    rig.atOutput(pressAfter, [&] {
        fromMenu ? w.mnuSend->trigger() : w.cmdSend->click();
        // The nested press only re-captions and lets Timer3 run again.
        QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
        QVERIFY(w.Timer3.isActive());
        QVERIFY(!w.Status);
    });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    // The chunk already in hand when Stop lands still goes out. For example, pressAfter 37 gives
    // 38 hand-overs and 38 × 200 = 7600 bytes received, all from the start of the image.
    QCOMPARE(rig.t->comm->outputSizes.size(), pressAfter + 1);
    QCOMPARE(rig.received(), imageBytes(262404).left((pressAfter + 1) * 200));
    verifyIdleAfterStop(w, QStringLiteral("Aborted by User!"));
    QVERIFY(rig.t->prompts->shown.isEmpty());

    // The port is free again: another program can open it.
    QtSerialControl other(rig.devices.path());
    // The port must be released for a second control to open it. If the transfer left it held,
    // this open would fail.
    other.setCommPort(3);
    other.setPortOpen(true);
    QVERIFY(other.portOpen());
}

void SerialTransferTest::stop_whileTheLastBytesGoOut_comesTooLateToStop()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // loopEnded comes after the last chunk has gone out, so this Stop press is too late. The
    // transfer still finishes with all bytes and the finish report.
    connect(&w.engine(), &TransferEngine::loopEnded, this, [&] { w.cmdSend->click(); });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(rig.received(), imageBytes(262404));
    QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
    QCOMPARE(w.Label3->text(), QStringLiteral("Rirozidoriviv"));
}

// A file one byte over the firmware size prompts a question. Answering Yes sends everything but
// skips the programming wait.
void SerialTransferTest::wrongSize_yesSendsAllWithoutProgrammingWait()
{
    // The manual clock never advances here, so the report below reads exactly 0.0 seconds.
    Rig rig(262405, true);
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // The queued answer is taken by the one prompt this size causes.
    rig.t->prompts->answers.enqueue(true);
    bool waitTimerRan = false;
    connect(&w.Timer5, &QTimer::timeout, this, [&] { waitTimerRan = true; });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(rig.t->prompts->shown.size(), 1);
    QVERIFY(rig.t->prompts->shown[0].question);
    QCOMPARE(rig.t->prompts->shown[0].title, QStringLiteral("Error - Rirozidoriviv"));
    // The text gives the file's size and the expected size, each after a space, and ends with a
    // carriage return.
    QVERIFY(rig.t->prompts->shown[0].text.contains(QStringLiteral("( 262405 bytes, when it should be 262404 bytes).\r")));
    QCOMPARE(rig.received(), imageBytes(262405));
    // Timer5 never ticked, so no programming wait ran for a file of the wrong size.
    QVERIFY(!waitTimerRan);
    QVERIFY(!w.SizeOK);
    QCOMPARE(w.Label2->text(), QStringLiteral("Finished in 0.0 seconds!"));
    QCOMPARE(w.Label3->text(), QStringLiteral("Rirozidoriviv"));
}

// A 1024-byte file answered No: the port is never opened, nothing is sent, and the window goes
// idle with the incorrect-file message.
void SerialTransferTest::wrongSize_noSendsNothing()
{
    Rig rig(1024);
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    rig.t->prompts->answers.enqueue(false);
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(w.Label2->text(), QStringLiteral("QVX firmware file is incorrect! Please select another one."));
    QCOMPARE(rig.t->comm->opens, 0);
    QVERIFY(rig.received().isEmpty());
    QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
    QVERIFY(w.optSelectPorts[0]->isEnabled() && w.optSelectPorts[1]->isEnabled());
    QVERIFY(w.Timer3.isActive());
    QVERIFY(!w.Timer2.isActive());
}

// Each row splits its seconds between the sending, at the first hand-over, and the programming
// wait, at its first tick. This shows the report times both.
void SerialTransferTest::finishReport_measuresSendingAndWait_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("report");
    QTest::newRow("100 s") << 100.0 << "Finished in 100.0 seconds!";
    // 101 s is about 1.68 minutes and rounds to 2. Up to and including 100 s the report stays in
    // seconds.
    QTest::newRow("101 s") << 101.0 << "Finished in 2.0 minutes!";
    // 150 s is 2.5 minutes and reads 2.0, while 210 s is 3.5 minutes and reads 4.0: a half goes to
    // the even whole number.
    QTest::newRow("150 s") << 150.0 << "Finished in 2.0 minutes!";
    QTest::newRow("210 s") << 210.0 << "Finished in 4.0 minutes!";
}

void SerialTransferTest::finishReport_measuresSendingAndWait()
{
    QFETCH(double, seconds);
    QFETCH(QString, report);
    // The manual clock makes the report depend only on the seconds added below.
    Rig rig(262404, true);
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    QList<int> percentAfterChunk;
    rig.t->comm->onOutput = [&](int count) {
        // Index i holds the bar after i chunks. 1200 of 262404 bytes is about 0.46% and shows 0,
        // while 1400 bytes is about 0.53% and shows 1, so the bar rounds to the nearest percent
        // instead of cutting off.
        percentAfterChunk << w.ProgressBar1->value();  // the value shown after the previous chunk
        // Only the first hand-over adds time, so half of the seconds passes while sending.
        if (count == 1)
            rig.t->clock->now += seconds / 2;
    };
    // The other half passes during the programming wait.
    connect(&w.Timer5, &QTimer::timeout, this, [&] {
        // Adding the time only on tick 1 keeps the two halves from being counted twice.
        if (w.ProgramTicks == 1)
            rig.t->clock->now += seconds / 2;
    });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(w.Label2->text(), report);
    QCOMPARE(percentAfterChunk.value(6), 0);  // after 6 chunks
    QCOMPARE(percentAfterChunk.value(7), 1);  // after 7 chunks
}

void SerialTransferTest::port_thatCannotOpen_isReportedAndNothingSent_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "does not exist";
    QTest::newRow("busy") << "busy" << "in use";
}

// The port is made unusable after ready() has chosen it, so the failure comes when Send opens it.
// A single critical message names COM3 and the reason, and no chunk is handed over.
void SerialTransferTest::port_thatCannotOpen_isReportedAndNothingSent()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // Created in both rows so it outlives the send. In the busy row its open keeps COM3 taken
    // throughout.
    QtSerialControl holder(rig.devices.path());
    if (fault == QLatin1String("missing")) {
        // The far end is hung up before its device entry is deleted, so the name no longer leads
        // anywhere.
        rig.peer->hangUp();
        QFile::remove(rig.devices.path() + QStringLiteral("/com3"));
    } else {
        holder.setCommPort(3);
        holder.setPortOpen(true);
    }
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    const QStringList messages = rig.t->prompts->criticalTexts();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("COM3")) && messages[0].contains(reason), qPrintable(messages[0]));
    QCOMPARE(rig.t->prompts->shown[0].title, QStringLiteral("QVX - Flash Firmware"));
    QVERIFY(rig.t->comm->outputSizes.isEmpty());
    verifyIdleAfterStop(w, QStringLiteral("COM3 could not be opened! Nothing was sent."));
}

// The far end hangs up after 20 hand-overs. The transfer must end with a single failure message,
// no programming wait and no finish report.
void SerialTransferTest::port_hungUpDuringTransfer_endsWithoutFinishReport()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // Looked up before the hang-up because the message names this device next to COM3.
    const QString device = rig.devices.deviceOf(QStringLiteral("com3"));
    QByteArray beforeHangUp;
    // The far end is drained before the hang-up, so the bytes that reached the machine are
    // captured before the line goes away.
    rig.atOutput(20, [&] {
        rig.peer->drain();
        beforeHangUp = rig.peer->received;
        rig.peer->hangUp();
    });
    bool waited = false;
    connect(&w.Timer5, &QTimer::timeout, this, [&] { waited = true; });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QVERIFY(!waited);
    const QStringList messages = rig.t->prompts->criticalTexts();
    QCOMPARE(messages.size(), 1);
    // The line went away, and where: the port and its device, before what
    // the system said of it.
    const QString lost =
        QStringLiteral("The line to the machine went away: COM3 (%1) was unplugged or hung up (").arg(device);
    QVERIFY2(messages[0].startsWith(lost), qPrintable(messages[0]));
    QVERIFY(messages[0].contains(QStringLiteral("of 262404 bytes")));
    QVERIFY(w.Label2->text().startsWith(QStringLiteral("Transfer failed after ")));
    // Fewer than 1313 hand-overs: sending stopped once the line was gone and did not run to the
    // end of the image.
    QVERIFY(rig.t->comm->outputSizes.size() < 1313);
    // Whatever arrived before the hang-up is a clean prefix of the image, with no gaps or
    // reordering.
    QCOMPARE(beforeHangUp, imageBytes(262404).left(beforeHangUp.size()));
    verifyIdleAfterStop(w, w.Label2->text());
}

void SerialTransferTest::file_changedDuringTransfer_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("timesKept");  // rewritten where it is with its times put back, else truncated
    // An image of the firmware size was read whole at the check: the
    // machine gets exactly that. A file of another size is read while it
    // is sent: nothing goes out after it changed, and it is not done.
    QTest::newRow("firmware size, truncated") << qint64(262404) << false;
    QTest::newRow("other size sent anyway, truncated") << qint64(262000) << false;
    // As cp -p, rsync -t and touch -r leave it: the same file, length and
    // modification time, other bytes.
    QTest::newRow("firmware size, rewritten with its times kept") << qint64(262404) << true;
    QTest::newRow("other size sent anyway, rewritten with its times kept") << qint64(262000) << true;
}

// The image is changed after hand-over 10, either truncated to 5000 bytes or rewritten in reverse
// with its times restored. The rows define what the machine gets and what the history records in
// each case.
void SerialTransferTest::file_changedDuringTransfer()
{
    QFETCH(qint64, size);
    QFETCH(bool, timesKept);
    Rig rig(size);
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // Reversing the bytes keeps the length but changes the content, so only a content check can
    // notice the rewrite.
    QByteArray rewritten = imageBytes(size);
    std::reverse(rewritten.begin(), rewritten.end());
    bool changed = false;
    rig.t->comm->onOutput = [&](int count) {
        // This runs directly inside hand-over 10, not queued, so the file is already changed
        // before the next chunk is read.
        if (count == 10)
            changed = timesKept ? rewriteKeepingTimes(rig.image, rewritten) : QFile::resize(rig.image, 5000);
    };
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QVERIFY(changed);
    const QStringList messages = rig.t->prompts->criticalTexts();
    QList<HistoryRow> rows;
    // The history row may be written after the transfer ends, so the test serves events for up to
    // 10000 ms until exactly one row is there.
    QVERIFY(serveUntil([&] { return (rows = FlashHistory(rig.t->historyFolder).rows()).size() == 1; }, 10000));
    // At the firmware size the whole original was read before sending, so neither kind of change
    // reaches the machine and the recorded fingerprint is the original's.
    if (size == 262404) {
        QVERIFY(rig.received() == imageBytes(size));
        QVERIFY(messages.isEmpty());
        QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
        QCOMPARE(rows.constFirst().sha256, sha256Hex(imageBytes(size)));
        return;
    }
    // Only the 10 chunks handed over before the change arrive: 10 × 200 = 2000 bytes, all from the
    // original.
    QCOMPARE(rig.received().size(), 2000);
    QVERIFY(rig.received() == imageBytes(2000));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("changed while it was sent")), qPrintable(messages[0]));
    verifyIdleAfterStop(w, QStringLiteral("The firmware file changed while it was sent!"));
    // Taken while the file is sent, the fingerprint is recorded only when it
    // is of the file as it was checked.
    const QString recorded = rows.constFirst().sha256;
    QVERIFY2(recorded.isEmpty() || recorded == sha256Hex(imageBytes(size)), qPrintable(recorded));
}

// Closing the window after hand-over 50 ends the program once and closes the port. No chunk goes
// out after that and no prompt is shown.
void SerialTransferTest::exit_duringTransfer_closesThePortAndStopsWriting()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    rig.atOutput(50, [&] { w.close(); });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(rig.t->endProgramCalls, 1);
    // Exactly 50 hand-overs: the close happens during the yield after the 50th, before a 51st
    // chunk is handed over.
    QCOMPARE(rig.t->comm->outputSizes.size(), 50);
    QVERIFY(!w.MSComm1.portOpen());
    QVERIFY(rig.t->prompts->shown.isEmpty());
    const QByteArray got = rig.received();
    // The check is on a prefix, not a length: how much of the last chunk had reached the far end
    // by the close is not fixed.
    QCOMPARE(got, imageBytes(262404).left(got.size()));
}

// A Send press at the third tick of the programming wait must not start a second transfer or end
// the wait early.
void SerialTransferTest::send_duringProgrammingWait_isIgnored()
{
    Rig rig(2000);
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // Make the small file count as a full image for this test: a Yes and a
    // programming wait need a right-sized file, so use the real size.
    QFile::resize(rig.image, 0);
    QFile f(rig.image);
    f.open(QIODevice::WriteOnly);
    f.write(imageBytes(262404));
    f.close();
    // The press happens in the middle of the wait, while Send shows its idle caption but the
    // finish is still pending.
    connect(&w.Timer5, &QTimer::timeout, this, [&] {
        if (w.ProgramTicks == 3)
            w.cmdSend->click();
    });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    // One open and 1313 hand-overs mean the press during the wait neither reopened the port nor
    // sent the image again.
    QCOMPARE(rig.t->comm->opens, 1);
    QCOMPARE(rig.t->comm->outputSizes.size(), 1313);
    QVERIFY(w.Label2->text().startsWith(QStringLiteral("Finished in ")));
}

// A window with no ports in its folder: after the scan, choosing the serial kind leaves no COM
// port, and Send refuses with one message and never starts.
void SerialTransferTest::send_withSerialKindAndNoPort_refuses()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    w.optSelectPorts[1]->click();
    w.cmdSend_Click();
    QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
    QVERIFY(!w.Status);
    QVERIFY(!w.transferRunning());
    QCOMPARE(t->prompts->criticalTexts(), QStringList{QStringLiteral("Please select a COM Port first!")});
}

// A rescan during the transfer empties the port list. Stop must still end the transfer that is
// using COM3.
void SerialTransferTest::stop_afterARescanBlankedThePortList_stillStops()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // The rescan and the Stop both happen in the yield after hand-over 5, so with the chunk
    // already in hand, 6 chunks (1200 bytes) go out.
    rig.atOutput(5, [&] {
        w.mnuScanCOMPorts->trigger();
        QVERIFY(w.Combo1->currentText().isEmpty());
        w.mnuSend->trigger();
    });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(rig.t->comm->outputSizes.size(), 6);
    QCOMPARE(rig.received(), imageBytes(262404).left(6 * 200));
    QVERIFY(rig.t->prompts->shown.isEmpty());
    verifyIdleAfterStop(w, QStringLiteral("Aborted by User!"));
}

// With the file field and the shared path both empty, Send opens the file dialog once. A cancel
// returns without a prompt or an open and leaves the idle hint showing.
void SerialTransferTest::send_withEmptyFieldAndCancelledDialog_returnsSilently()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    FileProcess::FilePath.clear();
    w.txtFilePath->clear();
    // std::nullopt is the dialog's cancel.
    rig.t->dialog->answers.enqueue(std::nullopt);
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(rig.t->dialog->initDirsSeen.size(), 1);
    QVERIFY(rig.t->prompts->shown.isEmpty());
    QCOMPARE(rig.t->comm->opens, 0);
    QCOMPARE(w.Label2->text(), QStringLiteral("Select a file and send now!"));

    // With the field empty the dialog runs first and its pick is sent.
    rig.t->dialog->answers.enqueue(rig.image);
    // Both are still empty, so the dialog runs again and the file it returns is sent whole.
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(rig.received(), imageBytes(262404));
}

// A file chosen earlier from the menu doesn't count once the operator has cleared the field.
// Cancelling the dialog Send opens then sends nothing.
void SerialTransferTest::send_cancelledAfterAnEarlierPick_sendsNothing()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    rig.t->dialog->answers.enqueue(rig.image);
    w.mnuOpenFile->trigger();
    QCOMPARE(w.txtFilePath->text(), rig.image);
    // The operator clears the field, presses Send and cancels the dialog.
    w.txtFilePath->clear();
    rig.t->dialog->answers.enqueue(std::nullopt);
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    // Two dialogs were seen: the menu's earlier pick and the one Send opened after the field was
    // cleared.
    QCOMPARE(rig.t->dialog->initDirsSeen.size(), 2);
    QCOMPARE(rig.t->comm->opens, 0);
    QVERIFY(rig.received().isEmpty());
    QVERIFY(rig.t->prompts->shown.isEmpty());
    QCOMPARE(w.Label2->text(), QStringLiteral("Select a file and send now!"));
}

// Presses the real button with mouse clicks. A second click with no time passed is part of a
// double click and ignored; a click after a clock second stops the transfer.
void SerialTransferTest::doubleClickOnSend_doesNotStop()
{
    Rig rig(262404, true);
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // The second click of the double click comes at once; a click a second
    // later is a real Stop.
    rig.t->comm->onOutput = [&](int count) {
        // The manual clock hasn't moved since the first click, so this click arrives at the same
        // instant and must not stop the transfer.
        if (count == 3)
            QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.cmdSend, Qt::LeftButton); });
        if (count == 6)
            QTimer::singleShot(0, &w, [&] {
                // The clock moves by a whole second before this click, so it counts as a separate
                // Stop.
                rig.t->clock->now += 1.0;
                QTest::mouseClick(w.cmdSend, Qt::LeftButton);
            });
    };
    QTest::mouseClick(w.cmdSend, Qt::LeftButton);
    QVERIFY(finishTransfer(w));
    // Stopped after hand-over 6, the chunk in hand makes 7. Had the click at 3 stopped it, there
    // would be 4.
    QCOMPARE(rig.t->comm->outputSizes.size(), 7);
    verifyIdleAfterStop(w, QStringLiteral("Aborted by User!"));
}

// A file picked from the menu during a transfer does not change what is being sent. It becomes the
// shared path for the next Send, while the field keeps showing the file in use until then.
void SerialTransferTest::fileChosenDuringTransfer_isForTheNextSend()
{
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    const QString other = makeImageFile(rig.files, 262404, QStringLiteral("other.bin"));
    // The file dialog is modal: it holds the operator until the transfer
    // has ended underneath it.
    bool endedWhileOpen = false;
    // Runs while the dialog is open, to show that the transfer completes under the modal dialog
    // instead of being blocked by it.
    rig.t->dialog->whileOpen = [&] {
        endedWhileOpen = serveUntil([&] { return !w.transferRunning(); });
    };
    rig.t->dialog->answers.enqueue(other);
    rig.atOutput(10, [&] { w.mnuOpenFile->trigger(); });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QVERIFY(endedWhileOpen);
    QCOMPARE(rig.received(), imageBytes(262404));
    QVERIFY(w.Label2->text().startsWith(QStringLiteral("Finished in ")));
    // The field still names the file that was just sent; only the shared path took the new choice.
    QCOMPARE(w.txtFilePath->text(), rig.image);
    QCOMPARE(FileProcess::FilePath, other);

    // The next Send sends the new choice and shows its name.
    rig.peer->received.clear();
    // The peer's record was cleared just before, so this second Send's bytes are not mixed with
    // the first transfer's.
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QCOMPARE(w.txtFilePath->text(), other);
    // ready() zeroed the count once, so 2 means each Send opened the port exactly once.
    QCOMPARE(rig.t->comm->opens, 2);
}

// Each ending has a last desktop call it must produce, and a finish differs by whether the window
// was active: notify when elsewhere, quiet when active.
void SerialTransferTest::desktop_isToldOfOpenProgressAndTheRealEnd_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("last");
    QTest::newRow("finished, window elsewhere") << "finished" << false << "ended finished notify Finished in ";
    QTest::newRow("finished, window active") << "finished" << true << "ended finished quiet Finished in ";
    QTest::newRow("stopped") << "stopped" << false << "ended stopped quiet Aborted by User!";
    QTest::newRow("failed") << "failed" << false << "ended failed notify The line to the machine went away: COM3";
    QTest::newRow("exit") << "exit" << false << "release";
}

// The desktop sees "opened" first, then progress calls that never go down, then exactly one ending
// call as the last. For a finish, that ending must not come before the programming wait.
void SerialTransferTest::desktop_isToldOfOpenProgressAndTheRealEnd()
{
    QFETCH(QString, ending);
    QFETCH(bool, active);
    QFETCH(QString, last);
    Rig rig;
    QVERIFY2(rig.ready(), qPrintable(rig.problem));
    frmMicroPrj &w = rig.w();
    // Only in the active row is the window shown and given focus, since that is what turns the
    // finish notice quiet.
    if (active) {
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    QStringList atWaitStart;
    // Timer5 ticks only in the finished case, so atWaitStart stays empty in every other row.
    connect(&w.Timer5, &QTimer::timeout, this, [&] {
        if (atWaitStart.isEmpty())
            atWaitStart = rig.t->desktop->calls;
    });
    // The ending is forced after hand-over 30. The finished row does nothing here and runs to the
    // end.
    rig.atOutput(30, [&] {
        if (ending == QLatin1String("stopped")) {
            w.cmdSend_Click();
        } else if (ending == QLatin1String("failed")) {
            rig.peer->drain();
            rig.peer->hangUp();
        } else if (ending == QLatin1String("exit")) {
            w.close();
        }
    });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));

    const QStringList calls = rig.t->desktop->calls;
    // value(0) gives an empty string, not a crash, when there were no calls, so the message shows
    // the whole list either way.
    QVERIFY2(calls.value(0) == QLatin1String("opened"), qPrintable(calls.join(QLatin1Char('|'))));
    int previous = -1;
    for (const QString &call : calls.filter(QRegularExpression(QStringLiteral("^progress ")))) {
        // The percent starts after "progress " (9 characters).
        const int percent = call.mid(9).toInt();
        QVERIFY(percent >= previous);
        previous = percent;
    }
    // At least one progress call must have been seen, because previous starts at -1.
    QVERIFY(previous >= 0);
    QVERIFY2(calls.last().startsWith(last), qPrintable(calls.last()));
    // Exactly one ended or release call: no ending is reported twice, whether through a stop, an
    // exit or a failure.
    QCOMPARE(calls.filter(QRegularExpression(QStringLiteral("^(ended|release)"))).size(), 1);
    if (ending == QLatin1String("finished")) {
        // Held through the programming wait: nothing ended when it began.
        QVERIFY(!atWaitStart.isEmpty());
        QVERIFY(atWaitStart.filter(QRegularExpression(QStringLiteral("^(ended|release)"))).isEmpty());
    }
}

// Banner ticks driven by hand, without a transfer: the text alternates, starting from the notice,
// and its place carries over to the next transfer.
void SerialTransferTest::banner_alternatesAndKeepsItsPlaceAcrossTransfers()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        // Each tick enables Label3 and swaps its text, so three ticks show notice, Sending,
        // notice.
        w.Timer2_Timer();
        QVERIFY(w.Label3->isEnabled());
        seen << w.Label3->text();
    }
    QCOMPARE(seen, (QStringList{Texts::DoNotTurnOff, QStringLiteral("Sending"), Texts::DoNotTurnOff}));
    // Three ticks leave Alarm set: the next transfer's first tick shows "Sending".
    QVERIFY(w.Alarm);
    w.Timer2_Timer();
    QCOMPARE(w.Label3->text(), QStringLiteral("Sending"));
}

// Runs the programming wait twice without a transfer. It ends on exactly the 21st tick and resets
// its counter, so the second round also needs 21.
void SerialTransferTest::programmingWait_countsTwentyOneTicks()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    // The second round would end early if ProgramTicks were not set back to 0 when the first round
    // ended.
    for (int round = 0; round < 2; ++round) {
        w.ProgramDone = false;
        w.Timer5.start();
        for (int i = 0; i < 20; ++i)
            w.Timer5_Timer();
        QVERIFY(!w.ProgramDone);
        QVERIFY(w.Timer5.isActive());
        w.Timer5_Timer();
        QVERIFY(w.ProgramDone);
        QVERIFY(!w.Timer5.isActive());
        QCOMPARE(w.ProgramTicks, qint16(0));
    }
    // The dots run 1..6, 0 and again, starting from any other text.
    w.Label2->setText(QStringLiteral("anything"));
    w.Label2->setEnabled(false);
    w.Timer4_Timer();
    QVERIFY(w.Label2->isEnabled());
    QCOMPARE(w.Label2->text(), QStringLiteral("Flash memory is programming! Please wait.     "));
    // Starting from one dot, seven ticks go 2, 3, 4, 5, 6, 0 and back to 1, and the eighth shows
    // 2. The text length stays fixed, with trailing spaces taking the place of missing dots.
    for (int i = 0; i < 7; ++i)
        w.Timer4_Timer();
    QCOMPARE(w.Label2->text(), QStringLiteral("Flash memory is programming! Please wait.     "));
    w.Timer4_Timer();
    QCOMPARE(w.Label2->text(), QStringLiteral("Flash memory is programming! Please wait..    "));
}

// Twenty-one ticks of Timer5 end the wait only when its seconds have passed
// on the clock too: here they all come early, at once.
void SerialTransferTest::programmingWait_lastsItsSecondsOnTheClock()
{
    // Builds its own window so it can scale its timers; Rig has no option for that.
    DeviceFolder devices;
    devices.addPort(3);
    QTemporaryDir files;
    WindowOptions options = windowOptions(devices);
    // Seconds of 50 ms: long enough for timers of coarse accuracy.
    options.timerScale = 0.05;
    // With a scale of 0.05, each programming second lasts 50 ms of real time, so a full wait of N
    // seconds takes at least N × 50 ms.
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM3"));
    w.optSelectPorts[1]->click();
    const QString image = makeImageFile(files, 262404);
    FileProcess::FilePath = image;
    w.txtFilePath->setText(image);

    QElapsedTimer sinceProgrammingStarted;
    qint64 waitedMs = -1;
    // Starts the stopwatch when programming begins, then queues all 21 ticks in a single burst,
    // much sooner than the timer would deliver them.
    connect(&w.engine(), &TransferEngine::programmingStarted, this, [&] {
        sinceProgrammingStarted.start();
        QTimer::singleShot(0, &w, [&] {
            for (int tick = 0; tick < 21; ++tick)
                w.Timer5_Timer();
        });
    });
    // The time from programmingStarted to finished is the real length of the wait.
    connect(&w.engine(), &TransferEngine::finished, this, [&] { waitedMs = sinceProgrammingStarted.elapsed(); });
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
    // The wait must last its scaled seconds even though the tick count was reached almost at once.
    const qint64 wholeWaitMs = qint64(TransferEngine::ProgrammingSeconds * 1000 * options.timerScale);
    QVERIFY2(waitedMs >= wholeWaitMs, qPrintable(QStringLiteral("waited %1 ms of %2").arg(waitedMs).arg(wholeWaitMs)));
}

// Runs the slots above in order, with cleanup after each.
QTEST_MAIN(SerialTransferTest)
#include "tst_serialtransfer.moc"
