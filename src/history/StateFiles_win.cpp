// The history's state files on Windows, under %LOCALAPPDATA%\FlashFirmware:
// opened with FILE_FLAG_OPEN_REPARSE_POINT, so that a symbolic link or a
// junction at a name is refused rather than followed, and kept only when
// it is a disk file; looked at with FILE_READ_ATTRIBUTES alone, which no
// other program's share mode keeps out. Windows files have no owner to
// check by a user id and no mode to narrow: the folder and the files take
// the access of the user's own %LOCALAPPDATA%, which other users cannot
// reach. A new file is written under a name of its own, flushed, and moved
// to its name, which fails rather than replace.

#include "StateFiles.h"

#include "FlashHistory.h"
#include "common/Texts.h"

#include <QDir>

#include <string>
#include <windows.h>

namespace {

using Outcome = HistoryOutcome;

Outcome failure(Outcome::Problem problem, DWORD error = 0)
{
    Outcome outcome;
    outcome.problem = problem;
    outcome.error = int(error);
    return outcome;
}

std::wstring nativeName(const QString &name)
{
    return QDir::toNativeSeparators(name).toStdWString();
}

// Opens `name` as itself and keeps it only when it is a disk file.
Outcome openOwn(const QString &name, DWORD access, HANDLE &handle, BY_HANDLE_FILE_INFORMATION &info)
{
    const std::wstring path = nativeName(name);
    handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return failure(Outcome::Problem::NotRegular);
        return failure(Outcome::Problem::File, error);
    }
    Outcome outcome;
    if (!::GetFileInformationByHandle(handle, &info))
        outcome = failure(Outcome::Problem::File, ::GetLastError());
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        outcome = failure(Outcome::Problem::Link);
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || ::GetFileType(handle) != FILE_TYPE_DISK)
        outcome = failure(Outcome::Problem::NotRegular);
    if (!outcome.ok()) {
        ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    return outcome;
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

namespace StateFiles {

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

bool isFullError(int error)
{
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

bool isReadOnlyError(int error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

bool isExistsError(int error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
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

Outcome checkOwnFile(const QString &name, FileKey *key)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info;
    const Outcome outcome = openOwn(name, FILE_READ_ATTRIBUTES, handle, info);
    if (!outcome.ok())
        return outcome;
    ::CloseHandle(handle);
    if (key)
        *key = FileKey{info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return {};
}

Outcome checkWritable(const QString &name)
{
    const std::wstring path = nativeName(name);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return failure(Outcome::Problem::ReadOnly, ERROR_ACCESS_DENIED);
    // Opened as SQLite opens it, for reading and writing: another program
    // that holds it without sharing (an editor, a spreadsheet, a backup)
    // keeps it out, which SQLite would only call "unable to open".
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return {};
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return failure(Outcome::Problem::Locked, error);
    if (isReadOnlyError(int(error)))
        return failure(Outcome::Problem::ReadOnly, error);
    return {};  // the open's own checks tell the rest
}

bool isMissing(const Outcome &outcome)
{
    return outcome.problem == Outcome::Problem::File
        && (outcome.error == ERROR_FILE_NOT_FOUND || outcome.error == ERROR_PATH_NOT_FOUND);
}

Outcome createOwnFile(const QString &name)
{
    const HANDLE handle = ::CreateFileW(nativeName(name).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Outcome()
                                                                           : failure(Outcome::Problem::File, error);
    }
    ::CloseHandle(handle);
    return {};
}

Outcome readOwnFile(const QString &name, QByteArray &bytes)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info;
    Outcome outcome = openOwn(name, GENERIC_READ, handle, info);
    if (!outcome.ok())
        return outcome;
    bytes.clear();
    char block[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(handle, block, sizeof block, &n, nullptr)) {
            outcome = failure(Outcome::Problem::File, ::GetLastError());
            break;
        }
        if (n == 0)
            break;
        bytes.append(block, qsizetype(n));
    }
    ::CloseHandle(handle);
    return outcome;
}

Outcome writeNewFile(const QString &name, const QByteArray &bytes)
{
    const std::wstring path = nativeName(name);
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
    bool ok = ::WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr)
        && written == DWORD(bytes.size()) && ::FlushFileBuffers(handle);
    DWORD saved = ok ? 0 : ::GetLastError();
    ::CloseHandle(handle);
    if (ok && !::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        saved = ::GetLastError();
    }
    ::DeleteFileW(temporary.c_str());  // only still there when it was not moved
    return ok ? Outcome() : failure(Outcome::Problem::File, saved);
}

Outcome rename(const QString &from, const QString &to)
{
    if (!::MoveFileExW(nativeName(from).c_str(), nativeName(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return failure(Outcome::Problem::File, ::GetLastError());
    return {};
}

}  // namespace StateFiles
