#include "Station.h"

#include "ports/PortPresence.h"
#include "ports/PortSpec.h"

#include <algorithm>

struct Station::Port
{
    enum class State {
        Waiting,   // for a machine: nothing there, or one settling
        Flashing,  // the owner is flashing it
        Retrying,  // its open was refused a moment ago; its machine tries again soon
        NotReady,  // it did not open; tried again when it changes
        Done,      // its machine has ended; waiting for it to be removed
    };
    QString name;
    State state = State::Waiting;
    bool present = false;
    QString identity;
    QElapsedTimer steady;  // since it last appeared or changed
    QElapsedTimer gone;    // since it last disappeared
    QElapsedTimer ready;   // since it was last made ready
    QTimer timer;          // the settling or the removal
};

Station::Station(std::unique_ptr<PortPresence> presence, int settleMs, QObject *parent)
    : QObject(parent)
    , m_presence(std::move(presence))
    , m_settleMs(settleMs)
{
    connect(m_presence.get(), &PortPresence::appeared, this, &Station::appeared);
    connect(m_presence.get(), &PortPresence::changed, this, &Station::changed);
    connect(m_presence.get(), &PortPresence::disappeared, this, &Station::disappeared);
}

Station::~Station() = default;

void Station::watch(const QList<PortSpec> &ports)
{
    for (const PortSpec &watched : ports) {
        const QString name = watched.text();
        auto port = std::make_unique<Port>();
        port->name = name;
        port->timer.setSingleShot(true);
        // A coarse timer may fire early; the settling time is a least.
        port->timer.setTimerType(Qt::PreciseTimer);
        Port *p = port.get();
        connect(&port->timer, &QTimer::timeout, this, [this, p] { timeUp(*p); });
        m_ports[name] = std::move(port);
    }
    m_presence->watch(ports);
}

Station::Port *Station::portOf(const QString &name)
{
    const auto it = m_ports.find(name);
    return it == m_ports.end() ? nullptr : it->second.get();
}

void Station::appeared(const QString &name, const QString &identity)
{
    Port *port = portOf(name);
    if (!port || m_stopped)
        return;
    port->present = true;
    port->identity = identity;
    port->steady.start();
    switch (port->state) {
    case Port::State::Retrying:
        emit retryCalledOff(name);
        [[fallthrough]];
    case Port::State::NotReady:
        port->state = Port::State::Waiting;
        [[fallthrough]];
    case Port::State::Waiting:
        port->timer.start(m_settleMs);
        break;
    case Port::State::Done:
        // Back before the settling time: the same machine, not the next.
        port->timer.stop();
        break;
    case Port::State::Flashing:
        break;
    }
}

void Station::changed(const QString &name, const QString &identity)
{
    // A device whose permissions, owner or node changed settles afresh.
    appeared(name, identity);
}

void Station::disappeared(const QString &name)
{
    Port *port = portOf(name);
    if (!port || m_stopped)
        return;
    port->present = false;
    port->gone.start();
    switch (port->state) {
    case Port::State::Waiting:
        port->timer.stop();
        break;
    case Port::State::Retrying:
        emit retryCalledOff(name);
        [[fallthrough]];
    case Port::State::NotReady:
        port->timer.stop();
        waitForMachine(*port);
        break;
    case Port::State::Done:
        port->timer.start(m_settleMs);
        break;
    case Port::State::Flashing:
        break;  // its transfer tells what that did
    }
}

void Station::timeUp(Port &port)
{
    if (m_stopped)
        return;
    switch (port.state) {
    case Port::State::Waiting: {
        // What has happened since the last look counts too.
        m_presence->lookNow();
        if (port.state != Port::State::Waiting || !port.present || port.timer.isActive())
            return;
        const qint64 left = m_settleMs - port.steady.elapsed();
        if (left > 0) {
            port.timer.start(static_cast<int>(left));
            return;
        }
        port.state = Port::State::Flashing;
        port.ready.start();
        emit ready(port.name, port.identity);
        return;
    }
    case Port::State::Done: {
        if (port.present)
            return;
        const qint64 left = m_settleMs - port.gone.elapsed();
        if (left > 0)
            port.timer.start(static_cast<int>(left));
        else
            waitForMachine(port);
        return;
    }
    case Port::State::Retrying:
    case Port::State::NotReady:
    case Port::State::Flashing:
        return;
    }
}

void Station::waitForMachine(Port &port)
{
    port.state = Port::State::Waiting;
    emit waitingForMachine(port.name);
}

void Station::machineDone(const QString &name)
{
    Port *port = portOf(name);
    if (!port || m_stopped)
        return;
    port->state = Port::State::Done;
    if (port->present) {
        emit waitingForRemoval(name);
        return;
    }
    // Gone during its transfer: gone long enough already, or soon.
    port->timer.start(static_cast<int>(std::max<qint64>(0, m_settleMs - port->gone.elapsed())));
}

qint64 Station::msSinceReady(const QString &name) const
{
    const auto it = m_ports.find(name);
    if (it == m_ports.end() || m_stopped || !it->second->present)
        return -1;
    return it->second->ready.elapsed();
}

void Station::retrying(const QString &name)
{
    if (Port *port = portOf(name); port && !m_stopped)
        port->state = Port::State::Retrying;
}

void Station::triedAgain(const QString &name)
{
    if (Port *port = portOf(name); port && port->state == Port::State::Retrying)
        port->state = Port::State::Flashing;
}

void Station::notOpened(const QString &name)
{
    Port *port = portOf(name);
    if (!port || m_stopped)
        return;
    if (!port->present) {
        waitForMachine(*port);
        return;
    }
    port->state = Port::State::NotReady;
}

void Station::stop()
{
    m_stopped = true;
    for (const auto &[name, port] : m_ports)
        port->timer.stop();
}
