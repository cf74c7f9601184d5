#pragma once
// Number forms and the texts built from them during a transfer.

#include <QLocale>
#include <QString>
#include <QtGlobal>

// Numbers on screen take the form of the language the texts are shown in: a
// decimal comma in German, French and Spanish, the program's own decimal
// point in English. Translations::install() sets it with the catalogue it
// loads; without one it is the program's own form. Data (JSON, the history
// file) never takes it.
void setNumberLocale(const QLocale &locale);
QLocale numberLocale();

// A number with one leading character for its sign: a blank for zero and
// positive numbers, a minus for negative ones (" 262404", "-3").
QString signedNumber(qint64 n);

// "##0.0" in the operator's number form: one decimal place, at least one
// integer digit, no separators ("41.3", in German "41,3").
QString oneDecimal(double value);
// `places` decimal places in the operator's number form, no separators.
QString decimal(double value, int places);
// "##0.0" with a decimal point whatever the language: the form of data.
QString oneDecimalPoint(double value);

// Rounds to the nearest whole number, halves to the even neighbour.
qint64 roundHalfEven(double value);

// Share of the file sent, 0..100, halves to even. A file that grew after the
// check never takes the share past 100.
int percentSent(qint64 sentBytes, qint64 totalBytes);

// The window's progress line, " 37% of  262404 bytes in 41.3 seconds", and
// the first one of a transfer, "Sending... -  0% of  262404 bytes in 0.0
// seconds": share and size in signed-number form, the seconds in the
// operator's number form.
QString progressLine(int percent, qint64 totalBytes, double elapsedSeconds);
QString firstProgressLine(int percent, qint64 totalBytes, double elapsedSeconds);

// The duration of a whole transfer: whole seconds, or whole minutes above
// 100 seconds, halves to even.
struct FinishTime
{
    qint64 value = 0;
    bool minutes = false;
};
FinishTime finishTime(double elapsedSeconds);

// "Finished in 95.0 seconds!" or "Finished in 4.0 minutes!", the number in
// the operator's form.
QString finishReport(FinishTime time);
