#include "Machine.h"

#include "common/Texts.h"
#include "ports/PortNames.h"
#include "ports/PortObstacles.h"
#include "ports/QtSerialControl.h"
#include "transfer/Clock.h"
#include "transfer/D2xx.h"
#include "transfer/DeclareDLL.h"
#include "transfer/HistoryRecorder.h"
#include "common/Formats.h"
#include "ports/UsbDevices.h"

#include <QFileInfo>

struct Machine::OwnParts
{
    explicit OwnParts(const QString &deviceFolder)
        : serial(deviceFolder)
        , usb(library)
    {
    }
    QtSerialControl serial;
    d2xx::Library library;
    DeclareDLL usb;
    MonotonicClock clock;
};

namespace {
SerialPlaces placesIn(const QString &deviceFolder)
{
    SerialPlaces places;
    places.deviceFolder = deviceFolder;
    return places;
}
}  // namespace

Machine::Machine(const QString &port, const QString &deviceFolder, QObject *parent)
    : QObject(parent)
    , m_own(std::make_unique<OwnParts>(deviceFolder))
    , m_parts{m_own->serial, m_own->usb, m_own->clock, placesIn(deviceFolder), nullptr, QString()}
    , m_port(port)
    , m_portSpec(PortSpec::parse(port))
    , m_engine(std::make_unique<TransferEngine>(m_own->serial, m_own->usb, m_own->clock))
{
    if (!overUsb()) {
        QtSerialControl &serial = m_own->serial;
        if (m_portSpec.kind() == PortSpec::Kind::DevicePath) {
            serial.setPortDevice(m_portSpec.devicePath());
            serial.setPortName(m_portSpec.devicePath());
        } else {
            serial.setCommPort(m_portSpec.comNumber());
        }
        serial.setSettings(Texts::LineSettings);
    }
    m_own->serial.setStepHandler([this](const PortStep &s) { emit step(s); });
    // The driver's calls run in a thread of their own: their steps come
    // back to this machine's thread as events.
    m_own->usb.setStepHandler([this](const PortStep &s) {
        QMetaObject::invokeMethod(this, [this, s] { emit step(s); }, Qt::QueuedConnection);
    });
    connectEngine();
}

