// The serial settings window: layout, the group rule and its lifecycle.

#include "TestSupport.h"
#include "widgets/Twips.h"
#include "settings/SettingsWindow.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class SettingsWindowTest : public QObject
{
    Q_OBJECT

private:
    // Returns the checked index in each group, in the order baud, data bits, parity, stop bits,
    // handshaking. The rows' expected lists use this same order.
    static QList<int> selection(frmSetting *w)
    {
        return {frmSetting::selectedIndex(w->optBaudrate), frmSetting::selectedIndex(w->optDatabits),
                frmSetting::selectedIndex(w->optParity), frmSetting::selectedIndex(w->optStopbits),
                frmSetting::selectedIndex(w->optHandshaking)};
    }
    // Counts the checked buttons in a group. The group rule requires this to be exactly one after
    // every click.
    static int checkedCount(const frmSetting::OptionGroup &group)
    {
        int n = 0;
        for (QRadioButton *b : group)
            n += b->isChecked() ? 1 : 0;
        return n;
    }
    // Baud index 4 is "19200 bps (default)" and handshaking index 2 is the hardware default, as
    // the layout test below checks.
    const QList<int> defaults{4, 4, 0, 2, 2};

private slots:
    void layout_matchesTheWindowTable();
    void groupRule_selectsOneAndLeavesOtherGroups_data();
    void groupRule_selectsOneAndLeavesOtherGroups();
    void okAndCancel_onlyHide_data();
    void okAndCancel_onlyHide();
    void loadDefault_changesNothing();
    void titleBarClose_discardsTheWindow();
    void choices_neverReachTheSerialLine();
};

void SettingsWindowTest::layout_matchesTheWindowTable()
{
    auto t = makeWindow();
    frmSetting *w = t->window->settingsWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Rirozidoriviv - COM Port Settings"));
    // Positions and sizes are given in twips and converted by the twips helpers, so the checks do
    // not depend on a pixel count.
    QCOMPARE(w->size(), twipsSize(5040, 6495));
    QCOMPARE(w->pos(), twipsPoint(5000, 3500));
    QCOMPARE(w->Frame1->title(), QStringLiteral("&Baudrate"));
    QCOMPARE(w->Frame5->title(), QStringLiteral("Handshaking"));
    QCOMPARE(w->Frame3->geometry(), twipsRect(1800, 1680, 1695, 2175));
    QCOMPARE(w->optBaudrate.size(), 9);
    QCOMPARE(w->optDatabits.size(), 5);
    QCOMPARE(w->optParity.size(), 5);
    QCOMPARE(w->optStopbits.size(), 3);
    QCOMPARE(w->optHandshaking.size(), 3);
    QCOMPARE(w->optBaudrate[4]->text(), QStringLiteral("19200 bps (default)"));
    QCOMPARE(w->optBaudrate[4]->geometry(), twipsRect(1680, 600, 1935, 375));
    QCOMPARE(w->optBaudrate[4]->parentWidget(), w->Frame1);
    QCOMPARE(w->optHandshaking[2]->text(), QStringLiteral("Hardware (RTS/CTS - default)"));
    QCOMPARE(w->optHandshaking[2]->geometry(), twipsRect(120, 1080, 3375, 255));
    QCOMPARE(w->optDatabits[4]->geometry(), twipsRect(120, 1800, 1335, 255));
    QCOMPARE(w->cmdOK->geometry(), twipsRect(1800, 5760, 1455, 615));
    // The options in the frames take the window's font, like the buttons.
    QCOMPARE(w->optBaudrate[4]->font(), w->cmdOK->font());
    QCOMPARE(w->optHandshaking[2]->font(), w->cmdOK->font());
    // None of the three buttons is a default or auto-default button.
    for (QPushButton *b : {w->cmdOK, w->cmdCancel, w->cmdLoaddefault})
        QVERIFY(!b->isDefault() && !b->autoDefault());

    // Tab order: the groups by ascending index, then OK, Load default, Cancel.
    QList<QWidget *> expected;
    for (const auto *group : {&w->optBaudrate, &w->optDatabits, &w->optParity, &w->optStopbits, &w->optHandshaking})
        for (QRadioButton *b : *group)
            expected << b;
    expected << w->cmdOK << w->cmdLoaddefault << w->cmdCancel;
    QList<QWidget *> seen;
    // The walk starts at the first baud option and records each expected widget the first time it
    // is reached, skipping frames and anything else. It stops after 200 steps so a focus chain
    // that never reaches all 28 widgets ends the loop, and the comparison then fails.
    QWidget *next = expected.first();
    for (int i = 0; i < 200 && seen.size() < expected.size(); ++i, next = next->nextInFocusChain())
        if (expected.contains(next) && !seen.contains(next))
            seen << next;
    QCOMPARE(seen, expected);
}

