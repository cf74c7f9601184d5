#include "FlashCommand.h"

#include "cli/CliTexts.h"
#include "cli/Listings.h"
#include "common/Formats.h"
#include "common/OutsideText.h"
#include "common/Texts.h"
#include "desktop/DesktopSession.h"
#include "firmware/Fingerprint.h"
#include "firmware/ImageVerdict.h"
#include "history/FlashHistory.h"
#include "cli/FleetListing.h"
#include "fleet/FleetSender.h"
#include "ports/PortSpec.h"
#include "ports/PortNames.h"
#include "ports/PortObstacles.h"
#include "ports/PortPresence.h"
#include "ports/SerialControls.h"
#include "ports/UsbDevices.h"
#include "transfer/HistoryRecorder.h"

#include <QFileInfo>

#include <algorithm>

namespace Cli {

struct FlashCommand::DryRun
{
    // Looks at each port in turn, on its own serial control and USB driver;
    // a look under way ends with it, waiting for its calls within limits
    // (not for one given up at Ctrl+C).
    std::unique_ptr<Machine> machine;
    int next = 0;                            // the port looked at next
    QString looking;                         // the port whose look has not answered yet
    QList<Machine::Ending::Kind> endings;    // each port's, in order
    int status = Finished;
    bool inLoop = false;                     // dryRunNext() is looking at a port
};

namespace {
// A machine on its own serial control, USB driver and clock, in real time.
std::unique_ptr<Machine> realMachine(const QString &, const Machine::Parts &parts)
{
    return std::make_unique<Machine>(parts);
}
}  // namespace

FlashCommand::FlashCommand(Options options, int out, int err)
    : m_options(std::move(options))
    , m_machineFactory(realMachine)
    , m_out(out)
    , m_err(err)
    , m_reporter(makeReporter(m_options, m_out, m_err))
{
    m_sinceStart.start();
}

FlashCommand::~FlashCommand()
{
    // The rows of the last transfers get a short while to reach the
    // history; a history that takes longer is given up, and said.
    if (m_history && !m_history->finish(FlashHistory::ExitWaitMs) && m_history->takeFirstFailure())
        m_reporter->failure(Texts::historyUnwritable(m_history->filePath(), m_history->givenUpReason()));
    // Then the sender gets a short while for them, unless the operator
    // stopped the program; rows it could not send go with a later run.
    if (m_fleet && !m_interrupted)
        m_fleet->finish(FleetSender::ExitWaitMs);
}

void FlashCommand::waitForReaders()
{
    m_out.waitForReader();
    m_err.waitForReader();
}

int FlashCommand::listPorts()
{
    waitForReaders();
    return Cli::listPorts(m_options, m_out, m_err);
}

int FlashCommand::printHistory(int count)
{
    waitForReaders();
    if (m_options.fleet)
        return Cli::printFleet(m_options, count, m_out, m_err);
    const int status = Cli::printHistory(m_options, count, m_out, m_err);
    Cli::printFleetBacklog(m_options, m_out);
    return status;
}

void FlashCommand::terminalLost()
{
    if (m_out.isTerminal())
        m_out.close();
    if (m_err.isTerminal())
        m_err.close();
}

void FlashCommand::terminalResized()
{
    m_out.readWidth();
    m_reporter->terminalResized();
}

bool FlashCommand::start(int &exitStatus)
{
    // The image's verdict: what stands against sending it is refused,
    // without a question that nobody answers.
    ImageVerdictAsks asks;
    asks.acceptWrongSize = [this](const ImageVerdict &) { return m_options.yes; };
    asks.fingerprintRequired = true;
    asks.expected = m_options.expectSha256;
    const ImageVerdict verdict = imageVerdict(m_options.file, asks);
    if (!verdict.sha256.isEmpty())
        m_reporter->imageNote(Texts::fingerprintLine(verdict.sha256));
    switch (verdict.objection) {
    case ImageVerdict::Objection::None:
        break;
    case ImageVerdict::Objection::Unreadable:
        m_reporter->failure(verdict.message);
        exitStatus = FileRefused;
        return false;
    case ImageVerdict::Objection::WrongSize:
        // What is wrong, and what --yes does.
        m_reporter->failure(verdict.message + QLatin1Char('\n') + Texts::NothingSent + QLatin1Char(' ')
                            + CliTexts::GiveYes);
        exitStatus = FileRefused;
        return false;
    case ImageVerdict::Objection::FingerprintPending:  // not with a fingerprint required
    case ImageVerdict::Objection::Fingerprint:
        m_reporter->failure(verdict.message + QLatin1Char('\n') + Texts::NothingSent);
        exitStatus = FileRefused;
        return false;
    }
    if (!verdict.note.isEmpty())
        m_reporter->imageNote(verdict.note);
    m_sha256 = verdict.sha256;
    const ImageCheckResult &check = verdict.check;
    m_job = TransferJob::checked(m_options.file, check);
    m_job.sha256 = m_sha256;
    m_reporter->setImage({OutsideText::shown(m_options.file.text()),
                          FlashHistory::escapedFileName(m_options.file.bytes()), m_job.totalBytes, m_sha256});
    m_obstacles = makeSerialObstacles();
    if (m_options.dryRun) {
        m_dryRun = std::make_unique<DryRun>();
        Machine::Parts parts = Machine::ownPartsIn(m_options.deviceFolder);
        parts.obstacles = m_obstacles.get();
        m_dryRun->machine = std::make_unique<Machine>(parts);
        connect(m_dryRun->machine.get(), &Machine::probed, this,
                [this](const QString &device, const QString &problem, const QString &note) {
                    const QString port = std::exchange(m_dryRun->looking, QString());
                    if (port.isEmpty())
                        return;  // stopped meanwhile
                    dryRunPortDone(port, device, problem,
                                   problem.isEmpty() ? Machine::Ending::Kind::Finished
                                                     : Machine::Ending::Kind::NotOpened,
                                   note);
                    // A look that answered at once goes on in the loop below.
                    if (!m_dryRun->inLoop)
                        dryRunNext();
                });
        dryRunNext();
        if (m_doneSent) {
            exitStatus = m_dryRun->status;
            return false;
        }
        return true;
    }
    m_history = std::make_unique<FlashHistory>();
    // The rows also go to the fleet database, when one is named: the
    // sender's own thread ships them, nothing here waits for it; what
    // keeps them waiting is said once.
    const FleetTarget fleet = FleetTarget::parse(m_options.fleetConninfo);
    if (fleet.valid()) {
        m_fleet = std::make_unique<FleetSender>(fleet, m_history->folder());
        connect(m_fleet.get(), &FleetSender::trouble, this, [this](const QString &reason) { m_reporter->failure(reason); });
        m_fleet->start();
    }
    // The computer must not sleep while a machine is flashed, as with the window.
    m_desktop = DesktopSession::forThisSession();

    for (const PortSpec &port : std::as_const(m_options.ports)) {
        auto slot = std::make_unique<Slot>();
        slot->port = port.text();
        slot->named = port;
        m_slots.push_back(std::move(slot));
    }

    if (m_options.wait) {
        SerialPlaces places;
        places.deviceFolder = m_options.deviceFolder;
        auto presence = std::make_unique<PolledPortPresence>(places);
        pinPorts(*presence);
        m_station = std::make_unique<Station>(std::move(presence), m_options.settleMs);
        connect(m_station.get(), &Station::ready, this, &FlashCommand::machineReady);
        connect(m_station.get(), &Station::waitingForMachine, this,
                [this](const QString &port) { m_reporter->waiting(port, Waiting::NextMachine); });
        connect(m_station.get(), &Station::waitingForRemoval, this,
                [this](const QString &port) { m_reporter->waiting(port, Waiting::Removal); });
        connect(m_station.get(), &Station::retryCalledOff, this, [this](const QString &port) {
            if (Slot *slot = slotOf(port); slot && slot->machine)
                slot->machine->callOffRetry();
        });
        for (const auto &slot : m_slots)
            m_reporter->waiting(slot->port, Waiting::FirstMachine);
        m_reporter->begin();
        m_station->watch(m_options.ports);
        return true;
    }

    m_reporter->begin();
    int status = Finished;
    QMetaObject::Connection early = connect(this, &FlashCommand::done, this, [&status](int s) { status = s; });
    for (const auto &slot : m_slots)
        startMachine(*slot);
    disconnect(early);
    if (m_doneSent) {
        exitStatus = status;
        return false;
    }
    return true;
}

// Each port is looked at as a transfer would open it, and closed again
// without a byte sent: one after another, a USB chip's look in the
// driver's thread.
void FlashCommand::dryRunNext()
{
    DryRun &dry = *m_dryRun;
    while (dry.next < m_options.ports.size()) {
        const PortSpec port = m_options.ports.at(dry.next++);
        dry.machine->setPort(port);
        dry.looking = port.text();
        dry.inLoop = true;
        dry.machine->probe();
        dry.inLoop = false;
        if (!dry.looking.isEmpty())
            return;  // answered later
    }
    dryRunOver();
}

void FlashCommand::dryRunPortDone(const QString &port, const QString &device, const QString &problem,
                                  Machine::Ending::Kind kind, const QString &note)
{
    m_dryRun->endings << kind;
    m_reporter->dryRunResult(port, device, problem, note, combinedStatus({kind}));
}

void FlashCommand::dryRunOver()
{
    m_reporter->dryRunOver();
    m_dryRun->status = combinedStatus(m_dryRun->endings);
    m_doneSent = true;
    emit done(m_dryRun->status);
}


bool FlashCommand::startMachine(Slot &slot)
{
    Machine::Parts parts;
    parts.places.deviceFolder = m_options.deviceFolder;
    // Each machine's transfer gets its own row in the flash history.
    parts.history = m_history.get();
    parts.program = QStringLiteral("cli");
    // The computer must not sleep while a machine is flashed, as with the window.
    parts.sleep = m_desktop.get();
    parts.obstacles = m_obstacles.get();
    slot.machine = m_machineFactory(slot.port, parts);
    slot.machine->setPort(slot.named);
    if (const auto pin = m_pins.constFind(slot.port); pin != m_pins.constEnd() && pin->pinned()) {
        // What is plugged in at its place now, whatever COM name it has.
        const QString device = pin->deviceNow(parts.places);
        slot.machine->pinDevice(device.isEmpty() ? pin->path : device);
    }
    connect(slot.machine->recorder(), &HistoryRecorder::unwritable, this,
            [this](const QString &message) { m_reporter->failure(message); });
    slot.device.clear();
    Machine *machine = slot.machine.get();
    Slot *s = &slot;
    const QString port = slot.port;
    Reporter *reporter = m_reporter.get();

    connect(machine, &Machine::opened, this, [this, s, machine, reporter] {
        s->device = machine->device();
        reporter->opened(s->port, s->device);
    });
    connect(machine, &Machine::progress, this, [reporter, port](qint64 taken, qint64 total, double elapsed) {
        reporter->progress(port, taken, total, elapsed);
    });
    connect(machine, &Machine::programmingStarted, this,
            [reporter, port](bool waiting) { reporter->programmingStarted(port, waiting); });
    connect(machine, &Machine::programmingLeft, this,
            [reporter, port](int left) { reporter->programmingLeft(port, left); });
    connect(machine, &Machine::stopping, this, [reporter, port] { reporter->stopping(port); });
    if (m_options.verbose) {
        connect(machine, &Machine::step, this, [this, reporter, port](const PortStep &step) {
            reporter->step(port, static_cast<double>(m_sinceStart.nsecsElapsed()) / 1e9, step);
        });
    }
    connect(machine, &Machine::ended, this, [this, s](const Machine::Ending &ending) { machineEnded(*s, ending); });
    if (m_station) {
        // A refused open of a machine just attached is tried once more by
        // its machine; a port that did not open is not a failed machine.
        machine->retryRefusedOpens([this, port](const QString &) { return m_station->msSinceReady(port); });
        connect(machine, &Machine::notReadyTryingAgain, this, [this, port](const Machine::Ending &ending) {
            m_station->retrying(port);
            m_reporter->notReady(port, ending.message, true);
        });
        connect(machine, &Machine::tryingAgain, this, [this, s] {
            m_station->triedAgain(s->port);
            m_reporter->started(s->port, s->identity);
        });
    }

    m_reporter->started(port, slot.identity);
    return machine->start(m_job);
}

bool FlashCommand::anyRunning() const
{
    return std::any_of(m_slots.cbegin(), m_slots.cend(), [](const auto &x) { return x->machine && x->machine->running(); });
}

// Every machine's ending passes here, once: what is shown and kept of it.
void FlashCommand::machineEnded(Slot &slot, const Machine::Ending &ending)
{
    if (m_options.wait && ending.kind == Machine::Ending::Kind::NotOpened) {
        portNotReady(slot, ending);
        return;
    }
    m_endings << ending;
    m_reporter->ended(slot.port, slot.device, ending);

    const bool running = anyRunning();
    if (!running)
        m_desktop->transferEnded(ending.kind, ending.message, false);

    if (m_options.wait) {
        if (m_interrupted) {
            if (!running)
                endStation();
        } else {
            m_station->machineDone(slot.port);
        }
        return;
    }
    if (!running && static_cast<size_t>(m_endings.size()) == m_slots.size())
        allEnded();
}

void FlashCommand::allEnded()
{
    QList<Machine::Ending::Kind> kinds;
    for (const Machine::Ending &e : std::as_const(m_endings))
        kinds << e.kind;
    if (m_slots.size() > 1) {
        QList<SummaryRow> rows;
        for (const auto &slot : m_slots) {
            if (!slot->machine || !slot->machine->hasEnded())
                continue;
            const Machine::Ending &e = slot->machine->ending();
            rows << SummaryRow{slot->port, slot->device, e.kind, e.delivered, e.seconds};
        }
        m_reporter->summary(rows);
    }
    m_doneSent = true;
    emit done(combinedStatus(kinds));
}

void FlashCommand::interrupt()
{
    if (m_dryRun) {
        // The driver's answer is not waited for: the port is told as
        // stopped, the ports after it are not looked at.
        if (m_dryRun->looking.isEmpty() || m_doneSent)
            return;
        const QString port = m_dryRun->looking;
        m_dryRun->looking.clear();
        m_dryRun->machine->abandon();
        dryRunPortDone(port, QString(), CliTexts::DryRunStopped, Machine::Ending::Kind::Stopped);
        dryRunOver();
        return;
    }
    // A station ends: what ends from now on is not a machine done.
    const bool stationEnds = m_options.wait && !m_interrupted;
    if (stationEnds) {
        m_interrupted = true;
        m_station->stop();
    }
    // (A retry that is due is called off.)
    for (const auto &slot : m_slots)
        if (slot->machine)
            slot->machine->stop();
    // Those still sending end after their chunk; the tally follows them.
    if (stationEnds && !anyRunning())
        endStation();
}

void FlashCommand::pinPorts(PolledPortPresence &presence)
{
    SerialPlaces places;
    places.deviceFolder = m_options.deviceFolder;
    QList<PortSpec> waiting;
    for (const PortSpec &port : std::as_const(m_options.ports)) {
        const std::optional<PortPlace> place = PortPlace::pin(port, places);
        if (!place) {
            // No adapter for it yet: pinned where the one counted for it appears.
            waiting << port;
            continue;
        }
        m_pins.insert(place->port.text(), *place);
        presence.pin(*place);
        tellPlace(*place);
    }
    presence.pinOnArrival(waiting);
    connect(&presence, &PolledPortPresence::pinned, this, [this](const PortPlace &place) {
        m_pins.insert(place.port.text(), place);
        tellPlace(place);
    });
}

void FlashCommand::tellPlace(const PortPlace &place)
{
    const QString port = place.port.text();
    QString line;
    QString placeName;
    switch (place.kind) {
    case PortPlace::Kind::ByPath:
        placeName = place.path;
        line = place.usbPath.isEmpty() ? CliTexts::stationPortAtPlace(port, place.path)
                                       : CliTexts::stationPortAtUsbPort(port, place.usbPath, place.path);
        break;
    case PortPlace::Kind::UsbPath:
        placeName = place.path;
        line = CliTexts::stationPortAtUsbPath(port, place.path);
        break;
    case PortPlace::Kind::Device:
        line = CliTexts::stationPortIsDevice(port, place.path);
        break;
    case PortPlace::Kind::Name:
        // A device path or a USB chip names its place itself, and so does a
        // COM name that the system keeps.
        if (place.port.comNumber() == 0 || place.path.isEmpty())
            return;
        line = QFileInfo(place.path).isSymLink() ? CliTexts::stationPortIsLink(port, place.path)
                                                 : CliTexts::stationPortIsBuiltIn(port, place.path);
        break;
    }
    m_reporter->portPlace(port, line, placeName, place.device);
}

FlashCommand::Slot *FlashCommand::slotOf(const QString &port)
{
    for (const auto &slot : m_slots)
        if (slot->port == port)
            return slot.get();
    return nullptr;
}

void FlashCommand::machineReady(const QString &port, const QString &identity)
{
    Slot *slot = slotOf(port);
    if (!slot || m_interrupted)
        return;
    slot->identity = identity;
    m_reporter->attached(slot->port, identity);
    startMachine(*slot);
}

// A port that did not open has no machine that failed: it is not counted,
// and the station tries it again when it changes.
void FlashCommand::portNotReady(Slot &slot, const Machine::Ending &ending)
{
    if (m_interrupted) {
        if (!anyRunning())
            endStation();
        return;
    }
    m_station->notOpened(slot.port);
    m_reporter->notReady(slot.port, ending.message, false);
}

void FlashCommand::endStation()
{
    if (m_doneSent)
        return;
    int finished = 0;
    int failed = 0;
    int stopped = 0;
    for (const Machine::Ending &e : std::as_const(m_endings)) {
        switch (e.kind) {
        case Machine::Ending::Kind::Finished:
            ++finished;
            break;
        case Machine::Ending::Kind::Stopped:
            ++stopped;
            break;
        default:
            ++failed;
            break;
        }
    }
    m_reporter->tally(finished, failed, stopped);
    m_doneSent = true;
    emit done(stationStatus(failed, stopped));
}

}  // namespace Cli