Machine::Machine(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_engine(std::make_unique<TransferEngine>(m_parts.serial, m_parts.usb, m_parts.clock))
{
    if (m_parts.history)
        m_recorder = HistoryRecorder::attach(*m_engine, *m_parts.history, m_parts.program);
    connectEngine();
}

void Machine::setPort(const PortSpec &port)
{
    m_portSpec = port;
    m_port = port.text();
}

void Machine::pinDevice(const QString &device)
{
    if (!m_own || overUsb())
        return;
    m_own->serial.setPortDevice(device);
    m_pinnedDevice = device;
}

void Machine::connectEngine()
{
    TransferEngine *engine = m_engine.get();
    connect(engine, &TransferEngine::opened, this, [this] {
        if (overUsb() && !m_parts.usb.deviceOpen())
            return;  // the failure follows at once
        if (overUsb()) {
            m_device = !m_portSpec.usbPath().isEmpty() ? QStringLiteral("USB chip at ") + m_portSpec.usbPath()
                : !usbSerial().isEmpty()           ? QStringLiteral("USB chip ") + usbSerial()
                                                   : QStringLiteral("USB");
        } else if (m_portSpec.kind() == PortSpec::Kind::DevicePath) {
            // The device behind a link such as /dev/serial/by-id/...
            m_device = QFileInfo(m_portSpec.devicePath()).canonicalFilePath();
        } else if (!m_pinnedDevice.isEmpty()) {
            m_device = QFileInfo(m_pinnedDevice).canonicalFilePath();
        } else {
            const std::optional<PortInfo> info = PortNames(m_parts.places).port(m_parts.serial.commPort());
            m_device = info ? info->device : QString();
        }
        emit opened();
    });
    connect(engine, &TransferEngine::progress, this, &Machine::progress);
    connect(engine, &TransferEngine::programmingStarted, this, &Machine::programmingStarted);
    connect(engine, &TransferEngine::programmingTick, this,
            [this](int done, int inAll) { emit programmingLeft(inAll - done); });
    connect(engine, &TransferEngine::finished, this, [this](FinishTime time, double elapsed) {
        Ending e;
        e.kind = Ending::Kind::Finished;
        e.message = finishReport(time);
        e.statusLine = e.message;
        e.delivered = m_engine->totalBytes();
        e.seconds = elapsed;
        e.wholeImage = true;
        e.finishTime = time;
        end(e);
    });
    connect(engine, &TransferEngine::stopped, this, [this](qint64 delivered) {
        Ending e;
        e.kind = Ending::Kind::Stopped;
        e.message = Texts::stoppedWhileSending(delivered, m_engine->totalBytes());
        e.statusLine = Texts::stoppedWhileSendingShort(delivered, m_engine->totalBytes());
        e.delivered = delivered;
        e.seconds = m_engine->elapsed();
        end(e);
    });
    connect(engine, &TransferEngine::failed, this, [this](const TransferFailure &failure) {
        Ending e;
        e.kind = failure.nothingOpened() ? Ending::Kind::NotOpened : Ending::Kind::Failed;
        e.mayOpenSoon = failure.kind == TransferFailure::Kind::UsbNotOpened
            || (failure.kind == TransferFailure::Kind::PortNotOpened
                && (failure.portError == CommError::Kind::NoPermission || failure.portError == CommError::Kind::Busy));
        e.message = failure.message;
        e.failure = failure;
        if (failure.kind == TransferFailure::Kind::PortNotOpened && m_facts) {
            PortInfo port;
            port.number = m_parts.serial.commPort();
            port.name = port.device = failure.device;
            for (const PortInfo &p : PortNames(m_parts.places).ports())
                if (p.device == failure.device)
                    port = p;
            for (const QString &cause : PortObstacles::causes(*m_facts, port, PortObstacles::Situation::CannotOpen,
                                                              failure.portError, failure.group))
                e.message += QLatin1Char('\n') + cause;
        }
        e.statusLine = failure.statusLine;
        e.delivered = failure.delivered;
        e.seconds = m_engine->elapsed();
        end(e);
    });
}

Machine::~Machine() = default;

qint64 Machine::totalBytes() const
{
    return m_engine->totalBytes();
}

bool Machine::running() const
{
    return !m_ended && m_engine->running();
}

QString Machine::usbChipEntry(const d2xx::FtdiDevice &chip, const QList<d2xx::FtdiDevice> &attached)
{
    QString entry = d2xx::usbPortOf(chip, attached).shellWord();
    entry += QStringLiteral("  ") + Texts::usbChipLine(chip.description, chip.serialNumber, chip.port);
    QStringList more;
    const QString product = QStringLiteral("0403:%1").arg(chip.product);
    more << (chip.node.isEmpty() ? product : Texts::usbProductAtNode(product, chip.node));
    if (chip.heldBySerialDriver)
        more << Texts::heldBySerialDriverAs(chip.serialPorts.join(QStringLiteral(", ")));
    // What sysfs and the driver tell of the chip come from outside.
    return OutsideText::shown(entry + QStringLiteral(" (%1)").arg(more.join(QStringLiteral(", "))));
}

bool Machine::start(const TransferJob &job)
{
    m_ended = false;
    m_ending = Ending();
    m_device.clear();
    TransferJob mine = job;
    mine.port = overUsb() ? TransferJob::Port::Usb : TransferJob::Port::Serial;
    mine.usbSerial = usbSerial();
    mine.usbPath = m_portSpec.usbPath();
    mine.portName = m_portSpec.devicePath();
    const bool byPlainUsb = m_portSpec.kind() == PortSpec::Kind::AnyUsb;
    const bool bySerial = m_portSpec.kind() == PortSpec::Kind::UsbSerial;
    TransferEngine::UsbChipCheck check;
    if (!m_ownerChoosesChip && (byPlainUsb || bySerial)) {
        // The driver's device 0 is only right while it is the only chip, and
        // a serial number only while no other chip shares it. The engine
        // asks the driver's list in its thread.
        const PortSpec named = m_portSpec;
        check = [named](const QList<d2xx::FtdiDevice> &chips) {
            TransferFailure refused;
            const QList<d2xx::FtdiDevice> answering = d2xx::chipsNamedBy(named, chips);
            if (answering.size() <= 1)
                return refused;
            QStringList entries;
            for (const d2xx::FtdiDevice &chip : answering)
                entries << QStringLiteral("  ") + usbChipEntry(chip, chips);
            refused.kind = TransferFailure::Kind::UsbChipNotNamed;
            if (named.kind() == PortSpec::Kind::AnyUsb) {
                refused.message = Texts::usbSeveralChips(chips.size(), entries.join(QLatin1Char('\n')));
                refused.statusLine = Texts::SeveralChipsNoneNamedShort;
            } else {
                refused.message =
                    Texts::usbSerialShared(named.serialNumber(), answering.size(), entries.join(QLatin1Char('\n')));
                refused.statusLine = Texts::SeveralChipsShareSerialShort;
            }
            return refused;
        };
    }
    m_engine->setUsbChipCheck(check);
    return m_engine->start(mine);
}

void Machine::stop()
{
    if (!running())
        return;
    if (m_engine->sending() && !m_engine->wholeImageHandedOver()) {
        if (!m_engine->stopRequested()) {
            m_engine->stop();
            emit stopping();
        }
        return;
    }
    // The machine has the whole image and is programming its flash (or the
    // chip is still being closed after it): the wait ends, the warning stays.
    const double seconds = m_engine->elapsed();
    m_engine->abandon();
    Ending e;
    e.kind = Ending::Kind::Stopped;
    e.message = Texts::stoppedInProgrammingWait();
    e.statusLine = Texts::StoppedInProgrammingWaitShort;
    e.delivered = m_engine->totalBytes();
    e.seconds = seconds;
    e.wholeImage = true;
    end(e);
}

void Machine::end(Ending ending)
{
    if (m_ended)
        return;
    m_ended = true;
    m_ending = std::move(ending);
    emit ended(m_ending);
}
