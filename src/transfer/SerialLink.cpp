/*
 * Carries a transfer over a serial port through a shared SerialControl. open() sets up and opens
 * the port, and write() queues each chunk. waitForRoom() and finish() set m_waiting, and
 * checkLine() then decides whether to report ready, close after a full drain, give up after Stop,
 * or fail on a stall or port error. checkLine() runs from the port's activity handler, which is
 * installed only while the port is open, and from the single-shot m_lineCheck timer, which it
 * rearms itself. The static listing() and probe() use their own controls to describe ports without
 * sending anything.
 */
#include "SerialLink.h"

#include "common/Formats.h"
#include "common/OutsideText.h"
#include "common/Texts.h"
#include "firmware/ChunkReader.h"
#include "ports/DeviceMonitor.h"
#include "ports/DeviceNode.h"
#include "ports/PortObstacles.h"
#include "ports/SerialControls.h"
#include "transfer/HistoryRecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

// The one line set-up shared by setUp() and probe(), so every path that picks a line by COM number
// ends with the same LineSettings.
void SerialLink::setUpLine(SerialControl &control, int number, const QString &device)
{
    control.setCommPort(number);
    if (!device.isEmpty())
        control.setPortDevice(device);
    control.setSettings(LineSettings);
}

SerialLink::SerialLink(SerialControl &control, const PortSpec &port, const SerialPlaces &places,
                       const QString &pinnedDevice, const DeviceMonitor *monitor,
                       const SerialObstacles *obstacles, QObject *parent)
    : Link(parent)
    , m_control(control)
    , m_port(port)
    , m_places(places)
    , m_pinnedDevice(pinnedDevice)
    , m_monitor(monitor)
    , m_obstacles(obstacles)
{
    // Single-shot because checkLine() works out a fresh delay each time it rearms the timer, so
    // the timer never fires on a fixed period.
    m_lineCheck.setSingleShot(true);
    connect(&m_lineCheck, &QTimer::timeout, this, &SerialLink::checkLine);
}

SerialLink::~SerialLink()
{
    // The activity handler captures this, so it is cleared when the link goes away while the port
    // is open; close() and abandon() have already cleared it otherwise.
    if (m_open)
        m_control.setActivityHandler({});
}

QString SerialLink::portName() const
{
    // A device path, when given, names the port in messages; otherwise the spec's own text is
    // used.
    return m_port.devicePath().isEmpty() ? m_port.text() : m_port.devicePath();
}

// A control that stands for this COM port with the line settings already
// keeps its device: the window points its own control at the device its
// port list shows.
void SerialLink::setUp()
{
    // A port that is already open is not reconfigured.
    if (m_control.portOpen())
        return;
    // A device path wins: the control gets it both as device and as name, and no COM number is
    // set.
    if (!m_port.devicePath().isEmpty()) {
        m_control.setPortDevice(m_port.devicePath());
        m_control.setPortName(m_port.devicePath());
        m_control.setSettings(LineSettings);
    } else if (!m_pinnedDevice.isEmpty()) {
        // A pinned device is applied whatever the control held before.
        setUpLine(m_control, m_port.comNumber(), m_pinnedDevice);
    } else if (m_control.commPort() != m_port.comNumber() || m_control.settings() != LineSettings) {
        // Reached only when the control's COM number or settings differ; otherwise the device the
        // control already chose for this number stays.
        setUpLine(m_control, m_port.comNumber());
    }
}

void SerialLink::open(qint64 totalBytes)
{
    // Counters are cleared first, so delivered() and stall detection start from zero for this
    // transfer.
    m_totalBytes = totalBytes;
    m_handedOver = 0;
    m_stopRequested = false;
    m_waiting = Waiting::Nothing;
    m_lastWaiting = 0;
    // Stays invalid until the first write or check, so lineStalled() reports no stall before
    // anything was sent.
    m_sinceLineMoved.invalidate();
    try {
        setUp();
        m_control.setPortOpen(true);
    } catch (const CommError &error) {
        TransferFailure failure;
        failure.kind = TransferFailure::Kind::PortNotOpened;
        failure.message = QString::fromStdString(error.what());
        failure.statusLine = Texts::portNotOpened(portName());
        failure.portError = error.kind();
        // The error's own device comes first; without one, the device the control was pointed at
        // is reported, so obstacles() can look that device up.
        failure.device = error.device().isEmpty() ? m_control.portDevice() : error.device();
        failure.group = error.group();
        emit failed(failure);
        return;
    }
    m_open = true;
    // The handler is set only after a successful open; activity() acts only while a wait is
    // pending.
    m_control.setActivityHandler([this] { activity(); });
    emit opened();
}

