/*
 * Picks the reporter for a run's options and holds helpers shared by every form: the shown
 * percentage, the time left, a step in words and the summary table.
 */
#include "Reporter.h"

#include "cli/Arguments.h"
#include "cli/CliTexts.h"
#include "cli/JsonLinesReporter.h"
#include "cli/PlainLinesReporter.h"
#include "cli/QuietReporter.h"
#include "cli/TerminalBlockReporter.h"
#include "cli/TerminalLineReporter.h"
#include "common/Formats.h"
#include "common/OutsideText.h"

#include <algorithm>

namespace Cli {

std::unique_ptr<Reporter> makeReporter(const Options &options, Output &out, Output &err)
{
    std::unique_ptr<Reporter> reporter;
    // A station (--wait) counts as several even with one port, so its lines carry port names.
    const bool several = options.ports.size() > 1 || options.wait;
    // The block shows progress and cannot take lines between its redraws:
    // --quiet and --verbose get lines instead. A station, with one port or
    // several, keeps a line for each port too.
    const bool block = (options.ports.size() > 1 || options.wait) && out.drawsInPlace() && !options.quiet
        && !options.verbose;
    // JSON wins over every terminal form. Example: two ports with --verbose on a terminal gives
    // block false and several true, so plain lines.
    if (options.json)
        reporter = std::make_unique<JsonLinesReporter>(out, err);
    else if (block)
        reporter = std::make_unique<TerminalBlockReporter>(out, err, options.ports);
    else if (!several && out.drawsInPlace())
        reporter = std::make_unique<TerminalLineReporter>(out, err, options.ports);
    else
        reporter = std::make_unique<PlainLinesReporter>(out, err, options.ports, several);
    if (options.quiet)
        reporter = std::make_unique<QuietReporter>(std::move(reporter));
    return reporter;
}

// Below the total the result is capped at 99. Taken equal to or beyond the total gives 100, and so
// does an empty image with nothing taken.
int shownPercent(qint64 taken, qint64 total)
{
    // Rounded, the last chunks would show 100 too.
    return taken < total ? std::min(percentSent(taken, total), 99) : 100;
}

// Takes the pace so far as elapsed over taken. Example: 250 of 1000 bytes in 5 s gives 5 × 750 /
// 250 = 15 s. Nothing taken yet gives 0 rather than a division by zero.
double secondsLeft(qint64 taken, qint64 total, double elapsed)
{
    return taken > 0 ? elapsed * static_cast<double>(total - taken) / static_cast<double>(taken) : 0;
}

QString endingWord(Machine::Ending::Kind kind)
{
    return CliTexts::endingWord(kind);
}

// The detail goes through OutsideText::shown before any text is built. UsbCallFailed leaves the
// switch and takes the final return, and so does any kind not listed.
QString stepText(const PortStep &step)
{
    const QString detail = OutsideText::shown(step.detail);
    switch (step.kind) {
    case PortStep::Kind::LockTaken:
        return CliTexts::lockTaken(detail);
    case PortStep::Kind::Opened:
        return CliTexts::opened(detail);
    case PortStep::Kind::LineSettingsApplied:
        return CliTexts::lineSettingsApplied(detail);
    case PortStep::Kind::Drained:
        return CliTexts::drained(detail);
    case PortStep::Kind::Closed:
        return CliTexts::closed(detail);
    case PortStep::Kind::LockReleased:
        return CliTexts::lockReleased(detail);
    case PortStep::Kind::UsbCallFailed:
        break;
    }
    return CliTexts::usbCallFailed(detail);
}

// The header row counts toward the column widths, so a column is never narrower than its heading.
// A row whose device is empty shows "-" instead.
QString summaryTable(const QList<SummaryRow> &rows)
{
    QList<QStringList> table{CliTexts::summaryHeader()};
    for (const SummaryRow &row : rows)
        table << QStringList{row.port, row.device.isEmpty() ? QStringLiteral("-") : OutsideText::shown(row.device),
                             endingWord(row.kind), QString::number(row.bytes), oneDecimal(row.seconds)};
    QList<int> widths(table.first().size(), 0);
    for (const QStringList &row : std::as_const(table))
        for (int i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], static_cast<int>(row[i].size()));
    QString text;
    for (const QStringList &row : std::as_const(table)) {
        QString line;
        for (int i = 0; i < row.size(); ++i) {
            // Numbers to the right, words to the left.
            const bool number = i >= 3;
            line += (number ? row[i].rightJustified(widths[i]) : row[i].leftJustified(widths[i]))
                + (i + 1 < row.size() ? QStringLiteral("  ") : QString());
        }
        // Whitespace at either end of the joined line is dropped, so no line ends in padding.
        text += line.trimmed() == line ? line : line.trimmed();
        text += QLatin1Char('\n');
    }
    return text;
}

}  // namespace Cli
