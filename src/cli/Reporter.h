#pragma once
// What the transfers of one run report, and the one interface through which
// they report it. Each output form is a reporter of its own:
//  - TerminalLineReporter: one machine, a progress line drawn in place;
//  - TerminalBlockReporter: several machines, a line each, drawn in place;
//  - PlainLinesReporter: lines for a pipe, a file or a dumb terminal (each
//    after its port's name where there are several ports or a station);
//  - JsonLinesReporter: one JSON object per event, for programs;
// and QuietReporter passes on only failures and endings to another.
// Everything is written through Output, whose own thread does the waiting.

#include "cli/Output.h"
#include "ports/PortStep.h"
#include "transfer/Machine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Cli {

struct Options;

// The image every machine of the run is sent.
struct ImageFacts
{
    QString shownName;    // as a terminal shows it
    QString escapedName;  // as the history keeps it
    qint64 size = 0;
    QString sha256;       // empty: not known
};

// A machine's row in the table after several ports.
struct SummaryRow
{
    QString port;
    QString device;  // empty: none was opened
    Machine::Ending::Kind kind = Machine::Ending::Kind::Finished;
    qint64 bytes = 0;
    double seconds = 0;
};

// What a station waits for on a port.
enum class Waiting { FirstMachine, NextMachine, Removal };

class Reporter
{
public:
    virtual ~Reporter() = default;

    virtual void setImage(const ImageFacts &image) { m_image = image; }

    // A line about the image before anything is sent (its fingerprint).
    virtual void imageNote(const QString &line) = 0;
    // A failure of the whole run or of no one port (the file refused, the
    // history that cannot be written); one or more lines.
    virtual void failure(const QString &message) = 0;
    // The machines start now (the block is drawn).
    virtual void begin() {}

    // One port's transfer.
    virtual void started(const QString &port, const QString &identity) = 0;
    virtual void opened(const QString &port, const QString &device) = 0;
    virtual void progress(const QString &port, qint64 taken, qint64 total, double elapsed) = 0;
    virtual void programmingStarted(const QString &port, bool waiting) = 0;
    virtual void programmingLeft(const QString &port, int seconds) = 0;
    virtual void stopping(const QString &port) = 0;
    virtual void ended(const QString &port, const QString &device, const Machine::Ending &ending) = 0;
    // `seconds` since the program started.
    virtual void step(const QString &port, double seconds, const PortStep &step) = 0;
    // After several ports: each one's ending.
    virtual void summary(const QList<SummaryRow> &rows) = 0;

    // A dry run: the port is ready (`problem` empty) or why it is not, and
    // what a transfer would change that the dry run left as it was (`note`,
    // may be empty), and the exit status it comes to (Finished, NotOpened
    // or, for Ctrl+C, Stopped).
    virtual void dryRunResult(const QString &port, const QString &device, const QString &problem,
                              const QString &note, int exitStatus) = 0;
    virtual void dryRunOver() = 0;

    // The station.
    virtual void attached(const QString &port, const QString &identity) = 0;
    virtual void waiting(const QString &port, Waiting what) = 0;
    virtual void notReady(const QString &port, const QString &why, bool retrying) = 0;
    virtual void tally(int finished, int failed, int stopped) = 0;
    // At the start of a station: what `port` stands for as long as it runs
    // (`line`, in words), and its place (`placePath`, a serial/by-path link
    // or a USB path; empty when it goes by its name) and the device there now.
    virtual void portPlace(const QString &port, const QString &line, const QString &placePath, const QString &device)
    {
        Q_UNUSED(port);
        Q_UNUSED(placePath);
        Q_UNUSED(device);
        imageNote(line);
    }

    // The terminal's width changed.
    virtual void terminalResized() {}

protected:
    ImageFacts m_image;
};

// The reporter for `options`, writing to `out` and `err`.
std::unique_ptr<Reporter> makeReporter(const Options &options, Output &out, Output &err);

// The percentage shown for `taken` of `total`: 100 only for the whole image.
int shownPercent(qint64 taken, qint64 total);
// The seconds the rest of the image will take at the pace so far.
double secondsLeft(qint64 taken, qint64 total, double elapsed);
// An ending in a word or two, in the operator's language: "finished",
// "failed", "not opened", "stopped".
QString endingWord(Machine::Ending::Kind kind);
// A step in words.
QString stepText(const PortStep &step);
// The table after several ports, one line each.
QString summaryTable(const QList<SummaryRow> &rows);

}  // namespace Cli
