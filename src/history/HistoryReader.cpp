// Reading the history back, from the end of the file: where a record ends
// (a line end outside quotes, known from the end back), how the file ends
// (a last row cut short by a crash), and the memory a read may take (a
// block at a time, no record longer than a megabyte). FlashHistory's
// reading members are here; the file is opened and read by each system's
// own calls (HistoryFile's halves).

#include "HistoryReader.h"

#include "FlashHistory.h"
#include "HistoryFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

using HistoryFile::describe;
using HistoryFile::isMissing;
using HistoryFile::OpenFile;
using HistoryFile::openToRead;
using HistoryFile::readRange;
using HistoryFile::systemError;
using Outcome = HistoryOutcome;

namespace HistoryReader {

namespace {

// Whether a row of ours starts at `at`: "YYYY-MM-DDTHH:MM:SS+HH:MM," and
// then "window," or "cli,". Only meaningful at a line start.
bool rowStartsAt(const char *text, qsizetype size, qsizetype at)
{
    static const char pattern[] = "dddd-dd-ddTdd:dd:dd?dd:dd,";
    constexpr qsizetype stampLength = sizeof pattern - 1;
    if (size - at < stampLength)
        return false;
    for (qsizetype k = 0; k < stampLength; ++k) {
        const char c = text[at + k];
        const char p = pattern[k];
        const bool ok = p == 'd' ? (c >= '0' && c <= '9') : p == '?' ? (c == '+' || c == '-') : c == p;
        if (!ok)
            return false;
    }
    const char *rest = text + at + stampLength;
    const qsizetype left = size - at - stampLength;
    return (left >= 7 && std::memcmp(rest, "window,", 7) == 0) || (left >= 4 && std::memcmp(rest, "cli,", 4) == 0);
}

// The file is read in blocks of this size, from its end back or forward.
constexpr qsizetype ReadBlock = 256 * 1024;
// A record longer than this is no row of ours: a file damaged there, or no
// history. Reading back stops at it, with the rows after it read.
constexpr qsizetype LongestRecord = 1024 * 1024;

// Whether the end of the first `size` bytes is inside a quoted field:
// quotes inside a quoted field are doubled, so an odd count of them from
// the start of the file is a field left open.
int quotedAtEnd(const OpenFile &file, qint64 size, bool &quoted)
{
    quoted = false;
    QByteArray block;
    for (qint64 from = 0; from < size; from += ReadBlock) {
        if (const int failed = readRange(file, from, std::min<qint64>(size, from + ReadBlock), block))
            return failed;
        if (block.isEmpty())
            break;
        quoted ^= (std::count(block.cbegin(), block.cend(), '"') % 2) == 1;
    }
    return 0;
}

}  // namespace

// How the first `size` bytes of the file end. Where the file ends with a
// line end and the record before it, read as if that line end were outside
// quotes, is a row of ours (its timestamp and program first, every field
// good), the last row is whole: the usual case, which reads one block. Any
// other end (a row cut by a crash, a last record that is not a row) has
// the quotes of the whole file counted.
int fileEndOf(const OpenFile &file, qint64 size, FileEnd &end)
{
    end = FileEnd{size};
    if (size == 0)
        return 0;
    const qint64 from = std::max<qint64>(0, size - ReadBlock);
    QByteArray last;
    if (const int failed = readRange(file, from, size, last))
        return failed;
    const bool lineEnd = last.endsWith('\n');
    if (lineEnd) {
        bool quoted = false;
        qsizetype start = -1;
        for (qsizetype i = last.size() - 2; i >= 0 && start < 0; --i) {
            if (last.at(i) == '"')
                quoted = !quoted;
            else if (last.at(i) == '\n' && !quoted)
                start = i + 1;
        }
        if (start < 0 && from == 0 && !quoted)
            start = 0;
        HistoryRecord record;
        if (start >= 0 && rowStartsAt(last.constData(), last.size(), start)
            && HistoryRecord::fromCsv(QByteArrayView(last).sliced(start), record))
            return 0;
    }
    if (const int failed = quotedAtEnd(file, size, end.quoted))
        return failed;
    end.cut = end.quoted || !lineEnd;
    return 0;
}

namespace {

// Hands each record of the file before `end` to `take`, newest first, with
// where it starts, until `take` returns false. A line end is a record's
// end only outside quotes, known from the end back: a quote goes in or
// out of a quoted field, and doubled quotes inside one cancel out. The cut
// record at a cut end is left out. `whole` tells whether reading went back
// to the start of the file. 0, or the error number of a failed read.
int readBack(const OpenFile &file, const FileEnd &end, const std::function<bool(QByteArrayView, qint64)> &take,
             bool *whole = nullptr)
{
    if (whole)
        *whole = false;
    bool quoted = end.quoted;
    bool skipCut = end.cut;
    QByteArray carry;  // the start of the record read last, not yet whole
    for (qint64 blockEnd = end.size; blockEnd > 0;) {
        const qint64 from = std::max<qint64>(0, blockEnd - ReadBlock);
        QByteArray buffer;
        if (const int failed = readRange(file, from, blockEnd, buffer))
            return failed;
        if (buffer.size() != blockEnd - from)
            return 0;  // the file was made shorter meanwhile: what was read stands
        const qsizetype fresh = buffer.size();
        buffer += carry;
        const char *text = buffer.constData();
        qsizetype recordEnd = buffer.size();
        for (qsizetype i = fresh - 1; i >= 0; --i) {
            const char c = text[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\n' && !quoted && i + 1 < recordEnd) {
                if (skipCut)
                    skipCut = false;
                else if (!take(QByteArrayView(text + i + 1, recordEnd - i - 1), from + i + 1))
                    return 0;
                recordEnd = i + 1;
            } else if (c == '\n' && !quoted) {
                recordEnd = i + 1;  // the line end of the file's last record
            }
        }
        buffer.truncate(recordEnd);
        carry = std::move(buffer);
        if (carry.size() > LongestRecord)
            return 0;
        blockEnd = from;
    }
    // The first record of the file; inside quotes, the file was damaged there.
    if (!carry.isEmpty() && !quoted && !skipCut && !take(carry, 0))
        return 0;
    if (whole)
        *whole = true;
    return 0;
}

// The history opened for reading and how it ends; false with `error` set
// (when it is more than missing) otherwise.
bool openForReading(const FlashHistory &history, OpenFile &file, FileEnd &end, QString *error)
{
    Outcome outcome;
    if (!openToRead(history.filePath(), file, outcome)) {
        if (!isMissing(outcome) && error)
            *error = describe(outcome, history.folder());
        return false;
    }
    if (const int failed = fileEndOf(file, file.size, end)) {
        if (error)
            *error = systemError(failed);
        file.close();
        return false;
    }
    return true;
}

}  // namespace

}  // namespace HistoryReader

