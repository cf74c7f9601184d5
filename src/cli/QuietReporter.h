/*
 * Wraps another reporter and owns it. Some calls pass straight through to the inner reporter, and
 * the rest have empty bodies, so their events stop here. begin() and terminalResized() are not
 * overridden, so the base's empty versions run and the inner reporter is never told to draw or
 * redraw. The choice of inner reporter is left to makeReporter, which can wrap any form in this
 * one, JSON lines included.
 */
#pragma once
// --quiet: only failures and endings (and the table after several ports,
// a dry run's verdict, a station's tally) reach the reporter behind it; no
// progress, no fingerprint, no steps, nothing said while waiting.

#include "cli/Reporter.h"

namespace Cli {

class QuietReporter : public Reporter
{
public:
    // Takes ownership of `inner`. Every forwarding method dereferences it, so it must not be null.
    explicit QuietReporter(std::unique_ptr<Reporter> inner)
        : m_inner(std::move(inner))
    {
    }

    void setImage(const ImageFacts &image) override { m_inner->setImage(image); }
    // Dropped, so the image's fingerprint line never reaches the inner reporter.
    void imageNote(const QString &) override {}
    void failure(const QString &message) override { m_inner->failure(message); }
    void started(const QString &, const QString &) override {}
    void opened(const QString &, const QString &) override {}
    void progress(const QString &, qint64, qint64, double) override {}
    void programmingStarted(const QString &, bool) override {}
    void programmingLeft(const QString &, int) override {}
    void stopping(const QString &) override {}
    void ended(const QString &port, const QString &device, const Machine::Ending &ending) override
    {
        m_inner->ended(port, device, ending);
    }
    void step(const QString &, double, const PortStep &) override {}
    void summary(const QList<SummaryRow> &rows) override { m_inner->summary(rows); }
    void dryRunResult(const QString &port, const QString &device, const QString &problem, const QString &note,
                      int exitStatus) override
    {
        m_inner->dryRunResult(port, device, problem, note, exitStatus);
    }
    void dryRunOver() override { m_inner->dryRunOver(); }
    void attached(const QString &, const QString &) override {}
    void waiting(const QString &, Waiting) override {}
    // Passed on whether or not the machine retries, so even a short-lived refusal is reported.
    void notReady(const QString &port, const QString &why, bool retrying) override
    {
        m_inner->notReady(port, why, retrying);
    }
    void tally(int finished, int failed, int stopped) override { m_inner->tally(finished, failed, stopped); }
    // Overridden empty because the base version would turn the port's place into an imageNote
    // line.
    void portPlace(const QString &, const QString &, const QString &, const QString &) override {}

private:
    // Outlives every call; destroyed with this reporter.
    std::unique_ptr<Reporter> m_inner;
};

}  // namespace Cli
