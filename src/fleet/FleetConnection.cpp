/*
 * Drives one libpq connection through its non-blocking calls. connect() starts with
 * PQconnectStartParams and polls until libpq reports success or failure. exec() sends a
 * parameterised statement, flushes it, then collects results until libpq has none left. Every wait
 * goes through wait(), which waits on the socket in slices of at most SliceMs, so m_stopping is
 * asked at least that often; ended() turns a wait that did not become ready into TimedOut, Stopped
 * or Failed. m_connection and m_result belong to this object and are released by close() and
 * clearResult(); exec() needs a connection that connect() opened.
 */
#include "fleet/FleetConnection.h"

#include "fleet/FleetTexts.h"
#include "fleet/SocketWait.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
// The slice in which a wait for the server asks whether to stop.
constexpr int SliceMs = 100;

}  // namespace

FleetConnection::FleetConnection(const FleetTarget &target, std::function<bool()> stopping)
    : m_target(target)
    , m_stopping(std::move(stopping))
{
}

FleetConnection::~FleetConnection()
{
    close();
}

void FleetConnection::clearResult()
{
    PQclear(m_result);
    m_result = nullptr;
}

void FleetConnection::close()
{
    clearResult();
    PQfinish(m_connection);
    m_connection = nullptr;
}

bool FleetConnection::isBroken() const
{
    return m_connection && PQstatus(m_connection) == CONNECTION_BAD;
}

QString FleetConnection::error() const
{
    // With no connection object (PQconnectStartParams returned null, or after close()) there is no
    // libpq message to give, so the fixed out-of-memory text is returned.
    return m_connection ? QString::fromUtf8(PQerrorMessage(m_connection)).trimmed() : FleetTexts::OutOfMemory.toString();
}

template <typename TimePoint>
int FleetConnection::wait(bool reading, TimePoint deadline)
{
    for (;;) {
        if (m_stopping && m_stopping())
            return -1;
        // The time left is worked out again each slice: with a deadline 250 ms away the waits are
        // 100, 100, then 50 ms, then 0 is returned.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return 0;
        const int ready = SocketWait::wait(PQsocket(m_connection),
                                           reading ? SocketWait::For::Reading : SocketWait::For::Writing,
                                           int(std::min<qint64>(left, SliceMs)));
        // Any nonzero result ends the wait: 1 when the socket is ready, a negative value when the
        // system wait failed.
        if (ready != 0)
            return ready;
    }
}

FleetConnection::Outcome FleetConnection::ended(int ready) const
{
    // 0 means the deadline passed; a negative value is Stopped only if `stopping` now says so.
    if (ready == 0)
        return Outcome::TimedOut;
    // A wait the system refused is a failure, not a stop.
    return m_stopping && m_stopping() ? Outcome::Stopped : Outcome::Failed;
}

FleetConnection::Outcome FleetConnection::connect()
{
    close();
    // The two arrays must end in null pointers for libpq. They point into m_target's byte arrays,
    // which live as long as this object, with the i-th value paired to the i-th keyword.
    QList<const char *> keywords, values;
    for (qsizetype i = 0; i < m_target.keywords.size(); ++i) {
        keywords << m_target.keywords.at(i).constData();
        values << m_target.values.at(i).constData();
    }
    keywords << nullptr;
    values << nullptr;
    // With expand_dbname 0 a dbname value is taken as it stands, not parsed as a connection
    // string.
    m_connection = PQconnectStartParams(keywords.constData(), values.constData(), 0);
    if (!m_connection || PQstatus(m_connection) == CONNECTION_BAD)
        return Outcome::Failed;
    const auto deadline = Clock::now() + std::chrono::seconds(m_target.connectSeconds);
    // Starting as WRITING makes the first wait one for a writable socket, before PQconnectPoll is
    // first called.
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    for (;;) {
        if (polling == PGRES_POLLING_OK)
            return Outcome::Done;
        if (polling == PGRES_POLLING_FAILED)
            return Outcome::Failed;
        const int ready = wait(polling == PGRES_POLLING_READING, deadline);
        if (ready <= 0)
            return ended(ready);
        polling = PQconnectPoll(m_connection);
    }
}

FleetConnection::Outcome FleetConnection::exec(const QByteArray &sql, const QList<const char *> &values, int seconds,
                                               bool fromLastWord)
{
    clearResult();
    if (!PQsendQueryParams(m_connection, sql.constData(), int(values.size()), nullptr, values.constData(), nullptr,
                           nullptr, 0))
        return Outcome::Failed;
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int flushing;
    // PQflush returns 1 while part of the statement is still queued, 0 once all is sent, and -1 on
    // failure, which the check below turns into Failed.
    while ((flushing = PQflush(m_connection)) == 1) {
        const int ready = wait(false, deadline);
        if (ready <= 0)
            return ended(ready);
        // The server may want us to read before it takes more.
        if (!PQconsumeInput(m_connection))
            return Outcome::Failed;
    }
    if (flushing < 0)
        return Outcome::Failed;
    for (;;) {
        while (PQisBusy(m_connection)) {
            const int ready = wait(true, deadline);
            if (ready <= 0) {
                // Results gathered so far are dropped, so result() holds nothing after a timeout
                // or a stop.
                clearResult();
                return ended(ready);
            }
            if (!PQconsumeInput(m_connection)) {
                clearResult();
                return Outcome::Failed;
            }
            // Each piece read moves the deadline on by `seconds`, so a long answer that keeps
            // coming is never cut short.
            if (fromLastWord)
                deadline = Clock::now() + std::chrono::seconds(seconds);
        }
        // A null result means the statement's results are all in; the loop must reach it before
        // the connection can take another command.
        PGresult *result = PQgetResult(m_connection);
        if (!result)
            break;
        // The first result that failed is kept, else the last one.
        const bool keptFailed = m_result && PQresultStatus(m_result) != PGRES_COMMAND_OK
            && PQresultStatus(m_result) != PGRES_TUPLES_OK;
        if (keptFailed) {
            PQclear(result);
        } else {
            PQclear(m_result);
            m_result = result;
        }
    }
    // Done only says that some result came. It may still be one the server rejected, which callers
    // check with PQresultStatus.
    return m_result ? Outcome::Done : Outcome::Failed;
}
