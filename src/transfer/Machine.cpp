/*
 * Runs one transfer at a time over a link built from the port and the parts, through a
 * TransferEngine, and turns the engine's signals into one Ending per transfer. The constructor
 * fills each piece the owner left null with one of its own, then wires the engine. start() resets
 * the retry count and calls begin(), which builds a fresh link and hands it to the engine. end()
 * is the only place an ending leaves: it writes the history row, releases sleep, and then either
 * arms the one-shot retry timer, which calls begin() again with the saved job, or emits ended().
 */
#include "Machine.h"

#include "common/Formats.h"
#include "common/Texts.h"
#include "desktop/SleepBlock.h"
#include "ports/SerialControls.h"
#include "transfer/Clock.h"
#include "transfer/D2xx.h"
#include "transfer/DeclareDLL.h"
#include "transfer/HistoryRecorder.h"
#include "transfer/Links.h"
#include "transfer/UsbLink.h"

#include <algorithm>
#include <cmath>

// Filled only for pieces left null in Parts; m_parts then points into these, so they must live as
// long as the engine and links that use them.
struct Machine::OwnParts
{
    std::unique_ptr<SerialControl> serial;
    std::unique_ptr<d2xx::Library> library;
    std::unique_ptr<DeclareDLL> usb;
    std::unique_ptr<MonotonicClock> clock;
};

Machine::Machine(Parts parts, QObject *parent)
    : QObject(parent)
    , m_own(std::make_unique<OwnParts>())
    , m_parts(std::move(parts))
{
    if (!m_parts.serial) {
        m_own->serial = makeSerialControl(m_parts.places);
        // Serial steps arrive on this thread, so they are emitted directly.
        m_own->serial->setStepHandler([this](const PortStep &s) { emit step(s); });
        m_parts.serial = m_own->serial.get();
    }
    if (!m_parts.usb) {
        m_own->library = std::make_unique<d2xx::Library>();
        m_own->usb = std::make_unique<DeclareDLL>(*m_own->library);
        // The driver's calls run in a thread of their own: their steps come
        // back to this machine's thread as events.
        m_own->usb->setStepHandler([this](const PortStep &s) {
            // `s` is captured by value, so the step still exists when the queued call runs on the
            // machine's thread.
            QMetaObject::invokeMethod(this, [this, s] { emit step(s); }, Qt::QueuedConnection);
        });
        m_parts.usb = m_own->usb.get();
    }
    if (!m_parts.clock) {
        m_own->clock = std::make_unique<MonotonicClock>();
        m_parts.clock = m_own->clock.get();
    }
    // The engine keeps a reference to the clock, so it is made only after the clock is settled.
    m_engine = std::make_unique<TransferEngine>(*m_parts.clock);
    m_engine->setTimeScale(m_parts.timeScale);
    if (m_parts.history)
        m_recorder = new HistoryRecorder(*m_parts.history, m_parts.program, this);
    connectEngine();
    m_retry.setSingleShot(true);
    // The interval is scaled like the engine's waits and rounded, with a floor of 1 ms: timeScale
    // 0.001 gives 1000 * 0.001 = 1 ms, and timeScale 0.0001 gives lround(0.1) = 0, raised to 1.
    m_retry.setInterval(std::max(1, static_cast<int>(std::lround(RetryAfterMs * m_parts.timeScale))));
    connect(&m_retry, &QTimer::timeout, this, [this] {
        emit tryingAgain();
        // The retry goes through begin(), not start(), so m_retries keeps its count;
        // worthRetrying() needs 0, so each start() is retried at most once.
        begin(m_job);
    });
}

Machine::~Machine()
{
    // Sleep is let go while the engine still exists.
    releaseSleep();
    // The engine lets go of the link before the link goes.
    m_engine.reset();
}

void Machine::setPort(const PortSpec &port)
{
    m_port = port;
}

