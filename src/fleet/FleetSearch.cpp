#include "fleet/FleetSearch.h"

#include "fleet/FleetTexts.h"
#include "fleet/SocketWait.h"

#include <libpq-fe.h>

#include <QTimeZone>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
// The slice in which a wait for the server looks whether it is cancelled.
constexpr int SliceMs = 100;

QString value(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

QString pqError(const PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

// A text[] literal for PostgreSQL: every element quoted, quotes and
// backslashes escaped.
QByteArray arrayLiteral(const QStringList &items)
{
    QByteArray out("{");
    for (qsizetype i = 0; i < items.size(); ++i) {
        QByteArray item = items.at(i).toUtf8();
        item.replace('\\', "\\\\").replace('"', "\\\"");
        out += (i ? ",\"" : "\"") + item + "\"";
    }
    return out + "}";
}

// The SQL of each sort key; text compared byte by byte, as the local record does.
const char *orderOf(FleetSearchRequest::Key key)
{
    switch (key) {
    case FleetSearchRequest::Started:
        return "started";
    case FleetSearchRequest::Host:
        return "host COLLATE \"C\"";
    case FleetSearchRequest::Ending:
        return "COALESCE((SELECT e.shown FROM endings e WHERE e.word = ending), ending) COLLATE \"C\"";
    case FleetSearchRequest::Port:
        return "port COLLATE \"C\"";
    case FleetSearchRequest::Machine:
        return "COALESCE(btrim(substring(device from 'serial number ([^,]+)')), '') COLLATE \"C\"";
    case FleetSearchRequest::File:
        return "file COLLATE \"C\"";
    case FleetSearchRequest::Bytes:
        return "bytes";
    case FleetSearchRequest::Seconds:
        return "seconds";
    case FleetSearchRequest::Sha256:
        return "sha256 COLLATE \"C\"";
    case FleetSearchRequest::Program:
        return "program COLLATE \"C\"";
    case FleetSearchRequest::Device:
        return "device COLLATE \"C\"";
    case FleetSearchRequest::Message:
        return "message COLLATE \"C\"";
    }
    return "started";
}

class Reading
{
public:
    Reading(const FleetTarget &target, const std::atomic<bool> *cancelled) : m_target(target), m_cancelled(cancelled) {}
    ~Reading()
    {
        if (m_connection)
            PQfinish(m_connection);
    }

    // Connects within the target's time limit.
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
            const int ready = waitSocket(
                polling == PGRES_POLLING_READING ? SocketWait::For::Reading : SocketWait::For::Writing, deadline);
            if (ready <= 0) {
                error = ready == 0 ? FleetTexts::noAnswer(m_target.shown, m_target.connectSeconds) : QString();
                return false;
            }
            polling = PQconnectPoll(m_connection);
        }
    }

    // Runs one statement and waits up to `seconds` for its answer: its
    // result, or null with `error` set (empty when cancelled).
    PGresult *exec(const char *sql, const QList<QByteArray> &parameters, int seconds, QString &error)
    {
        QList<const char *> values;
        for (const QByteArray &p : parameters)
            values << p.constData();
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        if (!PQsendQueryParams(m_connection, sql, int(values.size()), nullptr, values.constData(), nullptr, nullptr, 0)) {
            error = FleetTexts::cannotConnect(m_target.shown, pqError(m_connection));
            return nullptr;
        }
        int flushing;
        while ((flushing = PQflush(m_connection)) == 1) {
            if (!waitFor(SocketWait::For::Writing, deadline, seconds, error))
                return nullptr;
        }
        if (flushing < 0) {
            error = FleetTexts::cannotConnect(m_target.shown, pqError(m_connection));
            return nullptr;
        }
        PGresult *kept = nullptr;
        for (;;) {
            while (PQisBusy(m_connection)) {
                if (!waitFor(SocketWait::For::Reading, deadline, seconds, error)) {
                    PQclear(kept);
                    return nullptr;
                }
            }
            PGresult *result = PQgetResult(m_connection);
            if (!result)
                break;
            if (kept)
                PQclear(kept);
            kept = result;
        }
        if (!kept) {
            error = FleetTexts::cannotConnect(m_target.shown, pqError(m_connection));
            return nullptr;
        }
        const ExecStatusType status = PQresultStatus(kept);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            error = FleetTexts::cannotConnect(m_target.shown, QString::fromUtf8(PQresultErrorMessage(kept)).trimmed());
            PQclear(kept);
            return nullptr;
        }
        return kept;
    }

