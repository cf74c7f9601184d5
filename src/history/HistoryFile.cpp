// The course of a row into the history file, the same on every system: the
// folder and the file (its header put in place whole) made when missing,
// the writers' turn taken (tried again for a while when another writer has
// it), a row cut short earlier closed first, the row appended in one write
// and waited for on the disk, and what went wrong put into the operator's
// words. The system calls are in HistoryFile_unix.cpp and
// HistoryFile_win.cpp.

#include "HistoryFile.h"

#include "FlashHistory.h"
#include "HistoryReader.h"
#include "common/Texts.h"

#include <chrono>
#include <thread>

namespace {

using Outcome = HistoryOutcome;
using Clock = std::chrono::steady_clock;
using HistoryFile::OpenFile;
using HistoryReader::FileEnd;
using HistoryReader::fileEndOf;

Outcome failure(Outcome::Problem problem, int error = 0)
{
    Outcome outcome;
    outcome.problem = problem;
    outcome.error = error;
    return outcome;
}

// What must go before a new row so that it starts a record of its own: a
// line end when the file does not end with one, and a closing quote first
// when its last row was cut inside a quoted field (which would otherwise
// take the new row into it, for us and for any CSV reader). A whole last
// row gets nothing.
QByteArray closingOfLastRow(const OpenFile &file, qint64 size)
{
    FileEnd end;
    if (fileEndOf(file, size, end) != 0 || !end.cut)
        return {};
    return end.quoted ? QByteArrayLiteral("\"\r\n") : QByteArrayLiteral("\r\n");
}

}  // namespace

namespace HistoryFile {

Outcome writeRecord(const QString &folder, const QString &name, const QByteArray &header, QByteArray record,
                    const std::atomic<bool> *givenUp, std::atomic<bool> *waitingForLock)
{
    auto gaveUp = [givenUp] { return givenUp && givenUp->load(); };
    if (gaveUp())
        return failure(Outcome::Problem::GivenUp);
    Outcome outcome = makeFolder(folder);
    if (outcome.problem != Outcome::Problem::None)
        return outcome;
    outcome = createWithHeader(name, header);
    if (outcome.problem != Outcome::Problem::None)
        return outcome;

    // The turn is tried without waiting, again and again for a while: a
    // program that holds it for longer costs this row, never the writer
    // for good.
    const auto deadline = Clock::now() + std::chrono::milliseconds(FlashHistory::LockWaitMs);
    OpenFile file;
    Turn turn = Turn::None;
    for (;;) {
        outcome = openToAppend(name, file, turn);
        if (outcome.problem != Outcome::Problem::None || turn != Turn::Busy)
            break;
        if (Clock::now() >= deadline || gaveUp()) {
            outcome = failure(Outcome::Problem::Locked);
            break;
        }
        if (waitingForLock)
            *waitingForLock = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waitingForLock)
        *waitingForLock = false;
    if (outcome.problem != Outcome::Problem::None)
        return outcome;

    qint64 before = 0;
    const bool sized = sizeNow(file, before);
    if (turn == Turn::Taken && sized && before > 0)
        record.prepend(closingOfLastRow(file, before));
    int writeError = 0;
    const qint64 written = appendOnce(file, record, writeError);
    if (written == record.size()) {
        const int syncError = syncToDisk(file);
        return syncError == 0 ? Outcome() : failure(Outcome::Problem::File, syncError);
    }
    // A full disk took part of the row: it is taken back where the end of
    // the file is surely this writer's.
    if (written > 0 && sized && turn == Turn::Taken)
        takeBack(file, before, written);
    return written < 0 ? failure(Outcome::Problem::File, writeError) : failure(Outcome::Problem::Partial);
}

QString describe(const Outcome &outcome, const QString &folder)
{
    switch (outcome.problem) {
    case Outcome::Problem::None:
        return {};
    case Outcome::Problem::Folder:
        return Texts::historyFolderNotMade(folder, systemError(outcome.error));
    case Outcome::Problem::File:
        return systemError(outcome.error);
    case Outcome::Problem::Link:
        return Texts::HistoryIsLink;
    case Outcome::Problem::NotRegular:
        return Texts::HistoryNotRegularFile;
    case Outcome::Problem::OtherOwner:
        return Texts::historyOfAnotherUser(outcome.owner);
    case Outcome::Problem::Locked:
        return Texts::historyLocked(FlashHistory::LockWaitMs / 1000);
    case Outcome::Problem::Partial:
        return Texts::HistoryPartlyWritten;
    case Outcome::Problem::GivenUp:
        return Texts::historyTooSlow(FlashHistory::ExitWaitMs / 1000);
    }
    return {};
}

}  // namespace HistoryFile
