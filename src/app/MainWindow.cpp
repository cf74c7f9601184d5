#include "MainWindow.h"

#include "app/AboutBox.h"
#include "app/HistoryDialog.h"
#include "widgets/Look.h"
#include "widgets/Icons.h"
#include "app/MessageSign.h"
#include "app/Prompts.h"
#include "widgets/WindowTexts.h"
#include "common/Startup.h"
#include "firmware/Fingerprint.h"
#include "history/FlashHistory.h"
#include "fleet/FleetSender.h"
#include "fleet/FleetTexts.h"
#include "transfer/HistoryRecorder.h"
#include "widgets/Twips.h"
#include "ports/DeviceMonitor.h"
#include "ports/SerialControls.h"
#include "settings/SettingsWindow.h"
#include "transfer/TransferEngine.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QShortcutEvent>
#include <QUrl>
#include <QGroupBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <utility>

namespace {
template <typename T> std::unique_ptr<T> orDefault(std::unique_ptr<T> given, std::unique_ptr<T> fallback)
{
    return given ? std::move(given) : std::move(fallback);
}
}  // namespace

frmMicroPrj::frmMicroPrj(Platform platform, QWidget *parent)
    : QMainWindow(parent)
    , m_comm(orDefault<SerialControl>(std::move(platform.comm), makeSerialControl(platform.serialPlaces)))
    , m_fileDialog(orDefault<FileDialog>(std::move(platform.fileDialog), std::make_unique<QtFileDialog>()))
    , m_usbLibrary(orDefault(std::move(platform.usbLibrary), std::make_unique<d2xx::Library>()))
    , m_clock(orDefault<Clock>(std::move(platform.clock), std::make_unique<MonotonicClock>()))
    , MSComm1(*m_comm)
    , CommonDialog1(*m_fileDialog)
    , usb(*m_usbLibrary)
    , m_prompts(orDefault<Prompts>(std::move(platform.prompts), std::make_unique<MessageBoxPrompts>(this)))
    , m_endProgram(platform.endProgram ? std::move(platform.endProgram) : [] { QCoreApplication::exit(0); })
    , m_timerScale(platform.timerScale)
    , m_desktop(orDefault(std::move(platform.desktop), DesktopSession::forThisSession()))
{
    m_obstacles = orDefault<SerialObstacles>(std::move(platform.serialObstacles), makeSerialObstacles());
    m_settingsStore = platform.settingsFile.isEmpty()
        ? std::make_unique<QSettings>(QStringLiteral("flash-firmware"), QStringLiteral("flash-firmware"))
        : std::make_unique<QSettings>(platform.settingsFile, QSettings::IniFormat);
    m_fingerprinter = std::make_unique<FileFingerprinter>();
    m_history = std::make_unique<FlashHistory>(platform.historyFolder.isEmpty() ? FlashHistory::defaultFolder()
                                                                              : platform.historyFolder);
    // One machine, pointed at the chosen port at each Send. Its history row
    // is written before any message box about the ending.
    m_monitor = std::make_unique<DeviceMonitor>(MSComm1.places());
    Machine::Parts parts;
    parts.serial = m_comm.get();
    parts.usb = &usb;
    parts.clock = m_clock.get();
    parts.timeScale = m_timerScale;
    parts.places = platform.serialPlaces;
    parts.history = m_history.get();
    parts.program = QStringLiteral("window");
    parts.sleep = m_desktop.get();
    parts.obstacles = m_obstacles.get();
    parts.monitor = m_monitor.get();
    m_machine = std::make_unique<Machine>(parts);
    // The window asks the operator which USB chip is the machine.
    m_machine->setOwnerChoosesChip(true);
    m_recorder = m_machine->recorder();
    connect(m_recorder, &HistoryRecorder::unwritable, this, [this](const QString &message) {
        // Below what the message area shows at the end of the transfer.
        setMessageArea(txtUserArea->toPlainText() + QLatin1Char('\n') + message);
        tellOperator(message);
    });
    // The rows also go to the fleet database, when one is named; what keeps
    // them waiting is told once, as the history's own trouble is, and how
    // many wait since when stands in the status bar while they do.
    m_fleetTarget = FleetTarget::fromEnvironment();
    if (m_fleetTarget.named() && !m_fleetTarget.valid()) {
        QTimer::singleShot(0, this, [this, error = m_fleetTarget.error] { tellOperator(error); });
    } else if (m_fleetTarget.valid()) {
        m_fleet = std::make_unique<FleetSender>(m_fleetTarget, m_history->folder());
        connect(m_fleet.get(), &FleetSender::trouble, this, [this](const QString &reason) { tellOperator(reason); });
        connect(m_fleet.get(), &FleetSender::statusChanged, this, &frmMicroPrj::showFleetBacklog);
        m_fleet->start();
    }
    connect(m_recorder, &HistoryRecorder::recorded, this, [this](const HistoryRow &row) {
        if (m_historyDialog)
            m_historyDialog->add(row);
    });
    connect(m_fingerprinter.get(), &FileFingerprinter::ready, this,
            [this](const NativePath &path, const QString &sha256) {
                if (!sha256.isEmpty())
                    m_recorder->fingerprintKnown(path, m_fingerprinter->identity(), sha256);
                showFingerprint();
            });
    connectEngine();
    setObjectName(QStringLiteral("frmMicroPrj"));
    setWindowTitle(WindowTexts::MainCaption);
    setWindowIcon(programIcon());
    setFont(msSansSerif(8.25));  // the default for controls that name no font
    createControls();
    createMenus();
    createTimers();
    resize(twips(7320), twips(3435) + menuBar()->sizeHint().height());
    followDevices();
    setAcceptDrops(true);
    // Every start is the same: nothing of an earlier run is restored.
    Form_Load();
    // Send takes the focus once the first scan enables it; until then the
    // button beside it holds it, never the message area.
    cmdSelectFile->setFocus();
}