void SettingsWindowTest::groupRule_selectsOneAndLeavesOtherGroups_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("expected");
    // Each expected list changes only the clicked group's entry; the other four keep the defaults
    // 4, 4, 0, 2, 2.
    QTest::newRow("9600 bps") << 0 << 2 << QList<int>{2, 4, 0, 2, 2};
    QTest::newRow("115200 bps, the last") << 0 << 8 << QList<int>{8, 4, 0, 2, 2};
    QTest::newRow("4 data bits, the first") << 1 << 0 << QList<int>{4, 0, 0, 2, 2};
    QTest::newRow("Even parity") << 2 << 2 << QList<int>{4, 4, 2, 2, 2};
    QTest::newRow("1.5 stop bits") << 3 << 1 << QList<int>{4, 4, 0, 1, 2};
    QTest::newRow("XOn/XOff") << 4 << 1 << QList<int>{4, 4, 0, 2, 1};
    // Clicking the option that is already selected leaves every group as it was.
    QTest::newRow("already selected 19200") << 0 << 4 << QList<int>{4, 4, 0, 2, 2};
}

void SettingsWindowTest::groupRule_selectsOneAndLeavesOtherGroups()
{
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(QList<int>, expected);
    auto t = makeWindow();
    // The menu click shows the window before settingsWindow() hands it to the test.
    t->window->mnuSerialPortSettings_Click();
    frmSetting *w = t->window->settingsWindow();
    const frmSetting::OptionGroup *groups[] = {&w->optBaudrate, &w->optDatabits, &w->optParity, &w->optStopbits,
                                               &w->optHandshaking};
    (*groups[group])[index]->click();
    QCOMPARE(selection(w), expected);
    for (const auto *g : groups)
        QCOMPARE(checkedCount(*g), 1);

    // An index outside the group changes nothing.
    w->optParity_Click(5);
    w->optStopbits_Click(-1);
    QCOMPARE(selection(w), expected);
}

void SettingsWindowTest::okAndCancel_onlyHide_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cancel") << false;
    QTest::newRow("OK") << true;
}

void SettingsWindowTest::okAndCancel_onlyHide()
{
    QFETCH(bool, ok);
    auto t = makeWindow();
    t->window->mnuSerialPortSettings_Click();
    frmSetting *w = t->window->settingsWindow();
    QVERIFY(w->isVisible());
    QVERIFY(!w->isModal());
    w->optBaudrate[2]->click();
    // The moved position must survive hiding and showing again.
    w->move(w->pos() + QPoint(30, 10));
    const QPoint moved = w->pos();
    (ok ? w->cmdOK : w->cmdCancel)->click();
    QVERIFY(!w->isVisible());
    t->window->mnuSerialPortSettings_Click();
    // The same object comes back, so OK and Cancel only hide the window. Even Cancel keeps the
    // 9600 choice.
    QCOMPARE(t->window->settingsWindow(), w);
    QCOMPARE(w->pos(), moved);
    QCOMPARE(frmSetting::selectedIndex(w->optBaudrate), 2);
    // Showing it while it is open keeps the choices.
    t->window->mnuSerialPortSettings_Click();
    QCOMPARE(frmSetting::selectedIndex(w->optBaudrate), 2);
}

void SettingsWindowTest::loadDefault_changesNothing()
{
    auto t = makeWindow();
    t->window->mnuSerialPortSettings_Click();
    frmSetting *w = t->window->settingsWindow();
    w->optParity[3]->click();
    w->optDatabits[1]->click();
    const QList<int> before = selection(w);
    // Load default leaves the choices as they are and keeps the window open.
    w->cmdLoaddefault->click();
    QCOMPARE(selection(w), before);
    QVERIFY(w->isVisible());
}

void SettingsWindowTest::titleBarClose_discardsTheWindow()
{
    auto t = makeWindow();
    t->window->mnuSerialPortSettings_Click();
    frmSetting *w = t->window->settingsWindow();
    w->optBaudrate[0]->click();
    w->move(w->pos() + QPoint(50, 50));
    // Closing from the title bar, unlike OK or Cancel, discards the window. QTRY_VERIFY keeps
    // processing events until settingsWindowExists() turns false.
    w->close();
    QTRY_VERIFY(!t->window->settingsWindowExists());
    t->window->mnuSerialPortSettings_Click();
    frmSetting *again = t->window->settingsWindow();
    // A new window starts at the default choices and the table position, with the earlier choices
    // and move lost.
    QCOMPARE(selection(again), defaults);
    QCOMPARE(again->pos(), twipsPoint(5000, 3500));
    // Closing the settings window must not end the program.
    QCOMPARE(t->endProgramCalls, 0);
}

void SettingsWindowTest::choices_neverReachTheSerialLine()
{
    // The device folder offers port 3 and no other.
    DeviceFolder devices;
    devices.addPort(3);
    WindowOptions options;
    options.deviceFolder = devices.path();
    auto t = makeWindow(options);
    frmMicroPrj &main = *t->window;
    // The scan has to finish before a port can be picked from optSelectPorts.
    QVERIFY(finishScan(main));
    main.settingsWindow()->optBaudrate[2]->click();  // 9600 bps
    main.settingsWindow()->optParity[2]->click();    // even
    main.optSelectPorts[1]->click();
    main.Timer3_Timer();
    QCOMPARE(main.MSComm1.commPort(), 3);
    // Although 9600 bps and even parity were chosen, the line keeps its own settings.
    QCOMPARE(main.MSComm1.settings(), QStringLiteral("19200,n,8,2"));
}

QTEST_MAIN(SettingsWindowTest)
#include "tst_settingswindow.moc"
