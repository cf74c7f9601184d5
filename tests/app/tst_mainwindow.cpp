// The main window: start-up state, layout, menus and shortcuts, sizing,
// shutdown, the About box, the path field and what a new start keeps.

#include "TestSupport.h"
#include "app/AboutBox.h"
#include "app/MessageSign.h"
#include "app/SelectedFile.h"
#include "firmware/FileProcess.h"
#include "transfer/TransferEngine.h"
#include "LocalRecord.h"
#include "TestPostgres.h"
#include "widgets/WindowTexts.h"
#include "widgets/Twips.h"
#include "settings/SettingsWindow.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Each private slot is one Qt Test case, and each slot ending in _data fills rows that the slot of
// the same name reads back with QFETCH. Every case builds its own window through makeWindow, so
// window state never passes from one case to the next. pathFieldAndNextStart also clears
// FileProcess::FilePath and restores it when it ends.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void startUp_showsTheIdleState();
    void startUp_timersHaveTheirIntervals();
    void controls_standWhereTheyBelong_data();
    void controls_standWhereTheyBelong();
    void controls_followTheTabOrder();
    void keyboard_tabLeavesTheMessageArea_data();
    void keyboard_tabLeavesTheMessageArea();
    void controls_withoutCaption_haveAccessibleNames_data();
    void controls_withoutCaption_haveAccessibleNames();
    void controls_useTheirFontsAndColours();
    void window_opensAt3000TwipsWithItsClientArea();
    void menus_haveCaptionsShortcutsAndNames_data();
    void menus_haveCaptionsShortcutsAndNames();
    void menus_runTheirHandlers();
    void shortcuts_reachTheirCommands();
    void exit_endsTheProgramFromEveryPath_data();
    void exit_endsTheProgramFromEveryPath();
    void messageArea_followsTheWindowSize();
    void messageArea_skipsTheRestWhenASizeCannotBeGiven();
    void aboutBox_livesAsOneModelessWindow();
    void messageBoxes_arePlainTextWithTheCriticalIcon_data();
    void messageBoxes_arePlainTextWithTheCriticalIcon();
    void choiceFromAList_givesTheIndexOrCancel_data();
    void choiceFromAList_givesTheIndexOrCancel();
    void wrongSizeQuestion_enterOrEscape_sendsNothing_data();
    void wrongSizeQuestion_enterOrEscape_sendsNothing();
    void messageSign_atTheCreatedSize_leadsToTheMessage_data();
    void messageSign_atTheCreatedSize_leadsToTheMessage();
    void messageSign_sharesTheStatusBarWithALongStatusLine();
    void fleetSign_saysWhatWaitsUntilItIsShipped_data();
    void fleetSign_saysWhatWaitsUntilItIsShipped();
    void pathFieldAndNextStart_data();
    void pathFieldAndNextStart();
    void startedWithoutAccessibility_saysSoAndWhenTheBusAnswers_data();
    void startedWithoutAccessibility_saysSoAndWhenTheBusAnswers();
};

// Checks the state a fresh window has before any scan has finished: the USB option is chosen, the
// port list and Send are disabled, and Timer1 is the only timer running.
void MainWindowTest::startUp_showsTheIdleState()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Quivex - Flash Firmware"));
    QVERIFY(w.optSelectPorts[0]->isChecked());
    QVERIFY(!w.optSelectPorts[1]->isChecked());
    QVERIFY(!w.Combo1->isEnabled());
    QCOMPARE(w.Combo1->count(), 0);
    QVERIFY(!w.cmdSend->isEnabled());
    QCOMPARE(w.cmdSend->text(), QStringLiteral("&Send"));
    QCOMPARE(w.Label3->text(), QStringLiteral("Flash Fimware"));
    QVERIFY(!w.Label3->isEnabled());
    QCOMPARE(w.Label2->text(), QStringLiteral("Select a file and send now!"));
    QCOMPARE(w.statusLine(), QStringLiteral("Using USB Port"));
    QVERIFY(!w.mnuSerialPortSettings->isEnabled());
    // Its tip says why it is greyed.
    QVERIFY(w.mnuSetting->toolTipsVisible());
    // The tip is compared with the WindowTexts constant, and it must also contain 19200, so the
    // fixed rate shows in the tip itself.
    QCOMPARE(w.mnuSerialPortSettings->toolTip(), QString(WindowTexts::SerialSettingsFixed));
    QVERIFY(w.mnuSerialPortSettings->toolTip().contains(QStringLiteral("19200")));
    QVERIFY(w.txtUserArea->toPlainText().isEmpty());
    QVERIFY(w.txtFilePath->text().isEmpty());
    QCOMPARE(w.ProgressBar1->value(), 0);
    QCOMPARE(w.ProgressBar1->minimum(), 0);
    QCOMPARE(w.ProgressBar1->maximum(), 100);
    // Timer1 is already running at start-up; exit_endsTheProgramFromEveryPath expects it to stop
    // when the program ends.
    QVERIFY(w.Timer1.isActive());
    // Each timer's objectName goes into the failure text, so a failing row names the timer that
    // was wrongly active.
    for (QTimer *timer : {&w.Timer2, &w.Timer3, &w.Timer4, &w.Timer5})
        QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
    QVERIFY(!w.Status && !w.Alarm && !w.ProgramDone && !w.SizeOK);
    QCOMPARE(w.COM_number, quint8(0));
    QCOMPARE(w.Avai_COM, quint8(0));
    QCOMPARE(w.SentBytes, 0);
    QCOMPARE(w.ProgramTicks, qint16(0));

    // The settings window exists from start-up, hidden, with its defaults.
    QVERIFY(w.settingsWindowExists());
    frmSetting *settings = w.settingsWindow();
    QVERIFY(!settings->isVisible());
    // These are option positions as returned by frmSetting::selectedIndex for each group, compared
    // as indexes.
    QCOMPARE(frmSetting::selectedIndex(settings->optBaudrate), 4);
    QCOMPARE(frmSetting::selectedIndex(settings->optDatabits), 4);
    QCOMPARE(frmSetting::selectedIndex(settings->optParity), 0);
    QCOMPARE(frmSetting::selectedIndex(settings->optStopbits), 2);
    QCOMPARE(frmSetting::selectedIndex(settings->optHandshaking), 2);
    // The About box does not exist until it is first asked for; aboutBox_livesAsOneModelessWindow
    // covers its life after that.
    QVERIFY(!w.aboutBoxExists());
}

void MainWindowTest::startUp_timersHaveTheirIntervals()
{
    WindowOptions options;
    // With timerScale set to 1.0 the intervals read back are the unscaled ones, so they can be
    // compared in milliseconds.
    options.timerScale = 1.0;
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QCOMPARE(w.Timer1.interval(), 100);
    QCOMPARE(w.Timer2.interval(), 1000);
    QCOMPARE(w.Timer3.interval(), 300);
    QCOMPARE(w.Timer4.interval(), 300);
    QCOMPARE(w.Timer5.interval(), 1000);
}

