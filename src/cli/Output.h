#pragma once
// One of the program's outputs (standard output or standard error), written
// with plain writes. An output that goes away (a pipe whose reader quit, a
// terminal that was closed) is no reason to stop a transfer: the first write
// that fails closes it for the rest of the run and nothing more is written
// there. The program ignores SIGPIPE, so such a write fails instead of
// ending the program.

#include <QByteArray>
#include <QString>

namespace Cli {

class Output
{
public:
    explicit Output(int fd);

    bool isTerminal() const { return m_terminal; }
    // False once a write has failed, or after the terminal was hung up.
    bool isOpen() const { return m_open; }
    // Writes all of `text` (in the locale's encoding); false when the
    // output is closed or just failed.
    bool write(const QString &text);
    bool writeBytes(const QByteArray &bytes);
    // The terminal hung up: nothing more is written there.
    void close() { m_open = false; }

    // The terminal's width in columns as last read (80 when it tells none);
    // readWidth() asks the terminal again, as after SIGWINCH.
    int columns() const { return m_columns; }
    void readWidth();

private:
    int m_fd;
    bool m_terminal;
    bool m_open = true;
    int m_columns = 80;
};

}  // namespace Cli
