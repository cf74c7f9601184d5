// The main window's guard rails (what Stop, a Send in the programming wait
// and a rescan leave behind) and its keyboard (where the focus starts,
// access keys, the About box, the history window's filter).

#include "TestSupport.h"
#include "app/AboutBox.h"
#include "app/HistoryDialog.h"
#include "app/MessageSign.h"
#include "app/SelectedFile.h"
#include "common/Texts.h"
#include "transfer/TransferEngine.h"
#include "widgets/WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr qint64 ImageSize = 262404;

// Opens what QDesktopServices is asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to open is recorded here rather than opened, so a test can check that
    // nothing was asked to open.
    QList<QUrl> opened;
public slots:
    // Called by name through QDesktopServices::setUrlHandler, which is why it must be a slot named
    // "open".
    void open(const QUrl &url) { opened << url; }
};

// Picks `port` in the port list as the operator does.
void pickPort(frmMicroPrj &w, const QString &port)
{
    // Setting the index alone is not taken as the operator's choice, so the click handler is
    // called as well. findText gives -1 for a name that is not listed, which leaves no port
    // chosen.
    w.Combo1->setCurrentIndex(w.Combo1->findText(port));
    w.Combo1_Click();
}

// Gives the text of the newest message on the sign, or an empty string when the sign holds none.
// Tests compare it with the user area to show both say the same thing.
QString latestMessage(const frmMicroPrj &w)
{
    const QList<MessageSign::Message> messages = w.messageSign()->messages();
    return messages.isEmpty() ? QString() : messages.constLast().text;
}

// Each row of a data function stores one of these as an int, and the test casts it back in a
// switch.
enum GuardRail { StopSaysWhatIsMissing, SendInProgrammingWait, RescanKeepsThePort, RescanKeepsABusyPort };
enum Key { FocusStartsOnSend, AltS, AltF, AltThenS, AboutEscape, AboutReturn, HistoryFilterReturn };
}  // namespace

class WindowGuardsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every row and clears the shared static file path, so a file taken in one row is
    // not already chosen in the next.
    void cleanup() { FileProcess::FilePath.clear(); }
    void guardRail_data();
    void guardRail();
    void keyboard_data();
    void keyboard();
};

void WindowGuardsTest::guardRail_data()
{
    QTest::addColumn<int>("rail");
    QTest::newRow("Stop says the machine lacks the whole image") << int(StopSaysWhatIsMissing);
    QTest::newRow("Send in the programming wait says why and starts nothing") << int(SendInProgrammingWait);
    QTest::newRow("a rescan with COM6 chosen keeps COM6 for Send") << int(RescanKeepsThePort);
    QTest::newRow("a rescan with COM6 chosen and held by another program keeps COM6 for Send")
        << int(RescanKeepsABusyPort);
}

