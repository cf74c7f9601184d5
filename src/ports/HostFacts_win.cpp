// Windows has none of the causes that Linux can name for a port in the
// way: no ModemManager, no BRLTTY, no groups on devices, and no look at
// which other program holds a port (the port's own refusal, "in use",
// says what there is to say).

#include "PortObstacles.h"

namespace {
class WindowsFacts : public SystemFacts
{
public:
    bool modemManagerRunning() const override { return false; }
    bool modemManagerIgnores(const PortInfo &) const override { return true; }
    bool brlttyRunning() const override { return false; }
    QString brlttyRules() const override { return {}; }
    QString userName() const override { return {}; }
    QStringList groupMembers(const QString &) const override { return {}; }
    bool processHasGroup(const QString &) const override { return true; }
    QList<Processes::Process> holders(const QString &) const override { return {}; }
};
}  // namespace

std::unique_ptr<SystemFacts> hostSystemFacts()
{
    return std::make_unique<WindowsFacts>();
}
