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

}  // namespace OutsideText
