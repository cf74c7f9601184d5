#pragma once
// Number forms and the texts built from them during a transfer.

#include <QString>
#include <QtGlobal>

// A number with one leading character for its sign: a blank for zero and
// positive numbers, a minus for negative ones (" 262404", "-3").
QString signedNumber(qint64 n);

// "##0.0": one decimal place, at least one integer digit, no separators.
QString oneDecimal(double value);

// Rounds to the nearest whole number, halves to the even neighbour.
qint64 roundHalfEven(double value);

// Share of the file sent, 0..100, halves to even. A file that grew after the
// check never takes the share past 100.
int percentSent(qint64 sentBytes, qint64 totalBytes);

// " 37% of  262404 bytes in 41.3 seconds"
QString progressLine(int percent, qint64 totalBytes, double elapsedSeconds);

// The duration of a whole transfer: whole seconds, or whole minutes above
// 100 seconds, halves to even.
struct FinishTime
{
    qint64 value = 0;
    bool minutes = false;
};
FinishTime finishTime(double elapsedSeconds);

// "Finished in 95.0 seconds!" or "Finished in 4.0 minutes!"
QString finishReport(FinishTime time);