void SerialLink::write(const QByteArray &chunk)
{
    m_control.output(chunk);
    // output() does not wait, and a problem shows up as the control's failure text rather than as
    // an exception.
    if (!m_control.failure().isEmpty()) {
        portFailed();
        return;
    }
    // This counts bytes given to the control, not bytes on the wire; delivered() subtracts what
    // still waits.
    m_handedOver += chunk.size();
    m_lastWaiting = m_control.bytesWaiting();
    // A write restarts the stall clock and records the queue level, so checkLine() measures
    // progress from here.
    m_sinceLineMoved.start();
    emit written();
}

void SerialLink::waitForRoom()
{
    m_waiting = Waiting::ForRoom;
    // Checks at once; without room yet, checkLine() arms the timer and port activity keeps
    // looking.
    checkLine();
}

void SerialLink::finish(bool)
{
    // The argument is ignored: whatever was handed over is drained either way. draining is emitted
    // before the first check, so the engine enters Draining before a possible immediate closed.
    m_waiting = Waiting::ForDrain;
    emit draining();
    checkLine();
}

void SerialLink::closeNow()
{
    m_waiting = Waiting::Nothing;
    m_lineCheck.stop();
    // No drain: close() discards any bytes still waiting.
    close();
    emit closed();
}

void SerialLink::stop()
{
    // Only the flag changes; checkLine() then uses stoppedStallMs, and a stall becomes gaveUp
    // instead of failed.
    m_stopRequested = true;
    // A line that has stopped taking bytes is not waited for any longer.
    if (m_waiting != Waiting::Nothing)
        checkLine();
}

void SerialLink::abandon()
{
    // The owner closes the port; what it holds is its to drop.
    m_control.setActivityHandler({});
    // With m_open false, a later close() or the destructor leaves the control alone, and no signal
    // is emitted.
    m_open = false;
    m_waiting = Waiting::Nothing;
    m_lineCheck.stop();
}

qint64 SerialLink::delivered() const
{
    // Example: 4096 bytes handed over with 1000 still waiting gives 3096; once closed nothing is
    // subtracted. The max keeps the result from going below zero.
    return std::max<qint64>(0, m_handedOver - (m_open ? m_control.bytesWaiting() : 0));
}

void SerialLink::activity()
{
    // Notifications outside a wait are ignored and do not restart the stall clock.
    if (m_waiting != Waiting::Nothing)
        checkLine();
}

bool SerialLink::lineStalled(int limitMs) const
{
    // False until the clock has started, so a link that never wrote cannot count as stalled.
    return m_sinceLineMoved.isValid() && m_sinceLineMoved.elapsed() >= limitMs;
}