void MainWindowTest::controls_standWhereTheyBelong_data()
{
    // Each row gives a control's objectName and its expected geometry in twips. A zero width marks
    // a row where only the top-left corner is checked, as for txtUserArea, whose size follows the
    // window.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twipsGeometry");
    QTest::newRow("txtUserArea left/top") << "txtUserArea" << QRect(120, 3240, 0, 0);
    QTest::newRow("Combo1") << "Combo1" << QRect(1680, 720, 1005, 360);
    QTest::newRow("cmdExit") << "cmdExit" << QRect(5640, 360, 1575, 615);
    QTest::newRow("cmdSend") << "cmdSend" << QRect(3240, 360, 2055, 615);
    QTest::newRow("cmdSelectFile") << "cmdSelectFile" << QRect(120, 1320, 1095, 375);
    QTest::newRow("txtFilePath") << "txtFilePath" << QRect(1440, 1350, 5775, 300);
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(120, 2520, 7125, 400);
    QTest::newRow("Label2") << "Label2" << QRect(120, 2145, 6975, 375);
    QTest::newRow("Label3") << "Label3" << QRect(120, 1800, 6975, 375);
    QTest::newRow("Frame1") << "Frame1" << QRect(120, 120, 2775, 1095);
    QTest::newRow("optSelectPorts 0 (in the frame)") << "optSelectPorts_0" << QRect(240, 240, 1455, 255);
    QTest::newRow("optSelectPorts 1") << "optSelectPorts_1" << QRect(360, 765, 1215, 255);
    QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 3060, 7320, 375);
}

void MainWindowTest::controls_standWhereTheyBelong()
{
    QFETCH(QString, name);
    QFETCH(QRect, twipsGeometry);
    auto t = makeWindow();
    // The window is shown and exposed first, so the layout has been applied before any position is
    // read.
    t->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t->window.get()));
    auto *widget = t->window->findChild<QWidget *>(name);
    QVERIFY(widget);
    // All four twips values are converted in one call, so the expected position and size use the
    // same conversion as the window's own layout.
    const QRect expected = twipsRect(twipsGeometry.x(), twipsGeometry.y(), twipsGeometry.width(), twipsGeometry.height());
    QCOMPARE(widget->pos(), expected.topLeft());
    // For the txtUserArea row (width 0) the size check is skipped, because
    // messageArea_followsTheWindowSize covers that size.
    if (twipsGeometry.width() > 0)
        QCOMPARE(widget->size(), expected.size());
    // The second port option and the port list stand on the window, not in the frame.
    if (name == QLatin1String("optSelectPorts_1") || name == QLatin1String("Combo1"))
        QCOMPARE(widget->parentWidget(), t->window->centralWidget());
}

void MainWindowTest::controls_followTheTabOrder()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    // The expected order of the thirteen controls in the focus chain, starting from the message
    // area.
    const QList<QWidget *> expected = {w.txtUserArea, w.StatusBar1, w.Combo1, w.cmdExit, w.cmdSend,
                                       w.cmdSelectFile, w.txtFilePath, w.ProgressBar1, w.Label2, w.Label3,
                                       w.Frame1, w.optSelectPorts[0], w.optSelectPorts[1]};
    QList<QWidget *> seen;
    QWidget *next = w.txtUserArea;
    // Walks the focus chain from txtUserArea and records each expected widget the first time it is
    // met. The walk stops once all thirteen are seen or after 200 steps, so a chain that never
    // reaches a widget cannot loop forever. Because seen keeps the order of the chain, one
    // comparison checks both membership and order; if Combo1 came before StatusBar1, seen would
    // start txtUserArea, Combo1 and fail.
    for (int i = 0; i < 200 && seen.size() < expected.size(); ++i) {
        if (expected.contains(next) && !seen.contains(next))
            seen << next;
        next = next->nextInFocusChain();
    }
    QCOMPARE(seen, expected);
}

void MainWindowTest::keyboard_tabLeavesTheMessageArea_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so this row sends both.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
}

void MainWindowTest::keyboard_tabLeavesTheMessageArea()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));  // Send takes the focus once the scan is over
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The area is given text so the last check can show that Tab presses move focus instead of
    // changing its content.
    w.setMessageArea(QStringLiteral("Numbers of available COM Port: 0"));
    w.txtUserArea->setFocus();
    QTRY_VERIFY(w.txtUserArea->hasFocus());
    // Tab from the area reaches the next controls; Send among them.
    QList<QWidget *> reached;
    // Twelve presses, each recording the widget that holds focus afterwards; with thirteen
    // controls in the chain, Send and Exit should be among them in either direction.
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        reached << QApplication::focusWidget();
    }
    // The very first press must already move focus away, so Tab is never taken as typed text in
    // the area.
    QVERIFY(reached.first() != w.txtUserArea);
    QVERIFY(reached.contains(w.cmdSend));
    QVERIFY(reached.contains(w.cmdExit));
    // The text is unchanged after all twelve presses, so no tab character was inserted.
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Numbers of available COM Port: 0"));
}

void MainWindowTest::controls_withoutCaption_haveAccessibleNames_data()
{
    // Only controls with no visible caption of their own are listed; their names come from
    // WindowTexts.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("path field") << "txtFilePath" << QString(WindowTexts::FilePathName);
    QTest::newRow("message area") << "txtUserArea" << QString(WindowTexts::MessageAreaName);
    QTest::newRow("progress bar") << "ProgressBar1" << QString(WindowTexts::ProgressBarName);
}

void MainWindowTest::controls_withoutCaption_haveAccessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    auto t = makeWindow();
    QWidget *widget = t->window->findChild<QWidget *>(control);
    QVERIFY(widget);
    // The accessible name is read through the interface a screen reader would use, not from the
    // widget property.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    // Guards against an empty constant, which would let an empty accessible name pass the
    // comparison below.
    QVERIFY(!name.isEmpty());
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void MainWindowTest::controls_useTheirFontsAndColours()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    // The message area uses Arial at 10 points; the captioned controls below use MS Sans Serif at
    // 9.75 points.
    QVERIFY(w.txtUserArea->font().families().contains(QStringLiteral("Arial")));
    QCOMPARE(w.txtUserArea->font().pointSizeF(), 10.0);
    for (QWidget *widget : QList<QWidget *>{w.StatusBar1, w.Combo1, w.cmdExit, w.cmdSend, w.cmdSelectFile,
                                            w.Label2, w.Label3}) {
        // The objectName goes into the failure text so the failing control is named.
        QVERIFY2(widget->font().families().contains(QStringLiteral("MS Sans Serif")), qPrintable(widget->objectName()));
        QCOMPARE(widget->font().pointSizeF(), 9.75);
    }
    // The option in the frame looks like the one outside it.
    QCOMPARE(w.optSelectPorts[0]->font(), w.optSelectPorts[1]->font());
    QVERIFY(w.Label2->font().bold());
    QVERIFY(w.Label3->font().bold());
    // Label2 is tested for centring only because the alignment flags may also hold a vertical
    // part.
    QVERIFY(w.Label2->alignment() & Qt::AlignHCenter);
    QCOMPARE(w.Label2->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    // Label3 is pure blue (0, 0, 255); Label2 is black.
    QCOMPARE(w.Label3->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
    // A stand-in face that exists is what is drawn.
    QVERIFY(!QFontInfo(w.cmdSend->font()).family().isEmpty());
    QVERIFY(!w.windowIcon().isNull());
}

void MainWindowTest::window_opensAt3000TwipsWithItsClientArea()
{
    auto t = makeWindow();
    t->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t->window.get()));
    // The position is in pixels; the client area excludes the menu bar and is 7320 by 3435 twips.
    QCOMPARE(t->window->pos(), QPoint(200, 200));
    QCOMPARE(t->window->centralWidget()->size(), twipsSize(7320, 3435));
}

