#include "BusProbe.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <systemd/sd-bus.h>

namespace {

struct CloseBus
{
    // Without flushing first: that could wait for the bus.
    void operator()(sd_bus *bus) const { sd_bus_close_unref(bus); }
};
using OwnedBus = std::unique_ptr<sd_bus, CloseBus>;

QString reasonOf(int negativeErrno)
{
    return QString::fromLocal8Bit(std::strerror(-negativeErrno));
}

// The entries of a D-Bus address that name a local socket, in their order.
QByteArray localPartOf(const QString &address)
{
    QStringList local;
    for (const QString &one : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (one.startsWith(QLatin1String("unix:")))
            local.append(one);
    }
    return local.join(QLatin1Char(';')).toUtf8();
}

// Starts connecting to the bus at `address` as its client: sd-bus then
// authenticates and says Hello as the socket allows. Nothing here waits.
OwnedBus startConnecting(const QString &address, QString *why)
{
    const QByteArray local = localPartOf(address);
    if (local.isEmpty()) {
        *why = QStringLiteral("no address of a local bus");
        return nullptr;
    }
    sd_bus *made = nullptr;
    int r = sd_bus_new(&made);
    OwnedBus bus(made);
    if (r >= 0)
        r = sd_bus_set_address(made, local.constData());
    if (r >= 0)
        r = sd_bus_set_bus_client(made, 1);
    if (r >= 0)
        r = sd_bus_start(made);
    if (r < 0) {
        *why = reasonOf(r);
        return nullptr;
    }
    return bus;
}

// Lets sd-bus act on everything the bus has said so far. Negative (an
// errno) once the connection is lost or the bus broke the protocol.
int processAll(sd_bus *bus)
{
    int r;
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    return r;
}

// What is left of `deadline`, in the microseconds sd-bus counts in; never 0,
// which sd-bus reads as "its own default".
uint64_t usecLeft(const QDeadlineTimer &deadline)
{
    return uint64_t(qMax<qint64>(1, deadline.remainingTimeNSecs() / 1000));
}

// Waits, blocking, until the bus has answered Hello or the deadline has
// passed.
bool readyBefore(sd_bus *bus, const QDeadlineTimer &deadline)
{
    for (;;) {
        if (processAll(bus) < 0)
            return false;
        if (sd_bus_is_ready(bus) > 0)
            return true;
        if (deadline.hasExpired())
            return false;
        const int r = sd_bus_wait(bus, usecLeft(deadline));
        if (r < 0 && r != -EINTR)
            return false;
    }
}

// The session bus's questions that Qt's accessibility bridge (Qt 6's
// linux/dbusconnection.cpp) asks as soon as the first widget is made,
// each waiting for its answer without a time limit, asked here with the
// time that is left before `deadline`. True when every one was answered.
bool answersAccessibilityQuestions(sd_bus *bus, const QDeadlineTimer &deadline)
{
    const char *const A11yService = "org.a11y.Bus";
    const char *const A11yPath = "/org/a11y/bus";
    sd_bus_message *reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int registered = 0;

    // Is the accessibility service there at all?
    sd_bus_set_method_call_timeout(bus, usecLeft(deadline));
    int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", &error, &reply, "s", A11yService);
    if (r >= 0)
        r = sd_bus_message_read(reply, "b", &registered);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (r < 0)
        return false;
    if (!registered)
        return true;

    // Is a screen reader or another assistive program in use?
    int enabled = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    for (const char *property : {"ScreenReaderEnabled", "IsEnabled"}) {
        if (enabled)
            break;
        sd_bus_set_method_call_timeout(bus, usecLeft(deadline));
        r = sd_bus_get_property_trivial(bus, A11yService, A11yPath, "org.a11y.Status", property, &error, 'b',
                                        &enabled);
        sd_bus_error_free(&error);
        if (r < 0)
            return false;
    }
    if (!enabled)
        return true;

    // Then Qt connects to the accessibility bus, again waiting for it.
    const char *a11yBusAddress = nullptr;
    sd_bus_set_method_call_timeout(bus, usecLeft(deadline));
    r = sd_bus_call_method(bus, A11yService, A11yPath, A11yService, "GetAddress", &error, &reply, nullptr);
    if (r >= 0)
        r = sd_bus_message_read(reply, "s", &a11yBusAddress);
    const QString a11yAddress = r >= 0 ? QString::fromUtf8(a11yBusAddress) : QString();
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (r < 0)
        return false;
    QString why;
    const OwnedBus a11yBus = startConnecting(a11yAddress, &why);
    return a11yBus && readyBefore(a11yBus.get(), deadline);
}

}  // namespace

bool BusProbe::answersQtWithin(const QString &address, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    QString why;
    const OwnedBus bus = startConnecting(address, &why);
    return bus && readyBefore(bus.get(), deadline) && answersAccessibilityQuestions(bus.get(), deadline);
}

BusProbe::BusProbe(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] { end(false, QStringLiteral("the bus did not answer in time")); });
}

BusProbe::~BusProbe()
{
    CloseBus()(m_bus);
}

void BusProbe::start(const QString &address, int limitMs)
{
    m_limit.start(limitMs);
    QString why;
    OwnedBus bus = startConnecting(address, &why);
    if (!bus) {
        // Reported from the event loop, like every other ending.
        QTimer::singleShot(0, this, [this, why] { end(false, why); });
        return;
    }
    m_bus = bus.release();
    const int fd = sd_bus_get_fd(m_bus);
    m_readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    m_writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &BusProbe::step);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &BusProbe::step);
    QTimer::singleShot(0, this, &BusProbe::step);
}

void BusProbe::step()
{
    if (!m_bus)
        return;
    const int r = processAll(m_bus);
    if (r < 0) {
        end(false, QStringLiteral("the bus broke off: ") + reasonOf(r));
        return;
    }
    if (sd_bus_is_ready(m_bus) > 0) {
        end(true, QString());
        return;
    }
    // sd-bus says when it has something to write (the authentication, Hello).
    const int events = sd_bus_get_events(m_bus);
    m_writable->setEnabled(events > 0 && (events & POLLOUT));
}

void BusProbe::end(bool ok, const QString &why)
{
    m_limit.stop();
    // This may run inside a notifier's own signal.
    for (std::unique_ptr<QSocketNotifier> *notifier : {&m_readable, &m_writable}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
    CloseBus()(m_bus);
    m_bus = nullptr;
    if (ok)
        emit answered();
    else
        emit failed(why);
}
