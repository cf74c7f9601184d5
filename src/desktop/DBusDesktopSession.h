#pragma once
// The desktop on Linux, over D-Bus: a systemd-logind block inhibitor
// (system bus) keeps the computer awake, the com.canonical.Unity.LauncherEntry
// signal shows the progress and org.freedesktop.Notifications tells the
// ending (session bus). No call ever waits for a bus.

#include "desktop/DesktopSession.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

class QDBusPendingCallWatcher;

class DBusDesktopSession : public DesktopSession
{
    Q_OBJECT
public:
    // The buses of this login session, as they become connected (Bus): no
    // call here ever waits for a bus.
    explicit DBusDesktopSession(QObject *parent = nullptr);
    // Buses of the caller's choice (tests run private ones).
    DBusDesktopSession(const QDBusConnection &systemBus, const QDBusConnection &sessionBus,
                       QObject *parent = nullptr);
    ~DBusDesktopSession() override;  // releases

    void progress(int percent) override;
    void transferEnded(Ending ending, const QString &text, bool notify) override;
    void release() override;

protected:
    void keepAwake() override;
    void letSleep() override;

private:
    void takeInhibitor();
    void dropInhibitor();
    void updateLauncher(double fraction, bool visible);
    void showNotification(const QString &text);

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    QDBusPendingCallWatcher *m_inhibitRequest = nullptr;  // logind has not answered yet
    QDBusUnixFileDescriptor m_inhibitor;                  // held while valid
    bool m_wantInhibitor = false;                         // a transfer holds its port or device
    int m_percent = -1;                                   // -1: the launcher shows nothing
};
