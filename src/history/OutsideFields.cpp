// Text from outside the program as the history holds it: the guard that
// keeps a spreadsheet from running a field as a formula (a leading
// apostrophe), and the escape that keeps every file name, text or not.
// These are FlashHistory's own (declared in FlashHistory.h): the command
// line's JSON events write file names the same way. A file name made
// absolute is each system's own (OutsideFields_posix.cpp,
// OutsideFields_win.cpp).

#include "FlashHistory.h"

#include <cctype>

namespace {

bool runsAsFormula(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

}  // namespace

QString FlashHistory::harmlessField(const QString &field)
{
    if (!field.isEmpty() && (runsAsFormula(field.front()) || field.front() == QLatin1Char('\'')))
        return QLatin1Char('\'') + field;
    return field;
}

QString FlashHistory::plainField(const QString &field)
{
    return field.startsWith(QLatin1Char('\'')) ? field.mid(1) : field;
}

QString FlashHistory::escapedFileName(const QByteArray &name)
{
    // Valid UTF-8 runs go through as they are; a byte that starts no valid
    // sequence becomes \xHH.
    QString out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(name.constData());
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = bytes[i];
        int length = 0;
        char32_t least = 0;
        if (b < 0x80)
            length = 1;
        else if (b >= 0xc2 && b <= 0xdf)
            length = 2, least = 0x80;
        else if (b >= 0xe0 && b <= 0xef)
            length = 3, least = 0x800;
        else if (b >= 0xf0 && b <= 0xf4)
            length = 4, least = 0x10000;
        bool valid = length > 0 && i + length <= n;
        char32_t code = length == 1 ? b : (b & (0xff >> (length + 1)));
        for (int k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        valid = valid && code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
        if (!valid) {
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
            ++i;
        } else if (b == '\\') {
            out += QStringLiteral("\\\\");
            ++i;
        } else {
            out += QString::fromUtf8(name.constData() + i, length);
            i += length;
        }
    }
    return out;
}

QByteArray FlashHistory::unescapedFileName(const QString &escaped)
{
    const QByteArray text = escaped.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\\' && i + 1 < text.size() && text.at(i + 1) == '\\') {
            out += '\\';
            ++i;
        } else if (text.at(i) == '\\' && i + 3 < text.size() && text.at(i + 1) == 'x'
                   && std::isxdigit(static_cast<unsigned char>(text.at(i + 2)))
                   && std::isxdigit(static_cast<unsigned char>(text.at(i + 3)))) {
            out += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += text.at(i);
        }
    }
    return out;
}
