/*
 * Formats numbers for the progress and finish lines through one process-wide locale. That locale
 * starts as C and has its group separator dropped whenever it is set. Percentages and finish times
 * round halves to even.
 */
#include "Formats.h"

#include "common/Texts.h"

#include <algorithm>
#include <cmath>

QString signedNumber(qint64 n)
{
    // A non-negative number gets a leading space where a minus would stand: 5 gives " 5" and -5
    // gives "-5".
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

namespace {
QLocale &numbers()
{
    static QLocale locale = QLocale::c();
    return locale;
}
}  // namespace

void setNumberLocale(const QLocale &locale)
{
    QLocale form = locale;
    // 262404, never 262.404 or 262 404: a byte count reads the same in every
    // language, and only the decimal separator changes.
    form.setNumberOptions(QLocale::OmitGroupSeparator);
    numbers() = form;
}

QLocale numberLocale()
{
    return numbers();
}

QString decimal(double value, int places)
{
    return numbers().toString(value, 'f', places);
}

QString oneDecimal(double value)
{
    return decimal(value, 1);
}

QString oneDecimalPoint(double value)
{
    return QString::number(value, 'f', 1);
}

qint64 roundHalfEven(double value)
{
    // The default floating-point rounding mode rounds halves to even.
    return static_cast<qint64>(std::nearbyint(value));
}

int percentSent(qint64 sentBytes, qint64 totalBytes)
{
    // A total of zero or less gives 0 instead of dividing by it.
    if (totalBytes <= 0)
        return 0;
    // For example, 1 of 8 bytes is 12.5, which rounds to 12, and 3 of 8 is 37.5, which rounds to
    // 38. The clamp holds a count above the total at 100.
    const qint64 p = roundHalfEven(static_cast<double>(sentBytes) / static_cast<double>(totalBytes) * 100.0);
    return static_cast<int>(std::clamp<qint64>(p, 0, 100));
}

QString progressLine(int percent, qint64 totalBytes, double elapsedSeconds)
{
    return Texts::progressLine(signedNumber(percent), signedNumber(totalBytes), oneDecimal(elapsedSeconds));
}

QString firstProgressLine(int percent, qint64 totalBytes, double elapsedSeconds)
{
    return Texts::sendingProgressLine(signedNumber(percent), signedNumber(totalBytes), oneDecimal(elapsedSeconds));
}

FinishTime finishTime(double elapsedSeconds)
{
    FinishTime t;
    t.value = roundHalfEven(elapsedSeconds);
    // Up to 100 seconds stays in seconds; 150 seconds becomes 2.5 minutes, which rounds to even,
    // so 2.
    if (t.value > 100) {
        t.value = roundHalfEven(static_cast<double>(t.value) / 60.0);
        t.minutes = true;
    }
    return t;
}

QString finishReport(FinishTime time)
{
    const QString value = oneDecimal(static_cast<double>(time.value));
    return time.minutes ? Texts::finishedInMinutes(value) : Texts::finishedInSeconds(value);
}
