#pragma once
// Reads the fleet's record: the last rows of every station, or those of one
// image (its SHA-256). For the command line's listing, which runs beside no
// transfer and waits for it; connecting is bounded by the target's time
// limit and a dead connection by its keepalives.

#include "fleet/FleetTarget.h"
#include "fleet/Outbox.h"

#include <QList>
#include <QString>

struct FleetRow
{
    OutboxRow row;       // its values; `started` in ISO 8601 with this computer's offset
    QString receivedAt;  // when the fleet database took it
};

struct FleetQuery
{
    int count = 20;   // the last rows, by their start
    QString sha256;   // only the rows of this image (lower-case hex); empty: all
};

namespace FleetReader {

// The last `query.count` rows that match, oldest first; `more` tells whether
// older ones match too. False with `error` set when the database cannot
// be read.
bool read(const FleetTarget &target, const FleetQuery &query, QList<FleetRow> &rows, bool &more, QString &error);

}  // namespace FleetReader
