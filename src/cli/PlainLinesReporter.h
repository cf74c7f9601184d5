#pragma once
// Lines for a pipe, a file or a terminal that cannot draw in place: progress
// at every tenth of the image, the programming countdown every five seconds.
// Where several ports or a station speak at once, each line comes after its
// port's name, and each is written whole so that they never break into
// each other. Messages and failures go to standard error.

#include "cli/Reporter.h"

#include "ports/PortSpec.h"

#include <QHash>

namespace Cli {

class PlainLinesReporter : public Reporter
{
public:
    // `tagged`: each line after its port's name.
    PlainLinesReporter(Output &out, Output &err, const QList<PortSpec> &ports, bool tagged);

    void imageNote(const QString &line) override;
    void failure(const QString &message) override;
    void started(const QString &port, const QString &identity) override;
    void opened(const QString &port, const QString &device) override;
    void progress(const QString &port, qint64 taken, qint64 total, double elapsed) override;
    void programmingStarted(const QString &port, bool waiting) override;
    void programmingLeft(const QString &port, int seconds) override;
    void stopping(const QString &port) override;
    void ended(const QString &port, const QString &device, const Machine::Ending &ending) override;
    void step(const QString &port, double seconds, const PortStep &step) override;
    void summary(const QList<SummaryRow> &rows) override;
    void dryRunResult(const QString &port, const QString &device, const QString &problem, const QString &note,
                      int exitStatus) override;
    void dryRunOver() override;
    void attached(const QString &port, const QString &identity) override;
    void waiting(const QString &port, Waiting what) override;
    void notReady(const QString &port, const QString &why, bool retrying) override;
    void tally(int finished, int failed, int stopped) override;
    void portPlace(const QString &port, const QString &line, const QString &placePath, const QString &device) override;

protected:
    // A line drawn in place is ended before anything else is written.
    virtual void endLine() {}
    // `text` (one or more lines, no newline at its end) about `port`.
    QString lines(const QString &port, const QString &text) const;
    void toOut(const QString &port, const QString &text, Output::Kind kind = Output::Kind::Message);
    void toErr(const QString &port, const QString &text);

    Output &m_out;
    Output &m_err;
    QStringList m_ports;  // their names
    QHash<QString, QString> m_destinations;  // per port: where a transfer goes, in a sentence
    bool m_tagged;
    QHash<QString, int> m_lastShown;  // per port: the tenth or percent shown last
};

}  // namespace Cli
