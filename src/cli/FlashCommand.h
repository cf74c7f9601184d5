#pragma once
// The command-line flasher: the same image check and transfer as the
// window, into one machine or several at once (a Machine each), or machine
// after machine as a flashing station. Progress on a terminal (or plain
// lines when piped, or JSON Lines for programs), Ctrl+C as Stop and an exit
// status for each kind of ending.

#include "cli/Output.h"
#include "cli/Station.h"
#include "common/NativePath.h"
#include "transfer/Machine.h"
#include "transfer/TransferEngine.h"

#include <QByteArrayList>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class DesktopSession;
class PortSpec;
class FlashHistory;
class HostFacts;
struct ImageCheckResult;

namespace Cli {

enum ExitStatus {
    Finished = 0,
    UsageError = 2,
    FileRefused = 3,
    NotOpened = 4,     // the port, the USB device or its driver library
    TransferFailed = 5,
    Stopped = 6,       // Ctrl+C or SIGTERM
};
// A closed output or a hung-up terminal changes none of these: the transfer
// goes on and the program ends with its ending's status.

// The environment variable that holds the default for --port: one port or
// several, separated by commas.
inline constexpr char PortVariable[] = "FLASH_FIRMWARE_PORT";

struct Options
{
    bool listPorts = false;
    QStringList ports{QStringLiteral("usb")};  // as PortSpec reads them ("usb", "COM3", "/dev/ttyUSB0"), each once
    bool yes = false;
    bool dryRun = false;  // everything up to the first byte, then nothing sent
    bool wait = false;  // station mode
    int settleMs = Station::DefaultSettleMs;  // station mode: --settle
    bool json = false;  // JSON Lines on standard output
    NativePath file;    // the argument's bytes, whatever their encoding
    QString expectSha256;  // lower-case hex; empty: not given
    int history = 0;       // --history: the number of rows to print (0: not asked)
    QString deviceFolder;
};

// The status of a run that flashed several machines: 0 when every one
// finished; otherwise 5 when any transfer failed, else 4 when any port could
// not be opened, else 6.
int combinedStatus(const QList<Machine::Ending::Kind> &endings);
// The status of one machine's ending.
int statusOf(Machine::Ending::Kind kind);

// Reads the arguments. Prints help, the version or a usage error itself;
// then `exitStatus` is set and the program ends with it.
bool parseArguments(const QStringList &arguments, Options &options, int &exitStatus);
// The same from the arguments as the system gave them: a file name that is
// not valid text is taken byte for byte.
bool parseArguments(const QByteArrayList &arguments, Options &options, int &exitStatus);

class FlashCommand : public QObject
{
    Q_OBJECT

public:
    // Writes to the file descriptors `out` and `err`.
    FlashCommand(Options options, int out = 1, int err = 2);
    ~FlashCommand() override;

    // Lists the COM ports that can be opened now and the USB device.
    int listPorts();
    // Checks the file and starts the transfers (or the station); false with
    // `exitStatus` set when everything ended before any byte went out.
    bool start(int &exitStatus);
    // Ctrl+C or SIGTERM: every transfer stops; a station that waits ends.
    void interrupt();
    // Prints the last `count` rows of the flash history as aligned text.
    int printHistory(int count);
    // SIGHUP: the terminal is gone. Not a Stop: the transfers go on, and
    // nothing more is written to the terminal.
    void terminalLost();
    // SIGWINCH: the progress lines are fitted to the new width.
    void terminalResized();

signals:
    void done(int exitStatus);

private:
    // One port and the machine on it now.
    struct Slot
    {
        QString port;
        std::unique_ptr<Machine> machine;
        QString identity;   // station: what is attached
        int lastShown = -1;
        qint64 taken = 0;
        double elapsed = 0;
        QString line;       // its line on the terminal
        QString device;
    };
    enum class Look { Single, Block, Lines, Json };

    bool startMachine(Slot &slot);
    // --dry-run: each port opened and closed again; the exit status a real
    // run would have reached before its first byte.
    int dryRun();
    // Why the port cannot take the image now; empty when it can. `device`:
    // what stands behind it.
    QString serialReady(const PortSpec &port, QString &device) const;
    QString usbReady(const PortSpec &port, QString &device) const;
    void machineEnded(Slot &slot, const Machine::Ending &ending);
    void allEnded();
    // The image's fingerprint, compared with the one given and the one
    // published beside it; false (said why) when it must not be sent.
    bool checkFingerprint(const ImageCheckResult &check, QString &sha256);
    void showProgress(Slot &slot, qint64 taken, qint64 total, double elapsed);
    void showProgramming(Slot &slot, int secondsLeft);
    // Progress is drawn as a redraw, which the next one may replace while
    // the terminal lags; every other line is a message.
    void setLine(Slot &slot, const QString &line, Output::Kind kind = Output::Kind::Message);
    void drawBlock(Output::Kind kind = Output::Kind::Message);
    void printSummary();
    void endLine();
    void waitForReaders();
    void print(Output &to, const QString &text);
    // A line about one port: prefixed with its name where several are shown.
    void say(Output &to, const Slot &slot, const QString &text, Output::Kind kind = Output::Kind::Message);
    QString tagged(const Slot &slot, const QString &text) const;
    // One JSON Lines event; an empty `port` is null.
    void json(const QString &port, const QString &event, QJsonObject fields = {},
              Output::Kind kind = Output::Kind::Message);
    void report(const QString &text);
    void drawLine(const QString &line, Output::Kind kind);
    QString destination(const Slot &slot) const;

    // The station.
    void machineReady(const QString &port, const QString &identity, bool again);
    void portNotReady(Slot &slot, const Machine::Ending &ending);
    enum class Waiting { FirstMachine, NextMachine, Removal };
    void sayWaiting(const Slot &slot, Waiting what);
    void endStation();
    Slot *slotOf(const QString &port);

    Options m_options;
    Output m_out;
    Output m_err;
    Look m_look = Look::Single;
    bool m_lineOpen = false;  // a progress line waits for its end
    int m_lineWidth = 0;      // the widest progress line drawn since it opened
    int m_blockDrawn = 0;     // lines of the block on the terminal
    TransferJob m_job;
    QString m_sha256;
    // Declared before the machines, so that it outlives every recorder that
    // writes into it.
    std::unique_ptr<FlashHistory> m_history;
    std::vector<std::unique_ptr<Slot>> m_slots;
    QList<Machine::Ending> m_endings;  // every machine's ending, in order
    QStringList m_laterMessages;       // shown under the block once it is over
    std::unique_ptr<DesktopSession> m_desktop;
    std::unique_ptr<Station> m_station;
    // What stands in a port's way, for a port that does not open.
    std::unique_ptr<HostFacts> m_facts;
    bool m_interrupted = false;
    bool m_doneSent = false;
};

}  // namespace Cli
