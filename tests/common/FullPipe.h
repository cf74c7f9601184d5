#pragma once
// The output queue's test fixture, one half per platform (FullPipe_linux.cpp:
// pipe2() and fcntl(); FullPipe_win.cpp: CreatePipe(), its writer's end a C
// runtime descriptor as the program's outputs are).

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

// A pipe whose reader is there but has not read: full from the start, its
// writer's end blocking as a shell gives it.
class FullPipe
{
public:
    FullPipe();
    ~FullPipe();
    FullPipe(const FullPipe &) = delete;
    FullPipe &operator=(const FullPipe &) = delete;

    int write = -1;        // the writer's end, a descriptor
    qsizetype filled = 0;  // bytes put in to fill it; 0: it could not be made

    // What the reader finds now, without waiting.
    QByteArray readNow();
    // The reader quits without reading.
    void closeReader();

private:
    std::intptr_t m_reader = -1;
};

// Standard error goes into `fd` for as long as this lives.
class StandardErrorInto
{
public:
    explicit StandardErrorInto(int fd);
    ~StandardErrorInto();
    StandardErrorInto(const StandardErrorInto &) = delete;
    StandardErrorInto &operator=(const StandardErrorInto &) = delete;

private:
    int m_saved = -1;
};