void Machine::connectEngine()
{
    TransferEngine *engine = m_engine.get();
    connect(engine, &TransferEngine::started, this, &Machine::started);
    connect(engine, &TransferEngine::opened, this, [this] {
        emit sendingBegan();
        // For an unopened USB chip, no device is recorded, sleep is not held, the recorder is not
        // told, and opened() is not emitted.
        if (!m_link->isOpen())
            return;  // a USB chip that did not open: the failure follows at its first chunk
        m_device = m_link->device();
        holdSleep();
        if (m_recorder)
            m_recorder->opened(m_link->historyDevice());
        emit opened();
    });
    connect(engine, &TransferEngine::chunkTaken, this, &Machine::chunkTaken);
    connect(engine, &TransferEngine::progress, this, &Machine::progress);
    connect(engine, &TransferEngine::sendingEnded, this, &Machine::sendingEnded);
    connect(engine, &TransferEngine::programmingStarted, this, [this](bool waiting) {
        if (m_recorder)
            m_recorder->programmingStarted();
        emit programmingStarted(waiting);
        // Stopped while the last chunk or the last bytes were on their way:
        // the wait that begins is given up, once the engine has begun it.
        if (waiting && m_stopped)
            QMetaObject::invokeMethod(this, &Machine::stop, Qt::QueuedConnection);
    });
    connect(engine, &TransferEngine::programmingTick, this,
            [this](int done, int inAll) { emit programmingLeft(inAll - done); });
    connect(engine, &TransferEngine::finished, this, [this](FinishTime time, double elapsed) {
        Ending e;
        e.kind = Ending::Kind::Finished;
        e.message = finishReport(time);
        e.statusLine = e.message;
        // A finish counts the whole image as delivered.
        e.delivered = m_engine->totalBytes();
        e.seconds = elapsed;
        e.wholeImage = true;
        e.finishTime = time;
        end(e);
    });
    connect(engine, &TransferEngine::stopped, this, [this](qint64 delivered) {
        Ending e;
        e.kind = Ending::Kind::Stopped;
        e.message = Texts::stoppedWhileSending(delivered, m_engine->totalBytes());
        e.statusLine = Texts::stoppedWhileSendingShort(delivered, m_engine->totalBytes());
        e.delivered = delivered;
        e.seconds = m_engine->elapsed();
        end(e);
    });
    connect(engine, &TransferEngine::failed, this,
            [this](const TransferFailure &failure) { end(failureEnding(failure), failure.message); });
}

Machine::Ending Machine::failureEnding(const TransferFailure &failure) const
{
    Ending e;
    // NotOpened is chosen only when the failure says nothing opened; only then does the link judge
    // whether the refusal may clear soon.
    e.kind = failure.nothingOpened() ? Ending::Kind::NotOpened : Ending::Kind::Failed;
    e.mayOpenSoon = e.kind == Ending::Kind::NotOpened && m_link->mayOpenSoon(failure);
    e.message = failure.message;
    e.failure = failure;
    // Each obstacle the link names goes on its own line of the long message; the status line stays
    // short.
    for (const QString &cause : m_link->obstacles(failure))
        e.message += QLatin1Char('\n') + cause;
    e.statusLine = failure.statusLine;
    e.delivered = failure.delivered;
    e.seconds = m_engine->elapsed();
    return e;
}

qint64 Machine::totalBytes() const
{
    return m_engine->totalBytes();
}

bool Machine::running() const
{
    // False once end() has run, whatever the engine still reports.
    return !m_ended && m_engine->running();
}

void Machine::listUsbChips(std::function<void(const QList<d2xx::FtdiDevice> &chips)> answer)
{
    // Built on first use over any USB chip and kept for later lists.
    if (!m_chipLister)
        m_chipLister = std::make_unique<UsbLink>(*m_parts.usb, PortSpec::anyUsb(), m_parts.places);
    m_chipLister->listChips(std::move(answer));
}

bool Machine::start(const TransferJob &job)
{
    // A start during a running transfer changes neither the job nor the retry state.
    if (m_engine->running())
        return false;
    m_retry.stop();
    m_retries = 0;
    m_retryCalledOff = false;
    m_job = job;
    return begin(job);
}

std::unique_ptr<Link> Machine::makeLink() const
{
    // The pinned device and the owner's chip choice are read at each call, so a change applies to
    // the next link.
    Links::Parts parts{*m_parts.serial, *m_parts.usb, m_parts.places, m_parts.monitor, m_pinnedDevice,
                       m_ownerChoosesChip, m_parts.obstacles};
    return Links::make(m_port, parts);
}

void Machine::probe()
{
    // The last look goes only now: a USB chip it left closing is closed in
    // its thread meanwhile.
    m_look = makeLink();
    if (!m_look)
        return;
    connect(m_look.get(), &Link::probed, this, &Machine::probed);
    m_look->probe();
}

