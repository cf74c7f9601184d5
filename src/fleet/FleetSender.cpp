#include "fleet/FleetSender.h"

#include "fleet/FleetTexts.h"
#include "fleet/Outbox.h"
#include "fleet/SenderLease.h"
#include "fleet/FleetConnection.h"
#include "fleet/StartTime.h"

#include <libpq-fe.h>

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

// How long the destructor waits for the thread before leaving it alone.
constexpr int StopWaitMs = 1000;

// The columns of a row, in the order of the statement's parameters; the
// start's offset last, since a table made before it had that column is
// sent the others only.
const char *const InsertHead =
    "INSERT INTO flashes (station, host, local_id, started, program, file, size, sha256, port, device, "
    "ending, bytes, seconds, message";
constexpr int ColumnsPerRow = 15;
const char *const OffsetColumn = "started_offset";

QByteArray insertStatement(int rows, bool withOffset)
{
    const int columns = withOffset ? ColumnsPerRow : ColumnsPerRow - 1;
    QByteArray sql(InsertHead);
    sql += withOffset ? QByteArray(", ") + OffsetColumn + ") VALUES " : QByteArray(") VALUES ");
    for (int r = 0; r < rows; ++r) {
        const int b = r * columns;
        sql += (r ? ",(" : "(");
        sql += "$" + QByteArray::number(b + 1) + "::uuid,$" + QByteArray::number(b + 2) + ",$"
            + QByteArray::number(b + 3) + "::bigint,$" + QByteArray::number(b + 4) + "::timestamptz";
        for (int c = 5; c <= columns; ++c) {
            sql += ",$" + QByteArray::number(b + c);
            if (c == 7 || c == 12)
                sql += "::bigint";
            else if (c == 13)
                sql += "::float8";
            else if (c == 15)
                sql += "::integer";
        }
        sql += ")";
    }
    sql += " ON CONFLICT (station, local_id) DO NOTHING";
    return sql;
}

}  // namespace

struct FleetSender::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool woken = false;
    bool exited = false;
    quint64 rounds = 0;  // looks at the outbox ended so far
    FleetStatus status;
    FleetSender *owner = nullptr;  // null once the owner is gone
};

namespace {
std::mutex registryMutex;
std::set<FleetSender *> registry;
}  // namespace

// The thread's work; it holds the shared state, never the sender object.
struct FleetSenderThread
{
    std::shared_ptr<FleetSender::Shared> shared;
    FleetTarget target;
    QString folder;
    FleetOptions options;

    std::unique_ptr<FleetConnection> connection;
    // The connection's table has the start's offset column (until a
    // statement naming it was refused for want of it).
    bool offsetColumn = true;
    QString saidReason;  // the last reason told
    int backoffMs = 0;

