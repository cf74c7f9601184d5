#pragma once
// The computer's identity in the history: a UUID made once and kept in the
// file `station` of the history's state folder (one line, a regular file of
// the user's own, 0600), with the host name each row is written under
// (QSysInfo::machineHostName()). Rows are known everywhere by (station,
// local id).

#include "StateFiles.h"

#include <QString>

namespace StationIdentity {

// The UUID in `folder`'s station file, made (and the folder) when missing.
HistoryOutcome load(const QString &folder, QString &uuid);

}  // namespace StationIdentity
