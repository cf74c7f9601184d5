#pragma once
// The history's columns as the file holds them, for the parts of the
// history that write rows (the public HistoryRow and HistoryRecord, the
// header and the CSV record are declared in FlashHistory.h).

#include <QByteArray>

struct HistoryRow;

namespace HistoryColumns {

// `row` as one record of the file: each field made harmless for a
// spreadsheet (FlashHistory::harmlessField), then quoted as CSV.
QByteArray recordOf(const HistoryRow &row);

}  // namespace HistoryColumns
