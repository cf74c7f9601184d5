#pragma once
// JSON Lines for programs: one object per event on standard output, each
// with the schema, the event, the port and the time; for a person watching,
// the messages on standard error.

#include "cli/Reporter.h"

#include <QHash>
#include <QJsonObject>

namespace Cli {

class JsonLinesReporter : public Reporter
{
public:
    JsonLinesReporter(Output &out, Output &err);

    // One event as a line; an empty `port` is null.
    static QByteArray line(const QString &port, const QString &event, QJsonObject fields);
    // Seconds to the millisecond.
    static double seconds(double value);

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
    void summary(const QList<SummaryRow> &) override {}
    void dryRunResult(const QString &port, const QString &device, const QString &problem, const QString &note,
                      int exitStatus) override;
    void dryRunOver() override;
    void attached(const QString &port, const QString &identity) override;
    void waiting(const QString &port, Waiting what) override;
    void notReady(const QString &port, const QString &why, bool retrying) override;
    void tally(int finished, int failed, int stopped) override;
    void portPlace(const QString &port, const QString &line, const QString &placePath, const QString &device) override;

private:
    void event(const QString &port, const QString &name, const QJsonObject &fields = {},
               Output::Kind kind = Output::Kind::Message);
    // A message about `port` on standard error, each line after its name.
    void message(const QString &port, const QString &text);

    Output &m_out;
    Output &m_err;
    QHash<QString, int> m_lastShown;  // per port: the percent shown last
};

}  // namespace Cli