void MainWindowTest::menus_haveCaptionsShortcutsAndNames_data()
{
    // Each row gives the action's objectName, its text with the & mnemonic, its shortcut in
    // portable text (empty for none) and the caption of the top-level menu that must hold it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("menu");
    QTest::newRow("mnuOpenFile") << "mnuOpenFile" << "&Select file" << "Ctrl+O" << "&File";
    QTest::newRow("mnuSend") << "mnuSend" << "&Send" << "Ctrl+S" << "&File";
    QTest::newRow("mnuExit") << "mnuExit" << "E&xit" << "Ctrl+F4" << "&File";
    QTest::newRow("mnuScanCOMPorts") << "mnuScanCOMPorts" << "&Scan new COM Ports" << "" << "&Setting";
    QTest::newRow("mnuSerialPortSettings") << "mnuSerialPortSettings" << "&Serial Port Settings" << "" << "&Setting";
    QTest::newRow("mnuAbout") << "mnuAbout" << "&About" << "" << "&Help";
}

void MainWindowTest::menus_haveCaptionsShortcutsAndNames()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QString, menu);
    auto t = makeWindow();
    auto *action = t->window->findChild<QAction *>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    // QKeySequence of an empty string is an empty sequence, so rows without a shortcut check that
    // none is set.
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    bool inMenu = false;
    // Searches every top-level menu for the expected caption holding this action, so an action
    // placed in the wrong menu fails.
    for (QAction *top : t->window->menuBar()->actions())
        if (top->text() == menu && top->menu()->actions().contains(action))
            inMenu = true;
    QVERIFY(inMenu);
}

void MainWindowTest::menus_runTheirHandlers()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    // The scan is finished first so Send and the menu commands act on a settled window.
    QVERIFY(finishScan(w));

    w.mnuOpenFile->trigger();
    // The test dialog records the initial folder of each showing; the menu item and the button
    // each add one entry.
    QCOMPARE(t->dialog->initDirsSeen.size(), 1);
    w.cmdSelectFile->click();
    QCOMPARE(t->dialog->initDirsSeen.size(), 2);

    // Send from the menu acts as the button: with the serial kind and no port
    // it refuses with the same message.
    w.optSelectPorts[1]->click();
    w.mnuSend->trigger();
    // Exactly one critical message with this text, under the program's title.
    QCOMPARE(t->prompts->criticalTexts(), QStringList{QStringLiteral("Please select a COM Port first!")});
    QCOMPARE(t->prompts->shown.constFirst().title, QStringLiteral("QVX - Flash Firmware"));

    // A rescan keeps Timer1 active and disables Send again until the new scan ends.
    w.mnuScanCOMPorts->trigger();
    QVERIFY(w.Timer1.isActive());
    QVERIFY(!w.cmdSend->isEnabled());

    w.mnuAbout->trigger();
    QVERIFY(w.aboutBoxExists());
    QVERIFY(w.aboutBox()->isVisible());

    // The settings command shows its window when it is run.
    w.mnuSerialPortSettings_Click();
    QVERIFY(w.settingsWindow()->isVisible());
    // None of these commands ends the program.
    QCOMPARE(t->endProgramCalls, 0);
}

void MainWindowTest::shortcuts_reachTheirCommands()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    w.show();
    // Shortcuts reach only an active window, so the test waits for activation before sending keys.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(finishScan(w));
    // The serial kind without a port makes Ctrl+S give one visible refusal, which proves the
    // shortcut reached Send.
    w.optSelectPorts[1]->click();

    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(t->dialog->initDirsSeen.size(), 1);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(t->prompts->criticalTexts().size(), 1);
    // Ctrl+O and Ctrl+S have not ended the program; only Ctrl+F4 below does.
    QCOMPARE(t->endProgramCalls, 0);
    QTest::keyClick(&w, Qt::Key_F4, Qt::ControlModifier);
    QCOMPARE(t->endProgramCalls, 1);
}

void MainWindowTest::exit_endsTheProgramFromEveryPath_data()
{
    // 0 is the Exit button, 1 the Exit menu item, 2 a close request on the window.
    QTest::addColumn<int>("path");
    QTest::newRow("Exit button") << 0;
    QTest::newRow("Exit menu item") << 1;
    QTest::newRow("window close command") << 2;
}

void MainWindowTest::exit_endsTheProgramFromEveryPath()
{
    QFETCH(int, path);
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (path == 0)
        w.cmdExit->click();
    else if (path == 1)
        w.mnuExit->trigger();
    else
        w.close();
    // Each of the three routes calls the end hook exactly once.
    QCOMPARE(t->endProgramCalls, 1);
    // Nothing runs after the end: the scan stops.
    QVERIFY(!w.Timer1.isActive());
}

void MainWindowTest::messageArea_followsTheWindowSize()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // At the created size the area stands at 120, 3240 twips, below the status bar's top at 3060,
    // and is 7070 by 2935 twips.
    QCOMPARE(w.txtUserArea->size(), twipsSize(7070, 2935));
    QCOMPARE(w.txtUserArea->pos(), twipsPoint(120, 3240));
    // Growing the window by 60 by 30 pixels must grow the area by the same 60 by 30 pixels; its
    // top-left does not move.
    w.resize(w.width() + 60, w.height() + 30);
    QTRY_COMPARE(w.txtUserArea->size(), QSize(twips(7070) + 60, twips(2935) + 30));
    // The status bar stays docked along the bottom edge.
    QCOMPARE(w.StatusBar1->geometry().bottom(), w.centralWidget()->height() - 1);
    QCOMPARE(w.StatusBar1->width(), w.centralWidget()->width());
}

