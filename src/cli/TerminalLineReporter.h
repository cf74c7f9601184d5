#pragma once
// One machine on a terminal that draws in place: the progress line and the
// programming countdown are drawn over themselves, fitted to the terminal's
// width; every other line ends the drawn line first.

#include "cli/PlainLinesReporter.h"

namespace Cli {

class TerminalLineReporter : public PlainLinesReporter
{
public:
    TerminalLineReporter(Output &out, Output &err, const QList<PortSpec> &ports);

    void progress(const QString &port, qint64 taken, qint64 total, double elapsed) override;
    void programmingStarted(const QString &port, bool waiting) override;
    void programmingLeft(const QString &port, int seconds) override;
    void ended(const QString &port, const QString &device, const Machine::Ending &ending) override;
    void terminalResized() override;

protected:
    void endLine() override;

private:
    void drawLine(const QString &line, Output::Kind kind);

    bool m_lineOpen = false;  // a drawn line waits for its end
    int m_lineWidth = 0;      // the widest line drawn since it opened
    // The last progress, to draw again at a new width.
    bool m_sending = false;
    QString m_port;
    qint64 m_taken = 0;
    qint64 m_total = 0;
    double m_elapsed = 0;
};

}  // namespace Cli
