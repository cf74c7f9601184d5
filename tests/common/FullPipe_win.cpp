// An anonymous pipe of a page (CreatePipe), filled while its writer's end
// does not wait (PIPE_NOWAIT), then made to wait again; the writer's end is
// a C runtime descriptor (_open_osfhandle), as the program's outputs are.

#include "FullPipe.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {
constexpr int StandardError = 2;

HANDLE handleOf(std::intptr_t reader)
{
    return reinterpret_cast<HANDLE>(reader);
}
}  // namespace

FullPipe::FullPipe()
{
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!::CreatePipe(&reader, &writer, nullptr, 4096))
        return;
    m_reader = reinterpret_cast<std::intptr_t>(reader);
    write = ::_open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY | _O_BINARY);
    if (write < 0) {
        ::CloseHandle(writer);
        return;
    }
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!::SetNamedPipeHandleState(writer, &mode, nullptr, nullptr))
        return;
    const QByteArray filler(4096, '.');
    DWORD n = 0;
    while (::WriteFile(writer, filler.constData(), DWORD(filler.size()), &n, nullptr) && n > 0)
        filled += n;
    mode = PIPE_READMODE_BYTE | PIPE_WAIT;  // the writer's end waits, as a shell gives it
    if (!::SetNamedPipeHandleState(writer, &mode, nullptr, nullptr))
        filled = 0;
}

FullPipe::~FullPipe()
{
    closeReader();
    if (write >= 0)
        ::_close(write);
}

QByteArray FullPipe::readNow()
{
    QByteArray bytes;
    char buffer[4096];
    DWORD waiting = 0;
    while (m_reader != -1 && ::PeekNamedPipe(handleOf(m_reader), nullptr, 0, nullptr, &waiting, nullptr)
           && waiting > 0) {
        DWORD n = 0;
        if (!::ReadFile(handleOf(m_reader), buffer, std::min<DWORD>(waiting, sizeof buffer), &n, nullptr) || n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    return bytes;
}

void FullPipe::closeReader()
{
    if (m_reader != -1)
        ::CloseHandle(handleOf(m_reader));
    m_reader = -1;
}

StandardErrorInto::StandardErrorInto(int fd) : m_saved(::_dup(StandardError))
{
    ::_dup2(fd, StandardError);
}

StandardErrorInto::~StandardErrorInto()
{
    ::_dup2(m_saved, StandardError);
    ::_close(m_saved);
}
