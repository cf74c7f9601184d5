/*
 * Runs one transfer as a state machine driven by the event loop. start() wires the link's signals
 * and opens it, beginSending() opens the ChunkReader, and each chunk then passes through Pausing,
 * WaitingForRoom and Writing. When the file ends or Stop applies, endOfLoop() asks the link to
 * drain and close. linkClosed() then either runs a failure deferred by closeThen() or goes on to
 * the programming wait, which is measured against m_sinceProgrammingStarted. Handlers check
 * m_state first, so a link signal that arrives in another phase is ignored.
 */
#include "TransferEngine.h"

#include "common/Formats.h"
#include "common/Texts.h"
#include "transfer/Clock.h"

#include <algorithm>

TransferEngine::TransferEngine(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    // The zero-interval timer yields to the event loop between chunks. Only when it fires does the
    // engine ask the link for room, and the link's ready then calls sendNextChunk().
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, [this] {
        m_state = State::WaitingForRoom;
        m_link->waitForRoom();
    });
    m_programming.setSingleShot(true);
    m_programming.setTimerType(Qt::PreciseTimer);
    connect(&m_programming, &QTimer::timeout, this, &TransferEngine::programmingTimerTick);
}

TransferEngine::~TransferEngine()
{
    // Only the connections to this engine are cut; the link belongs to the caller.
    if (m_link)
        m_link->disconnect(this);
}

double TransferEngine::elapsed() const
{
    return m_clock.seconds() - m_startTime;
}

int TransferEngine::scaled(int ms) const
{
    // At least 1 ms: at scale 0.0005, 1000 ms becomes 0 and is raised to 1.
    return std::max(1, static_cast<int>(ms * m_timeScale));
}

bool TransferEngine::start(const TransferJob &job, Link &link)
{
    // One transfer at a time; start() while running changes nothing.
    if (running())
        return false;
    reset();
    // The previous link's connections go first, so its late signals cannot reach this transfer.
    if (m_link)
        m_link->disconnect(this);
    m_link = &link;
    link.setLimits(m_limits);
    connect(&link, &Link::opened, this, &TransferEngine::linkOpened);
    connect(&link, &Link::written, this, &TransferEngine::chunkHandedOver);
    connect(&link, &Link::ready, this, &TransferEngine::sendNextChunk);
    connect(&link, &Link::draining, this, [this] {
        m_state = State::Draining;
        emit loopEnded(m_reachedEnd);
    });
    connect(&link, &Link::closed, this, &TransferEngine::linkClosed);
    connect(&link, &Link::gaveUp, this, &TransferEngine::linkGaveUp);
    connect(&link, &Link::failed, this, qOverload<const TransferFailure &>(&TransferEngine::fail));

    m_job = job;
    m_startTime = m_clock.seconds();
    emit started(m_job.totalBytes, elapsed());
    m_state = State::Opening;
    // open() may fail synchronously; failed() then sets Idle, and the return value shows that.
    link.open(m_job.totalBytes);
    return running();
}

void TransferEngine::linkOpened()
{
    if (m_state != State::Opening)
        return;
    beginSending();
}

// The link is open: the file is opened and the first chunk follows.
bool TransferEngine::beginSending()
{
    m_state = State::Pausing;
    emit opened();

    // An in-memory image skips the path, identity and size checks, so only the path route can fail
    // here.
    if (!m_job.image.isEmpty()) {
        m_reader.open(m_job.image);
    } else if (!m_reader.open(m_job.path, m_job.identity, m_job.totalBytes)) {
        const bool changed = m_reader.changed();
        const QString why = m_reader.error();
        // The failure is reported only after the link has closed, from linkClosed(); nothing was
        // sent, so delivered is 0.
        closeThen([this, changed, why] {
            fail(changed ? TransferFailure::Kind::FileChanged : TransferFailure::Kind::FileUnreadable,
                 Texts::fileCannotBeRead(m_job.path.text(), why),
                 changed ? Texts::NothingSentFileChanged : Texts::NothingSentFileUnreadable, 0);
        });
        return false;
    }
    // An empty file goes straight to draining and closing.
    if (m_reader.atEnd())
        endOfLoop();
    else
        pauseThenSend();
    return running();
}

void TransferEngine::closeThen(std::function<void()> next)
{
    m_state = State::Closing;
    m_afterClose = std::move(next);
    // SerialLink emits closed inside closeNow(), so the callback may already have run when this
    // returns.
    m_link->closeNow();
}

