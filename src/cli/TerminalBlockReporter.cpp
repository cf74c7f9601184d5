#include "TerminalBlockReporter.h"

#include "cli/CliTexts.h"
#include "cli/ProgressLine.h"
#include "common/OutsideText.h"

namespace Cli {

namespace {
// A port's line: its name, then `text`.
QString portLine(const QString &port, const QString &text)
{
    return QStringLiteral("%1  %2").arg(port, -4).arg(text);
}
}  // namespace

TerminalBlockReporter::TerminalBlockReporter(Output &out, Output &err, const QList<PortSpec> &ports)
    : PlainLinesReporter(out, err, ports, true)
{
    for (const QString &port : std::as_const(m_ports))
        m_lines.insert(port, portLine(port, CliTexts::BlockOpening));
}

void TerminalBlockReporter::imageNote(const QString &line)
{
    // Before the block, once for all.
    m_out.write(line + QLatin1Char('\n'));
}

void TerminalBlockReporter::begin()
{
    m_begun = true;
    drawBlock();
}

void TerminalBlockReporter::opened(const QString &port, const QString &)
{
    setLine(port, portLine(port, CliTexts::BlockSending));
}

void TerminalBlockReporter::progress(const QString &port, qint64 taken, qint64 total, double elapsed)
{
    const int percent = shownPercent(taken, total);
    int &lastShown = m_lastShown[port];
    if (percent == lastShown && taken != total)
        return;
    lastShown = percent;
    const double left = secondsLeft(taken, total, elapsed);
    setLine(port,
            ProgressLine::make(percent, taken, total, elapsed, left, m_out.columns() - 1,
                               QStringLiteral("%1 ").arg(port, -4)),
            taken == total ? Output::Kind::Message : Output::Kind::Redraw);
}

void TerminalBlockReporter::programmingStarted(const QString &port, bool waiting)
{
    if (waiting)
        setLine(port, portLine(port, CliTexts::BlockProgramming));
}

void TerminalBlockReporter::programmingLeft(const QString &port, int seconds)
{
    setLine(port, portLine(port, CliTexts::programmingLeft(seconds, 2)), Output::Kind::Redraw);
}

void TerminalBlockReporter::stopping(const QString &port)
{
    setLine(port, portLine(port, CliTexts::BlockStopping));
}

void TerminalBlockReporter::ended(const QString &port, const QString &, const Machine::Ending &ending)
{
    const bool finished = ending.kind == Machine::Ending::Kind::Finished;
    const QString text = finished ? ending.message : endingWord(ending.kind) + QStringLiteral(": ") + ending.statusLine;
    m_endings.insert(port, text);
    setLine(port, portLine(port, text));
    if (!finished)
        m_laterMessages << QStringLiteral("%1: %2").arg(port, ending.message);
}

void TerminalBlockReporter::failure(const QString &message)
{
    // Under the block it would be drawn over: kept for the end.
    if (m_blockDrawn > 0)
        m_laterMessages << message;
    else
        PlainLinesReporter::failure(message);
}

void TerminalBlockReporter::attached(const QString &port, const QString &identity)
{
    setLine(port, portLine(port, CliTexts::machineAttached(OutsideText::shown(identity))));
}

void TerminalBlockReporter::waiting(const QString &port, Waiting what)
{
    // The last machine's ending stays in view until it is unplugged.
    QString text = what == Waiting::FirstMachine  ? CliTexts::WaitingForMachine
                 : what == Waiting::NextMachine ? CliTexts::WaitingForNextMachine
                                                : CliTexts::WaitingForRemoval;
    if (what == Waiting::Removal && m_endings.contains(port))
        text = m_endings.value(port) + QStringLiteral("; ") + text;
    setLine(port, portLine(port, text));
}

void TerminalBlockReporter::notReady(const QString &port, const QString &why, bool retrying)
{
    // The line says why in short; the whole message follows the tally.
    const QString message = CliTexts::notReady(why, retrying);
    setLine(port, portLine(port, message.section(QLatin1Char('\n'), 0, 0)));
    if (!retrying)
        m_laterMessages << QStringLiteral("%1: %2").arg(port, message);
}

void TerminalBlockReporter::tally(int finished, int failed, int stopped)
{
    PlainLinesReporter::tally(finished, failed, stopped);
    blockOver();
}

void TerminalBlockReporter::portPlace(const QString &port, const QString &line, const QString &, const QString &)
{
    // Before the block, once for each port.
    m_out.write(OutsideText::shown(line) + QLatin1Char('\n'));
    Q_UNUSED(port);
}

void TerminalBlockReporter::summary(const QList<SummaryRow> &rows)
{
    PlainLinesReporter::summary(rows);
    blockOver();
}

void TerminalBlockReporter::blockOver()
{
    // What comes now goes out as it comes, under the block.
    m_begun = false;
    m_blockDrawn = 0;
    for (const QString &message : std::as_const(m_laterMessages))
        m_err.write(message + QLatin1Char('\n'));
    m_laterMessages.clear();
}

void TerminalBlockReporter::setLine(const QString &port, const QString &text, Output::Kind kind)
{
    m_lines[port] = text;
    if (m_begun)
        drawBlock(kind);
}

void TerminalBlockReporter::drawBlock(Output::Kind kind)
{
    // Back to the block's first line, then every line over its old one.
    QString text;
    if (m_blockDrawn > 0)
        text += QStringLiteral("\033[%1A").arg(m_blockDrawn);
    for (const QString &port : std::as_const(m_ports))
        text += QLatin1Char('\r') + ProgressLine::fit(m_lines.value(port), m_out.columns() - 1) + QStringLiteral("\033[K\n");
    // Only a redraw over a block already drawn may be replaced by the next.
    m_out.write(text, m_blockDrawn > 0 ? kind : Output::Kind::Message);
    m_blockDrawn = static_cast<int>(m_ports.size());
}

void TerminalBlockReporter::terminalResized()
{
    if (m_blockDrawn == 0)
        return;
    for (const QString &port : std::as_const(m_ports))
        m_lastShown[port] = -1;
    // The old lines may have wrapped: the block starts afresh below.
    m_blockDrawn = 0;
    drawBlock();
}

}  // namespace Cli
