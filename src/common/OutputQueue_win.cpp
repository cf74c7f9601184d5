// Outputs on Windows: the C runtime's descriptor reaches a HANDLE
// (_get_osfhandle), written in the queue's own thread, where a blocking
// write costs nothing but that thread's time. A console is written with
// WriteConsoleW, the program's UTF-8 turned into UTF-16, so that every text
// shows whatever code page the console has (which is left as it is). A pipe
// or a file gets its text with WriteFile() in the console's output code page
// (GetConsoleOutputCP) when the program has a console, as the commands of
// that console read it (`more`, `type` in a German Command Prompt read code
// page 850); UTF-8 where that is the code page, where the program has no
// console, and always for exact bytes (JSON Lines).

#include "OutputQueue.h"

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace {

// What kind of output a key is for, where the handle does not tell a file
// of its own.
enum : quint64 { DiskFile = 0, Console = 1ull << 62, OtherHandle = 1ull << 63 };

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// The program's UTF-8 text in the code page the console's own commands
// read; as it is without a console (the code page 0) or with UTF-8 there.
QByteArray inConsoleCodePage(const QByteArray &utf8)
{
    const UINT page = ::GetConsoleOutputCP();
    if (page == 0 || page == CP_UTF8 || utf8.isEmpty())
        return utf8;
    const std::wstring text = QString::fromUtf8(utf8).toStdWString();
    const int size = ::WideCharToMultiByte(page, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return utf8;
    QByteArray converted(size, Qt::Uninitialized);
    ::WideCharToMultiByte(page, 0, text.data(), int(text.size()), converted.data(), size, nullptr, nullptr);
    return converted;
}

}  // namespace

// A file is known by its volume and index, so that standard output and
// standard error into one file share a queue; every console output shares
// one too (they reach one screen). A pipe the system cannot tell apart so
// is known by its handle alone.
bool OutputQueue::identify(int fd, FileKey &key)
{
    const HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return false;
    if (isConsole(handle)) {
        key = {Console, 0};
        return true;
    }
    if (::GetFileType(handle) == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info;
        if (::GetFileInformationByHandle(handle, &info)) {
            key = {DiskFile | info.dwVolumeSerialNumber,
                   (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
            return true;
        }
    }
    key = {OtherHandle, quint64(reinterpret_cast<quintptr>(handle))};
    return true;
}

bool OutputQueue::writeAll(int fd, const QByteArray &given, Form form)
{
    const HANDLE handle = handleOf(fd);
    if (isConsole(handle)) {
        const std::wstring text = QString::fromUtf8(given).toStdWString();
        std::size_t done = 0;
        while (done < text.size()) {
            // The console takes a bounded amount at once.
            const DWORD piece = DWORD(std::min<std::size_t>(text.size() - done, 8192));
            DWORD n = 0;
            if (!::WriteConsoleW(handle, text.data() + done, piece, &n, nullptr) || n == 0)
                return false;
            done += n;
        }
        return true;
    }
    const QByteArray bytes = form == Form::Text ? inConsoleCodePage(given) : given;
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        const DWORD piece = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 20));
        // ERROR_NO_DATA once the pipe's reader quit, a full disk, a closed handle.
        if (!::WriteFile(handle, bytes.constData() + done, piece, &n, nullptr))
            return false;
        if (n == 0)
            ::Sleep(10);  // a pipe someone made non-blocking is full: wait here for room
        done += n;
    }
    return true;
}

// Console control events come on a thread of the system's own; there are
// no signals to keep from this one.
void OutputQueue::keepSignalsAway()
{
}

QByteArray OutputQueue::encoded(const QString &text)
{
    return text.toUtf8();
}
