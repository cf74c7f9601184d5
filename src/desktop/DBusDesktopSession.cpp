#include "DBusDesktopSession.h"

#include "common/Texts.h"
#include "common/Buses.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

// Off by default: a desktop without these services is normal, not a fault.
// QT_LOGGING_RULES="flash.desktop.info=true" shows why one is missing.
Q_LOGGING_CATEGORY(lcDesktop, "flash.desktop", QtWarningMsg)

namespace {

// The desktop entry (packaging/<id>.desktop) and the icon it names.
const QString DesktopEntry = DesktopSession::DesktopEntryId;
const QString IconName = QStringLiteral("flash-firmware");

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"), method);
}

}  // namespace

DBusDesktopSession::DBusDesktopSession(QObject *parent)
    : DBusDesktopSession(QDBusConnection(QStringLiteral("flash-firmware-none")),
                     QDBusConnection(QStringLiteral("flash-firmware-none")), parent)
{
    // The buses come when they have answered; until then, and for good if
    // they never do, the transfer goes on without them.
    Bus::system().whenConnected(this, [this](const QDBusConnection &bus) {
        m_systemBus = bus;
        if (m_wantInhibitor)
            takeInhibitor();
    });
    Bus::session().whenConnected(this, [this](const QDBusConnection &bus) {
        m_sessionBus = bus;
        if (m_percent >= 0)
            updateLauncher(m_percent / 100.0, true);
    });
}

DBusDesktopSession::DBusDesktopSession(const QDBusConnection &systemBus, const QDBusConnection &sessionBus,
                                       QObject *parent)
    : DesktopSession(parent), m_systemBus(systemBus), m_sessionBus(sessionBus)
{
}

DBusDesktopSession::~DBusDesktopSession()
{
    release();
}

void DBusDesktopSession::keepAwake()
{
    m_wantInhibitor = true;
    takeInhibitor();
}

void DBusDesktopSession::letSleep()
{
    dropInhibitor();
}

void DBusDesktopSession::progress(int percent)
{
    percent = qBound(0, percent, 100);
    if (percent == m_percent)
        return;
    m_percent = percent;
    updateLauncher(percent / 100.0, true);
}

void DBusDesktopSession::transferEnded(Ending ending, const QString &text, bool notify)
{
    release();
    if (notify && Endings::worthANotification(ending))
        showNotification(text);
}

void DBusDesktopSession::release()
{
    forgetHolders();
    if (m_percent >= 0) {
        m_percent = -1;
        updateLauncher(0.0, false);
    }
    dropInhibitor();
}

void DBusDesktopSession::takeInhibitor()
{
    if (m_inhibitor.isValid() || m_inhibitRequest || !m_systemBus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:shutdown:idle") << Texts::AppTitle << Texts::KeepAwakeReason.toString()
         << QStringLiteral("block");
    // Not waited for: logind answers at once, but a bus or logind that hangs must
    // not stall the window's event loop (a blocking call would wait up to 25 s).
    // The inhibitor counts from whenever the answer comes.
    m_inhibitRequest = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call), this);
    connect(m_inhibitRequest, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *request) {
        request->deleteLater();
        m_inhibitRequest = nullptr;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *request;
        if (reply.isError())
            qCInfo(lcDesktop) << "No sleep inhibitor:" << reply.error().message();
        else
            m_inhibitor = reply.value();
    });
}

void DBusDesktopSession::dropInhibitor()
{
    m_wantInhibitor = false;
    // An answer still to come is thrown away with its descriptor.
    delete m_inhibitRequest;
    m_inhibitRequest = nullptr;
    // logind ends the inhibitor when the last copy of its descriptor is closed.
    m_inhibitor = QDBusUnixFileDescriptor();
}

void DBusDesktopSession::updateLauncher(double fraction, bool visible)
{
    // Docks listen for this signal from any object path.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/flash_firmware"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    signal << QStringLiteral("application://%1.desktop").arg(DesktopEntry)
           << QVariantMap{{QStringLiteral("progress"), fraction}, {QStringLiteral("progress-visible"), visible}};
    m_sessionBus.send(signal);
}

void DBusDesktopSession::showNotification(const QString &text)
{
    if (!m_sessionBus.isConnected())
        return;
    // A notification server may read the body as markup, and the text can hold a
    // path or a system message that must show as it is: ask first.
    auto *capabilities = new QDBusPendingCallWatcher(
        m_sessionBus.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), this);
    connect(capabilities, &QDBusPendingCallWatcher::finished, this, [this, text](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusPendingReply<QStringList> reply = *answer;
        if (reply.isError()) {
            qCInfo(lcDesktop) << "No notification:" << reply.error().message();
            return;
        }
        const bool markup = reply.value().contains(QStringLiteral("body-markup"));
        QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
        notify << Texts::AppTitle << 0u << IconName << Texts::AppTitle << (markup ? text.toHtmlEscaped() : text)
               << QStringList() << QVariantMap{{QStringLiteral("desktop-entry"), DesktopEntry}} << -1;
        m_sessionBus.call(notify, QDBus::NoBlock);
    });
}
