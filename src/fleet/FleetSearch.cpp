/*
 * Builds one SELECT for the browsing table and passes it to FleetReader::select. The lower-cased
 * words filter, the chosen sort key and its direction become SQL, and the reader's ending names
 * travel as text[] parameters that a WITH clause pairs up for sorting by the shown word. Ties are
 * broken newest first, then by station and local id.
 */
#include "fleet/FleetSearch.h"

namespace {

// A text[] literal for PostgreSQL: every element quoted, quotes and
// backslashes escaped.
QByteArray arrayLiteral(const QStringList &items)
{
    // Every element is quoted: an item `a"b` becomes `{"a\"b"}`. An empty list gives `{}`, an
    // empty array, which unnests to no rows and matches nothing under ANY.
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
        // The row's ending is looked up among the recorded words; if it is found, the shown word
        // sorts, else the recorded word itself.
        return "COALESCE((SELECT e.shown FROM endings e WHERE e.word = ending), ending) COLLATE \"C\"";
    case FleetSearchRequest::Port:
        return "port COLLATE \"C\"";
    case FleetSearchRequest::Machine:
        // Takes the text after "serial number " up to the next comma, trimmed: "serial number X1,
        // rev 2" sorts as "X1". A device without one sorts as an empty string.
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
    // Reached only for a value outside the enum; it sorts by start.
    return "started";
}

}  // namespace

bool FleetSearch::read(const FleetTarget &target, const FleetSearchRequest &request, const std::atomic<bool> *cancelled,
                       QList<FleetRow> &rows, bool &more, QString &error)
{
    // $1 is lower-cased in Qt and compared with the server's lower() of each column. A row also
    // matches when its ending is in $5, so the words can find an ending by its shown name.
    const QByteArray sql =
        QByteArray("WITH endings (word, shown) AS (SELECT * FROM unnest($3::text[], $4::text[])) SELECT ")
        + FleetReader::Columns
        + " FROM flashes f "
          "WHERE $1 = '' OR strpos(lower(file), $1) > 0 OR strpos(lower(port), $1) > 0 "
          "OR strpos(lower(device), $1) > 0 OR strpos(lower(ending), $1) > 0 OR strpos(lower(host), $1) > 0 "
          "OR ending = ANY($5::text[]) ORDER BY "
        + orderOf(request.key) + (request.ascending ? " ASC" : " DESC")
        + ", started DESC, station DESC, local_id DESC LIMIT $2::bigint";
    // With fromLastWord false, the whole answer must arrive within answerSeconds.
    return FleetReader::select(target, sql,
                               {request.words.toLower().toUtf8(), QByteArray::number(qint64(request.count) + 1),
                                arrayLiteral(request.endingWords), arrayLiteral(request.endingsShown),
                                arrayLiteral(request.endingsFound)},
                               request.answerSeconds, false, request.count, cancelled, rows, more, error);
}