// Each row starts the same way: two pseudo-terminal ports, COM1 and COM6, a finished scan, serial
// mode, COM6 picked and an image taken. Then the row's own case runs.
void WindowGuardsTest::guardRail()
{
    QFETCH(int, rail);
    QTemporaryDir files;
    DeviceFolder devices;
    PtyPeer &com1 = devices.addPort(1);
    PtyPeer &com6 = devices.addPort(6);
    auto t = makeWindow(windowOptions(devices));
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    // Resetting here means the later check of one open counts only the transfer's open.
    t->comm->opens = 0;  // the scan's probes do not count
    w.optSelectPorts[1]->click();
    pickPort(w, QStringLiteral("COM6"));
    const bool rescan = rail == RescanKeepsThePort || rail == RescanKeepsABusyPort;
    // The rescan cases compare what COM6 received with imageBytes(size), so this size must be the
    // one the file was made with.
    const qint64 size = rescan ? 2000 : ImageSize;  // 2000 bytes: Yes to the size question
    const QString image = makeImageFile(files, size);
    QVERIFY(w.takeFile(image));

    switch (rail) {
    case StopSaysWhatIsMissing: {
        // On the fifth output the Send button is clicked again to stop the transfer. The
        // zero-delay timer makes the click run from the event loop after this callback returns,
        // not inside it.
        t->comm->onOutput = [&](int count) {
            if (count == 5)
                QTimer::singleShot(0, w.cmdSend, &QPushButton::click);
        };
        w.cmdSend_Click();
        QVERIFY(finishTransfer(w));
        QCOMPARE(w.Label2->text(), QStringLiteral("Aborted by User!"));
        const QString said = w.txtUserArea->toPlainText();
        QVERIFY2(said.startsWith(QStringLiteral("Aborted by User! ")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("the machine does not have the whole firmware")), qPrintable(said));
        // The stop message reaches the sign as well as the user area, and it is the one unread
        // message.
        QCOMPARE(latestMessage(w), said);
        QCOMPARE(w.messageSign()->unread(), 1);
        break;
    }
    case SendInProgrammingWait: {
        int pressedAtTick = -1;
        QString labelAfterPress;
        // Timer5 fires on every programming tick, but the lambda acts only on tick 5. It presses
        // Send once and records the label at that moment, to show the press changed nothing.
        connect(&w.Timer5, &QTimer::timeout, this, [&] {
            if (w.ProgramTicks != 5)
                return;
            pressedAtTick = w.ProgramTicks;
            w.cmdSend->click();
            labelAfterPress = w.Label2->text();
        });
        w.cmdSend_Click();
        QVERIFY(finishTransfer(w));
        QCOMPARE(pressedAtTick, 5);
        const QString said = WindowTexts::sendInProgrammingWait(16);
        QCOMPARE(w.txtUserArea->toPlainText(), said);
        QVERIFY2(said.contains(QStringLiteral("16 s left")), qPrintable(said));
        QCOMPARE(latestMessage(w), said);
        // Nothing else changed: one transfer, its image once, its ending.
        QVERIFY2(labelAfterPress.startsWith(QString(WindowTexts::ProgrammingText)), qPrintable(labelAfterPress));
        // A second open would mean the press during the wait started another transfer.
        QCOMPARE(t->comm->opens, 1);
        com6.drain();
        // Getting the image bytes exactly once shows the press did not resend them.
        QCOMPARE(com6.received, imageBytes(ImageSize));
        QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
        QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
        QVERIFY(t->prompts->shown.isEmpty());
        break;
    }
    case RescanKeepsThePort: {
        w.mnuScanCOMPorts->trigger();
        QVERIFY(finishScan(w));
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM6"));
        QVERIFY2(w.statusLine().contains(QStringLiteral("COM6")), qPrintable(w.statusLine()));
        w.cmdSend_Click();
        QVERIFY(finishTransfer(w));
        com1.drain();
        com6.drain();
        // An empty COM1 shows Send did not fall back to the first port in the rescanned list.
        QVERIFY(com1.received.isEmpty());
        QCOMPARE(com6.received, imageBytes(size));
        break;
    }
    case RescanKeepsABusyPort: {
        // Another program holds COM6 as terminal programs do (flock).
        const int holder =
            ::open(QFile::encodeName(devices.deviceOf(QStringLiteral("com6"))).constData(), O_RDWR | O_NOCTTY);
        // O_NOCTTY keeps the pty from becoming this process's controlling terminal. LOCK_NB makes
        // flock fail at once instead of blocking if the port is already locked.
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        w.mnuScanCOMPorts->trigger();
        QVERIFY(finishScan(w));
        // The scan found COM1 alone and says that COM6 is in use...
        QCOMPARE(w.Avai_COM, quint8(1));
        QCOMPARE(w.Combo1->itemText(0), QStringLiteral("COM1"));
        const QString said = w.txtUserArea->toPlainText();
        QVERIFY2(said.startsWith(QStringLiteral("Numbers of available COM Port: 1\n")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("COM6 (%1) is in use by another program.")
                                   .arg(devices.deviceOf(QStringLiteral("com6")))),
                 qPrintable(said));
        // ...and COM6 stays chosen: Send goes to COM6 or nowhere.
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM6"));
        QVERIFY2(w.statusLine().contains(QStringLiteral("COM6")), qPrintable(w.statusLine()));
        // While the lock is held, Send must report that the port is in use instead of sending.
        w.cmdSend_Click();
        QVERIFY(finishTransfer(w));
        QVERIFY2(w.txtUserArea->toPlainText().contains(QStringLiteral("in use")), qPrintable(w.txtUserArea->toPlainText()));
        ::close(holder);
        // Closing the descriptor released the flock, so this Send reaches COM6.
        w.cmdSend_Click();
        QVERIFY(finishTransfer(w));
        com1.drain();
        com6.drain();
        QVERIFY(com1.received.isEmpty());
        QCOMPARE(com6.received, imageBytes(size));
        // Another port chosen: the kept entry leaves the list as a blank one.
        pickPort(w, QStringLiteral("COM1"));
        QCOMPARE(w.Combo1->findText(QStringLiteral("COM6")), -1);
        break;
    }
    }
}

