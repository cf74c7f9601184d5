/*
 * Reads a settings string part by part, trimming each part and returning nothing at the first one
 * it cannot read, and works out from the parsed fields how long a byte count takes on the line.
 */
#include "SerialLine.h"

#include <QStringList>

std::optional<SerialLine> SerialLine::parse(const QString &text)
{
    const QStringList f = text.split(QLatin1Char(','));
    if (f.size() != 4)
        return std::nullopt;
    bool ok = false;
    SerialLine s;
    s.baud = f[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return std::nullopt;
    const QString parity = f[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        s.parity = Parity::None;
    else if (parity == QLatin1String("e"))
        s.parity = Parity::Even;
    else if (parity == QLatin1String("o"))
        s.parity = Parity::Odd;
    else if (parity == QLatin1String("m"))
        s.parity = Parity::Mark;
    else if (parity == QLatin1String("s"))
        s.parity = Parity::Space;
    else
        return std::nullopt;
    s.dataBits = f[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        return std::nullopt;
    const QString stop = f[3].trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = StopBits::One;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = StopBits::OneAndHalf;
    else if (stop == QLatin1String("2"))
        s.stopBits = StopBits::Two;
    else
        return std::nullopt;
    return s;
}

int SerialLine::milliseconds(int bytes) const
{
    // start bit + data bits + parity + stop bits
    const int bitsPerByte = 1 + dataBits + (parity == Parity::None ? 0 : 1) + (stopBits == StopBits::One ? 1 : 2);
    // With 19200,n,8,2 a byte is 1+8+0+2 = 11 bits, so 512 bytes take (5,632,000 + 19,199) /
    // 19,200 = 294 ms; 1.5 stop bits count as 2, and the 64-bit product keeps large byte counts
    // from overflowing int.
    return static_cast<int>((static_cast<qint64>(bytes) * bitsPerByte * 1000 + baud - 1) / baud);
}