void SerialLink::checkLine()
{
    // The one place where a wait ends. It runs from waitForRoom(), finish(), stop(), port activity
    // and the m_lineCheck timer.
    if (m_waiting == Waiting::Nothing)
        return;
    // A failure text or a port that closed underneath ends the transfer before anything else is
    // checked.
    if (!m_control.failure().isEmpty() || !m_control.portOpen()) {
        portFailed();
        return;
    }
    const qint64 waiting = m_control.bytesWaiting();
    // Only a falling queue counts as movement: a queue that stays at 800 bytes leaves the clock
    // running, while one that drops from 800 to 600 restarts it.
    if (waiting < m_lastWaiting || !m_sinceLineMoved.isValid())
        m_sinceLineMoved.start();
    m_lastWaiting = waiting;

    // A wait for room ends as soon as the control can take ChunkSize more bytes, whether or not
    // the line has moved.
    if (m_waiting == Waiting::ForRoom && m_control.hasRoomFor(ChunkSize)) {
        m_lineCheck.stop();
        m_waiting = Waiting::Nothing;
        emit ready();
        return;
    }
    // An empty queue is not enough: drainLine() must also succeed before the port is closed and
    // closed is emitted; otherwise it is a port failure.
    if (m_waiting == Waiting::ForDrain && waiting == 0) {
        m_lineCheck.stop();
        if (!m_control.drainLine()) {
            portFailed();
            return;
        }
        m_waiting = Waiting::Nothing;
        close();
        emit closed();
        return;
    }

    // Both limits come from the Link limits that the engine pushes in start().
    const int limit = m_stopRequested ? limits().stoppedStallMs : limits().stallMs;
    if (lineStalled(limit)) {
        m_lineCheck.stop();
        // After Stop, a stall is not an error: the link closes, dropping what waits, and reports
        // gaveUp.
        if (m_stopRequested) {
            stopAtOnce();
        } else {
            // delivered() is read before fail() closes the port, while the waiting bytes can still
            // be subtracted.
            const qint64 sent = delivered();
            TransferFailure failure;
            failure.kind = TransferFailure::Kind::LineStalled;
            failure.message = Texts::lineTakesNothing(portName(), waiting, oneDecimal(limit / 1000.0))
                + QLatin1Char('\n') + Texts::transferStoppedAt(sent, m_totalBytes);
            failure.statusLine = Texts::transferFailedAt(sent, m_totalBytes);
            failure.delivered = sent;
            fail(failure);
        }
        return;
    }
    // Look again when the line should have taken what stands in the way, or
    // when the line would count as stalled; the port's own notifications
    // usually come first.
    const qint64 ahead = m_waiting == Waiting::ForDrain ? waiting : ChunkSize;
    // Transmit time for what must leave: the whole queue while draining, one chunk while waiting
    // for room, clamped to 1..1048576 bytes to fit an int.
    const int lineMs = m_control.lineMilliseconds(static_cast<int>(std::clamp<qint64>(ahead, 1, 1 << 20)));
    const int untilStalled = std::max<qint64>(1, limit - m_sinceLineMoved.elapsed());
    // The delay is the transmit time, but never past the moment the line would count as stalled
    // and never under 1 ms. Example: limit 5000, 4200 ms since the line moved, lineMs 2000 gives
    // an 800 ms timer.
    m_lineCheck.start(std::clamp(lineMs, 1, untilStalled));
}

void SerialLink::stopAtOnce()
{
    // Read while the port is still open, before close() discards the rest.
    const qint64 sent = delivered();
    m_waiting = Waiting::Nothing;
    close();
    emit gaveUp(sent);
}

void SerialLink::portFailed()
{
    // Without a failure text (a port closed underneath, or a drain that failed without one),
    // Texts::PortClosed gives the reason.
    const QString why = m_control.failure().isEmpty() ? Texts::PortClosed : m_control.failure();
    const qint64 sent = delivered();
    TransferFailure failure;
    failure.kind = TransferFailure::Kind::PortFailed;
    failure.message = why + QStringLiteral(".\n") + Texts::transferStoppedAt(sent, m_totalBytes);
    failure.statusLine = Texts::transferFailedAt(sent, m_totalBytes);
    failure.delivered = sent;
    fail(failure);
}

void SerialLink::fail(TransferFailure failure)
{
    // Every failure closes the port before it is emitted, so a handler of failed finds the link
    // closed.
    m_waiting = Waiting::Nothing;
    m_lineCheck.stop();
    close();
    emit failed(failure);
}

void SerialLink::close()
{
    // Several paths reach close(): fail(), closeNow(), stopAtOnce() and a finished drain. The flag
    // makes the port handled once per open.
    if (!m_open)
        return;
    m_open = false;
    m_control.setActivityHandler({});
    // After a complete drain nothing is left to drop; otherwise what still
    // waits is given up rather than waited for.
    if (m_control.bytesWaiting() > 0 || !m_control.failure().isEmpty())
        m_control.discardOutput();
    m_control.setPortOpen(false);
}

// Follows setUp()'s order: explicit path first, then pinned device, then whatever the port list
// maps the COM number to now.
QString SerialLink::device() const
{
    if (!m_port.devicePath().isEmpty())
        return QFileInfo(m_port.devicePath()).canonicalFilePath();  // behind a link such as /dev/serial/by-id/...
    if (!m_pinnedDevice.isEmpty())
        return DeviceNode::device(m_pinnedDevice);
    const std::optional<PortInfo> info = PortNames(m_places).port(m_control.commPort());
    // Empty when the COM number has no entry in the list.
    return info ? info->device : QString();
}

PortInfo SerialLink::serialPort() const
{
    // Starts from the port list's entry for the control's COM number, then checks it against the
    // device the control actually uses.
    PortInfo info;
    if (const std::optional<PortInfo> found = PortNames(m_control.places()).port(m_control.commPort()))
        info = *found;
    // Set even without an entry, so the result always carries the COM number.
    info.number = m_control.commPort();
    const QString chosen = m_control.portDevice();
    if (!chosen.isEmpty() && chosen != info.device) {
        // The name stands for another device by now.
        info = PortInfo();
        info.number = m_control.commPort();
        info.device = chosen;
    }
    return info;
}

