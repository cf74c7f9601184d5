// On Windows the computer is kept awake with SetThreadExecutionState; the
// taskbar's progress and notifications are not shown.

#include "desktop/DesktopSession.h"

#include <windows.h>

namespace {

class WindowsDesktopSession : public DesktopSession
{
public:
    ~WindowsDesktopSession() override { release(); }

    void progress(int) override {}
    void transferEnded(Ending, const QString &, bool) override { release(); }
    void release() override
    {
        forgetHolders();
        letSleep();
    }

protected:
    // Windows keeps a thread's request until the same thread withdraws it:
    // both come from the event loop's thread.
    void keepAwake() override
    {
        if (!m_keptAwake)
            m_keptAwake = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
    }
    void letSleep() override
    {
        if (m_keptAwake)
            SetThreadExecutionState(ES_CONTINUOUS);
        m_keptAwake = false;
    }

private:
    bool m_keptAwake = false;
};

}  // namespace

std::unique_ptr<DesktopSession> DesktopSession::forThisSession()
{
    return std::make_unique<WindowsDesktopSession>();
}
