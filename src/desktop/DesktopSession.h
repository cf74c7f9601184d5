#pragma once
// What the desktop learns about a transfer: the computer must not sleep or shut
// down while the machine is being flashed, the launcher entry shows the progress,
// and a notification tells an operator who looks elsewhere how it ended.
//
// On Linux: a systemd-logind block inhibitor (system bus), the
// com.canonical.Unity.LauncherEntry signal and org.freedesktop.Notifications
// (session bus). On Windows: SetThreadExecutionState. Where a service is
// missing the transfer goes on without it; no call ever waits for a bus.

#include "common/Ending.h"
#include "desktop/SleepBlock.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

class DesktopSession : public QObject, public SleepBlock
{
    Q_OBJECT
public:
    // The id of the program's desktop entry and of its AppStream entry,
    // after the maker's web address.
    static inline const QString DesktopEntryId = QStringLiteral("example.quivex.FlashFirmware");

    using Ending = EndingKind;

    // The buses of this login session, as they become connected (Bus): no
    // call here ever waits for a bus.
    explicit DesktopSession(QObject *parent = nullptr);
    // Buses of the caller's choice (tests run private ones).
    DesktopSession(const QDBusConnection &systemBus, const QDBusConnection &sessionBus,
                   QObject *parent = nullptr);
    ~DesktopSession() override;  // releases

    // Percent sent, 0..100; the launcher entry hears only of changes.
    virtual void progress(int percent);
    // The final ending: after the programming wait for a complete transfer (the
    // last byte sent is not the end), at once for a failure or a Stop. Clears the
    // launcher entry and lets the computer sleep again. With `notify` (the window
    // is not active) an ending worth a notification shows `text` in one;
    // a Stop never does.
    virtual void transferEnded(Ending ending, const QString &text, bool notify);
    // The program ends (Exit): let go of everything, without a notification.
    virtual void release();

protected:
    // A machine holds its port or device (see SleepBlock): the computer
    // stays awake until the last one lets go.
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
    bool m_keptAwake = false;                             // Windows
    int m_percent = -1;                                   // -1: the launcher shows nothing
};