bool Machine::begin(const TransferJob &job)
{
    // Per-transfer state is cleared first, so nothing from the previous ending carries into this
    // one, including a retry.
    m_ended = false;
    m_stopped = false;
    m_ending = Ending();
    m_device.clear();
    std::unique_ptr<Link> link = makeLink();
    if (!link)
        return false;
    connect(link.get(), &Link::step, this, &Machine::step);
    // The last transfer's link goes only now: a USB chip it left closing
    // is closed in its thread meanwhile.
    m_link = std::move(link);
    if (m_recorder)
        m_recorder->begin(job, m_link->portName());
    // The result is the engine's own answer to the start.
    return m_engine->start(job, *m_link);
}

void Machine::callOffRetry()
{
    // The flag lasts until the next start(), so no end() in between can arm the timer again.
    m_retryCalledOff = true;
    m_retry.stop();
}

void Machine::stopSending()
{
    m_engine->stop();
}

void Machine::stop()
{
    callOffRetry();
    if (!running())
        return;
    m_stopped = true;
    // While bytes are still going out, the engine is asked to stop only once: repeated calls emit
    // stopping() once. The ending then comes from the engine's stopped signal.
    if (m_engine->sending() && !m_engine->wholeImageHandedOver()) {
        if (!m_engine->stopRequested()) {
            m_engine->stop();
            emit stopping();
        }
        return;
    }
    // The machine has the whole image and is programming its flash (or the
    // chip is still being closed after it): the wait ends, the warning stays.
    const double seconds = m_engine->elapsed();
    m_engine->abandon();
    if (m_recorder)
        m_recorder->abandoned(m_engine->totalBytes(), seconds);
    Ending e;
    e.kind = Ending::Kind::Stopped;
    e.message = Texts::stoppedInProgrammingWait();
    e.statusLine = Texts::StoppedInProgrammingWaitShort;
    e.delivered = m_engine->totalBytes();
    e.seconds = seconds;
    e.wholeImage = true;
    end(e);
}

void Machine::abandon()
{
    callOffRetry();
    const bool wasRunning = running();
    const double seconds = m_engine->elapsed();
    // Taken from the link, because abandon() tells no ending that would carry it; 0 when no
    // transfer ever made a link.
    const qint64 delivered = m_link ? m_link->delivered() : 0;
    m_engine->abandon();
    if (m_look)
        m_look->abandon();
    // A row is written only when a transfer was under way.
    if (wasRunning && m_recorder)
        m_recorder->abandoned(delivered, seconds);
    releaseSleep();
}

void Machine::programmingDone()
{
    m_engine->programmingDone();
}

void Machine::end(Ending ending, const QString &historyMessage)
{
    // A second ending is dropped, for example an engine signal that follows the Ending stop()
    // already made.
    if (m_ended)
        return;
    m_ended = true;
    m_ending = std::move(ending);
    // The row goes to the history's writer before anyone hears of the
    // ending: a message box about it waits for the operator.
    if (m_recorder)
        m_recorder->ended(m_ending.kind, m_ending.delivered, m_ending.seconds, historyMessage);
    releaseSleep();
    // m_ended stays true while the retry waits, so running() is false until begin() clears it.
    if (retryDue()) {
        ++m_retries;
        m_retry.start();
        emit notReadyTryingAgain(m_ending);
        return;
    }
    emit ended(m_ending);
}

bool Machine::retryDue() const
{
    // Example: mayOpenSoon, no retry yet, device seen 1500 ms ago: 1500 + 1000 = 2500 <= 3000, so
    // a retry is due. At 2500 ms, 3500 > 3000, so none is made.
    return m_msSinceAppeared && !m_retryCalledOff && m_ending.kind == Ending::Kind::NotOpened
        && worthRetrying(m_ending.mayOpenSoon, m_msSinceAppeared(m_ending.failure.device), m_retries);
}

void Machine::holdSleep()
{
    // A second hold, or a machine without a SleepBlock, does nothing.
    if (m_holdsSleep || !m_parts.sleep)
        return;
    m_holdsSleep = true;
    m_parts.sleep->hold();
}

void Machine::releaseSleep()
{
    // The flag is set only when m_parts.sleep exists, so letGo() is paired with exactly one
    // hold().
    if (!m_holdsSleep)
        return;
    m_holdsSleep = false;
    m_parts.sleep->letGo();
}
