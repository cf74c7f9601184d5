/*
 * Turns rows of the flashes table into FleetRows. select() opens a FleetConnection whose stop
 * check reads `stop`, connects, runs a statement that selects Columns, and maps a timeout or
 * failure to a FleetTexts message. It asks the database for one row more than it keeps, to learn
 * whether `more` rows match. read() is the fixed filtered listing: the database gives it newest
 * first, and it hands the rows back oldest first. The connection lives only inside one select()
 * call and closes when that returns.
 */
#include "fleet/FleetReader.h"

#include "fleet/FleetConnection.h"
#include "fleet/FleetTexts.h"
#include "fleet/StartTime.h"

#include <libpq-fe.h>

#include <algorithm>

// The moments as milliseconds, whatever the server's time zone. The offset
// is read through to_jsonb() so that a table made before it had the column
// can be read too (its rows then show at this computer's offset).
const char *const FleetReader::Columns =
    "station::text, host, local_id, (extract(epoch FROM started::timestamptz) * 1000)::bigint, "
    "to_jsonb(f) ->> 'started_offset', program, file, size, sha256, port, device, ending, bytes, seconds, message, "
    "(extract(epoch FROM received_at) * 1000)::bigint";

namespace {

// The last rows that match, newest first.
const QByteArray Select =
    QByteArray("SELECT ") + FleetReader::Columns
    + " FROM flashes f "
      "WHERE ($2 = '' OR sha256 = $2) "
      "AND ($3 = '' OR strpos(lower(file), lower($3)) > 0 OR strpos(lower(port), lower($3)) > 0 "
      "OR strpos(lower(ending), lower($3)) > 0 OR strpos(lower(device), lower($3)) > 0) "
      "ORDER BY started DESC, station DESC, local_id DESC LIMIT $1::bigint";

// PQgetvalue gives a SQL NULL as an empty string, so a NULL number reads as 0 and a NULL text as
// empty.
QString value(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

// Row `i` of a result of FleetReader::Columns.
FleetRow rowOf(const PGresult *result, int i)
{
    FleetRow fleet;
    OutboxRow &r = fleet.row;
    r.station = value(result, i, 0);
    r.host = value(result, i, 1);
    r.localId = value(result, i, 2).toLongLong();
    // Column 3 is milliseconds since the epoch, computed by the server from `started`.
    const qint64 started = value(result, i, 3).toLongLong();
    // A row of an older sender, or a table without the column: the moment
    // at this computer's offset.
    bool hasOffset = false;
    // When the row's JSON has no started_offset key, ->> yields NULL and so an empty string; toInt
    // then fails, hasOffset stays false, and the local offset is used.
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
    return fleet;
}

}  // namespace

bool FleetReader::select(const FleetTarget &target, const QByteArray &sql, const QList<QByteArray> &values,
                         int answerSeconds, bool fromLastWord, int count, const std::atomic<bool> *stop,
                         QList<FleetRow> &rows, bool &more, QString &error)
{
    rows.clear();
    more = false;
    error.clear();
    if (!target.valid()) {
        error = target.error;
        return false;
    }
    FleetConnection connection(target, [stop] { return stop && stop->load(); });
    // A Stopped outcome leaves `error` empty, which is how callers tell a stop from a failure.
    // `seconds` names the limit that ran out.
    const auto failed = [&](FleetConnection::Outcome outcome, int seconds) {
        if (outcome == FleetConnection::Outcome::TimedOut)
            error = FleetTexts::noAnswer(target.shown, seconds);
        else if (outcome == FleetConnection::Outcome::Failed)
            error = FleetTexts::cannotConnect(target.shown, connection.error());
        return false;
    };
    const FleetConnection::Outcome connected = connection.connect();
    if (connected != FleetConnection::Outcome::Done)
        return failed(connected, target.connectSeconds);
    QList<const char *> parameters;
    for (const QByteArray &v : values)
        parameters << v.constData();
    const FleetConnection::Outcome answered = connection.exec(sql, parameters, answerSeconds, fromLastWord);
    if (answered != FleetConnection::Outcome::Done)
        return failed(answered, answerSeconds);
    const PGresult *result = connection.result();
    // A statement the server rejected still comes back as Done, carrying a failed result; its
    // message is reported here.
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        error = FleetTexts::cannotConnect(target.shown, QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
        return false;
    }
    const int found = PQntuples(result);
    // With count 20 the query asked for 21 rows. If 21 come back, `more` is true and only the
    // first 20 are kept.
    more = found > count;
    for (int i = 0; i < std::min(found, count); ++i)
        rows << rowOf(result, i);
    return true;
}

bool FleetReader::read(const FleetTarget &target, const FleetQuery &query, QList<FleetRow> &rows, bool &more,
                       QString &error, const std::atomic<bool> *stop)
{
    // $1 is count + 1, widened so that a count at the int maximum does not overflow. $2 and $3 are
    // the image and the words, each switching its filter off in the SQL when empty. The answer
    // limit restarts with each piece the server sends.
    const bool ok = select(target, Select,
                           {QByteArray::number(qint64(query.count) + 1), query.sha256.toUtf8(), query.words.toUtf8()},
                           target.answerSeconds(), true, query.count, stop, rows, more, error);
    // On failure `rows` is still the empty list select() cleared, so reversing it changes nothing.
    std::reverse(rows.begin(), rows.end());  // oldest first
    return ok;
}
