// The history looked through by the database (see HistoryQuery.h): the
// filter and the orders that are not plain columns are SQL functions of the
// connection's own.

#include "HistoryQuery.h"

#include <QByteArrayMatcher>
#include <QVarLengthArray>

#include <sqlite3.h>

namespace {

using Outcome = HistoryOutcome;

// Reads an SQL argument as bytes. A NULL value gives a null text pointer, so it falls back to an
// empty view.
QByteArrayView argument(sqlite3_value *value)
{
    // The text is fetched before the byte count, so that the count is the length of the UTF-8 form
    // SQLite just produced.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArrayView(text ? text : "", sqlite3_value_bytes(value));
}

// Whether `text`, folded, holds what `matcher` looks for; ASCII text (most of
// a history) is folded byte by byte, on the stack when it is as short as a
// field mostly is. (Not into a thread_local buffer: MinGW-w64 destroys a
// thread_local object after the thread's storage is gone, which corrupts the
// heap on Windows when the query's thread ends.)
bool foldedHolds(QByteArrayView text, const QByteArrayMatcher &matcher)
{
    // Sized to the whole field, this stays on the stack up to 512 bytes and spills to the heap
    // only beyond that.
    QVarLengthArray<char, 512> buffer(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // At the first non-ASCII byte, the partial buffer is dropped. The whole field is then
        // folded by folded(), so case comparisons outside ASCII follow the same Unicode folding as
        // the words.
        if (static_cast<unsigned char>(c) >= 0x80)
            return matcher.indexIn(HistoryQuery::folded(text)) >= 0;
        buffer[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    return matcher.indexIn(buffer.constData(), buffer.size()) >= 0;
}

// holds(file, port, ending, device): whether one of them holds the words.
void holds(sqlite3_context *context, int count, sqlite3_value **values)
{
    const auto *query = static_cast<const HistoryQuery::Request *>(sqlite3_user_data(context));
    bool found = false;
    // Stops at the first argument that matches, so later fields are not folded at all.
    for (int i = 0; i < count && !found; ++i)
        found = foldedHolds(argument(values[i]), query->matcher);
    // The third argument is the stored ending word. When the raw fields miss, the text shown for
    // that word in the window is searched too, so typing what the user sees still finds the row.
    if (!found && count >= 3) {
        const auto shown = query->shownEndings.constFind(argument(values[2]).toByteArray());
        if (shown != query->shownEndings.cend())
            found = query->matcher.indexIn(HistoryQuery::folded(shown->toUtf8())) >= 0;
    }
    sqlite3_result_int(context, found ? 1 : 0);
}

// Used only in ORDER BY. It returns the shown text for a known ending and the raw word otherwise,
// so Ending sorts by what the window displays.
void shownEnding(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto *request = static_cast<const HistoryQuery::Request *>(sqlite3_user_data(context));
    const QByteArray ending = argument(values[0]).toByteArray();
    const auto shown = request->shownEndings.constFind(ending);
    const QByteArray text = shown != request->shownEndings.cend() ? shown->toUtf8() : ending;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `text` is freed when this returns.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void machine(sqlite3_context *context, int, sqlite3_value **values)
{
    // The serial view points into the argument's own buffer, so it is copied through
    // SQLITE_TRANSIENT as well.
    const QByteArrayView serial = HistoryQuery::machineIn(argument(values[0]));
    sqlite3_result_text(context, serial.data(), int(serial.size()), SQLITE_TRANSIENT);
}

// Returning nonzero makes SQLite interrupt the running step. A null pointer never interrupts.
int stopWhenCancelled(void *cancelled)
{
    return cancelled && static_cast<const std::atomic<bool> *>(cancelled)->load() ? 1 : 0;
}

// Each key maps to an ORDER BY expression. Ending and Machine call the functions that prepare()
// registers, so they need a prepared connection. An unknown key falls back to insertion order.
const char *orderOf(HistoryQuery::Key key)
{
    switch (key) {
    case HistoryQuery::Recorded:
        return "local_id";
    case HistoryQuery::Started:
        return "started";
    case HistoryQuery::Ending:
        return "shown_ending(ending)";
    case HistoryQuery::Port:
        return "port";
    case HistoryQuery::Machine:
        return "machine(device)";
    case HistoryQuery::File:
        return "file";
    case HistoryQuery::Bytes:
        return "bytes";
    case HistoryQuery::Seconds:
        return "seconds";
    case HistoryQuery::Sha256:
        return "sha256";
    case HistoryQuery::Program:
        return "program";
    case HistoryQuery::Device:
        return "device";
    case HistoryQuery::Message:
        return "message";
    }
    return "local_id";
}

}  // namespace

HistoryQuery::HistoryQuery(const QString &folder) : m_store(folder) {}

QByteArrayView HistoryQuery::machineIn(QByteArrayView device)
{
    // What follows "serial number " up to a comma (the first such that is
    // not empty), without copying it.
    static const QByteArray label = QByteArrayLiteral("serial number ");
    // Each occurrence is tried in turn. With "serial number ,serial number 42", the first match at
    // 0 gives an empty slice before the comma at 14. The next search finds 15, and the slice from
    // 29 to the end is "42".
    for (qsizetype at = device.indexOf(label); at >= 0; at = device.indexOf(label, at + 1)) {
        const qsizetype from = at + label.size();
        const qsizetype comma = device.indexOf(',', from);
        const QByteArrayView serial = device.sliced(from, (comma < 0 ? device.size() : comma) - from);
        // Emptiness is checked before trimming, so a slice of only spaces is returned as an empty
        // view instead of trying the next occurrence.
        if (!serial.isEmpty())
            return serial.trimmed();
    }
    return {};
}

QByteArray HistoryQuery::folded(QByteArrayView text)
{
    // ASCII, which most of a history is, folded byte by byte.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(text).toCaseFolded().toUtf8();
        // Only A–Z change on the ASCII path. Every other byte is kept as it is.
        out[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    return out;
}

Outcome HistoryQuery::prepare()
{
    Outcome outcome = m_store.open();
    // Functions belong to the connection. They are registered once, and a failed registration
    // leaves m_functions false, so the next call tries again.
    if (!outcome.ok() || m_functions)
        return outcome;
    sqlite3 *db = m_store.handle();
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // The functions get &m_request as user data, so they read whatever ids() last stored there.
    int code = sqlite3_create_function(db, "holds", 4, flags, &m_request, holds, nullptr, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_create_function(db, "shown_ending", 1, flags, &m_request, shownEnding, nullptr, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_create_function(db, "machine", 1, flags, nullptr, machine, nullptr, nullptr);
    if (code != SQLITE_OK)
        return m_store.failure(code);
    m_functions = true;
    return {};
}

Outcome HistoryQuery::ids(const Request &request, QList<qint64> &ids, const std::atomic<bool> *cancelled)
{
    ids.clear();
    Outcome outcome = prepare();
    if (!outcome.ok())
        return outcome;
    // This must be set before stepping, because holds() and shown_ending() read m_request while
    // the statement runs.
    m_request = request;
    m_request.matcher.setPattern(request.words);
    const char *direction = request.ascending ? "ASC" : "DESC";
    QByteArray sql = "SELECT local_id FROM flashes";
    if (!request.words.isEmpty())
        sql += " WHERE holds(file, port, ending, device)";
    sql += " ORDER BY ";
    sql += orderOf(request.key);
    sql += ' ';
    sql += direction;
    // Equal keys fall back to newest first. Recorded already orders by local_id, so it needs no
    // tie-breaker.
    if (request.key != Recorded)
        sql += ", local_id DESC";
    sqlite3 *db = m_store.handle();
    sqlite3_stmt *stmt = nullptr;
    int code = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    if (code != SQLITE_OK)
        return m_store.failure(code);
    // Checked every 1000 virtual-machine steps. It is removed afterwards, so later statements on
    // this connection cannot be interrupted by a stale flag.
    sqlite3_progress_handler(db, 1000, stopWhenCancelled, const_cast<std::atomic<bool> *>(cancelled));
    while ((code = sqlite3_step(stmt)) == SQLITE_ROW)
        ids << sqlite3_column_int64(stmt, 0);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_finalize(stmt);
    // An interrupt or error empties the list, so the caller never gets a partial order.
    if (code != SQLITE_DONE) {
        ids.clear();
        return m_store.failure(code);
    }
    return {};
}

Outcome HistoryQuery::records(const QList<qint64> &wanted, QHash<qint64, HistoryRecord> &records)
{
    Outcome outcome = prepare();
    // An empty list returns early, which avoids the invalid "IN ()".
    if (!outcome.ok() || wanted.isEmpty())
        return outcome;
    QByteArray sql = "SELECT local_id, started, program, file, size, sha256, port, device, ending, bytes, seconds, "
                     "message FROM flashes WHERE local_id IN (";
    // Ids are 64-bit integers written as decimal text, so no binding or quoting is needed.
    for (qsizetype i = 0; i < wanted.size(); ++i)
        sql += (i ? "," : "") + QByteArray::number(wanted.at(i));
    sql += ')';
    sqlite3_stmt *stmt = nullptr;
    int code = sqlite3_prepare_v2(m_store.handle(), sql.constData(), -1, &stmt, nullptr);
    if (code != SQLITE_OK)
        return m_store.failure(code);
    while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::array<QByteArray, HistoryRecord::ColumnCount> fields;
        // Column 0 is local_id, so field i is read from column i + 1. Seconds is formatted to one
        // decimal, e.g. 12 becomes "12.0".
        for (int i = 0; i < HistoryRecord::ColumnCount; ++i) {
            if (i == HistoryRecord::Seconds) {
                fields[size_t(i)] = QByteArray::number(sqlite3_column_double(stmt, i + 1), 'f', 1);
            } else {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i + 1));
                fields[size_t(i)] = QByteArray(text ? text : "", sqlite3_column_bytes(stmt, i + 1));
            }
        }
        // `records` is not cleared, so rows are added to what it already holds, and an id already
        // present is replaced.
        records.insert(sqlite3_column_int64(stmt, 0), HistoryRecord::fromFields(fields));
    }
    sqlite3_finalize(stmt);
    return code == SQLITE_DONE ? Outcome() : m_store.failure(code);
}