QString SerialLink::historyDevice() const
{
    const PortInfo port = serialPort();
    // Both the device and its serial number come from serialPort(), so history names the device
    // the control really used.
    return serialDeviceDescription(port.device, port.serialNumber);
}

QStringList SerialLink::obstacles(const TransferFailure &failure) const
{
    // Only a failure to open can have something in the port's way; other kinds, or no
    // SerialObstacles, give an empty list.
    if (!m_obstacles || failure.kind != TransferFailure::Kind::PortNotOpened)
        return {};
    // The port as the system describes it: the device monitor's entry where
    // it follows the device, else the port list's.
    PortInfo port;
    port.number = m_control.commPort();
    // Until an entry matches, the port is described only by the device that failed.
    port.name = port.device = failure.device;
    const QList<PortInfo> known = m_monitor ? m_monitor->devices() + PortNames(m_places).allPorts()
                                            : PortNames(m_places).allPorts();
    // Monitor entries come first in the list and the loop keeps the first match.
    for (const PortInfo &p : known) {
        if (p.device == failure.device) {
            port = p;
            break;
        }
    }
    return m_obstacles->inTheWay(port, PortObstacles::Situation::CannotOpen, failure.portError, failure.group);
}

bool SerialLink::mayOpenSoon(const TransferFailure &failure) const
{
    // Only PortNotOpened with NoPermission or Busy qualifies.
    return failure.kind == TransferFailure::Kind::PortNotOpened
        && (failure.portError == CommError::Kind::NoPermission || failure.portError == CommError::Kind::Busy);
}

void SerialLink::probe()
{
    // Opened with the line settings, locked, and closed again: as a
    // transfer would find the port, without a byte on the line. Looking
    // touches nothing: a stale lock file stays, and the port is not opened,
    // as opening it would remove the file.
    const std::unique_ptr<SerialControl> control = makeSerialControl(m_places);
    // The probe works on its own control, freed on return, so the link's m_control stays as it
    // was.
    QString device;
    if (!m_port.devicePath().isEmpty()) {
        control->setPortDevice(m_port.devicePath());
        control->setPortName(m_port.devicePath());
        device = QFileInfo(m_port.devicePath()).canonicalFilePath();
    } else {
        const std::optional<PortInfo> info = PortNames(m_places).port(m_port.comNumber());
        device = info ? info->device : QString();
        // Unlike setUp(), the device always comes from the port list now, never from a pinned
        // device.
        setUpLine(*control, m_port.comNumber(), info ? info->device : QString());
    }
    // Set before the settings and the open, so both run look-only.
    control->setLookOnly(true);
    QString problem;
    QString note;
    try {
        control->setSettings(LineSettings);
        control->setPortOpen(true);
        control->setPortOpen(false);
        // The note is read only after a clean open and close.
        note = control->staleLockNote();
    } catch (const CommError &error) {
        // With what stands in the port's way, as a transfer tells it.
        TransferFailure failure;
        failure.kind = TransferFailure::Kind::PortNotOpened;
        failure.portError = error.kind();
        failure.device = error.device().isEmpty() ? device : error.device();
        failure.group = error.group();
        problem = QString::fromStdString(error.what());
        // Each obstacle for the failure a transfer would report gets its own line, and the
        // port-not-opened text comes last.
        for (const QString &cause : obstacles(failure))
            problem += QLatin1Char('\n') + cause;
        problem += QLatin1Char('\n') + Texts::portNotOpened(portName());
    }
    // One probed per call; on success the problem is empty.
    emit probed(device, problem, note);
}

