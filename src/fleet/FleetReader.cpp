#include "fleet/FleetReader.h"

#include "fleet/FleetTexts.h"

#include <libpq-fe.h>

#include <QTimeZone>

#include <algorithm>

namespace {

QString value(const PGresult *result, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

}  // namespace

bool FleetReader::read(const FleetTarget &target, const FleetQuery &query, QList<FleetRow> &rows, bool &more,
                       QString &error)
{
    rows.clear();
    more = false;
    if (!target.valid()) {
        error = target.error;
        return false;
    }
    QList<const char *> keywords, values;
    for (qsizetype i = 0; i < target.keywords.size(); ++i) {
        keywords << target.keywords.at(i).constData();
        values << target.values.at(i).constData();
    }
    keywords << nullptr;
    values << nullptr;
    PGconn *connection = PQconnectdbParams(keywords.constData(), values.constData(), 0);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        error = FleetTexts::cannotConnect(target.shown, connection ? QString::fromUtf8(PQerrorMessage(connection)).trimmed()
                                                                   : FleetTexts::OutOfMemory.toString());
        PQfinish(connection);
        return false;
    }
    // Times in this computer's zone (a zone the server does not know leaves
    // the server's own).
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    {
        const char *zoneValue[] = {zone.constData()};
        PQclear(PQexecParams(connection, "SELECT set_config('TimeZone', $1, false)", 1, nullptr, zoneValue, nullptr,
                             nullptr, 0));
    }
    const QByteArray limit = QByteArray::number(qint64(query.count) + 1);
    const QByteArray sha = query.sha256.toUtf8();
    const char *parameters[] = {limit.constData(), sha.constData()};
    // to_json() writes a time in ISO 8601, as the local record does.
    PGresult *result = PQexecParams(
        connection,
        "SELECT station::text, host, local_id, to_json(started) #>> '{}', program, file, size, sha256, port, device, "
        "ending, bytes, seconds, message, to_json(received_at) #>> '{}' FROM flashes "
        "WHERE ($2 = '' OR sha256 = $2) ORDER BY started DESC, station DESC, local_id DESC LIMIT $1::bigint",
        2, nullptr, parameters, nullptr, nullptr, 0);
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
    }
    PQclear(result);
    PQfinish(connection);
    return ok;
}
