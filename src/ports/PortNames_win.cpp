// COM names on Windows: COMn is the system's COMn, as the serial ports'
// drivers list them under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM. Windows
// keeps no sysfs: a port is described by its name alone.

#include "PortNames.h"

#include <windows.h>

#include <map>

QList<PortInfo> PortNames::ports() const
{
    std::map<int, PortInfo> byNumber;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return {};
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
        const QString name = QString::fromWCharArray(data, int(dataBytes / sizeof(wchar_t))).section(QChar(0), 0, 0);
        if (!name.startsWith(QLatin1String("COM")))
            continue;
        bool ok = false;
        const int number = QStringView(name).mid(3).toInt(&ok);
        if (!ok || number < 1 || number > 9)
            continue;
        PortInfo info;
        info.number = number;
        info.name = info.device = name;
        // The driver's own name for the port, as Device Manager shows it.
        info.description = QString::fromWCharArray(valueName, int(valueNameLength));
        byNumber[number] = info;
    }
    ::RegCloseKey(key);
    QList<PortInfo> found;
    for (const auto &[number, info] : byNumber)
        found << info;
    return found;
}

bool PortNames::numbersFollowAdapterOrder()
{
    return false;  // Windows keeps each port's number, wherever it is plugged in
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

QString PortNames::sysfsFolder(const QString &) const
{
    return {};
}

void PortNames::describe(PortInfo &, const QString &) const
{
}
