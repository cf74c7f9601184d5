#pragma once
// Reads the fleet's record: the last rows of every station, or those that
// match a filter. For the command line's listing (which runs beside no
// transfer) and for a reader on a thread of its own. Nothing here waits
// without a limit: connecting has the target's connect limit, and once
// connected the server must say something within the target's answer
// limit (a server that accepted the connection and then stopped
// answering); both are waited out in short slices that see `stop`.

#include "fleet/FleetTarget.h"
#include "fleet/Outbox.h"

#include <QList>
#include <QString>

#include <atomic>

struct FleetRow
{
    OutboxRow row;       // its values; `started` in ISO 8601 at the station's own offset
    QString receivedAt;  // when the fleet database took it, at this computer's offset
};

struct FleetQuery
{
    int count = 20;   // the last rows, by their start
    QString sha256;   // only the rows of this image (lower-case hex); empty: all
    // Only the rows whose file, port, ending or device holds these words,
    // whatever their case; empty: all. Compared as text, never as a pattern.
    QString words;
};

namespace FleetReader {

// The last `query.count` rows that match, oldest first; `more` tells whether
// older ones match too. False with `error` set when the database cannot
// be read in time; false with `error` empty when `stop` became true.
bool read(const FleetTarget &target, const FleetQuery &query, QList<FleetRow> &rows, bool &more, QString &error,
          const std::atomic<bool> *stop = nullptr);

// What every reading of the fleet's rows selects, from `flashes f`, for
// select() to make FleetRows of (each start at its station's own offset).
extern const char *const Columns;

// Connects and runs `sql` (a SELECT of Columns) with `values`; its answer
// may take `answerSeconds` (with `fromLastWord`, counted again from each
// piece of it). `rows`: its first `count` rows in its order; `more` tells
// whether it found others too. False with `error` set when the database
// cannot be read in time; false with `error` empty when `stop` became true.
bool select(const FleetTarget &target, const QByteArray &sql, const QList<QByteArray> &values, int answerSeconds,
            bool fromLastWord, int count, const std::atomic<bool> *stop, QList<FleetRow> &rows, bool &more,
            QString &error);

}  // namespace FleetReader
