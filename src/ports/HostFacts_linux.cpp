// The facts of this Linux system that say what stands in a serial port's
// way.

#include "HostFacts.h"

#include "common/Texts.h"
#include "common/Buses.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {
// The bus name that ModemManager owns while it runs; both the owner watch and the NameHasOwner
// question ask about it.
const QString ModemManagerService = QStringLiteral("org.freedesktop.ModemManager1");
}  // namespace

HostFacts::HostFacts(QObject *parent)
    : QObject(parent)
{
    // Nothing is watched until the shared system bus connects, so modemManagerRunning() stays
    // false until then.
    Bus::system().whenConnected(this, [this](const QDBusConnection &bus) { watchModemManager(bus); });
}

HostFacts::HostFacts(const QDBusConnection &systemBus, Places places, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
{
    // The given bus is watched at once; a bus that is not connected leaves ModemManager reported
    // as not running.
    watchModemManager(systemBus);
}

void HostFacts::watchModemManager(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return;
    // Reports each later start or stop of ModemManager: an empty new owner means it left the bus.
    auto *watcher = new QDBusServiceWatcher(ModemManagerService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                m_modemManager = !newOwner.isEmpty();
                emit modemManagerKnown(m_modemManager);
            });
    // Asked, never waited for: the answer comes from the event loop.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
    ask << ModemManagerService;
    // The question is bounded by Bus::AnswerLimitMs. On an error, a timeout included,
    // m_modemManager keeps its value and no signal is emitted.
    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(ask, Bus::AnswerLimitMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<bool> reply = *call;
        if (!reply.isError()) {
            m_modemManager = reply.value();
            emit modemManagerKnown(m_modemManager);
        }
        call->deleteLater();
    });
}

bool HostFacts::modemManagerIgnores(const PortInfo &port) const
{
    // Only the exact value "1" counts. A device without the property, or a system without libudev,
    // gives an empty value, which means ModemManager may probe it.
    return m_places.udev->value(port.device, "ID_MM_DEVICE_IGNORE") == QLatin1String("1");
}

bool HostFacts::brlttyRunning() const
{
    // Looks for a process named brltty among those under procRoot, so tests can point it at a
    // folder of their own.
    return Processes::running(QStringLiteral("brltty"), m_places.procRoot);
}

QString HostFacts::brlttyRules() const
{
    QString text;
    for (const QString &folder : m_places.udevRules) {
        const QDir dir(folder);
        // Missing folders and unreadable files are skipped. Each file's text gets a newline so its
        // last line never joins the next file's first.
        for (const QString &file : dir.entryList({QStringLiteral("*brltty*.rules")}, QDir::Files)) {
            QFile rules(dir.filePath(file));
            if (rules.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(rules.readAll()) + QLatin1Char('\n');
        }
    }
    return text;
}

QString HostFacts::userName() const
{
    // Empty when this user id has no entry in the password database.
    if (const struct passwd *user = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return {};
}

QStringList HostFacts::groupMembers(const QString &group) const
{
    QStringList members;
    // An unknown group gives an empty list. gr_mem names only the users listed as members.
    const struct group *entry = ::getgrnam(group.toLocal8Bit().constData());
    if (!entry)
        return members;
    const gid_t gid = entry->gr_gid;
    for (char **member = entry->gr_mem; member && *member; ++member)
        members << QString::fromLocal8Bit(*member);
    // A user whose own group it is belongs to it as well.
    if (const struct passwd *user = ::getpwuid(::getuid()); user && user->pw_gid == gid)
        members << QString::fromLocal8Bit(user->pw_name);
    return members;
}

bool HostFacts::processHasGroup(const QString &group) const
{
    const struct group *entry = ::getgrnam(group.toLocal8Bit().constData());
    if (!entry)
        return false;
    // Checks the effective group first, then the supplementary groups. If the second getgroups()
    // count differs from the first, the answer is false.
    if (::getegid() == entry->gr_gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? count : 0);
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        for (gid_t g : groups)
            if (g == entry->gr_gid)
                return true;
    return false;
}

QList<Processes::Process> HostFacts::holders(const QString &device) const
{
    // Reads the processes under procRoot, so tests can hand in their own tree.
    return Processes::holding(device, m_places.procRoot);
}

