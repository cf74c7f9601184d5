// The history file on Windows, under %LOCALAPPDATA%\FlashFirmware. The
// writers' turn is the open itself: a writer opens the file to append with
// a share mode that lets readers in but no other writer, so that a second
// writer meets a sharing violation (tried again as a held flock() is on
// Unix) until the first has closed it. A row goes in one WriteFile() on a
// handle that may only append (the system puts it at the end of the file),
// then FlushFileBuffers(). The file is opened with
// FILE_FLAG_OPEN_REPARSE_POINT, so that a symbolic link or a junction at
// its name is refused rather than followed, and kept only when it is a disk
// file. Windows files have no owner to check by a user id and no mode to
// narrow: the folder and the file take the access of the user's own
// %LOCALAPPDATA%, which other users cannot reach.

#include "HistoryFile.h"

#include "FlashHistory.h"
#include "common/Texts.h"

#include <QDir>

#include <algorithm>
#include <string>
#include <windows.h>

namespace {

using Outcome = HistoryOutcome;
using HistoryFile::OpenFile;

Outcome failure(Outcome::Problem problem, DWORD error = 0)
{
    Outcome outcome;
    outcome.problem = problem;
    outcome.error = int(error);
    return outcome;
}

HANDLE handleOf(const OpenFile &file)
{
    return reinterpret_cast<HANDLE>(file.native);
}

std::wstring nativeName(const QString &name)
{
    return QDir::toNativeSeparators(name).toStdWString();
}

// Keeps `handle` only when it is a plain disk file: no reparse point (a
// symbolic link or a junction, opened as itself), no folder, no device.
Outcome checkRegular(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info))
        return failure(Outcome::Problem::File, ::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return failure(Outcome::Problem::Link);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || ::GetFileType(handle) != FILE_TYPE_DISK)
        return failure(Outcome::Problem::NotRegular);
    return {};
}

// Opens `name` as itself (never what a link at its name points to) and
// keeps it only when it is a disk file.
Outcome openOwnFile(const QString &name, DWORD access, DWORD sharing, OpenFile &file)
{
    file.close();
    const std::wstring path = nativeName(name);
    const HANDLE handle = ::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder at the name cannot be opened as a file at all.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return failure(Outcome::Problem::NotRegular);
        return failure(Outcome::Problem::File, error);
    }
    file.native = reinterpret_cast<qintptr>(handle);
    const Outcome checked = checkRegular(handle);
    if (checked.problem != Outcome::Problem::None)
        file.close();
    return checked;
}

// Makes `folder` and each missing folder above it.
DWORD makeFolders(const std::wstring &folder)
{
    if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    const DWORD error = ::GetLastError();
    const std::size_t slash = folder.find_last_of(L'\\');
    if (error != ERROR_PATH_NOT_FOUND || slash == std::wstring::npos || slash == 0)
        return error;
    if (const DWORD above = makeFolders(folder.substr(0, slash)))
        return above;
    if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    return ::GetLastError();
}

}  // namespace

QString FlashHistory::defaultFolder()
{
    QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty() || !QDir::isAbsolutePath(local))
        local = QDir::homePath() + QStringLiteral("/AppData/Local");
    return QDir::toNativeSeparators(local + QStringLiteral("/FlashFirmware"));
}

namespace HistoryFile {

void OpenFile::close()
{
    if (isOpen())
        ::CloseHandle(reinterpret_cast<HANDLE>(native));
    native = -1;
}

QString systemError(int error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString words = length > 0 ? Texts::asReason(QString::fromWCharArray(text, int(length))) : QString();
    ::LocalFree(text);
    return words.isEmpty() ? Texts::windowsError(DWORD(error)) : words;
}

// Readers let writers in (and each other): a writer's turn keeps out only
// other writers.
bool openToRead(const QString &name, OpenFile &file, Outcome &outcome)
{
    outcome = openOwnFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, file);
    if (outcome.problem != Outcome::Problem::None)
        return false;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handleOf(file), &size)) {
        outcome = failure(Outcome::Problem::File, ::GetLastError());
        file.close();
        return false;
    }
    file.size = size.QuadPart;
    return true;
}

