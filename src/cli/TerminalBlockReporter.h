#pragma once
// Several machines, or a station, on a terminal that draws in place: a line
// for each port, drawn over again as its transfer goes on (and, for a
// station, as it waits, is attached and is unplugged); failures in full
// under the table of endings or the tally once every machine has ended.

#include "cli/PlainLinesReporter.h"

namespace Cli {

class TerminalBlockReporter : public PlainLinesReporter
{
public:
    TerminalBlockReporter(Output &out, Output &err, const QList<PortSpec> &ports);

    void imageNote(const QString &line) override;
    void begin() override;
    void opened(const QString &port, const QString &device) override;
    void progress(const QString &port, qint64 taken, qint64 total, double elapsed) override;
    void programmingStarted(const QString &port, bool waiting) override;
    void programmingLeft(const QString &port, int seconds) override;
    void stopping(const QString &port) override;
    void ended(const QString &port, const QString &device, const Machine::Ending &ending) override;
    void summary(const QList<SummaryRow> &rows) override;
    void failure(const QString &message) override;
    void attached(const QString &port, const QString &identity) override;
    void waiting(const QString &port, Waiting what) override;
    void notReady(const QString &port, const QString &why, bool retrying) override;
    void tally(int finished, int failed, int stopped) override;
    void portPlace(const QString &port, const QString &line, const QString &placePath, const QString &device) override;
    void terminalResized() override;

private:
    // Progress is drawn as a redraw, which the next one may replace while
    // the terminal lags; every other line is a message.
    void setLine(const QString &port, const QString &text, Output::Kind kind = Output::Kind::Message);
    void drawBlock(Output::Kind kind = Output::Kind::Message);
    // After the table or the tally: the messages kept for the end.
    void blockOver();

    QHash<QString, QString> m_lines;  // per port: its line in the block
    bool m_begun = false;             // the block is drawn from begin() on
    int m_blockDrawn = 0;             // lines of the block on the terminal
    QStringList m_laterMessages;      // shown under the table once all is over
    QHash<QString, QString> m_endings;  // a station's: per port, its last ending, while it waits to be unplugged
};

}  // namespace Cli
