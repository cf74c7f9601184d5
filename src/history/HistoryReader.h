#pragma once
// How the history file ends, for the writer that closes a row cut short
// (the reading itself is FlashHistory's rows(), lastRecords(),
// lastRowsSpan() and readSpan(), in HistoryReader.cpp).

#include <QtGlobal>

namespace HistoryFile {
struct OpenFile;
}

namespace HistoryReader {

// How the file ends: where, whether inside a quoted field, and whether its
// last record is cut short (inside quotes, or without its line end).
struct FileEnd
{
    qint64 size = 0;
    bool quoted = false;
    bool cut = false;
};

// How the first `size` bytes of the file end: where, and, when its last
// record is not a whole row of ours, whether that end is inside a quoted
// field (the quotes of the whole file counted). 0, or the system's error
// number of a failed read.
int fileEndOf(const HistoryFile::OpenFile &file, qint64 size, FileEnd &end);

}  // namespace HistoryReader
