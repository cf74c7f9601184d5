#pragma once
// The progress line on a terminal, made to fit its width: the bar shortens
// first, then goes; then the time left, the time taken and the byte counts
// go, so that the percentage is always shown.

#include <QString>
#include <QtGlobal>

namespace Cli {

struct ProgressLine
{
    static constexpr int FullBar = 30;
    static constexpr int ShortestBar = 10;

    // At most `width` characters (use the terminal's columns less one, so
    // that the cursor never wraps to a new row). `prefix` (a port's name)
    // comes first and is kept whole when it fits.
    static QString make(int percent, qint64 taken, qint64 total, double elapsed, double left, int width,
                        const QString &prefix = QString());
    // The bar alone, `width` characters between brackets.
    static QString bar(int percent, int width);
    // `text` cut to `width` characters.
    static QString fit(const QString &text, int width);
};

}  // namespace Cli
