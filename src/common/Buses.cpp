/*
 * Gives the process one Bus per kind, which goes from Unknown to Probing (a BusProbe with a time
 * limit), then to Connecting on a detached thread, then to Connected or Missing; an empty address
 * goes straight to Missing. The thread's result comes back as a queued call, and
 * exitNowIfConnecting reads a counter of connects still under way.
 */
#include "Buses.h"

#include "BusProbe.h"

#include <QDBusError>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

namespace {
// Raised before a thread starts and lowered only once its result reaches the event loop, so it
// stays above zero for as long as connectToBus may still be running.
std::atomic<int> connectionsUnderWay{0};
QString keptSessionAddress;

QString connectionName(Bus::Kind kind)
{
    return kind == Bus::Kind::System ? QStringLiteral("flash-firmware-system")
                                     : QStringLiteral("flash-firmware-session");
}
}  // namespace

Bus::Bus(Kind kind)
    : m_kind(kind)
    , m_connection(QStringLiteral("flash-firmware-none"))
{
}

Bus &Bus::system()
{
    static Bus *bus = new Bus(Kind::System);  // lives as long as the process
    bus->begin();
    return *bus;
}

Bus &Bus::session()
{
    static Bus *bus = new Bus(Kind::Session);
    bus->begin();
    return *bus;
}

bool Bus::connecting()
{
    return connectionsUnderWay.load() > 0;
}

void Bus::exitNowIfConnecting(int status)
{
    if (!connecting())
        return;
    // _exit runs no atexit handlers and flushes no stdio buffers, so every open C stream is
    // flushed first.
    std::fflush(nullptr);
    ::_exit(status);
}

void Bus::keepSessionAddress(const QString &address)
{
    keptSessionAddress = address;
}

// Tried in order: a kept session address, then the environment variable, then the standard socket,
// but only when that file exists.
QString Bus::addressOf(Kind kind)
{
    if (kind == Kind::Session && !keptSessionAddress.isEmpty())
        return keptSessionAddress;
    const char *variable = kind == Kind::System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS";
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString socket = kind == Kind::System
        ? QStringLiteral("/run/dbus/system_bus_socket")
        : qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    // Without XDG_RUNTIME_DIR the socket would be "/bus", so a session bus gets no address rather
    // than that path.
    if (kind == Kind::Session && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    return QFileInfo::exists(socket) ? QStringLiteral("unix:path=") + socket : QString();
}

void Bus::begin()
{
    if (m_state != State::Unknown)
        return;
    m_address = addressOf(m_kind);
    if (m_address.isEmpty()) {
        m_state = State::Missing;
        return;
    }
    m_state = State::Probing;
    auto *probe = new BusProbe(this);
    connect(probe, &BusProbe::answered, this, [this, probe] {
        probe->deleteLater();
        connectInBackground();
    });
    connect(probe, &BusProbe::failed, this, [this, probe](const QString &why) {
        probe->deleteLater();
        qCInfo(lcDesktop) << "No bus at" << m_address << ":" << why;
        m_state = State::Missing;
    });
    probe->start(m_address, AnswerLimitMs);
}

void Bus::connectInBackground()
{
    m_state = State::Connecting;
    // Counted here, on the caller's side, so the count is already up before the thread starts.
    ++connectionsUnderWay;
    // Qt connects in its bus thread and makes the caller wait for it: here
    // a thread of ours waits, never the event loop. The bus has just
    // answered, so this normally takes a few milliseconds. `this` lives as
    // long as the process.
    std::thread([this, address = m_address, name = connectionName(m_kind)] {
        const QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        // Queued onto the Bus's own thread, so m_state and m_connection change only there; the
        // connection is carried by value.
        QMetaObject::invokeMethod(this, [this, connection] {
            --connectionsUnderWay;
            if (!connection.isConnected()) {
                qCInfo(lcDesktop) << "No bus at" << m_address << ":" << connection.lastError().message();
                m_state = State::Missing;
                return;
            }
            m_connection = connection;
            m_state = State::Connected;
            emit becameConnected();
        }, Qt::QueuedConnection);
    }).detach();
}

void Bus::whenConnected(QObject *context, std::function<void(const QDBusConnection &)> use)
{
    if (m_state == State::Connected) {
        use(m_connection);
        return;
    }
    if (m_state == State::Missing)
        return;
    // Shared so that the lambda can disconnect itself after its first call; if `context` is
    // destroyed first, Qt drops the connection and `use` never runs.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &Bus::becameConnected, context, [this, once, use] {
        disconnect(*once);
        use(m_connection);
    });
}
