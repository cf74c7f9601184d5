#pragma once
// The main window: every working control of the program, its menus and
// timers, and the state of a transfer.

#include "app/Platform.h"
#include "ports/PortSpec.h"
#include "transfer/DeclareDLL.h"
#include "transfer/Machine.h"
#include "common/Formats.h"
#include "fleet/FleetTarget.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSet>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

struct TransferJob;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class frmAbout;
class frmSetting;
class TransferEngine;
class DeviceMonitor;
struct TransferFailure;
class FileFingerprinter;
class FlashHistory;
class FleetSender;
class HistoryDialog;
class HistoryRecorder;
class ElidedLabel;
struct FleetStatus;
class MessageLog;
class MessageSign;
struct ImageCheckResult;
struct KnownFingerprint;
struct PublishedChecksum;
class QSettings;

class frmMicroPrj : public QMainWindow
{
    Q_OBJECT

    // Declared first: the references below point into them.
    std::unique_ptr<SerialControl> m_comm;
    std::unique_ptr<FileDialog> m_fileDialog;
    std::unique_ptr<d2xx::Library> m_usbLibrary;
    std::unique_ptr<Clock> m_clock;

public:
    explicit frmMicroPrj(Platform platform = {}, QWidget *parent = nullptr);
    ~frmMicroPrj() override;

    // Item data of a Combo1 entry: the device its port stands for.
    static constexpr int PortDeviceRole = Qt::UserRole;
    // What tells the entry's adapter from others (PortInfo::identity()).
    static constexpr int PortIdentityRole = Qt::UserRole + 1;
    // True on the chosen entry while its adapter is unplugged.
    static constexpr int PortUnpluggedRole = Qt::UserRole + 2;
    // True on the chosen entry of a port that the last scan found but
    // could not open (another program holds it): it stays chosen, after
    // the ports found and not counted among them.
    static constexpr int PortKeptRole = Qt::UserRole + 3;
    // What the entry's device node was when it was listed
    // (DeviceNode::state()), for a device known by nothing else (no USB
    // serial number or place): Send opens that node or none.
    static constexpr int PortNodeRole = Qt::UserRole + 4;

    // Controls, in tab order.
    QPlainTextEdit *txtUserArea = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *cmdExit = nullptr;
    QPushButton *cmdSend = nullptr;
    QPushButton *cmdSelectFile = nullptr;
    QLineEdit *txtFilePath = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 2> optSelectPorts{};

    QTimer Timer1;  // port scan
    QTimer Timer2;  // banner blink while sending
    QTimer Timer3;  // port configuration
    QTimer Timer4;  // programming animation
    QTimer Timer5;  // programming wait

    QMenu *mnuFile = nullptr;
    QAction *mnuOpenFile = nullptr;
    QAction *mnuSend = nullptr;
    QAction *mnuFlashHistory = nullptr;
    QAction *mnuSep1 = nullptr;
    QAction *mnuExit = nullptr;
    QMenu *mnuSetting = nullptr;
    QAction *mnuScanCOMPorts = nullptr;
    QAction *mnuSerialPortSettings = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuAbout = nullptr;

    // Platform pieces.
    SerialControl &MSComm1;
    FileDialog &CommonDialog1;
    DeclareDLL usb;

    // Members.
    bool Status = false;
    qint64 SentBytes = 0;
    int Time = 0;
    quint8 COM_number = 0;
    quint8 Avai_COM = 0;
    bool Alarm = false;
    qint64 TotalBytes = 0;
    bool SizeOK = false;
    double StartTime = 0;
    int Percent = 0;
    QByteArray Chunk;
    bool ProgramDone = false;
    qint16 ProgramTicks = 0;

    // Replaces the message area's text.
    void setMessageArea(const QString &text);
    // The status line (the status bar's first panel).
    QString statusLine() const;
    // The single settings window and About box, created on first touch.
    frmSetting *settingsWindow();
    frmAbout *aboutBox();
    bool settingsWindowExists() const { return !m_settings.isNull(); }
    bool aboutBoxExists() const { return !m_about.isNull(); }
    // A transfer (being started, sending, or the programming wait) is under way.
    bool transferRunning() const;
    // The course of the transfers this window starts.
    TransferEngine &engine() { return *m_machine->engine(); }
    // What follows the serial devices as they come and go.
    DeviceMonitor &deviceMonitor() { return *m_monitor; }
    // Chooses `path` as if it had been picked in the file dialog (a file
    // named on the command line or dropped on the window). Refused (false)
    // while a transfer is under way.
    bool takeFile(const NativePath &path);
    // The fingerprint of the chosen file, once known; empty before.
    QString chosenFingerprint() const;
    FlashHistory &history() { return *m_history; }
    HistoryDialog *historyDialog() const;
    // The status bar's sign that leads to the messages, and their list once
    // it has been opened.
    MessageSign *messageSign() const { return m_messageSign; }
    // The status bar's sign of this computer's rows that wait for the
    // fleet database (hidden while none do).
    ElidedLabel *fleetSign() const { return m_fleetSign; }
    MessageLog *messageLog() const;

