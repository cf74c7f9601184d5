#pragma once
// The command-line flasher: the same image check and transfer as the
// window, into one machine or several at once (a Machine each), or machine
// after machine as a flashing station. What happens is told to a Reporter,
// which shows it in the output form chosen; Ctrl+C is Stop, and the exit
// status comes from the endings (see ExitStatus).

#include "cli/Arguments.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/Reporter.h"
#include "cli/Station.h"
#include "ports/PortPlace.h"
#include "transfer/Machine.h"
#include "transfer/TransferEngine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class DesktopSession;
class PortSpec;
class PolledPortPresence;
class FlashHistory;
class FleetSender;
class SerialObstacles;

namespace Cli {

class FlashCommand : public QObject
{
    Q_OBJECT

public:
    // Writes to the file descriptors `out` and `err`.
    FlashCommand(Options options, int out = 1, int err = 2);
    ~FlashCommand() override;

    // Makes the machine for a port, each time a transfer starts there, of
    // the parts the command gives it (its history, the sleep block, the
    // device folder of the options). The program's own makes a Machine on
    // its own pieces in real time; tests hand in machines whose waits are
    // shortened.
    using MachineFactory = std::function<std::unique_ptr<Machine>(const QString &port, const Machine::Parts &parts)>;
    // Before start().
    void setMachineFactory(MachineFactory factory) { m_machineFactory = std::move(factory); }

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
        QString port;       // its name
        PortSpec named;
        std::unique_ptr<Machine> machine;
        QString identity;   // station: what is attached
        QString device;
    };

    bool startMachine(Slot &slot);
    // --dry-run: each port opened and closed again, one after another; the
    // exit status a real run would have reached before its first byte. A
    // USB chip is looked at in the driver's thread, so that Ctrl+C is
    // served while the driver takes its time.
    struct DryRun;
    void dryRunNext();
    void dryRunPortDone(const QString &port, const QString &device, const QString &problem,
                        Machine::Ending::Kind kind, const QString &note = {});
    void dryRunOver();
    // Why the serial port cannot take the image now; empty when it can.
    // `device`: what stands behind it; `note`: what a transfer would clear
    // that the dry run left as it was.
    void machineEnded(Slot &slot, const Machine::Ending &ending);
    bool anyRunning() const;
    void allEnded();
    // A list, with no transfer beside it: written as fast as its reader
    // (a pager) takes it, none of it left out.
    void waitForReaders();

    // The station.
    void machineReady(const QString &port, const QString &identity);
    void portNotReady(Slot &slot, const Machine::Ending &ending);
    void endStation();
    Slot *slotOf(const QString &port);
    // Pins each port to its place and says so; a COM name without an
    // adapter now is pinned, and said, when its adapter appears.
    void pinPorts(PolledPortPresence &presence);
    // Says where `place.port` is kept for this station.
    void tellPlace(const PortPlace &place);

    Options m_options;
    MachineFactory m_machineFactory;
    Output m_out;
    Output m_err;
    std::unique_ptr<Reporter> m_reporter;
    QElapsedTimer m_sinceStart;  // for the times of --verbose
    TransferJob m_job;
    QString m_sha256;
    // Declared before the machines, so that it outlives every recorder that
    // writes into it.
    std::unique_ptr<FlashHistory> m_history;
    std::unique_ptr<FleetSender> m_fleet;  // when a fleet database is named
    std::vector<std::unique_ptr<Slot>> m_slots;
    QList<Machine::Ending> m_endings;  // every machine's ending, in order
    std::unique_ptr<DesktopSession> m_desktop;
    std::unique_ptr<Station> m_station;
    QHash<QString, PortPlace> m_pins;  // the station's ports, by the names given
    // What stands in a port's way, for a port that does not open.
    std::unique_ptr<SerialObstacles> m_obstacles;
    std::unique_ptr<DryRun> m_dryRun;
    bool m_interrupted = false;
    bool m_doneSent = false;
};

}  // namespace Cli
