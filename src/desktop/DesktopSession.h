#pragma once
// What the desktop learns about a transfer: the computer must not sleep or
// shut down while a machine is being flashed (the sleep block every machine
// holds), the launcher or taskbar entry shows the progress, and a
// notification tells an operator who looks elsewhere how it ended.
//
// Each platform has its own (DBusDesktopSession on Linux); forThisSession()
// makes the one of the platform the program runs on. Where a service is
// missing the transfer goes on without it; no call ever waits for it.

#include "common/Ending.h"
#include "desktop/SleepBlock.h"

#include <QObject>
#include <QString>

#include <memory>

class DesktopSession : public QObject, public SleepBlock
{
    Q_OBJECT
public:
    // The id of the program's desktop entry and of its AppStream entry,
    // after the maker's web address.
    static inline const QString DesktopEntryId = QStringLiteral("example.quivex.FlashFirmware");

    using Ending = EndingKind;

    // The desktop of this login session (DesktopSession_linux.cpp,
    // DesktopSession_win.cpp).
    static std::unique_ptr<DesktopSession> forThisSession();

    using QObject::QObject;

    // Percent sent, 0..100; the entry hears only of changes.
    virtual void progress(int percent) = 0;
    // The final ending: after the programming wait for a complete transfer (the
    // last byte sent is not the end), at once for a failure or a Stop. Clears the
    // entry and lets the computer sleep again. With `notify` (the window is not
    // active) an ending worth a notification shows `text` in one; a Stop never
    // does.
    virtual void transferEnded(Ending ending, const QString &text, bool notify) = 0;
    // The program ends (Exit): let go of everything, without a notification.
    virtual void release() = 0;
};
