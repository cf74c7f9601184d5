/*
 * Turns each transfer event into whole lines and picks their output. Progress, openings, waits and
 * ready ports go to standard output. Stops, steps, unready ports and failed endings go to standard
 * error. Finishes, the summary and the tally go to standard output, or to standard error once
 * standard output is gone. Every per-port text passes through lines(), which puts the port's name
 * before each line when tagged. Writes to standard error and finishes first call endLine(), so a
 * subclass that draws a line in place can end it first.
 */
#include "PlainLinesReporter.h"

#include "cli/CliTexts.h"
#include "common/Formats.h"
#include "common/OutsideText.h"
#include "common/Texts.h"
#include "ports/PortSpec.h"

namespace Cli {

PlainLinesReporter::PlainLinesReporter(Output &out, Output &err, const QList<PortSpec> &ports, bool tagged)
    : m_out(out)
    , m_err(err)
    , m_tagged(tagged)
{
    // Keyed by the port's text, the same text the events later pass as `port`.
    for (const PortSpec &port : ports) {
        m_ports << port.text();
        m_destinations.insert(port.text(), port.destination());
    }
}

QString PlainLinesReporter::lines(const QString &port, const QString &text) const
{
    if (!m_tagged)
        return text + QLatin1Char('\n');
    // Empty lines are dropped, so "a\n\nb" for COM3 gives "COM3: a\nCOM3: b\n". A text that is all
    // newlines gives nothing at all.
    QString tagged;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        tagged += port + QStringLiteral(": ") + line + QLatin1Char('\n');
    return tagged;
}

void PlainLinesReporter::toOut(const QString &port, const QString &text, Output::Kind kind)
{
    m_out.write(lines(port, text), kind);
}

void PlainLinesReporter::toErr(const QString &port, const QString &text)
{
    // Ends any line drawn in place, so the error does not land in the middle of it.
    endLine();
    m_err.write(lines(port, text));
}

void PlainLinesReporter::imageNote(const QString &line)
{
    // About the one image of every port: once, before any port's lines.
    m_out.write(line + QLatin1Char('\n'));
}

void PlainLinesReporter::failure(const QString &message)
{
    endLine();
    m_err.write(message + QLatin1Char('\n'));
}

void PlainLinesReporter::started(const QString &port, const QString &)
{
    // -1 matches no tenth, so the first progress (tenth 0) is shown. Without started(), operator[]
    // would create 0, and 0–9% would be skipped.
    m_lastShown[port] = -1;
}

void PlainLinesReporter::opened(const QString &port, const QString &device)
{
    // value(port, port) falls back to the port's own name when it has no destination.
    QString text = CliTexts::sending(m_image.shownName, m_image.size, m_destinations.value(port, port));
    if (m_tagged)
        text += QStringLiteral(" (%1)").arg(OutsideText::shown(device));
    toOut(port, text);
}

void PlainLinesReporter::progress(const QString &port, qint64 taken, qint64 total, double elapsed)
{
    const int percent = shownPercent(taken, total);
    // 37% gives tenth 3. Nothing more is written until 40% gives tenth 4.
    const int tenth = percent / 10;
    int &lastShown = m_lastShown[port];
    if (tenth == lastShown)
        return;
    lastShown = tenth;
    // The whole image is always shown; the others may be left out while the reader lags.
    toOut(port, CliTexts::progressLine(percent, taken, total, oneDecimal(elapsed)),
          taken == total ? Output::Kind::Message : Output::Kind::Progress);
}

void PlainLinesReporter::programmingStarted(const QString &port, bool waiting)
{
    endLine();
    if (waiting)
        toOut(port, Texts::DoNotTurnOff + QLatin1Char(' ') + CliTexts::ProgrammingItsFlash);
}

void PlainLinesReporter::programmingLeft(const QString &port, int seconds)
{
    // With 12 seconds left, it shows 10, 5, 3, 2 and 1; 4 and 0 are skipped.
    if (seconds > 0 && (seconds % 5 == 0 || seconds <= 3))
        toOut(port, CliTexts::programmingLeft(seconds), Output::Kind::Progress);
}

void PlainLinesReporter::stopping(const QString &port)
{
    toErr(port, CliTexts::StoppingAfterChunk);
}

void PlainLinesReporter::ended(const QString &port, const QString &, const Machine::Ending &ending)
{
    // Stopped or failed endings are errors and need no fallback, because they already go to
    // standard error.
    if (ending.kind != Machine::Ending::Kind::Finished) {
        toErr(port, ending.message);
        return;
    }
    // A finish on standard output, or on standard error when that is gone.
    endLine();
    m_out.writeOr(m_err, lines(port, ending.message));
}

void PlainLinesReporter::step(const QString &port, double seconds, const PortStep &step)
{
    toErr(port, CliTexts::stepLine(decimal(seconds, 3), stepText(step)));
}

void PlainLinesReporter::summary(const QList<SummaryRow> &rows)
{
    m_out.writeOr(m_err, summaryTable(rows));
}

void PlainLinesReporter::dryRunResult(const QString &port, const QString &device, const QString &problem,
                                      const QString &note, int)
{
    // A port with a problem gets only the problem, on standard error, and no ready line.
    if (!problem.isEmpty()) {
        toErr(port, problem);
        return;
    }
    QString ready = CliTexts::readyToSend(m_image.shownName, m_image.size, m_destinations.value(port, port));
    // The device is shown only when it tells more than the port name does.
    if (!device.isEmpty() && device != port)
        ready += QStringLiteral(" (%1)").arg(OutsideText::shown(device));
    toOut(port, ready);
    if (!note.isEmpty())
        toOut(port, note);
}

void PlainLinesReporter::dryRunOver()
{
    // Goes through failure() so the closing note goes to standard error after any line drawn in
    // place is ended.
    failure(CliTexts::DryRunOver);
}

void PlainLinesReporter::attached(const QString &port, const QString &identity)
{
    toOut(port, CliTexts::machineAttached(OutsideText::shown(identity)));
}

void PlainLinesReporter::waiting(const QString &port, Waiting what)
{
    toOut(port, what == Waiting::FirstMachine  ? CliTexts::WaitingForMachine
                : what == Waiting::NextMachine ? CliTexts::WaitingForNextMachine
                                               : CliTexts::WaitingForRemoval);
}

void PlainLinesReporter::notReady(const QString &port, const QString &why, bool retrying)
{
    toErr(port, CliTexts::notReady(why, retrying));
}

void PlainLinesReporter::portPlace(const QString &port, const QString &line, const QString &, const QString &)
{
    toOut(port, OutsideText::shown(line));
}

void PlainLinesReporter::tally(int finished, int failed, int stopped)
{
    m_out.writeOr(m_err, CliTexts::tally(finished, failed, stopped) + QLatin1Char('\n'));
}

}  // namespace Cli
