// On Linux the desktop is reached over D-Bus.

#include "desktop/DBusDesktopSession.h"

std::unique_ptr<DesktopSession> DesktopSession::forThisSession()
{
    return std::make_unique<DBusDesktopSession>();
}