frmMicroPrj::~frmMicroPrj()
{
    delete m_settings.data();
    delete m_about.data();
}

void frmMicroPrj::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(client);
    const QFont uiFont = msSansSerif(9.75);

    txtUserArea = new QPlainTextEdit(client);
    txtUserArea->setAcceptDrops(false);
    txtUserArea->setObjectName(QStringLiteral("txtUserArea"));
    txtUserArea->setGeometry(twipsRect(120, 3240, 1845, 555));
    txtUserArea->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtUserArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The program rewrites the area once per chunk; an undo history of those
    // rewrites would only grow.
    txtUserArea->setUndoRedoEnabled(false);
    // Tab leaves the area for the next control, as in any form.
    txtUserArea->setTabChangesFocus(true);
    // The area lies mostly below the window: the keyboard never lands in it
    // by itself (a click still does, to select and copy its text).
    txtUserArea->setFocusPolicy(Qt::ClickFocus);
    txtUserArea->setAccessibleName(WindowTexts::MessageAreaName);

    StatusBar1 = new QStatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFont(uiFont);
    StatusBar1->setAutoFillBackground(true);
    // Shortened with "…" while the message sign needs room beside it.
    m_statusPanel = new ElidedLabel(WindowTexts::MakerWebAddress, StatusBar1);
    m_statusPanel->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_statusPanel->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(m_statusPanel, 1);
    StatusBar1->setGeometry(twipsRect(0, 3060, 7320, 375));
    // Before the message sign: rows waiting for the fleet database.
    // Shortened with "…" when the bar is short of room (whole in its tooltip).
    m_fleetSign = new ElidedLabel(StatusBar1);
    m_fleetSign->setObjectName(QStringLiteral("fleetSign"));
    m_fleetSign->setTextFormat(Qt::PlainText);
    m_fleetSign->setVisible(false);
    StatusBar1->addPermanentWidget(m_fleetSign);
    m_messageSign = new MessageSign(StatusBar1, m_statusPanel);
    connect(m_messageSign, &QAbstractButton::clicked, this, &frmMicroPrj::showMessages);

    Combo1 = new QComboBox(client);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(twipsRect(1680, 720, 1005, 360));
    Combo1->setFont(uiFont);
    connect(Combo1, &QComboBox::activated, this, &frmMicroPrj::Combo1_Click);
    connect(Combo1, &QComboBox::currentIndexChanged, this, &frmMicroPrj::showPortDetails);
    // Whatever changes the chosen port, the status line names the one Send uses.
    connect(Combo1, &QComboBox::currentIndexChanged, this, &frmMicroPrj::refreshSerialStatus);
    connect(Combo1->model(), &QAbstractItemModel::dataChanged, this, &frmMicroPrj::showPortDetails);

    cmdExit = new QPushButton(WindowTexts::Exit, client);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(twipsRect(5640, 360, 1575, 615));
    cmdExit->setFont(uiFont);

    cmdSend = new QPushButton(WindowTexts::Send, client);
    cmdSend->setObjectName(QStringLiteral("cmdSend"));
    cmdSend->setGeometry(twipsRect(3240, 360, 2055, 615));
    cmdSend->setFont(uiFont);

    cmdSelectFile = new QPushButton(WindowTexts::SelectFileButton, client);
    cmdSelectFile->setObjectName(QStringLiteral("cmdSelectFile"));
    cmdSelectFile->setGeometry(twipsRect(120, 1320, 1095, 375));
    cmdSelectFile->setFont(uiFont);

    txtFilePath = new QLineEdit(client);
    // A file dropped on the field is chosen like one dropped on the window.
    txtFilePath->setAcceptDrops(false);
    txtFilePath->setObjectName(QStringLiteral("txtFilePath"));
    txtFilePath->setGeometry(twipsRect(1440, 1350, 5775, 300));
    txtFilePath->setAccessibleName(WindowTexts::FilePathName);
    // Editable, but what is typed into it is never taken as a path: Send
    // writes the chosen file back into it (SendCommand.cpp).

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(twipsRect(120, 2520, 7125, 400));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(WindowTexts::ProgressBarName);

    Label2 = new QLabel(WindowTexts::SelectFirmwareHint, client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsRect(120, 2145, 6975, 375));
    // Its size never follows its text: a new line (one per chunk while
    // sending) then asks the window for no new layout, only a repaint.
    Label2->setFixedSize(Label2->size());
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(msSansSerif(9.75, true));
    setTextColour(Label2, Qt::black);
    Label2->setTextFormat(Qt::PlainText);

    Label3 = new QLabel(WindowTexts::BannerIdle, client);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(twipsRect(120, 1800, 6975, 375));
    Label3->setFixedSize(Label3->size());  // as Label2: it blinks while sending
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setFont(msSansSerif(9.75, true));
    setTextColour(Label3, QColor(0, 0, 255));
    Label3->setTextFormat(Qt::PlainText);

    Frame1 = new QGroupBox(WindowTexts::SelectPortsFrame, client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(120, 120, 2775, 1095));
    setFrameLook(Frame1);

    optSelectPorts[0] = new QRadioButton(WindowTexts::UsbPortOption, Frame1);
    optSelectPorts[0]->setGeometry(twipsRect(240, 240, 1455, 255));
    optSelectPorts[0]->setFont(font());  // see setFrameLook()
    // The second option stands on the window over the frame, outside it.
    optSelectPorts[1] = new QRadioButton(WindowTexts::SerialPortOption, client);
    optSelectPorts[1]->setGeometry(twipsRect(360, 765, 1215, 255));
    // The two options sit in different containers; a group makes them one
    // set of radio buttons, also to a screen reader.
    auto *portKinds = new QButtonGroup(this);
    for (qint16 i = 0; i < 2; ++i) {
        QRadioButton *option = optSelectPorts[i];
        option->setObjectName(QStringLiteral("optSelectPorts_%1").arg(i));
        option->setAutoExclusive(true);
        option->setChecked(false);
        portKinds->addButton(option, i);
        // Whatever selects an option (a click, the keyboard, a screen reader,
        // setChecked() from code) runs the port choice once. A click on the
        // option already selected toggles nothing and runs it too.
        connect(option, &QRadioButton::pressed, this, [this, option] { m_optionWasChecked = option->isChecked(); });
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optSelectPorts_Click(i);
        });
        connect(option, &QRadioButton::clicked, this, [this, i] {
            if (std::exchange(m_optionWasChecked, false))
                optSelectPorts_Click(i);
        });
    }
    Frame1->lower();
    optSelectPorts[1]->raise();
    Combo1->raise();
    // The status bar is drawn over the message area where they overlap, so
    // the status line stays readable.
    StatusBar1->raise();

    QWidget *order[] = {txtUserArea, StatusBar1, Combo1, cmdExit, cmdSend, cmdSelectFile, txtFilePath,
                        ProgressBar1, Label2, Label3, Frame1, optSelectPorts[0], optSelectPorts[1]};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    cmdSend->installEventFilter(this);
    cmdSelectFile->installEventFilter(this);
    connect(cmdSend, &QPushButton::clicked, this, &frmMicroPrj::sendButtonClicked);
    connect(cmdExit, &QPushButton::clicked, this, &frmMicroPrj::cmdExit_Click);
    connect(cmdSelectFile, &QPushButton::clicked, this, &frmMicroPrj::cmdSelectFile_Click);
}

