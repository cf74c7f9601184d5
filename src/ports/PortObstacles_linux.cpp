// What stands in a serial port's way on Linux, named from the system's
// facts.

#include "HostFacts.h"
#include "SerialControls.h"

#include "common/Texts.h"

#include <QRegularExpression>

namespace {
// Counts a port as a USB or ACM adapter when sysfs gave it a USB path, or when either its name or
// its resolved device ends in ttyUSBn or ttyACMn; /dev/com5 leading to /dev/ttyUSB0 matches
// through the device.
bool isSerialAdapter(const PortInfo &port)
{
    static const QRegularExpression adapter(QStringLiteral("/tty(USB|ACM)[0-9]+$"));
    return !port.usbPath.isEmpty() || adapter.match(port.name).hasMatch() || adapter.match(port.device).hasMatch();
}
}  // namespace

namespace PortObstacles {

// Compares the IDs as numbers, not text, so "0403" from sysfs matches "403" in an ENV{PRODUCT}
// rule, and an ID that is not hex makes it answer false at once. Each line that is not a comment
// is tried on its own. A line with an ENV{PRODUCT} match is judged by that form alone, even if it
// also carries ATTRS.
bool rulesClaim(const QString &rules, const QString &vendorId, const QString &productId)
{
    bool ok1 = false;
    bool ok2 = false;
    const uint vendor = vendorId.toUInt(&ok1, 16);
    const uint product = productId.toUInt(&ok2, 16);
    if (!ok1 || !ok2)
        return false;
    // Either form of a rule: ENV{PRODUCT}=="1a86/7523/*" (numbers without
    // leading zeros), or ATTRS{idVendor}=="1a86", ATTRS{idProduct}=="7523".
    static const QRegularExpression productEnv(
        QStringLiteral(R"re(ENV\{PRODUCT\}=="([0-9a-fA-F]+)/([0-9a-fA-F]+)/)re"));
    static const QRegularExpression vendorAttr(QStringLiteral(R"re(ATTRS?\{idVendor\}=="([0-9a-fA-F]+)")re"));
    static const QRegularExpression productAttr(QStringLiteral(R"re(ATTRS?\{idProduct\}=="([0-9a-fA-F]+)")re"));
    for (const QString &line : rules.split(QLatin1Char('\n'))) {
        const QString rule = line.trimmed();
        if (rule.startsWith(QLatin1Char('#')))
            continue;
        if (const auto m = productEnv.match(rule); m.hasMatch()) {
            if (m.captured(1).toUInt(nullptr, 16) == vendor && m.captured(2).toUInt(nullptr, 16) == product)
                return true;
            continue;
        }
        const auto v = vendorAttr.match(rule);
        const auto p = productAttr.match(rule);
        if (v.hasMatch() && p.hasMatch() && v.captured(1).toUInt(nullptr, 16) == vendor
            && p.captured(1).toUInt(nullptr, 16) == product)
            return true;
    }
    return false;
}

// A permission failure is explained only by a group gained after login, where the user is listed
// in the group but the process lacks it, and it returns at once. Otherwise a busy port lists each
// holding process. Then, whatever the situation, an adapter may add ModemManager, and any port
// with a vendor ID may add brltty.
QStringList causes(const SystemFacts &facts, const PortInfo &port, Situation situation, CommError::Kind kind,
                   const QString &group)
{
    QStringList found;
    if (situation == Situation::CannotOpen && kind == CommError::Kind::NoPermission) {
        const QString user = facts.userName();
        if (!group.isEmpty() && !user.isEmpty() && facts.groupMembers(group).contains(user)
            && !facts.processHasGroup(group))
            found << Texts::groupAddedAfterLogin(group);
        return found;
    }
    if (situation == Situation::CannotOpen && kind == CommError::Kind::Busy) {
        for (const Processes::Process &holder : facts.holders(port.device))
            found << Texts::portHeldByProcess(port.device, holder.name, holder.pid);
    }
    if (isSerialAdapter(port) && facts.modemManagerRunning() && !facts.modemManagerIgnores(port))
        found << Texts::modemManagerInTheWay(port.device);
    if (!port.vendorId.isEmpty() && facts.brlttyRunning()
        && rulesClaim(facts.brlttyRules(), port.vendorId, port.productId))
        found << Texts::brlttyInTheWay(port.device, port.vendorId + QLatin1Char(':') + port.productId);
    return found;
}

}  // namespace PortObstacles

std::unique_ptr<SerialObstacles> makeSerialObstacles()
{
    return std::make_unique<FactsObstacles>(std::make_shared<HostFacts>());
}