void MainWindowTest::messageArea_skipsTheRestWhenASizeCannotBeGiven()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize before = w.txtUserArea->size();

    // Too low for the height: neither height nor width changes.
    w.resize(w.width() + 90, w.menuBar()->height() + twips(300));
    // QTRY waits until the window system has applied the resize before the area is checked.
    QTRY_COMPARE(w.centralWidget()->height(), twips(300));
    QCOMPARE(w.txtUserArea->size(), before);

    // Minimized: no error, nothing changes.
    w.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    QCOMPARE(w.txtUserArea->size(), before);
}

void MainWindowTest::aboutBox_livesAsOneModelessWindow()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    w.show();
    w.mnuAbout->trigger();
    frmAbout *box = w.aboutBox();
    // The box is a separate top-level window, so its own exposure is awaited.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->windowTitle(), QStringLiteral("QVX Rirozidoriviv"));
    // It opens at 4000, 3500 twips with a size of 5280 by 6075 twips.
    QCOMPARE(box->pos(), twipsPoint(4000, 3500));
    QCOMPARE(box->size(), twipsSize(5280, 6075));
    QVERIFY(!box->isModal());
    // No parent widget: the box is a top-level window of its own, not a child of the main window.
    QVERIFY(!box->parentWidget());
    QCOMPARE(box->Label1->text(), QStringLiteral("QUIVEX"));
    QVERIFY(box->Label1->font().bold());
    QCOMPARE(box->Label1->font().pointSizeF(), 12.0);
    QCOMPARE(box->Label6->text(), QStringLiteral("RirozIdoriviv - version 1.01"));
    QVERIFY(box->Label5->text().startsWith(QStringLiteral("Website: ")));
    QVERIFY(!box->Picture1->pixmap().isNull());
    QCOMPARE(box->cmdOK->text(), QStringLiteral("&OK"));
    // OK is neither the default nor an auto-default button.
    QVERIFY(!box->cmdOK->isDefault() && !box->cmdOK->autoDefault());

    // The main window stays usable while the box is open.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.cmdSelectFile->isEnabled());
    w.cmdSelectFile->click();
    QCOMPARE(t->dialog->initDirsSeen.size(), 1);

    // Moved, hidden by OK, shown again: where it was left, the same box.
    box->move(box->pos() + QPoint(40, 25));
    const QPoint moved = box->pos();
    box->cmdOK->click();
    QVERIFY(!box->isVisible());
    w.mnuAbout->trigger();
    QCOMPARE(w.aboutBox(), box);
    QCOMPARE(box->pos(), moved);
    // Shown while open: unchanged.
    w.mnuAbout->trigger();
    QCOMPARE(box->pos(), moved);

    // Closed from the title bar: discarded, and the next one starts over.
    box->close();
    QTRY_VERIFY(!w.aboutBoxExists());
    w.mnuAbout->trigger();
    // The new box starts again at its created position, not at the moved one.
    QCOMPARE(w.aboutBox()->pos(), twipsPoint(4000, 3500));
    QCOMPARE(t->endProgramCalls, 0);
}

void MainWindowTest::messageBoxes_arePlainTextWithTheCriticalIcon_data()
{
    // question chooses askYesNo over critical; answerYes chooses which button the timer clicks.
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("failure") << false << false;
    QTest::newRow("question answered Yes") << true << true;
    QTest::newRow("question answered No") << true << false;
}

void MainWindowTest::messageBoxes_arePlainTextWithTheCriticalIcon()
{
    QFETCH(bool, question);
    QFETCH(bool, answerYes);
    // A local parent is enough; no main window is needed to test the prompts.
    QWidget parent;
    MessageBoxPrompts prompts(&parent);
    // Markup in the text checks that it is shown as plain text, tag characters included, rather
    // than rendered.
    const QString text = QStringLiteral("<b>/fw/a.bin</b>");
    QMessageBox *seen = nullptr;
    QString seenTitle, seenText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The zero-delay timer fires once the message box's own event loop is running, reads the
    // active modal box, then clicks a button to end it, so the call below returns.
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        seenTitle = seen->windowTitle();
        seenText = seen->text();
        icon = seen->icon();
        format = seen->textFormat();
        buttons = seen->standardButtons();
        if (seen->defaultButton())
            defaultButton = seen->standardButton(seen->defaultButton());
        // Yes for rows answering Yes, No for the question answered No, Ok for the failure row.
        seen->button(answerYes ? QMessageBox::Yes : (question ? QMessageBox::No : QMessageBox::Ok))->click();
    });
    bool answer = false;
    if (question)
        answer = prompts.askYesNo(QStringLiteral("Error - Rirozidoriviv"), text);
    else
        prompts.critical(QStringLiteral("QVX - Flash Firmware"), text);
    QVERIFY(seen);
    QCOMPARE(seenText, text);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::Critical);
    if (question) {
        QCOMPARE(seenTitle, QStringLiteral("Error - Rirozidoriviv"));
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default, so Enter alone answers No.
        QCOMPARE(defaultButton, QMessageBox::No);
        QCOMPARE(answer, answerYes);
    } else {
        QCOMPARE(seenTitle, QStringLiteral("QVX - Flash Firmware"));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

void MainWindowTest::choiceFromAList_givesTheIndexOrCancel_data()
{
    // A non-negative pick is the row to select; -1 stands for clicking Cancel.
    QTest::addColumn<int>("pick");  // -1: Cancel
    QTest::newRow("the first") << 0;
    QTest::newRow("the last") << 2;
    QTest::newRow("Cancel") << -1;
}

void MainWindowTest::choiceFromAList_givesTheIndexOrCancel()
{
    QFETCH(int, pick);
    QWidget parent;
    MessageBoxPrompts prompts(&parent);
    const QStringList items{QStringLiteral("FT232R USB UART, serial number A1B2C3D4, USB path 1-1"),
                            QStringLiteral("FT230X Basic UART, serial number B5C6D7E8"),
                            QStringLiteral("FTDI chip, serial number C9D0E1F2")};
    QDialog *seen = nullptr;
    QString seenTitle, seenLabel;
    QStringList seenItems;
    bool preselected = true;
    bool okEnabledBeforePick = true;
    bool openAfterReturn = false;
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        seenTitle = seen->windowTitle();
        auto *label = seen->findChild<QLabel *>();
        seenLabel = label ? label->text() : QString();
        auto *list = seen->findChild<QListWidget *>();
        auto *buttons = seen->findChild<QDialogButtonBox *>();
        // Without a list or buttons the dialog is rejected, so chooseOne returns and the
        // comparisons below fail instead of the test hanging.
        if (!list || !buttons) {
            seen->reject();
            return;
        }
        for (int i = 0; i < list->count(); ++i)
            seenItems << list->item(i)->text();
        // Nothing is chosen for the operator: Return alone answers nothing.
        preselected = !list->selectedItems().isEmpty();
        // OK is disabled while nothing is selected.
        okEnabledBeforePick = buttons->button(QDialogButtonBox::Ok)->isEnabled();
        // Return with nothing selected must leave the dialog open; openAfterReturn records that.
        QTest::keyClick(list, Qt::Key_Return);
        openAfterReturn = seen->isVisible();
        if (pick < 0) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        // Selecting the row and pressing Return accepts, and chooseOne must return that row's
        // index.
        list->item(pick)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Return);
    });
    const int answer = prompts.chooseOne(QStringLiteral("QVX - Flash Firmware - USB Port"), QStringLiteral("Which one?"),
                                         items);
    QVERIFY(seen);
    QCOMPARE(seenTitle, QStringLiteral("QVX - Flash Firmware - USB Port"));
    QCOMPARE(seenLabel, QStringLiteral("Which one?"));
    QCOMPARE(seenItems, items);
    QVERIFY(!preselected);
    QVERIFY(!okEnabledBeforePick);
    QVERIFY(openAfterReturn);
    QCOMPARE(answer, pick);
}

