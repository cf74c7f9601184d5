#pragma once
// Reads the fleet's rows as a table to browse: filtered by words and sorted
// by any column, by the database, the first rows in that order. For a
// program that must not wait for a server that does not answer: connecting
// and the answer each have a time limit, and the reading ends soon after a
// caller sets `cancelled` (it waits on the server's socket in short slices
// and looks in between). Only a host name lookup, which libpq does inside
// connecting, cannot be left; a caller that may not wait runs it on a
// thread of its own.

#include "fleet/FleetReader.h"
#include "fleet/FleetTarget.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

struct FleetSearchRequest
{
    // What the rows are sorted by: When (the default: newest first), the
    // station's host name, the ending as shown, the port, the machine's
    // serial number in the device's description, ... Equal values newest first.
    enum Key { Started, Host, Ending, Port, Machine, File, Bytes, Seconds, Sha256, Program, Device, Message };
    Key key = Started;
    bool ascending = false;
    // Rows whose file, port, device, ending or host name holds `words`, in
    // any case (ASCII and what the server's lower() folds); empty: all.
    QString words;
    // The endings as the reader shows them (recorded word, its shown word):
    // the sort by ending takes the shown words, and a row whose ending is in
    // `endingsFound` matches the words too.
    QStringList endingWords, endingsShown;
    QStringList endingsFound;
    // The first rows in this order; `more` tells whether others match too.
    int count = 1000;
    // How long the answer to the query may take, after connecting (which
    // has the target's own limit).
    int answerSeconds = 20;
};

namespace FleetSearch {

// The rows, top to bottom. False with `error` set when the database cannot
// be read, did not answer in time, or (error empty) when `cancelled` was set.
bool read(const FleetTarget &target, const FleetSearchRequest &request, const std::atomic<bool> *cancelled,
          QList<FleetRow> &rows, bool &more, QString &error);

}  // namespace FleetSearch