using HistoryReader::FileEnd;
using HistoryReader::openForReading;
using HistoryReader::readBack;
using HistoryReader::ReadBlock;

QList<HistoryRow> FlashHistory::rows(QString *error) const
{
    return lastRows(std::numeric_limits<int>::max(), error);
}

QList<HistoryRow> FlashHistory::lastRows(int count, QString *error, bool *more) const
{
    QList<HistoryRow> rows;
    const QList<HistoryRecord> records = lastRecords(count, error, more);
    rows.reserve(records.size());
    for (const HistoryRecord &record : records)
        rows << record.row();
    return rows;
}

QList<HistoryRecord> FlashHistory::lastRecords(int count, QString *error, bool *more) const
{
    QList<HistoryRecord> records;
    if (more)
        *more = false;
    FileEnd end;
    OpenFile file;
    if (!openForReading(*this, file, end, error))
        return records;
    bool older = false;
    bool whole = false;
    const int failed = readBack(file, end, [&](QByteArrayView csv, qint64) {
        HistoryRecord record;
        if (!HistoryRecord::fromCsv(csv, record))
            return true;
        if (records.size() >= count) {
            older = true;
            return false;
        }
        records << std::move(record);
        return true;
    }, &whole);
    file.close();
    if (failed && error)
        *error = systemError(failed);
    if (more)
        *more = older || !whole;
    std::reverse(records.begin(), records.end());
    return records;
}

HistorySpan FlashHistory::lastRowsSpan(int count, QString *error) const
{
    HistorySpan span;
    FileEnd end;
    OpenFile file;
    if (!openForReading(*this, file, end, error))
        return span;
    bool whole = false;
    const int failed = readBack(file, end, [&](QByteArrayView csv, qint64 at) {
        HistoryRecord record;
        if (!HistoryRecord::fromCsv(csv, record))
            return true;
        if (span.rows >= count) {
            span.more = true;
            return false;
        }
        if (span.rows++ == 0)
            span.to = at + csv.size();
        span.from = at;
        return true;
    }, &whole);
    file.close();
    if (failed && error)
        *error = systemError(failed);
    span.more = span.more || !whole;
    if (span.rows == 0)
        span.from = span.to = 0;
    return span;
}

bool FlashHistory::readSpan(const HistorySpan &span, const std::function<void(const HistoryRecord &)> &take,
                            QString *error) const
{
    if (span.rows == 0)
        return true;
    Outcome outcome;
    OpenFile file;
    if (!openToRead(filePath(), file, outcome)) {
        if (error)
            *error = describe(outcome, m_folder);
        return false;
    }
    // Forward from the start of a record: a line end outside quotes ends one.
    bool quoted = false;
    QByteArray carry;
    int failed = 0;
    for (qint64 from = span.from; from < span.to && failed == 0;) {
        const qint64 to = std::min<qint64>(span.to, from + ReadBlock);
        QByteArray block;
        failed = readRange(file, from, to, block);
        if (failed == 0 && block.size() != to - from)
            failed = HistoryFile::shortenedError();  // the file was made shorter meanwhile
        if (failed)
            break;
        qsizetype scanned = carry.size();
        carry += block;
        const char *text = carry.constData();
        qsizetype recordStart = 0;
        for (qsizetype i = scanned; i < carry.size(); ++i) {
            if (text[i] == '"') {
                quoted = !quoted;
            } else if (text[i] == '\n' && !quoted) {
                HistoryRecord record;
                if (HistoryRecord::fromCsv(QByteArrayView(text + recordStart, i + 1 - recordStart), record))
                    take(record);
                recordStart = i + 1;
            }
        }
        carry.remove(0, recordStart);
        from = to;
    }
    file.close();
    if (failed && error)
        *error = systemError(failed);
    return failed == 0;
}
