#pragma once
// The history's columns in their CSV form, for the parts of the history
// that write CSV (the export, the rows that wait) (the public HistoryRow and HistoryRecord, the
// header and the CSV record are declared in FlashHistory.h).

#include <QByteArray>

struct HistoryRow;

namespace HistoryColumns {

// `row` as one CSV record: each field made harmless for a
// spreadsheet (FlashHistory::harmlessField), then quoted as CSV.
QByteArray recordOf(const HistoryRow &row);

}  // namespace HistoryColumns
