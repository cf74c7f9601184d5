#include "fleet/FleetReader.h"

#include "fleet/FleetTexts.h"
#include "fleet/SocketWait.h"
#include "fleet/StartTime.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
// The slice in which a wait for the server looks whether it is to stop.
constexpr int SliceMs = 100;

// The last rows that match, newest first. The offset is read through
// to_jsonb() so that a table made before it had the column can be read
// too (its rows then show at this computer's offset).
const char *const Select =
    "SELECT station::text, host, local_id, (extract(epoch FROM started::timestamptz) * 1000)::bigint, "
    "to_jsonb(f) ->> 'started_offset', program, file, size, sha256, port, device, ending, bytes, seconds, message, "
    "(extract(epoch FROM received_at) * 1000)::bigint FROM flashes f "
    "WHERE ($2 = '' OR sha256 = $2) "
    "AND ($3 = '' OR strpos(lower(file), lower($3)) > 0 OR strpos(lower(port), lower($3)) > 0 "
    "OR strpos(lower(ending), lower($3)) > 0 OR strpos(lower(device), lower($3)) > 0) "
    "ORDER BY started DESC, station DESC, local_id DESC LIMIT $1::bigint";

QString value(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

QString pqError(const PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

// One connection of the reader, every wait bounded and stoppable.
class Session
{
public:
    Session(const FleetTarget &target, const std::atomic<bool> *stop) : m_target(target), m_stop(stop) {}
    ~Session() { PQfinish(m_connection); }

    // False with `error` set, or empty when asked to stop.
    bool connect(QString &error)
    {
        QList<const char *> keywords, values;
        for (qsizetype i = 0; i < m_target.keywords.size(); ++i) {
            keywords << m_target.keywords.at(i).constData();
            values << m_target.values.at(i).constData();
        }
        keywords << nullptr;
        values << nullptr;
        m_connection = PQconnectStartParams(keywords.constData(), values.constData(), 0);
        if (!m_connection || PQstatus(m_connection) == CONNECTION_BAD) {
            error = FleetTexts::cannotConnect(m_target.shown, m_connection ? pqError(m_connection)
                                                                         : FleetTexts::OutOfMemory.toString());
            return false;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(m_target.connectSeconds);
        PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
        for (;;) {
            if (polling == PGRES_POLLING_OK)
                return true;
            if (polling == PGRES_POLLING_FAILED) {
                error = FleetTexts::cannotConnect(m_target.shown, pqError(m_connection));
                return false;
            }
            const int ready = wait(polling == PGRES_POLLING_READING ? SocketWait::For::Reading : SocketWait::For::Writing,
                                   deadline);
            if (ready <= 0) {
                error = ready == 0 ? FleetTexts::noAnswer(m_target.shown, m_target.connectSeconds) : QString();
                return false;
            }
            polling = PQconnectPoll(m_connection);
        }
    }

    // Sends `sql` and waits for its result; the server must say something
    // within the answer limit each time. Null with `error` set, or empty
    // when asked to stop.
    PGresult *exec(const char *sql, const QList<QByteArray> &parameters, QString &error)
    {
        QList<const char *> values;
        for (const QByteArray &p : parameters)
            values << p.constData();
        const int limit = m_target.answerSeconds();
        const auto noAnswer = [&] {
            error = FleetTexts::noAnswer(m_target.shown, limit);
            return nullptr;
        };
        const auto failed = [&] {
            error = FleetTexts::cannotConnect(m_target.shown, pqError(m_connection));
            return nullptr;
        };
        if (!PQsendQueryParams(m_connection, sql, int(values.size()), nullptr, values.constData(), nullptr, nullptr, 0))
            return failed();
        auto deadline = Clock::now() + std::chrono::seconds(limit);
        int flushing;
        while ((flushing = PQflush(m_connection)) == 1) {
            const int ready = wait(SocketWait::For::Writing, deadline);
            if (ready < 0)
                return nullptr;
            if (ready == 0)
                return noAnswer();
            if (!PQconsumeInput(m_connection))
                return failed();
        }
        if (flushing < 0)
            return failed();
        PGresult *last = nullptr;
        for (;;) {
            while (PQisBusy(m_connection)) {
                const int ready = wait(SocketWait::For::Reading, deadline);
                if (ready <= 0) {
                    PQclear(last);
                    return ready < 0 ? nullptr : noAnswer();
                }
                if (!PQconsumeInput(m_connection)) {
                    PQclear(last);
                    return failed();
                }
                // It said something: the limit starts again (a long
                // listing comes in many pieces).
                deadline = Clock::now() + std::chrono::seconds(limit);
            }
            PGresult *result = PQgetResult(m_connection);
            if (!result)
                break;
            PQclear(last);
            last = result;
        }
        if (!last)
            return failed();
        return last;
    }

private:
    // 1 ready, 0 past the deadline, -1 asked to stop or a failed wait.
    int wait(SocketWait::For what, Clock::time_point deadline)
    {
        for (;;) {
            if (m_stop && m_stop->load())
                return -1;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return 0;
            const int ready = SocketWait::wait(PQsocket(m_connection), what, int(std::min<qint64>(left, SliceMs)));
            if (ready != 0)
                return ready;
        }
    }

    const FleetTarget &m_target;
    const std::atomic<bool> *m_stop;
    PGconn *m_connection = nullptr;
};

}  // namespace

bool FleetReader::read(const FleetTarget &target, const FleetQuery &query, QList<FleetRow> &rows, bool &more,
                       QString &error, const std::atomic<bool> *stop)
{
    rows.clear();
    more = false;
    error.clear();
    if (!target.valid()) {
        error = target.error;
        return false;
    }
    Session session(target, stop);
    if (!session.connect(error))
        return false;
    const QList<QByteArray> parameters{QByteArray::number(qint64(query.count) + 1), query.sha256.toUtf8(),
                                       query.words.toUtf8()};
    PGresult *result = session.exec(Select, parameters, error);
    if (!result)
        return false;
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok) {
        error = FleetTexts::cannotConnect(target.shown, QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
    } else {
        const int found = PQntuples(result);
        more = found > query.count;
        for (int i = std::min(found, query.count) - 1; i >= 0; --i) {
            FleetRow fleet;
            OutboxRow &r = fleet.row;
            r.station = value(result, i, 0);
            r.host = value(result, i, 1);
            r.localId = value(result, i, 2).toLongLong();
            const qint64 started = value(result, i, 3).toLongLong();
            // A row of an older sender, or a table without the column:
            // the moment at this computer's offset.
            bool hasOffset = false;
            const int offset = value(result, i, 4).toInt(&hasOffset);
            r.started = hasOffset ? StartTime::recordText({started, offset}) : StartTime::localText(started);
            r.program = value(result, i, 5);
            r.file = value(result, i, 6);
            r.size = value(result, i, 7).toLongLong();
            r.sha256 = value(result, i, 8);
            r.port = value(result, i, 9);
            r.device = value(result, i, 10);
            r.ending = value(result, i, 11);
            r.bytes = value(result, i, 12).toLongLong();
            r.seconds = value(result, i, 13).toDouble();
            r.message = value(result, i, 14);
            fleet.receivedAt = StartTime::localText(value(result, i, 15).toLongLong());
            rows << fleet;
        }
    }
    PQclear(result);
    return ok;
}
