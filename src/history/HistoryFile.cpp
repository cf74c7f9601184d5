// The history file: its folder (0700) and the file (0600, its header put in
// place whole) made when missing; opened with O_NOFOLLOW and kept only when
// it is a regular file of this user's own; a row appended in one write()
// and fsync() under an flock(), with a row cut short earlier closed first;
// and what went wrong put into the operator's words.

#include "HistoryFile.h"

#include "FlashHistory.h"
#include "HistoryReader.h"
#include "common/Texts.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

using Outcome = HistoryOutcome;
using Clock = std::chrono::steady_clock;
using HistoryReader::FileEnd;
using HistoryReader::fileEndOf;

Outcome failure(Outcome::Problem problem, int error = 0)
{
    Outcome outcome;
    outcome.problem = problem;
    outcome.error = error;
    return outcome;
}

// Makes each missing folder of `folder` with mode 0700, as the state of one
// user should be kept.
Outcome makeFolder(const QByteArray &folder)
{
    for (qsizetype slash = folder.indexOf('/', 1); ; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return failure(Outcome::Problem::Folder, errno);
        if (slash < 0)
            break;
    }
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return failure(Outcome::Problem::Folder, errno);
    if (!S_ISDIR(info.st_mode))
        return failure(Outcome::Problem::Folder, ENOTDIR);
    return {};
}

// Puts the file in place with its header, whole, unless something is at its
// name already: the header goes into a file of its own (0600), which is then
// linked to the history's name. A program that finds the name taken uses
// that file (or refuses it when opening).
Outcome createWithHeader(const QByteArray &name, const QByteArray &header)
{
    struct stat info;
    if (::lstat(name.constData(), &info) == 0)
        return {};
    QByteArray temporary = name + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(Outcome::Problem::File, errno);
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, header.constData(), size_t(header.size())) == header.size()
        && ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    if (ok && ::link(temporary.constData(), name.constData()) != 0 && errno != EEXIST) {
        ok = false;
        saved = errno;
    }
    ::unlink(temporary.constData());
    return ok ? Outcome() : failure(Outcome::Problem::File, saved);
}

// What must go before a new row so that it starts a record of its own: a
// line end when the file does not end with one, and a closing quote first
// when its last row was cut inside a quoted field (which would otherwise
// take the new row into it, for us and for any CSV reader). A whole last
// row gets nothing.
QByteArray closingOfLastRow(int fd, off_t size)
{
    FileEnd end;
    if (fileEndOf(fd, size, end) != 0 || !end.cut)
        return {};
    return end.quoted ? QByteArrayLiteral("\"\r\n") : QByteArrayLiteral("\r\n");
}

}  // namespace

namespace HistoryFile {

int openOwnFile(const QByteArray &name, int flags, Outcome &outcome, struct stat &info)
{
    const int fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        outcome = failure(errno == ELOOP ? Outcome::Problem::Link : Outcome::Problem::File, errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        outcome = failure(Outcome::Problem::File, errno);
    } else if (!S_ISREG(info.st_mode)) {
        outcome = failure(Outcome::Problem::NotRegular);
    } else if (info.st_uid != ::geteuid()) {
        outcome = failure(Outcome::Problem::OtherOwner);
        outcome.owner = info.st_uid;
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

Outcome writeRecord(const QByteArray &folder, const QByteArray &name, const QByteArray &header, QByteArray record,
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
    struct stat info;
    const int fd = openOwnFile(name, O_RDWR | O_APPEND, outcome, info);
    if (fd < 0)
        return outcome;
    // A history made readable to others (as earlier versions made it) is
    // made the user's alone.
    if ((info.st_mode & 077) != 0)
        [[maybe_unused]] const int r = ::fchmod(fd, info.st_mode & 0700);

    // Programs of ours that append take turns, so that the end of the file
    // seen here is not the middle of another one's row. The lock is tried
    // without waiting, again and again for a while: a program that holds
    // it for longer costs this row, never the writer for good. Where the
    // system has no such lock the write alone keeps rows whole.
    const auto deadline = Clock::now() + std::chrono::milliseconds(FlashHistory::LockWaitMs);
    bool locked = false;
    if (waitingForLock)
        *waitingForLock = true;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            locked = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (Clock::now() >= deadline || gaveUp()) {
            if (waitingForLock)
                *waitingForLock = false;
            ::close(fd);
            return failure(Outcome::Problem::Locked);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waitingForLock)
        *waitingForLock = false;
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    if (locked && sized && before.st_size > 0)
        record.prepend(closingOfLastRow(fd, before.st_size));
    const ssize_t written = ::write(fd, record.constData(), size_t(record.size()));
    const int writeError = errno;
    if (written == record.size()) {
        const bool synced = ::fsync(fd) == 0;
        outcome = synced ? Outcome() : failure(Outcome::Problem::File, errno);
    } else {
        if (written > 0 && sized && locked) {
            // A full disk took part of the row: it is taken back.
            struct stat after;
            if (::fstat(fd, &after) == 0 && after.st_size == before.st_size + written)
                [[maybe_unused]] const int r = ::ftruncate(fd, after.st_size - written);
        }
        outcome = written < 0 ? failure(Outcome::Problem::File, writeError) : failure(Outcome::Problem::Partial);
    }
    ::close(fd);
    return outcome;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
