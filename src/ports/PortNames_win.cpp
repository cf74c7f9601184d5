// COM names on Windows: COMn is the system's COMn, as the serial ports'
// drivers list them under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, COM1 to
// COM255. Windows keeps no sysfs: a port is described as Device Manager
// shows it (SetupAPI: the ports class, each device's PortName and friendly
// name), else by the driver's own name for it (\Device\Serial0).

#include "PortNames.h"
#include "common/Texts.h"
#include "ports/PortSpec.h"

#include <windows.h>
// The ports class's GUID is defined here, in this one file.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <map>
#include <mutex>

namespace {
// The text of a registry string value or device property of `bytes`
// bytes, without the terminating zeros.
QString fromWide(const wchar_t *text, DWORD bytes)
{
    return QString::fromWCharArray(text, int(bytes / sizeof(wchar_t))).section(QChar(0), 0, 0);
}

QString deviceProperty(HDEVINFO set, SP_DEVINFO_DATA &device, DWORD property)
{
    wchar_t text[512];
    DWORD type = 0;
    DWORD bytes = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE *>(text),
                                             sizeof text - sizeof(wchar_t), &bytes)
        || type != REG_SZ)
        return {};
    return fromWide(text, bytes).trimmed();
}

struct Described
{
    QString description;
    QString manufacturer;
};

// What Device Manager shows of each port present, by its COM name: the
// friendly name ("USB Serial Port (COM12)"), else the device's description,
// and its maker. Empty where SetupAPI knows none (Wine may not).
std::map<QString, Described> deviceManagerNames()
{
    std::map<QString, Described> byName;
    const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return byName;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t portName[64];
        DWORD bytes = sizeof portName - sizeof(wchar_t);
        DWORD type = 0;
        const LONG read = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(portName),
                                             &bytes);
        ::RegCloseKey(key);
        if (read != ERROR_SUCCESS || type != REG_SZ)
            continue;
        Described described;
        described.description = deviceProperty(set, device, SPDRP_FRIENDLYNAME);
        if (described.description.isEmpty())
            described.description = deviceProperty(set, device, SPDRP_DEVICEDESC);
        described.manufacturer = deviceProperty(set, device, SPDRP_MFG);
        byName[fromWide(portName, bytes).trimmed().toUpper()] = described;
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return byName;
}

// Device Manager's names for the ports `present` (the system's list, as
// "\Device\Serial0=COM3" lines): asked again only when that list changed,
// since the window's device monitor looks at the ports every second.
std::map<QString, Described> deviceManagerNamesFor(const QStringList &present)
{
    static std::mutex lock;
    static QStringList asked;
    static std::map<QString, Described> answer;
    const std::lock_guard<std::mutex> guard(lock);
    if (present != asked) {
        answer = deviceManagerNames();
        asked = present;
    }
    return answer;
}
}  // namespace

QList<PortInfo> PortNames::allPorts() const
{
    std::map<int, PortInfo> byNumber;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return {};
    const int highest = ComNaming::windows().highest;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD valueNameLength = 256;
        wchar_t data[64];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG result = ::RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                            reinterpret_cast<BYTE *>(data), &dataBytes);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const QString name = fromWide(data, dataBytes);
        if (!name.startsWith(QLatin1String("COM")))
            continue;
        bool ok = false;
        const int number = QStringView(name).mid(3).toInt(&ok);
        if (!ok || number < 1 || number > highest)
            continue;
        PortInfo info;
        info.number = number;
        info.name = info.device = name;
        // The driver's own name for the port, until Device Manager's below.
        info.description = QString::fromWCharArray(valueName, int(valueNameLength));
        byNumber[number] = info;
    }
    ::RegCloseKey(key);
    if (byNumber.empty())
        return {};
    QStringList present;
    for (const auto &[number, info] : byNumber)
        present << info.description + QLatin1Char('=') + info.name;
    const std::map<QString, Described> shown = deviceManagerNamesFor(present);
    QList<PortInfo> found;
    for (auto &[number, info] : byNumber) {
        const auto described = shown.find(info.name.toUpper());
        if (described != shown.end() && !described->second.description.isEmpty()) {
            info.description = described->second.description;
            info.manufacturer = described->second.manufacturer;
        }
        found << info;
    }
    return found;
}

bool PortNames::numbersFollowAdapterOrder()
{
    return false;  // Windows keeps each port's number, wherever it is plugged in
}

QList<PortInfo> PortNames::ports() const
{
    QList<PortInfo> listed;
    for (const PortInfo &info : allPorts())
        if (info.number <= HighestListed)
            listed << info;
    return listed;
}

QList<PortInfo> PortNames::adapters() const
{
    return {};  // every serial port, built in or plugged in, has its COM name
}

PortInfo PortNames::describeDevice(const QString &path) const
{
    PortInfo info;
    info.name = info.device = path;
    return info;
}

ComNaming ComNaming::platform()
{
    return windows();
}