void TransferEngine::pauseThenSend()
{
    // Everything that waits in the event loop (a Stop, the timers, repaints)
    // runs before the next chunk.
    m_state = State::Pausing;
    m_step.start();
}

void TransferEngine::sendNextChunk()
{
    m_state = State::Pausing;
    if (!m_reader.read(m_chunk)) {
        // The byte count, the error and whether the file changed are captured now, because the
        // callback runs after the reader and the link are closed.
        const qint64 delivered = m_link->delivered();
        const QString why = m_reader.error();
        const bool changed = m_reader.changed();
        closeThen([this, delivered, why, changed] {
            if (changed) {
                fail(TransferFailure::Kind::FileChanged,
                     Texts::fileChanged(m_job.path.text(), delivered, m_job.totalBytes),
                     Texts::FileChangedLine, delivered);
                return;
            }
            fail(TransferFailure::Kind::FileUnreadable,
                 Texts::fileCannotBeRead(m_job.path.text(), why) + QLatin1Char('\n')
                     + Texts::transferStoppedAt(delivered, m_job.totalBytes),
                 Texts::transferFailedAt(delivered, m_job.totalBytes), delivered);
        });
        return;
    }
    if (m_chunk.isEmpty()) {  // the file became shorter since the check
        // finishSending() later compares m_taken with the expected size and reports a changed
        // file.
        endOfLoop();
        return;
    }
    // m_taken counts at read time, so it is one chunk ahead of m_handedOver during a write.
    m_taken += m_chunk.size();
    emit chunkTaken(m_chunk, m_taken);
    m_state = State::Writing;
    m_link->write(m_chunk);
}

void TransferEngine::chunkHandedOver()
{
    if (m_state != State::Writing)
        return;
    m_state = State::Pausing;
    m_handedOver += m_chunk.size();
    emit progress(m_taken, m_job.totalBytes, elapsed());

    // A Stop during this write lets the next chunk go out, and the flag is consumed here. Example:
    // Stop during chunk 3's write sends chunk 4, then the loop ends.
    const bool stopNow = m_stopRequested && !m_stopDuringWrite;
    m_stopDuringWrite = false;
    if (m_reader.atEnd() || stopNow)
        endOfLoop();
    else
        pauseThenSend();
}

void TransferEngine::endOfLoop()
{
    // Whatever Stop said: once the whole file is handed over, it is on its
    // way to the machine, which will program it.
    m_reachedEnd = m_reader.atEnd();
    m_reader.close();
    // Closing comes before finish(), so the link's draining signal moves the state on to Draining.
    m_state = State::Closing;
    m_link->finish(m_reachedEnd);
}

void TransferEngine::linkClosed()
{
    if (m_state != State::Closing && m_state != State::Draining)
        return;
    // exchange empties the callback before it runs, so it cannot run twice.
    if (auto next = std::exchange(m_afterClose, {})) {
        next();
        return;
    }
    finishSending(m_reachedEnd);
}

// Stop came and the link took nothing within the stopped-stall limit: the
// transfer ends with what went out.
void TransferEngine::linkGaveUp(qint64 delivered)
{
    // The link has already closed itself, so no close is awaited here.
    if (!sending())
        return;
    m_afterClose = {};
    m_reader.close();
    m_step.stop();
    emit sendingEnded(false);
    m_state = State::Idle;
    emit stopped(delivered);
}


void TransferEngine::finishSending(bool reachedEnd)
{
    emit sendingEnded(reachedEnd);
    if (!reachedEnd) {
        m_state = State::Idle;
        // A stopped loop reports the bytes given to the link, not what the line delivered.
        emit stopped(m_handedOver);
    } else if (m_taken != m_job.totalBytes) {
        fail(TransferFailure::Kind::FileChanged, Texts::fileChanged(m_job.path.text(), m_taken, m_job.totalBytes),
             Texts::FileChangedLine, m_handedOver);
    } else {
        startProgramming();
    }
}

void TransferEngine::startProgramming()
{
    m_state = State::Programming;
    emit programmingStarted(m_job.sizeOk);
    // An image of another size is not programmed: programmingStarted(false) is followed at once by
    // finished.
    if (!m_job.sizeOk) {
        finish();
        return;
    }
    m_sinceProgrammingStarted.start();
    m_programmingTicks = 0;
    // When the owner counts the wait, no timer is armed; programmingDone() brings the next step.
    if (!m_ownerCountsWait)
        nextProgrammingTick();
}