void frmMicroPrj::createMenus()
{
    auto addItem = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                          void (frmMicroPrj::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mnuFile = menuBar()->addMenu(WindowTexts::MenuFile);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuOpenFile = addItem(mnuFile, "mnuOpenFile", WindowTexts::MenuSelectFile, QKeySequence(QStringLiteral("Ctrl+O")),
                          &frmMicroPrj::mnuOpenFile_Click);
    mnuSend = addItem(mnuFile, "mnuSend", WindowTexts::MenuSend, QKeySequence(QStringLiteral("Ctrl+S")),
                      &frmMicroPrj::mnuSend_Click);
    mnuFlashHistory = addItem(mnuFile, "mnuFlashHistory", WindowTexts::MenuFlashHistory, {},
                              &frmMicroPrj::mnuFlashHistory_Click);
    mnuSep1 = mnuFile->addSeparator();
    mnuSep1->setObjectName(QStringLiteral("mnuSep1"));
    mnuExit = addItem(mnuFile, "mnuExit", WindowTexts::MenuExit, QKeySequence(QStringLiteral("Ctrl+F4")),
                      &frmMicroPrj::mnuExit_Click);

    mnuSetting = menuBar()->addMenu(WindowTexts::MenuSetting);
    mnuSetting->setObjectName(QStringLiteral("mnuSetting"));
    mnuScanCOMPorts = addItem(mnuSetting, "mnuScanCOMPorts", WindowTexts::MenuScanPorts, {},
                              &frmMicroPrj::mnuScanCOMPorts_Click);
    mnuSerialPortSettings = addItem(mnuSetting, "mnuSerialPortSettings", WindowTexts::MenuSerialSettings, {},
                                    &frmMicroPrj::mnuSerialPortSettings_Click);
    // The item stays greyed; its tip says why.
    mnuSerialPortSettings->setToolTip(WindowTexts::SerialSettingsFixed);
    mnuSerialPortSettings->setStatusTip(WindowTexts::SerialSettingsFixed);
    mnuSetting->setToolTipsVisible(true);

    mnuHelp = menuBar()->addMenu(WindowTexts::MenuHelp);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = addItem(mnuHelp, "mnuAbout", WindowTexts::MenuAbout, {}, &frmMicroPrj::mnuAbout_Click);

    // Alt+F and Alt+S belong to the buttons "Select file" and "Send" (see
    // eventFilter()); the menu bar catches them too, and hands them on.
    menuBar()->installEventFilter(this);

    // The messages' list has no menu item of its own: the sign in the status
    // bar and this key lead to it.
    auto *showMessagesKey = new QAction(this);
    showMessagesKey->setObjectName(QStringLiteral("showMessages"));
    showMessagesKey->setShortcut(QKeySequence(WindowTexts::MessagesShortcut));
    connect(showMessagesKey, &QAction::triggered, this, &frmMicroPrj::showMessages);
    addAction(showMessagesKey);
}

int frmMicroPrj::interval(int milliseconds) const
{
    return std::max(1, static_cast<int>(std::lround(milliseconds * m_timerScale)));
}

void frmMicroPrj::createTimers()
{
    m_nextFrame.setSingleShot(true);
    m_nextFrame.setTimerType(Qt::PreciseTimer);
    connect(&m_nextFrame, &QTimer::timeout, this, [this] {
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(this, &paint);
    });
    struct
    {
        QTimer *timer;
        const char *name;
        int ms;
        bool enabled;
        void (frmMicroPrj::*tick)();
    } timers[] = {
        {&Timer1, "Timer1", 100, true, &frmMicroPrj::Timer1_Timer},
        {&Timer2, "Timer2", 1000, false, &frmMicroPrj::Timer2_Timer},
        {&Timer3, "Timer3", 300, true, &frmMicroPrj::Timer3_Timer},
        {&Timer4, "Timer4", 300, false, &frmMicroPrj::Timer4_Timer},
        {&Timer5, "Timer5", 1000, false, &frmMicroPrj::Timer5_Timer},
    };
    for (const auto &t : timers) {
        t.timer->setObjectName(QLatin1String(t.name));
        t.timer->setInterval(interval(t.ms));
        t.timer->setTimerType(Qt::PreciseTimer);
        connect(t.timer, &QTimer::timeout, this, t.tick);
        if (t.enabled)
            t.timer->start();
    }
}

void frmMicroPrj::Form_Load()
{
    move(twips(3000), twips(3000));
    txtUserArea->setFont(arial(10));
    COM_number = 0;
    Avai_COM = 0;
    Timer1.start();
    Label3->setEnabled(false);
    optSelectPorts_Click(0);
    frmSetting *settings = settingsWindow();
    settings->selectOption(settings->optBaudrate, 4);
    settings->selectOption(settings->optDatabits, 4);
    settings->selectOption(settings->optParity, 0);
    settings->selectOption(settings->optStopbits, 2);
    settings->selectOption(settings->optHandshaking, 2);
    cmdSend->setEnabled(false);
}

void frmMicroPrj::dockStatusBar()
{
    const QSize client = centralWidget()->size();
    StatusBar1->setGeometry(0, client.height() - twips(375), client.width(), twips(375));
}

void frmMicroPrj::Form_Resize()
{
    // A minimized window has no client area.
    const QSize client = isMinimized() ? QSize(0, 0) : centralWidget()->size();
    const int height = toTwips(client.height()) - 500;
    if (height < 0)
        return;  // the size cannot be given: skip the rest quietly
    txtUserArea->resize(txtUserArea->width(), twips(height));
    const int width = toTwips(client.width()) - 250;
    if (width < 0)
        return;
    txtUserArea->resize(twips(width), txtUserArea->height());
}

bool frmMicroPrj::event(QEvent *event)
{
    // Qt asks the window to paint its changes (after update(), or at once
    // after repaint()). Within a frame of the last paint the request waits
    // for the frame's end; what changed meanwhile stays marked and is
    // painted then, all of it in one paint.
    if (event->type() == QEvent::UpdateRequest) {
        const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : FrameMs;
        if (since < FrameMs) {
            if (!m_nextFrame.isActive())
                m_nextFrame.start(int(FrameMs - since));
            return true;
        }
        m_nextFrame.stop();
        m_sincePaint.start();
    }
    return QMainWindow::event(event);
}

bool frmMicroPrj::eventFilter(QObject *watched, QEvent *event)
{
    // A button's access key that a menu's caption shares ("&Send" and
    // "&Setting", "Select &file" and "&File") would only move the focus
    // between the two, or open the menu: on this window it presses the
    // button, whichever of the two is handed the key.
    if (event->type() == QEvent::Shortcut && (watched == menuBar() || watched == cmdSend || watched == cmdSelectFile)) {
        const QKeySequence key = static_cast<QShortcutEvent *>(event)->key();
        for (QPushButton *button : {cmdSend, cmdSelectFile}) {
            if (key == QKeySequence::mnemonic(button->text())) {
                if (button->isEnabled() && button->isVisible())
                    button->animateClick();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMicroPrj::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    dockStatusBar();
    Form_Resize();
}

void frmMicroPrj::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmMicroPrj::closeEvent(QCloseEvent *event)
{
    event->accept();
    Form_Unload();
}

void frmMicroPrj::Form_Unload()
{
    cmdExit_Click();
}

void frmMicroPrj::mnuExit_Click()
{
    cmdExit_Click();
}

void frmMicroPrj::mnuSend_Click()
{
    cmdSend_Click();
}

void frmMicroPrj::setMessageArea(const QString &text)
{
    // Rewrites the text in place: much cheaper than setPlainText(), which
    // rebuilds the document, and this runs once per chunk. The whole text is
    // taken by position inside the edit block: a cursor moved by select()
    // would lay the old text out first only to find its end, and outside an
    // edit block every move of a cursor looks up its place on the line.
    QTextDocument *document = txtUserArea->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
}

QString frmMicroPrj::statusLine() const
{
    return m_statusPanel->text();
}

void frmMicroPrj::setStatusLine(const QString &text)
{
    m_statusPanel->setText(text);
    // The whole line, where the message sign beside it has cut it short.
    m_statusPanel->setToolTip(text);
}

frmSetting *frmMicroPrj::settingsWindow()
{
    if (!m_settings)
        m_settings = new frmSetting();
    return m_settings;
}

frmAbout *frmMicroPrj::aboutBox()
{
    if (!m_about)
        m_about = new frmAbout();
    return m_about;
}

void frmMicroPrj::mnuSerialPortSettings_Click()
{
    frmSetting *window = settingsWindow();
    window->show();
    window->raise();
}

void frmMicroPrj::mnuAbout_Click()
{
    frmAbout *box = aboutBox();
    box->show();
    box->raise();
}

void frmMicroPrj::mnuFlashHistory_Click()
{
    if (!m_historyDialog) {
        m_historyDialog = new HistoryDialog(*m_history, this, m_settingsStore.get(), m_fleetTarget);
        m_historyDialog->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        m_historyDialog->reload();
    }
    m_historyDialog->show();
    m_historyDialog->raise();
    m_historyDialog->activateWindow();
}

void frmMicroPrj::showFleetBacklog(const FleetStatus &status)
{
    // While it stands, the status line has the room the signs leave.
    const QSizePolicy::Policy statusLine = status.waiting > 0 ? QSizePolicy::Ignored : QSizePolicy::Preferred;
    m_statusPanel->setSizePolicy(statusLine, m_statusPanel->sizePolicy().verticalPolicy());
    if (status.waiting <= 0) {
        m_fleetSign->setVisible(false);
        m_fleetSign->clear();
        return;
    }
    // The start of the oldest row as the history window shows a time (in
    // the sign only its hour when it is today's); the whole sentence, and
    // why the rows wait, in its tooltip.
    QString since = status.since.left(19);
    since.replace(QLatin1Char('T'), QLatin1Char(' '));
    const bool today = since.left(10) == QDate::currentDate().toString(Qt::ISODate);
    const QString whole = FleetTexts::rowsWaiting(status.waiting, since);
    m_fleetSign->setText(WindowTexts::fleetWaitingSign(status.waiting, today ? since.mid(11, 5) : since.left(16)));
    m_fleetSign->setAccessibleName(whole);
    m_fleetSign->setToolTip(status.reason.isEmpty() ? whole : whole + QLatin1Char('\n') + status.reason);
    m_fleetSign->setVisible(true);
}

HistoryDialog *frmMicroPrj::historyDialog() const
{
    return m_historyDialog.data();
}

void frmMicroPrj::tellOperator(const QString &text)
{
    m_messageSign->add(text);
    if (m_messageLog && m_messageLog->isVisible())
        m_messageSign->markRead();
}

void frmMicroPrj::tellAtStart(const QString &text)
{
    const QString shown = txtUserArea->toPlainText();
    setMessageArea(shown.isEmpty() ? text : shown + QLatin1Char('\n') + text);
    tellOperator(text);
}

void frmMicroPrj::startedWithoutAccessibility(const QString &address)
{
    tellOperator(WindowTexts::accessibilityOff(address));
    // A busy login may answer after a while; a bus that never does is
    // given up after two minutes.
    constexpr int LateAnswerLimitMs = 120000;
    Startup::whenSessionBusAnswers(address, LateAnswerLimitMs, this,
                                   [this] { tellOperator(WindowTexts::AccessibilityBusBack); });
}

void frmMicroPrj::showMessages()
{
    if (!m_messageLog)
        m_messageLog = new MessageLog(*m_messageSign, this);
    m_messageLog->show();
    m_messageLog->raise();
    m_messageLog->activateWindow();
    m_messageSign->markRead();
}

MessageLog *frmMicroPrj::messageLog() const
{
    return m_messageLog.data();
}

void frmMicroPrj::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!transferRunning() && urls.size() == 1 && urls.constFirst().isLocalFile())
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmMicroPrj::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile() || !takeFile(pathFromDialogUrl(urls.constFirst()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}
