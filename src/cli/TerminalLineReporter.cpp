#include "TerminalLineReporter.h"

#include "cli/CliTexts.h"
#include "cli/ProgressLine.h"

#include <algorithm>

namespace Cli {

TerminalLineReporter::TerminalLineReporter(Output &out, Output &err, const QList<PortSpec> &ports)
    : PlainLinesReporter(out, err, ports, false)
{
}

void TerminalLineReporter::progress(const QString &port, qint64 taken, qint64 total, double elapsed)
{
    m_sending = true;
    m_port = port;
    m_taken = taken;
    m_total = total;
    m_elapsed = elapsed;
    const int percent = shownPercent(taken, total);
    int &lastShown = m_lastShown[port];
    // At most once per percent.
    if (percent == lastShown && taken != total)
        return;
    lastShown = percent;
    const double left = secondsLeft(taken, total, elapsed);
    // One column is left free: a line that reaches the last column makes
    // some terminals start a new row. When the terminal lags, only the
    // newest line is drawn; the whole image always.
    drawLine(ProgressLine::make(percent, taken, total, elapsed, left, m_out.columns() - 1),
             taken == total ? Output::Kind::Message : Output::Kind::Redraw);
}

void TerminalLineReporter::programmingStarted(const QString &port, bool waiting)
{
    m_sending = false;
    PlainLinesReporter::programmingStarted(port, waiting);
}

void TerminalLineReporter::programmingLeft(const QString &, int seconds)
{
    drawLine(ProgressLine::fit(CliTexts::programmingLeft(seconds, 2), m_out.columns() - 1), Output::Kind::Redraw);
}

void TerminalLineReporter::ended(const QString &port, const QString &device, const Machine::Ending &ending)
{
    m_sending = false;
    PlainLinesReporter::ended(port, device, ending);
}

void TerminalLineReporter::endLine()
{
    if (!m_lineOpen)
        return;
    m_out.write(QStringLiteral("\n"));
    m_lineOpen = false;
    m_lineWidth = 0;
}

void TerminalLineReporter::drawLine(const QString &line, Output::Kind kind)
{
    // Over the line drawn before; spaces cover what any line before had
    // beyond (a redraw that waited for the terminal may have been replaced
    // by a newer one, so the widest counts).
    QString text = QLatin1Char('\r') + line;
    if (m_lineWidth > line.size())
        text += QString(m_lineWidth - line.size(), QLatin1Char(' '));
    m_out.write(text, kind);
    m_lineWidth = std::max(m_lineWidth, static_cast<int>(line.size()));
    m_lineOpen = true;
}

void TerminalLineReporter::terminalResized()
{
    if (!m_lineOpen)
        return;
    // A narrower terminal has wrapped the old line: start afresh below it.
    m_out.write(QStringLiteral("\n"));
    m_lineWidth = 0;
    if (m_sending) {
        m_lastShown[m_port] = -1;
        progress(m_port, m_taken, m_total, m_elapsed);
    }
}

}  // namespace Cli