    // The session bus at `address` was hidden from Qt at start, as it did
    // not answer in time: the window has no accessibility. Says so, and
    // says when the bus answers after all (Qt's bridge to screen readers
    // reads the bus only once, as the first widget is made, so it takes a
    // new start).
    void startedWithoutAccessibility(const QString &address);
    // What the command line asked for (help, the version) or was refused
    // for, where no console took it (a window program started from its icon
    // on Windows): in the message area, and counted by the sign.
    void tellAtStart(const QString &text);

public slots:
    // Ctrl+C in the terminal the window was started from, or SIGTERM: the
    // program ends as File > Exit ends it, a transfer under way stopped
    // (its history row "stopped", the port and its lock released), without
    // a question, as nobody may be at the window to answer it.
    void endBySignal(int number);
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void cmdExit_Click();
    void cmdSend_Click();
    void cmdSelectFile_Click();
    void mnuOpenFile_Click();
    void mnuSend_Click();
    void mnuExit_Click();
    void mnuScanCOMPorts_Click();
    void mnuSerialPortSettings_Click();
    void mnuAbout_Click();
    void mnuFlashHistory_Click();
    // Opens the list of messages (the sign's click, Ctrl+M).
    void showMessages();
    void optSelectPorts_Click(qint16 index);
    void Combo1_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();

signals:
    // The port choice has run for option `index`, however it was selected.
    void portKindChosen(qint16 index);
    // The send loop is over and the port or device is closed (a complete or
    // stopped transfer); the programming wait, if any, comes next.
    void sendingEnded();

protected:
    // The window is painted at most once a frame (see FrameMs).
    bool event(QEvent *event) override;
    // The buttons' access keys that a menu shares press the button.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createTimers();
    void setStatusLine(const QString &text);
    void setComboText(const QString &text);
    void showSerialPortChoice();
    // The port that entry `index` of the list names: COM1 to COM9, or none
    // (a blank entry).
    PortSpec entryPort(int index) const;
    // With the serial kind chosen, the status line names the chosen port again.
    void refreshSerialStatus();
    // The port is the one this program holds open for its transfer.
    bool heldForTransfer(const PortInfo &port) const;
    void showPortDetails();
    void listPort(int position, const PortInfo &port);
    void dockStatusBar();
    // How many of this computer's rows wait for the fleet database, since when.
    void showFleetBacklog(const FleetStatus &status);
    // A message that asks the operator to act or tells of a change: besides
    // wherever it is written, the status bar's sign counts it.
    void tellOperator(const QString &text);
    // At the end of a scan: the port chosen before it, if the scan found it
    // again, else the first port found.
    void choosePortAfterScan();
    int interval(int milliseconds) const;

    // The port list following the hardware (PortFollowing.cpp).
    void followDevices();
    void deviceAdded(const PortInfo &port);
    void deviceRemoved(const PortInfo &port);
    // Drops the entry of an unplugged adapter, and blanks the entry of a
    // port kept though the scan could not open it, once another port is
    // chosen.
    void dropUnpluggedEntries();
    // Makes entry `position` of Combo1 a blank one.
    void blankEntry(int position);
    // Shows the lines in the message area (while news of a scan is applied,
    // keeps them for the end of the scan's message).
    void tellNews(const QStringList &lines);
    // News of devices that came during a scan, once it has finished.
    void applyNewsOfTheScan();
    // What stands in the way of `port`, as lines to add to a message.
    QStringList obstacles(const PortInfo &port, PortObstacles::Situation situation,
                          CommError::Kind kind = CommError::Kind::Other, const QString &group = {}) const;

