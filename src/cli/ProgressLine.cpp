#include "ProgressLine.h"

#include "cli/CliTexts.h"
#include "common/Formats.h"

#include <algorithm>

namespace Cli {

QString ProgressLine::bar(int percent, int width)
{
    const int filled = std::clamp(percent, 0, 100) * width / 100;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'))
        + QLatin1Char(']');
}

QString ProgressLine::fit(const QString &text, int width)
{
    return text.size() <= width ? text : text.left(std::max(0, width));
}

QString ProgressLine::make(int percent, qint64 taken, qint64 total, double elapsed, double left, int width,
                           const QString &prefix)
{
    const QString head = prefix.isEmpty() ? QString() : prefix + QLatin1Char(' ');
    const QString share = QStringLiteral("%1%").arg(percent, 3);
    // Numbers in fields of a steady width, so that the bar keeps its length
    // from one redraw to the next.
    const int digits = static_cast<int>(QString::number(total).size());
    const QString bytes = CliTexts::bytesOfTotal(QStringLiteral("%1").arg(taken, digits), total);
    const QString took = CliTexts::secondsTaken(QStringLiteral("%1").arg(oneDecimal(elapsed), 5));
    const QString remaining = CliTexts::secondsLeft(QStringLiteral("%1").arg(oneDecimal(left), 5));

    // The texts from the fullest to the shortest. The bar shortens first;
    // before the time taken would go, the bar goes instead.
    const QString tails[] = {bytes + took + remaining, bytes + took, bytes, QString()};
    for (int i = 0; i < 2; ++i) {
        const int room = width - head.size() - share.size() - tails[i].size() - 3;  // "[", "] "
        if (room >= ShortestBar)
            return head + bar(percent, std::min(room, FullBar)) + QLatin1Char(' ') + share + tails[i];
    }
    for (const QString &tail : tails) {
        if (head.size() + share.size() + tail.size() <= width)
            return head + share + tail;
    }
    return fit(head + share, width);
}

}  // namespace Cli