    bool stopping()
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->stop;
    }

    // Waits `msecs`; a wake ends the wait when `wakeable`. False when asked to stop.
    bool pause(int msecs, bool wakeable)
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->changed.wait_for(lock, std::chrono::milliseconds(msecs),
                                 [&] { return shared->stop || (wakeable && shared->woken); });
        if (wakeable)
            shared->woken = false;
        return !shared->stop;
    }

    // Tells the owner the status, and `reason` when it is a new one (an
    // empty reason after one: the rows go again).
    void report(const std::function<void(FleetStatus &)> &change, const QString *reason = nullptr)
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        change(shared->status);
        ++shared->rounds;
        shared->changed.notify_all();
        bool sayTrouble = false, sayRecovered = false;
        if (reason) {
            shared->status.reason = *reason;
            if (*reason != saidReason) {
                sayTrouble = !reason->isEmpty();
                sayRecovered = reason->isEmpty();
                saidReason = *reason;
            }
        }
        FleetSender *owner = shared->owner;
        if (!owner)
            return;
        const FleetStatus status = shared->status;
        const QString said = saidReason;
        // Delivered on the owner's thread; dropped if the owner is gone by then.
        QMetaObject::invokeMethod(
            owner,
            [owner, status, said, sayTrouble, sayRecovered] {
                if (sayTrouble)
                    emit owner->trouble(said);
                if (sayRecovered)
                    emit owner->recovered();
                emit owner->statusChanged(status);
            },
            Qt::QueuedConnection);
    }

    void failed(const QString &reason)
    {
        report([](FleetStatus &s) { ++s.failures; }, &reason);
        backoffMs = backoffMs ? std::min(backoffMs * 2, options.backoffMostMs) : options.backoffFirstMs;
    }

    void disconnect()
    {
        connection.reset();
        offsetColumn = true;
    }

    // Connects within the target's time limit. False with `error` set
    // (empty when asked to stop).
    bool connect(QString &error)
    {
        connection = std::make_unique<FleetConnection>(target, [this] { return stopping(); });
        switch (connection->connect()) {
        case FleetConnection::Outcome::Done:
            return true;
        case FleetConnection::Outcome::Failed:
            error = FleetTexts::cannotConnect(target.shown, connection->error());
            break;
        case FleetConnection::Outcome::TimedOut:
            error = FleetTexts::noAnswer(target.shown, target.connectSeconds);
            break;
        case FleetConnection::Outcome::Stopped:
            error.clear();
            break;
        }
        disconnect();
        return false;
    }

    // Sends `rows` in one statement and waits for its answer. True when the
    // server committed them (all stored, or already there).
    bool send(const QList<OutboxRow> &rows, QString &error)
    {
        // A table made before the offset column: the rows go without it
        // (their start's moment is kept all the same).
        bool missingColumn = false;
        if (send(rows, offsetColumn, error, missingColumn))
            return true;
        if (!missingColumn || !offsetColumn)
            return false;
        offsetColumn = false;
        error.clear();
        return send(rows, false, error, missingColumn);
    }

    bool send(const QList<OutboxRow> &rows, bool withOffset, QString &error, bool &missingColumn)
    {
        QList<QByteArray> texts;
        texts.reserve(rows.size() * ColumnsPerRow);
        QList<qsizetype> nulls;  // the parameters that are NULL
        for (const OutboxRow &row : rows) {
            // The moment in UTC, whatever the server's time zone; a start
            // the program cannot read goes as it is, for the server to judge.
            StartTime::Moment moment;
            const bool readable = StartTime::fromRecord(row.started, moment);
            texts << row.station.toUtf8() << row.host.toUtf8() << QByteArray::number(row.localId)
                  << (readable ? StartTime::utcText(moment) : row.started).toUtf8() << row.program.toUtf8()
                  << row.file.toUtf8() << QByteArray::number(row.size) << row.sha256.toUtf8() << row.port.toUtf8()
                  << row.device.toUtf8() << row.ending.toUtf8() << QByteArray::number(row.bytes)
                  << QByteArray::number(row.seconds, 'g', 17) << row.message.toUtf8();
            if (withOffset) {
                if (!readable)
                    nulls << texts.size();
                texts << QByteArray::number(moment.offset);
            }
        }
        QList<const char *> values;
        values.reserve(texts.size());
        for (const QByteArray &t : texts)
            values << t.constData();
        for (const qsizetype at : std::as_const(nulls))
            values[at] = nullptr;
        const QByteArray sql = insertStatement(int(rows.size()), withOffset);
        switch (connection->exec(sql, values, options.answerSeconds, false)) {
        case FleetConnection::Outcome::Done:
            break;
        case FleetConnection::Outcome::Failed:
            error = FleetTexts::refused(target.shown, connection->error());
            return false;
        case FleetConnection::Outcome::TimedOut:
            error = FleetTexts::noAnswer(target.shown, options.answerSeconds);
            return false;
        case FleetConnection::Outcome::Stopped:
            return false;
        }
        const PGresult *result = connection->result();
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            const QString refusal = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            // undefined_column, naming the offset's column
            const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            missingColumn = state && qstrcmp(state, "42703") == 0 && refusal.contains(QLatin1String(OffsetColumn));
            error = FleetTexts::refused(target.shown, refusal.isEmpty() ? connection->error() : refusal);
            return false;
        }
        return true;
    }

    void run()
    {
        Outbox outbox(folder);
        SenderLease lease(folder);
        while (!stopping()) {
            QString error;
            if (!outbox.open(error)) {
                if (!error.isEmpty()) {
                    failed(FleetTexts::localUnreadable(outbox.path(), error));
                    if (!pause(backoffMs, false))
                        break;
                } else {
                    report([](FleetStatus &s) { s.waiting = 0; s.since.clear(); s.looked = true; });
                    if (!pause(options.idleMs, true))
                        break;
                }
                continue;
            }
            OutboxBacklog backlog;
            if (!outbox.backlog(backlog, error)) {
                failed(FleetTexts::localUnreadable(outbox.path(), error));
                outbox.close();
                if (!pause(backoffMs, false))
                    break;
                continue;
            }
            const bool sending = lease.take();
            report([&](FleetStatus &s) {
                s.waiting = backlog.rows;
                s.since = backlog.oldestStarted;
                s.sending = sending;
                s.looked = true;
            });
            if (!sending || backlog.rows == 0) {
                // Nothing to send (or another program sends): no connection kept.
                disconnect();
                if (!pause(options.idleMs, true))
                    break;
                continue;
            }
            QList<OutboxRow> rows;
            if (!outbox.pending(options.batch, rows, error)) {
                failed(FleetTexts::localUnreadable(outbox.path(), error));
                if (!pause(backoffMs, false))
                    break;
                continue;
            }
            if (rows.isEmpty())
                continue;
            const bool reused = connection != nullptr;
            if (!connection && !connect(error)) {
                if (error.isEmpty())
                    break;  // stopping
                failed(error);
                if (!pause(backoffMs, false))
                    break;
                continue;
            }
            if (!send(rows, error)) {
                // A connection kept from an earlier batch that the server
                // dropped meanwhile (it restarted, an idle limit): once more
                // on a new one before anything is said.
                const bool dropped = reused && connection && connection->isBroken();
                disconnect();
                if (error.isEmpty())
                    break;  // stopping
                if (dropped)
                    continue;
                failed(error);
                if (!pause(backoffMs, false))
                    break;
                continue;
            }
            QList<qint64> ids;
            for (const OutboxRow &row : rows)
                ids << row.localId;
            const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            if (!outbox.markShipped(ids, now, error)) {
                // They went; they will go again and be stored once.
                failed(FleetTexts::localUnreadable(outbox.path(), error));
                if (!pause(backoffMs, false))
                    break;
                continue;
            }
            backoffMs = 0;
            const QString fine;
            report([&](FleetStatus &s) {
                s.shipped += rows.size();
                s.waiting = std::max<qint64>(0, s.waiting - rows.size());
                s.failures = 0;
            }, &fine);
        }
        disconnect();
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->exited = true;
        shared->changed.notify_all();
    }
};

