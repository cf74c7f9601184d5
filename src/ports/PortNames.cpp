#include "PortNames.h"

// Which device each COM name stands for is the platform's
// (PortNames_linux.cpp: the device folder and sysfs; PortNames_win.cpp: the
// system's own COM names).

PortNames::PortNames(SerialPlaces places)
    : m_places(std::move(places))
{
}

bool PortNames::naturalLess(const QString &a, const QString &b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i;
            int ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare the digit runs as numbers: strip leading zeros, then
            // the longer run is the larger number.
            QStringView na = QStringView(a).mid(i, ei - i);
            QStringView nb = QStringView(b).mid(j, ej - j);
            while (na.size() > 1 && na.front() == QLatin1Char('0'))
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == QLatin1Char('0'))
                nb = nb.mid(1);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (const int c = na.compare(nb); c != 0)
                return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

std::optional<PortInfo> PortNames::port(int number) const
{
    for (const PortInfo &info : allPorts())
        if (info.number == number)
            return info;
    return std::nullopt;
}