qint64 TransferEngine::programmingSecondMs() const
{
    return scaled(1000);
}

bool TransferEngine::programmingWaitOver() const
{
    return m_sinceProgrammingStarted.elapsed() >= ProgrammingSeconds * programmingSecondMs();
}

// Wakes up at the next whole second of the wait as the clock measures it;
// a timer that comes early only means one more look.
void TransferEngine::nextProgrammingTick()
{
    const qint64 second = programmingSecondMs();
    const qint64 elapsed = m_sinceProgrammingStarted.elapsed();
    // Aims at the next whole second: with 1000 ms seconds and 2300 ms elapsed, the timer waits 700
    // ms and fires at 3000.
    m_programming.start(int((elapsed / second + 1) * second - elapsed));
}

void TransferEngine::programmingTimerTick()
{
    if (m_state != State::Programming)
        return;
    // Capped at ProgrammingSeconds, so a late tick never reports more than the total.
    const int secondsDone =
        int(std::min<qint64>(m_sinceProgrammingStarted.elapsed() / programmingSecondMs(), ProgrammingSeconds));
    // Every second of the countdown is told, also when a tick came late.
    while (m_programmingTicks < secondsDone)
        emit programmingTick(++m_programmingTicks, ProgrammingSeconds);
    if (programmingWaitOver())
        finish();
    else if (!m_ownerCountsWait)
        nextProgrammingTick();
    else
        waitForTheRestOfTheProgrammingWait();
}

void TransferEngine::waitForTheRestOfTheProgrammingWait()
{
    const qint64 rest = ProgrammingSeconds * programmingSecondMs() - m_sinceProgrammingStarted.elapsed();
    // At least 1 ms, so a rest at or below zero still fires.
    m_programming.start(int(std::max<qint64>(1, rest)));
}

void TransferEngine::programmingDone()
{
    if (m_state != State::Programming)
        return;
    // The owner's call never ends the wait before ProgrammingSeconds have passed.
    if (programmingWaitOver())
        finish();
    else
        waitForTheRestOfTheProgrammingWait();
}

void TransferEngine::finish()
{
    // The timer stops first, so no tick follows finished.
    m_programming.stop();
    m_state = State::Idle;
    const double seconds = elapsed();
    emit finished(finishTime(seconds), seconds);
}

void TransferEngine::stop()
{
    // Ignored while idle and while programming, when the whole image is already handed over.
    if (!sending())
        return;
    m_stopRequested = true;
    // The chunk being written counts as handed over before the Stop, as it
    // was taken from the file: the one after it still goes out.
    m_stopDuringWrite = m_state == State::Writing;
    // The link only switches to its stopped-stall limit; the loop itself ends in
    // chunkHandedOver().
    m_link->stop();
}

void TransferEngine::fail(TransferFailure::Kind kind, const QString &message, const QString &statusLine,
                          qint64 delivered)
{
    TransferFailure failure;
    failure.kind = kind;
    failure.message = message;
    failure.statusLine = statusLine;
    failure.delivered = delivered;
    fail(failure);
}

void TransferEngine::fail(const TransferFailure &failure)
{
    // A failure after the transfer has ended is dropped.
    if (!running())
        return;
    m_reader.close();
    m_step.stop();
    m_programming.stop();
    // A deferred close callback is cleared so it cannot report a second outcome.
    m_afterClose = {};
    m_state = State::Idle;
    emit failed(failure);
}

void TransferEngine::abandon()
{
    const bool wasRunning = running();
    // Read before abandon(), while the link still subtracts its waiting bytes.
    const qint64 delivered = m_link ? m_link->delivered() : 0;
    m_reader.close();
    if (m_link)
        m_link->abandon();
    m_afterClose = {};
    m_step.stop();
    m_programming.stop();
    m_state = State::Idle;
    // An idle engine abandons without a signal.
    if (wasRunning)
        emit abandoned(delivered);
}

void TransferEngine::reset()
{
    // Only per-transfer counters are cleared; start() sets the job, the link and the state.
    m_taken = 0;
    m_handedOver = 0;
    m_stopRequested = false;
    m_stopDuringWrite = false;
    m_reachedEnd = false;
    m_programmingTicks = 0;
    m_afterClose = {};
    m_chunk.clear();
}
