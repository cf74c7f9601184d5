#pragma once
// What a settings string such as "19200,n,8,2" asks of the line: the one
// reading of it that every serial control applies.

#include <QString>
#include <QtGlobal>

#include <optional>

struct SerialLine
{
    enum class Parity { None, Even, Odd, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };

    qint32 baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;

    // "baud,parity,data bits,stop bits": parity n, e, o, m or s (either
    // case), 5 to 8 data bits, 1, 1.5 or 2 stop bits. Nothing for a string
    // it cannot understand.
    static std::optional<SerialLine> parse(const QString &text);

    // Milliseconds the line needs for `bytes`, rounded up.
    int milliseconds(int bytes) const;
};
