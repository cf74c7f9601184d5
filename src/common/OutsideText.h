#pragma once
// Text that comes from outside the program: lock files, process names,
// device and file names, and what udev, sysfs or the USB driver tell of a
// device (model, maker, serial number). Anyone can put control characters
// there: an escape sequence in a process name would clear the operator's
// screen or set the terminal's title, a carriage return or a newline would
// write over a line or fake one of its own.
//
// So such text is made harmless before it is shown, on a terminal and in
// the window alike: each control character is written as an escape, \n, \r
// and \t for those three and \xHH for every other one (ESC is \x1b, BEL
// \x07, DEL \x7f, the one-character CSI U+009B \x9b). A backslash stays as
// it is, so text that was made harmless once is unchanged when it passes
// here again. JSON output needs none of this: its writer escapes by itself
// and keeps the text exact.

#include <QByteArray>
#include <QString>

#include <algorithm>

namespace OutsideText {

inline QString shown(const QString &text)
{
    const auto isControl = [](QChar c) { return c.category() == QChar::Other_Control; };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!isControl(c)) {
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QLatin1String("\\t");
        } else {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

// Bytes from outside that stand for a name (a USB chip's serial number),
// shown as text that gives the same bytes back through bytesOf(): UTF-8
// where the bytes are UTF-8, each other byte written as \xHH (the Latin-1
// "caf\xe9" stays so), and control characters as shown() writes them.
inline QString fromBytes(const QByteArray &bytes)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes[i]);
        const int length = lead < 0x80 ? 1
            : (lead & 0xe0) == 0xc0    ? 2
            : (lead & 0xf0) == 0xe0    ? 3
            : (lead & 0xf8) == 0xf0    ? 4
                                       : 0;
        if (length > 0 && i + length <= bytes.size()) {
            // Valid UTF-8 comes back as the same bytes; anything else as
            // the replacement character.
            const QByteArray piece = bytes.mid(i, length);
            const QString decoded = QString::fromUtf8(piece);
            if (decoded.toUtf8() == piece) {
                text += decoded;
                i += length;
                continue;
            }
        }
        text += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
        ++i;
    }
    return shown(text);
}

// The bytes that text from fromBytes() or shown() stands for: \xHH is that
// byte, \n, \r and \t those characters, the rest UTF-8.
inline QByteArray bytesOf(const QString &text)
{
    const auto hex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    QByteArray bytes;
    QString plain;  // a run of characters, written as UTF-8 at once (surrogate pairs stay whole)
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        QByteArray escaped;
        int skip = 0;
        if (text[i] == QLatin1Char('\\') && next == QLatin1Char('x') && i + 3 < text.size() && hex(text[i + 2])
            && hex(text[i + 3])) {
            escaped.append(char(text.mid(i + 2, 2).toUInt(nullptr, 16)));
            skip = 3;
        } else if (text[i] == QLatin1Char('\\') && (next == QLatin1Char('n') || next == QLatin1Char('r') || next == QLatin1Char('t'))) {
            escaped.append(next == QLatin1Char('n') ? '\n' : next == QLatin1Char('r') ? '\r' : '\t');
            skip = 1;
        } else {
            plain += text[i];
            continue;
        }
        bytes += plain.toUtf8();
        plain.clear();
        bytes += escaped;
        i += skip;
    }
    return bytes + plain.toUtf8();
}

}  // namespace OutsideText
