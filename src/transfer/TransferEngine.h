#pragma once
// The whole course of one transfer, without any window: open the link to
// the machine, hand the image over chunk by chunk, let the link put out
// every byte and close, then wait while the machine programs its flash.
// The engine knows no port kind: whatever is particular to a serial port or
// a USB chip is its link's (see Link).
//
// The engine is driven by the event loop (zero-time steps between chunks,
// timers and the reports of its link) and never runs an event loop of its own:
// whatever its owner does meanwhile (a modal dialog, a message box) does not
// pause it, and it never runs anything of its owner in the middle of a step.
// It reports what happens through its signals; the window and the
// command-line program turn those into texts.

#include "firmware/ChunkReader.h"
#include "firmware/ImageCheck.h"
#include "common/NativePath.h"
#include "common/Formats.h"
#include "transfer/Link.h"
#include "transfer/TransferFailure.h"
#include "transfer/TransferJob.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class Clock;

class TransferEngine : public QObject
{
    Q_OBJECT

public:
    static constexpr int ProgrammingSeconds = 21;

    explicit TransferEngine(Clock &clock, QObject *parent = nullptr);
    ~TransferEngine() override;

    // Tests shorten the programming wait.
    void setTimeScale(double scale) { m_timeScale = scale; }
    double timeScale() const { return m_timeScale; }
    // Tests shorten the time after which a line counts as stalled, and the
    // time a close after the whole image or after a failure is waited for.
    void setStallLimits(int runningMs, int stoppedMs)
    {
        m_limits.stallMs = runningMs;
        m_limits.stoppedStallMs = stoppedMs;
    }
    void setCloseLimit(int ms) { m_limits.closeMs = ms; }
    // The owner counts the programming wait itself and calls
    // programmingDone() when it is over; otherwise the engine counts down
    // the ProgrammingSeconds itself. Either way the wait ends only once
    // ProgrammingSeconds have passed on the monotonic clock: a count of
    // timer ticks can be short.
    void setOwnerCountsProgrammingWait(bool on) { m_ownerCountsWait = on; }

    // Starts a transfer over `link`, which must outlive it: reads the
    // clock, reports started(), opens the link and, when that worked,
    // reports opened() and goes on from the event loop. False when the
    // transfer ended at once (failed() has been reported) or one is already
    // running.
    bool start(const TransferJob &job, Link &link);

    // Stop: the chunk that follows the current pause is still handed over,
    // then the transfer ends. A whole image already handed over is not
    // stopped. A line or a call that takes nothing is not waited for beyond
    // the stopped-stall limit.
    void stop();
    // Ends everything at once without a report and without waiting for the
    // port or the device; the owner closes them (the program ends).
    void abandon();
    // The owner's count of the programming wait is over: the transfer
    // finishes now, or when the wait has lasted ProgrammingSeconds.
    void programmingDone();

    bool running() const { return m_state != State::Idle; }
    bool sending() const { return m_state != State::Idle && m_state != State::Programming; }
    bool stopRequested() const { return m_stopRequested; }
    // The whole image is handed over: the machine has it, whether the
    // device is still being closed or the machine programs its flash.
    bool wholeImageHandedOver() const
    {
        return m_state == State::Programming || (m_state == State::Closing && m_reachedEnd);
    }
    double startTime() const { return m_startTime; }
    double elapsed() const;
    qint64 takenBytes() const { return m_taken; }
    qint64 totalBytes() const { return m_job.totalBytes; }
    // The transfer under way, or the last one.
    const TransferJob &job() const { return m_job; }
    // Its link; none before the first start.
    Link *link() const { return m_link; }

signals:
    // The clock runs; nothing is open yet.
    void started(qint64 totalBytes, double elapsed);
    // The link is open; chunks follow.
    void opened();
    // A chunk was read from the file; `takenBytes` counts it already.
    void chunkTaken(const QByteArray &chunk, qint64 takenBytes);
    // A chunk was handed over.
    void progress(qint64 takenBytes, qint64 totalBytes, double elapsed);
    // The last chunk is handed over (`reachedEnd`) or Stop ended the loop,
    // and the link still puts out what it holds (a serial port's buffer).
    void loopEnded(bool reachedEnd);
    // The loop is over and the port or device is closed. `reachedEnd`: the
    // whole file was handed over and has left the program.
    void sendingEnded(bool reachedEnd);
    // The machine programs its flash; `waiting` is false for an image of
    // another size, which the machine does not program (finished follows).
    void programmingStarted(bool waiting);
    void programmingTick(int secondsDone, int secondsInAll);
    void finished(FinishTime time, double elapsed);
    void stopped(qint64 delivered);
    void failed(const TransferFailure &failure);
    // abandon() ended a running transfer.
    void abandoned(qint64 delivered);

private:
    // Closing: the link puts out what it holds (Draining) and closes.
    enum class State { Idle, Opening, Pausing, Writing, WaitingForRoom, Draining, Closing, Programming };

    void linkOpened();
    bool beginSending();
    void chunkHandedOver();
    void linkClosed();
    void linkGaveUp(qint64 delivered);
    // Closes the link at once, then goes on with `next`.
    void closeThen(std::function<void()> next);
    void pauseThenSend();
    void sendNextChunk();
    void endOfLoop();
    void finishSending(bool reachedEnd);
    void startProgramming();
    void programmingTimerTick();
    void nextProgrammingTick();
    void waitForTheRestOfTheProgrammingWait();
    qint64 programmingSecondMs() const;
    bool programmingWaitOver() const;
    void finish();
    void fail(const TransferFailure &failure);
    void fail(TransferFailure::Kind kind, const QString &message, const QString &statusLine, qint64 delivered);
    void reset();
    int scaled(int ms) const;

    Clock &m_clock;
    double m_timeScale = 1.0;
    Link::Limits m_limits;
    bool m_ownerCountsWait = false;

    QPointer<Link> m_link;
    TransferJob m_job;
    State m_state = State::Idle;
    ChunkReader m_reader;
    QByteArray m_chunk;
    double m_startTime = 0;
    qint64 m_taken = 0;       // read from the file
    qint64 m_handedOver = 0;  // given to the link
    bool m_stopRequested = false;
    bool m_stopDuringWrite = false;  // Stop came while a chunk was being written
    bool m_reachedEnd = false;
    int m_programmingTicks = 0;
    std::function<void()> m_afterClose;  // a failure told once the link has closed

    QTimer m_step;         // zero-time pause between chunks
    QTimer m_programming;  // the next whole second of the programming wait
    QElapsedTimer m_sinceProgrammingStarted;
};
