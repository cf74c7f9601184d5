#pragma once
// One of the program's outputs (standard output or standard error). Text is
// handed to the output's queue and written by its own thread, so a reader
// that does not read never holds up a transfer (see OutputQueue): progress
// may then be left out, messages wait. An output that goes away (a pipe
// whose reader quit, a terminal that was closed) is no reason to stop a
// transfer either: the first write that fails closes it for the rest of the
// run and nothing more is written there.

#include "common/OutputQueue.h"

#include <QByteArray>
#include <QString>

namespace Cli {

class Output
{
public:
    using Kind = OutputQueue::Kind;

    explicit Output(int fd);

    // A terminal, or on Windows a console.
    bool isTerminal() const { return m_terminal; }
    // A terminal that takes a line drawn over again in place (a carriage
    // return, cursor moves): not one whose TERM is unset or "dumb", nor a
    // Windows console that takes no escape sequences, which get plain lines
    // as a pipe does.
    bool drawsInPlace() const { return m_terminal && m_capable; }
    // False once a write has failed, or after the terminal was hung up.
    bool isOpen() const { return m_queue.isOpen(); }
    // Queues `text` (OutputQueue::encoded(); on Windows a pipe or a file
    // gets it in the console's code page); false when the output is closed
    // or the text was left out.
    bool write(const QString &text, Kind kind = Kind::Message);
    // Queues bytes that are written as they are (JSON Lines, UTF-8).
    bool writeBytes(const QByteArray &bytes, Kind kind = Kind::Message);
    // A message that must reach someone: written here, or on `instead` when
    // this output is gone, now or before the message is written.
    void writeOr(Output &instead, const QString &text);
    // The terminal hung up: nothing more is written there.
    void close() { m_queue.close(); }
    // From now on each write returns once its text is written (or the
    // output is gone), however long the reader takes: for output that no
    // transfer runs beside.
    void waitForReader() { m_waits = true; }

    // The terminal's width in columns as last read (80 when it tells none);
    // readWidth() asks the terminal again, as after SIGWINCH.
    int columns() const { return m_columns; }
    void readWidth();

private:
    bool queue(const QByteArray &bytes, Kind kind, OutputQueue::Form form);
    // Each system's half.
    static bool reachesTerminal(int fd);
    // Whether the terminal at `fd` takes escape sequences (made to, where
    // it must be asked).
    static bool takesEscapes(int fd);

    int m_fd;
    bool m_terminal;
    bool m_capable;
    OutputQueue &m_queue;
    bool m_waits = false;
    int m_columns = 80;
};

}  // namespace Cli