void WindowGuardsTest::keyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("the focus starts on Send, not in the message area") << int(FocusStartsOnSend);
    QTest::newRow("Alt+S presses Send, every time") << int(AltS);
    QTest::newRow("Alt+F presses Select file, every time") << int(AltF);
    QTest::newRow("Alt alone, then S, still opens the Setting menu") << int(AltThenS);
    QTest::newRow("Escape closes the About box") << int(AboutEscape);
    QTest::newRow("Return closes the About box") << int(AboutReturn);
    QTest::newRow("Return in the history filter opens nothing") << int(HistoryFilterReturn);
}

void WindowGuardsTest::keyboard()
{
    QFETCH(int, key);
    // The window is shown and must be active, because QTest sends these key events to the active
    // window.
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    switch (key) {
    case FocusStartsOnSend:
        // This is checked before the scan ends and again after it. QTRY_COMPARE keeps retrying
        // until focus reaches Send or it times out.
        QVERIFY(QApplication::focusWidget() != w.txtUserArea);
        QVERIFY(finishScan(w));
        QTRY_COMPARE(QApplication::focusWidget(), w.cmdSend);
        // Nor does the keyboard reach the area on its way round.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != w.txtUserArea);
        }
        break;
    case AltS:
        QVERIFY(finishScan(w));
        // Serial without a port: each press of Send says so.
        w.optSelectPorts[1]->click();
        for (int press = 1; press <= 2; ++press) {
            QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
            QTRY_COMPARE(t->prompts->criticalTexts().size(), press);
        }
        QCOMPARE(t->prompts->criticalTexts().constLast(), QStringLiteral("Please select a COM Port first!"));
        // No open popup means Alt+S pressed the button and did not open a menu.
        QVERIFY(!QApplication::activePopupWidget());
        break;
    case AltF:
        for (int press = 1; press <= 2; ++press) {
            QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
            // Each opening of the file dialog adds one entry to initDirsSeen, so the count matches
            // the number of presses.
            QTRY_COMPARE(t->dialog->initDirsSeen.size(), press);
        }
        QVERIFY(!QApplication::activePopupWidget());
        break;
    case AltThenS: {
        QVERIFY(finishScan(w));
        // Pressing and releasing Alt alone gives focus to the menu bar. The plain S then goes to
        // whatever has focus and must open the Setting menu.
        QTest::keyPress(&w, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(&w, Qt::Key_Alt, Qt::NoModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
        QTRY_COMPARE(QApplication::activePopupWidget(), w.mnuSetting);
        w.mnuSetting->close();
        // No critical prompt shows the S did not also press Send.
        QVERIFY(t->prompts->criticalTexts().isEmpty());
        break;
    }
    case AboutEscape:
    case AboutReturn: {
        w.mnuAbout->trigger();
        frmAbout *box = w.aboutBox();
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        // If no widget has focus, the key is sent to the box itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box,
                        key == AboutEscape ? Qt::Key_Escape : Qt::Key_Return);
        QVERIFY(!box->isVisible());
        // Hidden as by OK: the same box comes back.
        QVERIFY(w.aboutBoxExists());
        break;
    }
    case HistoryFilterReturn: {
        UrlCatcher catcher;
        // Every file URL now goes to the catcher instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        w.mnuFlashHistory->trigger();
        HistoryDialog *dialog = w.historyDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->filter->setFocus();
        QTest::keyClicks(dialog->filter, QStringLiteral("COM3"));
        QTest::keyClick(dialog->filter, Qt::Key_Return);
        // Keypad Enter is a separate key from Return, so it is tested too.
        QTest::keyClick(dialog->filter, Qt::Key_Enter, Qt::KeypadModifier);
        // The handler is removed before the catcher goes out of scope at the end of this case.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(catcher.opened.isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->filter->text(), QStringLiteral("COM3"));
        break;
    }
    }
    // None of the guard rails or keys may end the program.
    QCOMPARE(t->endProgramCalls, 0);
}

// QTEST_MAIN creates the application and runs each private slot. Each data function runs before
// its test, once for every row.
QTEST_MAIN(WindowGuardsTest)
#include "tst_windowguards.moc"