bool isMissing(const Outcome &outcome)
{
    return outcome.problem == Outcome::Problem::File
        && (outcome.error == ERROR_FILE_NOT_FOUND || outcome.error == ERROR_PATH_NOT_FOUND);
}

int readRange(const OpenFile &file, qint64 from, qint64 to, QByteArray &bytes)
{
    bytes.resize(qsizetype(to - from));
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The offset in the call, as pread() takes it: no shared file position.
        OVERLAPPED at{};
        const quint64 offset = quint64(from + done);
        at.Offset = DWORD(offset & 0xffffffffu);
        at.OffsetHigh = DWORD(offset >> 32);
        const DWORD wanted = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        DWORD n = 0;
        if (!::ReadFile(handleOf(file), bytes.data() + done, wanted, &n, &at)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;  // the file became shorter
            return int(error);
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return 0;
}

int shortenedError()
{
    return ERROR_HANDLE_EOF;
}

Outcome makeFolder(const QString &folder)
{
    const std::wstring path = nativeName(folder);
    if (const DWORD error = makeFolders(path))
        return failure(Outcome::Problem::Folder, error);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failure(Outcome::Problem::Folder, ::GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failure(Outcome::Problem::Folder, ERROR_DIRECTORY);
    return {};
}

// The header goes into a new file of its own, which is then moved to the
// history's name unless something is there by then: a reader never sees a
// history without its header.
Outcome createWithHeader(const QString &name, const QByteArray &header)
{
    const std::wstring path = nativeName(name);
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return {};
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = path + L'.' + std::to_wstring(::GetCurrentProcessId()) + L'.'
            + std::to_wstring(::GetCurrentThreadId()) + L'.' + std::to_wstring(attempt);
        handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return failure(Outcome::Problem::File, ::GetLastError());
    }
    if (handle == INVALID_HANDLE_VALUE)
        return failure(Outcome::Problem::File, ERROR_FILE_EXISTS);
    DWORD written = 0;
    bool ok = ::WriteFile(handle, header.constData(), DWORD(header.size()), &written, nullptr)
        && written == DWORD(header.size()) && ::FlushFileBuffers(handle);
    DWORD saved = ok ? 0 : ::GetLastError();
    ::CloseHandle(handle);
    if (ok && !::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            ok = false;
            saved = error;
        }
    }
    ::DeleteFileW(temporary.c_str());  // only still there when it was not moved
    return ok ? Outcome() : failure(Outcome::Problem::File, saved);
}

// Read access for the end of the file (a row cut short is closed first);
// FILE_APPEND_DATA without FILE_WRITE_DATA puts every write at the end. The
// share mode has no FILE_SHARE_WRITE: while this writer has the file, no
// other writer opens it (and this one cannot open it while another writer,
// or a program that keeps writers out, has it).
Outcome openToAppend(const QString &name, OpenFile &file, Turn &turn)
{
    Outcome outcome = openOwnFile(name, FILE_GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, file);
    turn = Turn::Taken;
    if (outcome.problem == Outcome::Problem::File && outcome.error == ERROR_SHARING_VIOLATION) {
        turn = Turn::Busy;
        return {};
    }
    return outcome;
}

bool sizeNow(const OpenFile &file, qint64 &size)
{
    LARGE_INTEGER now;
    if (!::GetFileSizeEx(handleOf(file), &now))
        return false;
    size = now.QuadPart;
    return true;
}

qint64 appendOnce(const OpenFile &file, const QByteArray &bytes, int &error)
{
    DWORD written = 0;
    if (!::WriteFile(handleOf(file), bytes.constData(), DWORD(bytes.size()), &written, nullptr)) {
        error = int(::GetLastError());
        return written > 0 ? qint64(written) : -1;
    }
    return qint64(written);
}

int syncToDisk(const OpenFile &file)
{
    return ::FlushFileBuffers(handleOf(file)) ? 0 : int(::GetLastError());
}

// A handle that may only append cannot cut the file back: a part of a row
// stays, and the next writer closes it as a row cut short.
void takeBack(const OpenFile &, qint64, qint64)
{
}

}  // namespace HistoryFile