    // Transfer steps (SendCommand.cpp).
    void connectEngine();
    void transferFailed(const Machine::Ending &ending);
    // The bar's value, painted with the window's next paint.
    void showPercent(int percent);
    void sendButtonClicked();
    void startTransfer();
    void programmingStarted(bool waiting);
    void finishReport(FinishTime time);
    // Send pressed in the programming wait: why nothing starts, and for how long.
    void tellProgrammingWait();
    void abortedEnding(const QString &progressText);
    void usbErrorEnding(const QString &message, const QString &progressText);
    void failedEnding(const QString &message, const QString &progressText);
    // The file dialog; false when the operator cancelled it.
    bool chooseFile();
    // A file was chosen: its fingerprint is taken.
    void fileChosen(bool showInField);
    void showFingerprint();
    // What is known of the fingerprint of the checked file of another size
    // that is about to be sent; taken now, or in the background.
    KnownFingerprint fingerprintToSend(const ImageCheckResult &check, const PublishedChecksum &published);

    // Qt paints what has changed at each turn of the event loop; while a
    // transfer sends, that is after every chunk (hundreds of times a
    // second). A screen shows some 60 pictures a second: the window's
    // changes are painted together at most once in that time, the first at
    // once, the rest within it.
    static constexpr int FrameMs = 16;
    // The progress line last put together while sending, and what it says.
    struct ProgressShown
    {
        int percent = -1;
        qint64 total = -1;
        QString seconds;
        QString line;
    } m_progressShown;
    QElapsedTimer m_sincePaint;
    QTimer m_nextFrame;

    ElidedLabel *m_statusPanel = nullptr;
    MessageSign *m_messageSign = nullptr;
    ElidedLabel *m_fleetSign = nullptr;
    QPointer<MessageLog> m_messageLog;
    std::unique_ptr<Prompts> m_prompts;
    std::function<void()> m_endProgram;
    double m_timerScale = 1.0;
    QPointer<frmSetting> m_settings;
    QPointer<frmAbout> m_about;
    // Declared before the engine, so that it outlives the recorder that the
    // engine owns.
    std::unique_ptr<FlashHistory> m_history;
    FleetTarget m_fleetTarget;  // FLASH_FIRMWARE_FLEET, as the history window shows it too
    std::unique_ptr<FleetSender> m_fleet;  // when FLASH_FIRMWARE_FLEET names a fleet database
    std::unique_ptr<Machine> m_machine;
    std::unique_ptr<DesktopSession> m_desktop;
    bool m_starting = false;
    double m_sendClickedAt = -1;  // clock reading of the click that started the transfer
    bool m_ended = false;
    QList<PortInfo> m_scanPorts;  // what the COM names stand for in this scan
    // The adapter (PortInfo::identity()) that was chosen when the scan
    // began: chosen again if the scan finds it.
    QString m_portToKeep;
    // That adapter, when this scan found it there but could not open it
    // (another program holds it): it stays the chosen port all the same.
    std::optional<PortInfo> m_refusedChoice;
    // Send had the focus (or was to get it at the start) when the scan
    // disabled it: it gets the focus back when the scan ends.
    bool m_focusBackToSend = true;
    QStringList m_scanNotes;      // ports this scan found but could not open
    bool m_optionWasChecked = false;
    // Over USB with several FTDI chips attached (`chips`, the driver's
    // list): the one the operator named for this session, while it stays
    // attached; `job` gets its serial number or USB path to open (both
    // empty: the single chip). Asked again when the chip chosen is gone and
    // another is there. False when the operator cancelled, or the chip
    // cannot be opened by name.
    bool chooseUsbChip(const QList<d2xx::FtdiDevice> &chips);
    // Starts the transfer of `job` on the port chosen.
    void startJob(const TransferJob &job, const PortSpec &port);
    // The driver's list of chips is being asked in the driver's thread:
    // Send waits for the answer.
    bool m_askingUsbChips = false;
    // The USB chip chosen among several, as it was named then, and its
    // serial number: kept while that name still fits that chip alone.
    PortSpec m_usbChip;
    QString m_usbChipSerial;
    std::unique_ptr<SerialObstacles> m_obstacles;  // none: nothing is said of it
    std::unique_ptr<DeviceMonitor> m_monitor;
    QSet<QString> m_renumbered;  // devices that changed COM number in the monitor's last look
    QList<QPair<bool, PortInfo>> m_newsDuringScan;  // added (true) or removed, in order
    QSet<QString> m_scanRefused;                    // devices this scan could not open
    bool m_appendNews = false;
    QStringList m_scanNews;  // what applyNewsOfTheScan() has to tell
    // The flash history window's size and columns; nothing of the main window.
    std::unique_ptr<QSettings> m_settingsStore;
    std::unique_ptr<FileFingerprinter> m_fingerprinter;
    HistoryRecorder *m_recorder = nullptr;
    QPointer<HistoryDialog> m_historyDialog;
    bool m_historyNoticeShown = false;
};