FleetSender::FleetSender(const FleetTarget &target, const QString &folder, const FleetOptions &options,
                         QObject *parent)
    : QObject(parent)
    , m_target(target)
    , m_folder(folder)
    , m_options(options)
    , m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<FleetStatus>();
    m_shared->owner = this;
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.insert(this);
}

FleetSender::~FleetSender()
{
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        registry.erase(this);
    }
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->stop = true;
    m_shared->changed.notify_all();
    if (m_started)
        m_shared->changed.wait_for(lock, std::chrono::milliseconds(StopWaitMs), [&] { return m_shared->exited; });
}

void FleetSender::start()
{
    if (m_started || !m_target.valid())
        return;
    m_started = true;
    FleetSenderThread work;
    work.shared = m_shared;
    work.target = m_target;
    work.folder = m_folder;
    work.options = m_options;
    std::thread([work = std::move(work)]() mutable { work.run(); }).detach();
}

bool FleetSender::finish(int msecs)
{
    if (!m_started)
        return true;
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    const quint64 from = m_shared->rounds;
    const int failures = m_shared->status.failures;
    m_shared->woken = true;
    m_shared->changed.notify_all();
    // A round that began after the wake: two reports later at most.
    m_shared->changed.wait_for(lock, std::chrono::milliseconds(msecs), [&] {
        const FleetStatus &s = m_shared->status;
        return m_shared->exited
            || (m_shared->rounds >= from + 2 && (s.waiting == 0 || s.failures > failures || !s.sending));
    });
    return m_shared->status.waiting == 0;
}

void FleetSender::wake()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->woken = true;
    m_shared->changed.notify_all();
}

void FleetSender::wakeAll()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    for (FleetSender *sender : registry)
        sender->wake();
}

FleetStatus FleetSender::status() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->status;
}