void MainWindowTest::wrongSizeQuestion_enterOrEscape_sendsNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void MainWindowTest::wrongSizeQuestion_enterOrEscape_sendsNothing()
{
    QFETCH(int, key);
    // One pseudo-terminal port, COM3, is the machine being flashed.
    DeviceFolder devices;
    PtyPeer &machine = devices.addPort(3);
    WindowOptions options = windowOptions(devices);
    // messageBoxes makes the window show real message boxes, which the timer below answers with a
    // key press.
    options.messageBoxes = true;
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    w.show();
    QVERIFY(finishScan(w));
    w.optSelectPorts[1]->click();
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM3"));
    QTemporaryDir files;
    // A 1024-byte image makes Send ask the wrong-size question instead of sending.
    QVERIFY(w.takeFile(makeImageFile(files, 1024)));
    // The open count is taken now, so any port open caused by the answer would show as a
    // difference.
    const int opensBefore = t->comm->opens;

    QString question, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        question = box->text();
        title = box->windowTitle();
        icon = box->icon();
        // Enter or Escape, depending on the row; both must lead to the same result.
        QTest::keyClick(box, Qt::Key(key));
    });
    w.cmdSend->click();
    QVERIFY2(question.startsWith(QStringLiteral("QVX firmware file (")), qPrintable(question));
    QCOMPARE(title, QStringLiteral("Error - Rirozidoriviv"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(w.Label2->text(), QStringLiteral("QVX firmware file is incorrect! Please select another one."));
    QCOMPARE(w.txtUserArea->toPlainText(), QStringLiteral("Nothing was sent."));
    QVERIFY(!w.transferRunning());
    // The 200 ms wait gives any late write time to reach the peer before it is drained and found
    // empty.
    QTest::qWait(200);
    machine.drain();
    QCOMPARE(t->comm->opens, opensBefore);
    QVERIFY(machine.received.isEmpty());
}

namespace {
// The four ways a message reaches the sign in messageSign_atTheCreatedSize_leadsToTheMessage.
enum Situation { BusyPortAtScan, PluggedIn, HistoryUnwritable, FleetUnreachable };

// Where `widget` lies in the window's client area.
QRect inClientArea(const frmMicroPrj &w, const QWidget *widget)
{
    // mapTo gives the widget's origin in client-area coordinates; with the widget's size this
    // rectangle can be tested against the client rectangle.
    return QRect(widget->mapTo(w.centralWidget(), QPoint(0, 0)), widget->size());
}
}  // namespace

void MainWindowTest::messageSign_atTheCreatedSize_leadsToTheMessage_data()
{
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("thing");
    // Each row's second value is text that both the message area and the sign must contain.
    QTest::newRow("a port the scan cannot open") << int(BusyPortAtScan) << "COM3";
    QTest::newRow("an adapter plugged in") << int(PluggedIn) << "COM5";
    QTest::newRow("a history that cannot be written") << int(HistoryUnwritable) << "flash history";
    QTest::newRow("a fleet database that cannot be reached") << int(FleetUnreachable)
                                                             << "Cannot reach the fleet database";
}

void MainWindowTest::messageSign_atTheCreatedSize_leadsToTheMessage()
{
    QFETCH(int, situation);
    QFETCH(QString, thing);
    DeviceFolder devices;
    PtyPeer &machine = devices.addPort(3);
    WindowOptions options = windowOptions(devices);
    QTemporaryDir files;
    int holder = -1;
    if (situation == BusyPortAtScan) {
        // Another program holds COM3, as a terminal program does.
        holder = ::open(QFile::encodeName(devices.deviceOf(QStringLiteral("com3"))).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    } else if (situation == HistoryUnwritable) {
        // A plain file named "file" is created, and the history folder is then set beneath it, so
        // the folder cannot be created.
        QFile blocker(files.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        options.historyFolder = files.filePath(QStringLiteral("file/flash-firmware"));
    } else if (situation == FleetUnreachable) {
        // A row waits for a fleet database that is not there.
        options.historyFolder = files.filePath(QStringLiteral("state/flash-firmware"));
        // One row is written locally so there is something waiting for the fleet database.
        LocalRecord record(options.historyFolder);
        QVERIFY2(record.isOpen(), qPrintable(record.error()));
        QVERIFY(record.write(QStringLiteral("6f1c7a1e-9d3b-4a55-8d2e-0c1f2a3b4c5d"), QStringLiteral("COM3"), QString(),
                             QStringLiteral("2026-12-14T08:00:00.000+01:00"))
                > 0);
        // The variable is set only around makeWindow and unset right after, so later cases start
        // without it; the connect timeout of 2 seconds keeps the failed attempt short.
        qputenv("FLASH_FIRMWARE_FLEET", "host=/nonexistent/fleet port=1 connect_timeout=2");
    }
    auto t = makeWindow(options);
    qunsetenv("FLASH_FIRMWARE_FLEET");
    frmMicroPrj &w = *t->window;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The client area is checked to be at its created size, since the placement checks below
    // assume that size.
    QCOMPARE(w.centralWidget()->size(), twipsSize(7320, 3435));
    QVERIFY(finishScan(w));
    MessageSign *sign = w.messageSign();
    QVERIFY(sign);
    // For PluggedIn the sign stays hidden until a new device appears after the scan; it is
    // reported as COM5.
    if (situation == PluggedIn) {
        QVERIFY(!sign->isVisible());
        devices.addDevice(QStringLiteral("ttyUSB0"));
    } else if (situation == HistoryUnwritable) {
        QVERIFY(!sign->isVisible());
        w.optSelectPorts[1]->click();
        QVERIFY(w.takeFile(makeImageFile(files, 2000)));
        w.cmdSend_Click();
        QVERIFY(finishTransfer(w));
        machine.drain();
        QCOMPARE(machine.received.size(), 2000);
    }
    // Waits up to 5 seconds for the sign to appear.
    QTRY_VERIFY_WITH_TIMEOUT(sign->isVisible(), 5000);
    // The lock is released only now, so it was held through the scan.
    if (holder >= 0)
        ::close(holder);

    // The message area is written as before; at this size it lies under the
    // status bar, and the sign stands inside the client area.
    // (The fleet's trouble is the sign's alone: it is no part of a transfer.)
    if (situation != FleetUnreachable)
        QVERIFY2(w.txtUserArea->toPlainText().contains(thing), qPrintable(w.txtUserArea->toPlainText()));
    // At the created size the message area lies outside the client rectangle, so the sign is what
    // the operator can see.
    QVERIFY(!w.centralWidget()->rect().contains(inClientArea(w, w.txtUserArea)));
    QVERIFY2(w.centralWidget()->rect().contains(inClientArea(w, sign)),
             qPrintable(QStringLiteral("sign at %1,%2 %3x%4")
                            .arg(inClientArea(w, sign).x())
                            .arg(inClientArea(w, sign).y())
                            .arg(sign->width())
                            .arg(sign->height())));
    // One unread message, and the shown text begins with the count, "1 new: ".
    QCOMPARE(sign->unread(), 1);
    QVERIFY2(sign->shownText().startsWith(QStringLiteral("1 new: ")), qPrintable(sign->shownText()));
    QVERIFY2(sign->shownText().contains(thing), qPrintable(sign->shownText()));

    // A screen reader reads the whole of it.
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(sign);
    QVERIFY(reader);
    // Screen readers get a button whose name is the full, unshortened text and whose description
    // names the Ctrl+M shortcut.
    QCOMPARE(reader->role(), QAccessible::Button);
    QCOMPARE(reader->text(QAccessible::Name), sign->fullText());
    QVERIFY(reader->text(QAccessible::Name).contains(thing));
    QVERIFY(reader->text(QAccessible::Description).contains(QStringLiteral("Ctrl+M")));

    // One click shows the list with the message; it is no longer new.
    QTest::mouseClick(sign, Qt::LeftButton);
    QVERIFY(w.messageLog());
    QVERIFY(w.messageLog()->isVisible());
    QVERIFY(w.messageLog()->list->toPlainText().contains(thing));
    QCOMPARE(sign->unread(), 0);
    QVERIFY(sign->shownText().isEmpty());
    QVERIFY(sign->isVisible());
    // Closed, Ctrl+M brings it back.
    w.messageLog()->close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The window is activated again first, because the shortcut reaches only the active window.
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(w.messageLog()->isVisible());
}

void MainWindowTest::messageSign_sharesTheStatusBarWithALongStatusLine()
{
    DeviceFolder devices;
    devices.addPort(3);
    auto t = makeWindow(windowOptions(devices));
    frmMicroPrj &w = *t->window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(finishScan(w));
    w.optSelectPorts[1]->click();
    // The serial kind gives a long status line that competes with the sign for the bar's width.
    const QString status = QStringLiteral("Using Serial Port on COM3, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS");
    QCOMPARE(w.statusLine(), status);
    // The status line is drawn by this panel, found by its objectName.
    auto *statusPanel = w.StatusBar1->findChild<ElidedLabel *>(QStringLiteral("StatusBar1Panel1"));
    QVERIFY(statusPanel);
    QTRY_COMPARE(statusPanel->shownText(), status);

    // A new device appears, so the sign shows a message beside the long status line.
    devices.addDevice(QStringLiteral("ttyUSB0"));
    MessageSign *sign = w.messageSign();
    QTRY_VERIFY_WITH_TIMEOUT(sign->isVisible(), 5000);
    // Each keeps the start of its text, neither runs out of the bar.
    QTRY_VERIFY2(sign->shownText().contains(QStringLiteral("COM5")), qPrintable(sign->shownText()));
    QVERIFY2(statusPanel->shownText().startsWith(QStringLiteral("Using Serial Port on COM3")),
             qPrintable(statusPanel->shownText()));
    QCOMPARE(w.statusLine(), status);
    // The panel ends left of the sign, and the sign ends inside the bar.
    QVERIFY(statusPanel->geometry().right() < sign->geometry().left());
    QVERIFY(sign->geometry().right() < w.StatusBar1->width());

    // Once read, the sign is its icon alone and the status line whole again.
    sign->click();
    QTRY_COMPARE(statusPanel->shownText(), status);
}

void MainWindowTest::fleetSign_saysWhatWaitsUntilItIsShipped_data()
{
    // Each row is shown while the server is stopped; "today" in oldest is replaced by the current
    // date.
    QTest::addColumn<int>("rows");        // of this computer, not yet in the fleet database
    QTest::addColumn<QString>("oldest");  // the day the oldest started ("today": today)
    QTest::addColumn<QString>("sign");    // what the status bar says while the server is down
    QTest::addColumn<QString>("whole");   // its whole sentence (tooltip, screen reader); %1: today
    QTest::newRow("one row of an earlier day")
        << 1 << "2026-03-02" << "1 row waits for the fleet since 2026-03-02 08:00"
        << "One row of this computer waits to go to the fleet database, since 2026-03-02 08:00:00.";
    QTest::newRow("three rows since this morning")
        << 3 << "today" << "3 rows wait for the fleet since 08:00"
        << "3 rows of this computer wait to go to the fleet database, since %1 08:00:00.";
}

void MainWindowTest::fleetSign_saysWhatWaitsUntilItIsShipped()
{
    QFETCH(int, rows);
    QFETCH(QString, oldest);
    QFETCH(QString, sign);
    QFETCH(QString, whole);
    // The current date in ISO form replaces "today" in oldest and %1 in the whole sentence, so
    // rows of today compare correctly.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    if (oldest == QStringLiteral("today"))
        oldest = today;
    whole.replace(QStringLiteral("%1"), today);
    // Skipped, not failed, where the PostgreSQL tools are missing.
    if (TestPostgres::binaries().isEmpty())
        QSKIP("PostgreSQL's initdb and pg_ctl are not installed (scripts/deps.sh installs them)");
    TestPostgres server;
    QString error;
    // The server is created with the FLEET_SQL schema, and a login role station7 is added in the
    // flash_station role.
    QVERIFY2(server.setUp(QStringLiteral(FLEET_SQL), error), qPrintable(error));
    QVERIFY2(server.exec(QStringLiteral("CREATE ROLE station7 LOGIN IN ROLE flash_station"), &error), qPrintable(error));
    // The server is down while this computer's rows wait, the oldest from 08:00.
    QVERIFY(server.stop());
    DeviceFolder devices;
    devices.addPort(3);
    WindowOptions options = windowOptions(devices);
    QTemporaryDir files;
    options.historyFolder = files.filePath(QStringLiteral("state/flash-firmware"));
    {
        LocalRecord record(options.historyFolder);
        QVERIFY2(record.isOpen(), qPrintable(record.error()));
        // Row i starts at 08:0i on the oldest day, so the oldest is 08:00; with three rows the
        // times are 08:00, 08:01 and 08:02. The single digit limits this format to fewer than ten
        // rows.
        for (int i = 0; i < rows; ++i)
            QVERIFY(record.write(QStringLiteral("6f1c7a1e-9d3b-4a55-8d2e-0c1f2a3b4c5d"), QStringLiteral("COM3"),
                                 QString(), QStringLiteral("%1T08:0%2:00.000+01:00").arg(oldest).arg(i))
                    > 0);
    }
    // The connection string is set only while the window is made, as in the case above.
    qputenv("FLASH_FIRMWARE_FLEET", server.conninfo(QStringLiteral("station7")).toUtf8());
    auto t = makeWindow(options);
    qunsetenv("FLASH_FIRMWARE_FLEET");
    frmMicroPrj &w = *t->window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ElidedLabel *fleetSign = w.fleetSign();
    QVERIFY(fleetSign);
    // Waits up to 20 seconds for the window's first failed connection to show the sign.
    QTRY_VERIFY_WITH_TIMEOUT(fleetSign->isVisible(), 20000);
    QCOMPARE(fleetSign->text(), sign);
    QCOMPARE(fleetSign->accessibleName(), whole);
    // Why they wait, in its tooltip.
    QTRY_VERIFY2_WITH_TIMEOUT(fleetSign->toolTip().contains(QStringLiteral("Cannot reach the fleet database")),
                              qPrintable(fleetSign->toolTip()), 20000);
    // The tooltip starts with the whole sentence and goes on to the reason.
    QVERIFY(fleetSign->toolTip().startsWith(whole));
    // In the status bar, beside the status line, inside the window.
    auto *statusPanel = w.StatusBar1->findChild<ElidedLabel *>(QStringLiteral("StatusBar1Panel1"));
    QVERIFY(statusPanel);
    QVERIFY(statusPanel->geometry().right() < fleetSign->geometry().left());
    QVERIFY(fleetSign->geometry().right() < w.StatusBar1->width());
    // Beside the message sign that tells why, the count first; whole once
    // the message is read and its sign is an icon.
    MessageSign *messages = w.messageSign();
    QTRY_VERIFY(messages->isVisible());
    QTRY_VERIFY(fleetSign->geometry().right() < messages->geometry().left());
    QVERIFY(messages->geometry().right() < w.StatusBar1->width());
    // While the message sign shows its text, the fleet sign is shortened but keeps its start, e.g.
    // "3 " for three rows.
    QVERIFY2(fleetSign->shownText().startsWith(QString::number(rows) + QLatin1Char(' ')),
             qPrintable(fleetSign->shownText()));
    // Once the message is read and the message sign shrinks to its icon, the fleet sign gets its
    // whole text back.
    messages->click();
    QTRY_COMPARE(fleetSign->shownText(), sign);
    QVERIFY(fleetSign->geometry().right() < messages->geometry().left());

    // The server answers again: the rows go, and the sign goes away.
    QVERIFY2(server.start({}, &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(!fleetSign->isVisible(), 120000);
    // Every waiting row reached the flashes table.
    QCOMPARE(server.query(QStringLiteral("SELECT count(*) FROM flashes")).value(0).value(0).toInt(), rows);
}

namespace {
// Which part of pathFieldAndNextStart a row runs; SecondStart runs alone and returns early.
enum PathFieldOrStart { EmptiedNothingPicked, EmptiedAfterAPick, TypedText, SecondStart };
}

void MainWindowTest::pathFieldAndNextStart_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("emptied field, Send: the dialog; cancelled with nothing picked, nothing sent")
        << int(EmptiedNothingPicked);
    QTest::newRow("emptied field, Send: the dialog; cancelled after a pick, that pick shown, nothing sent")
        << int(EmptiedAfterAPick);
    QTest::newRow("typed text, Send: the picked file sent and shown") << int(TypedText);
    QTest::newRow("a second start: USB Port, at 3000 twips, the dialog in the program's folder")
        << int(SecondStart);
}

// The path field is editable, but only its being empty counts: an empty
// field makes Send run the file selection first (a cancel there sends
// nothing), any other text is replaced by the file chosen, which is the one
// sent. And every start is
// the same, whatever the run before it chose.
void MainWindowTest::pathFieldAndNextStart()
{
    QFETCH(int, row);
    // FileProcess::FilePath is static and shared by every window, so it is cleared here; the scope
    // guard clears it and the program folder source again however the test leaves.
    FileProcess::FilePath.clear();
    FileProcess::setProgramFolderSource([] { return QStringLiteral("/opt/flash"); });
    const auto restore = qScopeGuard([] {
        FileProcess::FilePath.clear();
        FileProcess::setProgramFolderSource({});
    });
    QTemporaryDir files;
    QTemporaryDir config;
    DeviceFolder devices;
    PtyPeer &com3 = devices.addPort(3);
    WindowOptions options = windowOptions(devices);
    options.settingsFile = config.filePath(QStringLiteral("flash-firmware.conf"));
    constexpr qint64 size = 20000;  // Yes to the size question, no programming wait
    const QString image = makeImageFile(files, size);
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    // An empty result means COM3 was chosen after the scan.
    QCOMPARE(chooseSerialPortAfterScan(w, QStringLiteral("COM3"), com3), QString());
    // Opens during the scan are probes; from here on any open would come from Send.
    t->comm->opens = 0;  // the scan's probes do not count
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    if (row == SecondStart) {
        // The first run: serial kind, the window moved and enlarged, a file
        // picked in a folder of its own.
        w.resize(w.size() + QSize(150, 120));
        // QTRY waits for the window system to apply the move before the file is picked.
        w.move(90, 70);
        QTRY_COMPARE(w.pos(), QPoint(90, 70));
        QVERIFY(QDir(files.path()).mkpath(QStringLiteral("elsewhere")));
        t->dialog->answers.enqueue(NativePath(files.filePath(QStringLiteral("elsewhere/fw.bin"))));
        w.mnuOpenFile_Click();
        w.cmdExit->click();
        QCOMPARE(t->endProgramCalls, 1);
        // Destroys the first window and its program before the settings file is read.
        t.reset();
        // Nothing of the main window was written for the next run.
        QSettings written(options.settingsFile, QSettings::IniFormat);
        // The settings file holds no keys at all, so the next start has nothing of this run to
        // read.
        QVERIFY2(written.allKeys().isEmpty(), qPrintable(written.allKeys().join(QLatin1Char(' '))));

        // A new program starts with no path, as a real second start would.
        FileProcess::FilePath.clear();  // a new program
        auto second = makeWindow(options);
        frmMicroPrj &again = *second->window;
        QVERIFY(again.optSelectPorts[0]->isChecked());
        QVERIFY(!again.optSelectPorts[1]->isChecked());
        QVERIFY(!again.Combo1->isEnabled());
        QCOMPARE(again.statusLine(), QStringLiteral("Using USB Port"));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.pos(), QPoint(200, 200));
        QCOMPARE(again.centralWidget()->size(), twipsSize(7320, 3435));
        QVERIFY(!again.isMaximized());
        QVERIFY(finishScan(again));
        QVERIFY(again.optSelectPorts[0]->isChecked());
        QCOMPARE(again.statusLine(), QStringLiteral("Using USB Port"));
        QVERIFY(again.txtFilePath->text().isEmpty());
        // The cancelled dialog only shows which folder it would open in.
        second->dialog->answers.enqueue(std::nullopt);
        again.mnuOpenFile_Click();
        // The dialog opens in the program folder with a trailing slash, not in the folder picked
        // in the first run.
        QCOMPARE(second->dialog->initDirsSeen, QStringList{QStringLiteral("/opt/flash/")});
        return;
    }

    // Both rows other than EmptiedNothingPicked pick the image first, which fills the field.
    if (row != EmptiedNothingPicked) {
        t->dialog->answers.enqueue(NativePath(image));
        w.mnuOpenFile_Click();
        QCOMPARE(w.txtFilePath->text(), image);
    }
    // Typed as an operator types: the field takes it.
    const QString typed = QStringLiteral("/elsewhere/other.bin");
    w.txtFilePath->setFocus();
    // SelectAll then typing replaces whatever the field held, as an operator would.
    QTest::keySequence(w.txtFilePath, QKeySequence::SelectAll);
    QTest::keyClicks(w.txtFilePath, typed);
    QCOMPARE(w.txtFilePath->text(), typed);
    // The emptied rows erase the field and queue a cancelled dialog for Send to run into.
    if (row != TypedText) {
        QTest::keySequence(w.txtFilePath, QKeySequence::SelectAll);
        QTest::keyClick(w.txtFilePath, Qt::Key_Backspace);
        QVERIFY(w.txtFilePath->text().isEmpty());
        t->dialog->answers.enqueue(std::nullopt);  // the dialog is cancelled
    }
    const qsizetype dialogsBefore = t->dialog->initDirsSeen.size();
    // A mouse click on Send, as the operator would do it.
    QTest::mouseClick(w.cmdSend, Qt::LeftButton);

    if (row != TypedText) {
        // The dialog was shown (with the earlier pick, if any) and
        // cancelled: the field is as the pick left it, and nothing is sent.
        QCOMPARE(t->dialog->initDirsSeen.size(), dialogsBefore + 1);
        const QString earlier = row == EmptiedAfterAPick ? image : QString();
        // The dialog was preset with the earlier pick, or with nothing if there was none.
        QCOMPARE(t->dialog->presetsSeen.constLast(), earlier);
        QCOMPARE(w.txtFilePath->text(), earlier);
        QCOMPARE(FileProcess::FilePath.text(), earlier);
        QVERIFY(!w.transferRunning());
        QTest::qWait(300);
        com3.drain();
        QVERIFY(com3.received.isEmpty());
        QCOMPARE(t->comm->opens, 0);
        // Cancelling the dialog sends nothing and shows no message; Label2 still asks for a file.
        QVERIFY(t->prompts->shown.isEmpty());  // without a message
        QCOMPARE(w.Label2->text(), QStringLiteral("Select a file and send now!"));
        return;
    }
    // Typed text: no dialog; the chosen file is shown again, said and sent.
    QCOMPARE(t->dialog->initDirsSeen.size(), dialogsBefore);
    // The sign's last message is the text saying the typed path was not used, and it names the
    // file that was sent.
    const QString said = WindowTexts::typedPathNotTaken(image);
    QVERIFY2(said.contains(image), qPrintable(said));
    QCOMPARE(w.messageSign()->messages().constLast().text, said);
    QCOMPARE(w.txtFilePath->text(), image);
    QCOMPARE(FileProcess::FilePath.text(), image);
    // The transfer job, the field and FileProcess::FilePath all hold the picked image.
    QCOMPARE(w.engine().job().path.text(), image);
    QVERIFY(finishTransfer(w));
    com3.drain();
    // The port received exactly the image's bytes.
    QCOMPARE(com3.received, imageBytes(size));
    QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
    QCOMPARE(w.txtFilePath->text(), image);
    // The field's text is selected and copied as any text.
    QApplication::clipboard()->clear();
    w.txtFilePath->setFocus();
    QTest::keySequence(w.txtFilePath, QKeySequence::SelectAll);
    QTest::keySequence(w.txtFilePath, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), image);
}

// Expands to main(), which creates the application object and runs each private slot of
// MainWindowTest in the order they are declared.
QTEST_MAIN(MainWindowTest)
void MainWindowTest::startedWithoutAccessibility_saysSoAndWhenTheBusAnswers_data()
{
    // true starts a private session bus; false points at a socket path where nothing listens.
    QTest::addColumn<bool>("busAnswers");
    QTest::newRow("the bus answers after the start") << true;
    QTest::newRow("the bus is gone") << false;
}

// A session bus that did not answer Qt in time at the start costs the
// window its screen readers; the operator is told, and told again when the
// bus answers after all, as a new start would bring them back.
void MainWindowTest::startedWithoutAccessibility_saysSoAndWhenTheBusAnswers()
{
    QFETCH(bool, busAnswers);
    QTemporaryDir folder;
    PrivateBus bus;
    // The default address names a socket in the temporary folder that no bus is listening on.
    QString address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus"));
    if (busAnswers) {
        // start returns an error text, empty on success; any error skips the row.
        const QString error = bus.start(folder.path(), QStringLiteral("late"));
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        address = bus.address;
    }
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    // The window is told that the session bus at this address did not answer at start-up.
    w.startedWithoutAccessibility(address);
    const QString off = QStringLiteral("Screen readers cannot reach this window: the session bus at %1 did not answer "
                                       "within a second when the program started.")
                            .arg(address);
    const QString back
        = QStringLiteral("The session bus answers now. Start Flash Firmware again to use it with a screen reader.");
    // Collects the texts of all messages the sign has received, in order.
    const auto texts = [&] {
        QStringList shown;
        for (const MessageSign::Message &message : w.messageSign()->messages())
            shown << message.text;
        return shown;
    };
    // serveUntil keeps events running until at least two messages exist or the limit passes (10
    // seconds with a bus, 1.5 seconds without), and its result must equal busAnswers, so without a
    // bus no second message may arrive.
    QVERIFY(serveUntil([&] { return texts().size() >= 2; }, busAnswers ? 10000 : 1500) == busAnswers);
    // With a bus the messages are the one saying screen readers are off, then the one saying the
    // bus answers; without a bus only the first.
    QCOMPARE(texts(), busAnswers ? (QStringList{off, back}) : (QStringList{off}));
}

#include "tst_mainwindow.moc"