private:
    // 1 ready, 0 past the deadline, -1 cancelled or a failed wait.
    int waitSocket(SocketWait::For what, Clock::time_point deadline)
    {
        for (;;) {
            if (m_cancelled && m_cancelled->load())
                return -1;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return 0;
            const int ready = SocketWait::wait(PQsocket(m_connection), what, int(std::min<qint64>(left, SliceMs)));
            if (ready != 0)
                return ready;
        }
    }

    // Waits for the socket and lets libpq read what came; false with
    // `error` set (empty when cancelled).
    bool waitFor(SocketWait::For what, Clock::time_point deadline, int seconds, QString &error)
    {
        const int ready = waitSocket(what, deadline);
        if (ready == 0)
            error = FleetTexts::noAnswer(m_target.shown, seconds);
        else if (ready < 0)
            error = m_cancelled && m_cancelled->load() ? QString() : FleetTexts::cannotConnect(m_target.shown, pqError(m_connection));
        else if (!PQconsumeInput(m_connection))
            error = FleetTexts::cannotConnect(m_target.shown, pqError(m_connection));
        else
            return true;
        return false;
    }

    const FleetTarget &m_target;
    const std::atomic<bool> *m_cancelled;
    PGconn *m_connection = nullptr;
};

}  // namespace

bool FleetSearch::read(const FleetTarget &target, const FleetSearchRequest &request, const std::atomic<bool> *cancelled,
                       QList<FleetRow> &rows, bool &more, QString &error)
{
    rows.clear();
    more = false;
    error.clear();
    if (!target.valid()) {
        error = target.error;
        return false;
    }
    Reading reading(target, cancelled);
    if (!reading.connect(error))
        return false;
    // Times in this computer's zone (a zone the server does not know leaves
    // the server's own).
    if (PGresult *zone = reading.exec("SELECT set_config('TimeZone', $1, false)", {QTimeZone::systemTimeZoneId()},
                                      request.answerSeconds, error)) {
        PQclear(zone);
    } else if (error.isEmpty() || error == FleetTexts::noAnswer(target.shown, request.answerSeconds)) {
        return false;
    } else {
        error.clear();  // the server's own zone then
    }
    const QByteArray sql = QByteArray(
        "WITH endings (word, shown) AS (SELECT * FROM unnest($3::text[], $4::text[])) "
        "SELECT station::text, host, local_id, to_json(started) #>> '{}', program, file, size, sha256, port, device, "
        "ending, bytes, seconds, message, to_json(received_at) #>> '{}' FROM flashes "
        "WHERE $1 = '' OR strpos(lower(file), $1) > 0 OR strpos(lower(port), $1) > 0 "
        "OR strpos(lower(device), $1) > 0 OR strpos(lower(ending), $1) > 0 OR strpos(lower(host), $1) > 0 "
        "OR ending = ANY($5::text[]) ORDER BY ")
        + orderOf(request.key) + (request.ascending ? " ASC" : " DESC")
        + ", started DESC, station DESC, local_id DESC LIMIT $2::bigint";
    const QList<QByteArray> parameters{request.words.toLower().toUtf8(), QByteArray::number(qint64(request.count) + 1),
                                       arrayLiteral(request.endingWords), arrayLiteral(request.endingsShown),
                                       arrayLiteral(request.endingsFound)};
    PGresult *result = reading.exec(sql.constData(), parameters, request.answerSeconds, error);
    if (!result)
        return false;
    const int found = PQntuples(result);
    more = found > request.count;
    for (int i = 0; i < std::min(found, request.count); ++i) {
        FleetRow fleet;
        OutboxRow &r = fleet.row;
        r.station = value(result, i, 0);
        r.host = value(result, i, 1);
        r.localId = value(result, i, 2).toLongLong();
        r.started = value(result, i, 3);
        r.program = value(result, i, 4);
        r.file = value(result, i, 5);
        r.size = value(result, i, 6).toLongLong();
        r.sha256 = value(result, i, 7);
        r.port = value(result, i, 8);
        r.device = value(result, i, 9);
        r.ending = value(result, i, 10);
        r.bytes = value(result, i, 11).toLongLong();
        r.seconds = value(result, i, 12).toDouble();
        r.message = value(result, i, 13);
        fleet.receivedAt = value(result, i, 14);
        rows << fleet;
    }
    PQclear(result);
    return true;
}