QList<Links::Listed> SerialLink::listing(const SerialPlaces &places, bool look)
{
    // ports and stablePaths are kept index-aligned: one stable path per port, with numbered COM
    // ports first and then unnamed by-id links.
    QList<PortInfo> ports = PortNames(places).allPorts();
    QStringList stablePaths;
    for (const PortInfo &port : std::as_const(ports))
        stablePaths << PortSpec::stablePath(port.device, places.deviceFolder);
    const QDir byId(places.deviceFolder + QStringLiteral("/serial/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        // A link whose target cannot be resolved, or that a numbered port already names, is
        // skipped, so each device appears once.
        const QString device = link.canonicalFilePath();
        const bool named = std::any_of(ports.cbegin(), ports.cend(),
                                       [&](const PortInfo &p) { return p.device == device; });
        if (device.isEmpty() || named)
            continue;
        // Such a port has no number; its by-id path is both its name and its stable path.
        PortInfo unnumbered;
        unnumbered.name = link.absoluteFilePath();
        unnumbered.device = device;
        ports << unnumbered;
        stablePaths << unnumbered.name;
    }
    QList<Links::Listed> listed;
    for (int i = 0; i < ports.size(); ++i) {
        const PortInfo &port = ports.at(i);
        const QString stablePath = stablePaths.at(i);
        // What --port takes for it: a path with control characters it does
        // not take, so such a port goes by its device.
        const bool stablePathTaken = OutsideText::shown(stablePath) == stablePath;
        // Name choice: a COM number gives the COM name; otherwise the stable path if OutsideText
        // shows it unchanged; otherwise the raw device.
        const QString portName = port.number > 0 ? port.portName() : stablePathTaken ? stablePath : port.device;
        // Where it is plugged in: what a station keeps a COM name for.
        const QString placePath = PortSpec::placePath(port.device, places.deviceFolder);
        // Unnumbered ports are described afresh from their device, which is where the USB path
        // comes from.
        const PortInfo described = port.number > 0 ? port : PortNames(places).describeDevice(port.device);
        // Only looking (the bash completion asks on every Tab): nothing is
        // opened, so nothing is said of whether it opens.
        QString error;
        // When looking, each port is opened and closed once on a throwaway control, and any
        // CommError text becomes its error.
        if (look) {
            const std::unique_ptr<SerialControl> control = makeSerialControl(places);
            if (port.number > 0)
                control->setCommPort(port.number);
            else
                control->setPortName(stablePath);
            control->setPortDevice(port.device);
            try {
                control->setPortOpen(true);
                control->setPortOpen(false);
            } catch (const CommError &e) {
                error = QString::fromStdString(e.what());
            }
        }
        Links::Listed entry;
        // The shown form is the word; JSON keeps the raw name.
        entry.word = OutsideText::shown(portName);
        entry.jsonPort = portName;
        entry.jsonType = QStringLiteral("port");
        // Empty paths become JSON null rather than empty strings.
        entry.fields = QJsonObject{
            {QStringLiteral("device"), port.device},
            {QStringLiteral("stable_path"), stablePath.isEmpty() ? QJsonValue() : QJsonValue(stablePath)},
            {QStringLiteral("place"), placePath.isEmpty() ? QJsonValue() : QJsonValue(placePath)},
            {QStringLiteral("usb_path"), described.usbPath.isEmpty() ? QJsonValue() : QJsonValue(described.usbPath)},
            {QStringLiteral("name"), port.name},
            {QStringLiteral("description"), port.description},
            {QStringLiteral("manufacturer"), port.manufacturer},
            {QStringLiteral("serial_number"), port.serialNumber}};
        if (look) {
            entry.fields.insert(QStringLiteral("opens"), error.isEmpty());
            entry.fields.insert(QStringLiteral("error"), error.isEmpty() ? QJsonValue() : QJsonValue(error));
        }
        // A failed open adds its error in parentheses after the first line.
        const QString state = error.isEmpty() ? QString() : QStringLiteral("  (%1)").arg(error);
        QStringList details = Texts::portDetails(port.device, port.name, port.description, port.manufacturer,
                                                 port.serialNumber)
                                  .split(QLatin1Char('\n'));
        // An unnumbered port's stable path is already its name, so it is not repeated as a detail.
        if (!stablePath.isEmpty() && port.number > 0)
            details << Texts::stablePath(OutsideText::shown(stablePath));
        if (!placePath.isEmpty())
            details << Texts::placeLine(OutsideText::shown(placePath));
        if (!described.usbPath.isEmpty())
            details << Texts::usbPortLine(OutsideText::shown(described.usbPath));
        // split() always yields at least one line, so takeFirst() is valid. The first detail
        // shares the name's line, and the rest are indented under it.
        entry.lines << QStringLiteral("%1  %2%3").arg(OutsideText::shown(portName), details.takeFirst(), state);
        for (const QString &line : std::as_const(details))
            entry.lines << QStringLiteral("      %1").arg(line);
        listed << entry;
    }
    return listed;
}
