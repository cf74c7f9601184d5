#pragma once
// Standard output and standard error, written by a thread of their own.
//
// The event loop that carries every machine's transfer must never wait for
// a reader: a pipe into a pager at its prompt, a stalled SSH connection or
// a terminal stopped with Ctrl+S would freeze every transfer, and Ctrl+C
// with them. So the loop only puts text into a queue; a writer thread does
// the waiting. The queue is bounded: when the reader lags, progress is left
// out (a redraw of a progress line replaces the one still waiting), while
// messages wait for their reader. Outputs that reach the same file or
// terminal share one queue, so that their texts keep their order.
//
// A write that fails (EPIPE once the reader quit, EIO after a hang-up)
// closes the queue for the rest of the run, and messages that name another
// output for that case go there instead. The program ignores SIGPIPE.
//
// How an output is known, written and told apart is each system's own
// (OutputQueue_posix.cpp, OutputQueue_win.cpp): file descriptors, write()
// and poll() on Unix; on Windows the C runtime's descriptors reach their
// HANDLEs, written with WriteFile(), or WriteConsoleW() on a console.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

class OutputQueue
{
public:
    // The process's standard output and standard error.
    static constexpr int StandardOutput = 1;
    static constexpr int StandardError = 2;

    enum class Kind {
        Message,   // waits for the reader (endings, failures, summaries)
        Progress,  // left out when the reader lags
        Redraw,    // replaces the redraw waiting before it; never left out otherwise
    };
    enum class Form {
        Text,   // the program's words, encoded(): on Windows a pipe or a file
                // gets them in the console's output code page
        Exact,  // written as they are (JSON Lines: UTF-8 everywhere)
    };
    // Progress is left out once this much text waits for the reader.
    static constexpr qsizetype LagBytes = 4096;
    // Beyond this even messages are left out: a reader that never reads
    // must not make the program grow without end.
    static constexpr qsizetype MostBytes = 1024 * 1024;

    // The queue that writes to `fd`, made at the first call; never deleted.
    static OutputQueue &of(int fd);

    // Queues `bytes` for `fd` (one of the files this queue reaches). False
    // when the output is closed, or when `bytes` was left out. A message
    // with an `instead` output goes there when this queue closes before
    // writing it.
    bool put(int fd, QByteArray bytes, Kind kind, int instead = -1, Form form = Form::Text);
    // False once a write failed or close() was called.
    bool isOpen() const;
    // Nothing more is written here (a terminal that hung up).
    void close();

    // Waits until every queue has written what it holds, at most `limit`.
    // False when some text is still waiting.
    static bool flushAll(std::chrono::milliseconds limit);
    // The program's end: output that cannot be written within two seconds
    // is given up, and then the process ends at once with `status` rather
    // than wait in a write.
    static void finishOrExit(int status);
    // Text for `fd` outside the event loop (help, version, a refused
    // command line), in the output's encoding: queued as a message and
    // given two seconds at most to be written.
    static void print(int fd, const QString &text);
    // Qt's own warnings go through the queue of standard error.
    static void takeQtMessages();
    // `text` as the outputs take it: in the locale's encoding on Unix,
    // UTF-8 on Windows, where a console is given it as UTF-16 and a pipe or
    // a file in the console's output code page when the program has a
    // console (UTF-8 without one).
    static QByteArray encoded(const QString &text);

private:
    struct Item
    {
        int fd;
        QByteArray bytes;
        Kind kind;
        int instead;
        Form form;
    };

    // Which file, pipe or terminal an output reaches: the same for two
    // descriptors of one.
    using FileKey = std::pair<quint64, quint64>;

    OutputQueue() = default;
    void run();
    // Each system's half.
    // False when `fd` is no open output.
    static bool identify(int fd, FileKey &key);
    // Writes all of `bytes` (in the `form` they were given), waiting as
    // long as the reader takes; false when the output is gone.
    static bool writeAll(int fd, const QByteArray &bytes, Form form);
    // The process's signals go to the main thread, not the calling one.
    static void keepSignalsAway();
    bool drained() const { return m_items.empty() && !m_writing; }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;     // an item came
    std::condition_variable m_drained;  // the queue became empty or closed
    std::deque<Item> m_items;
    qsizetype m_waitingBytes = 0;
    bool m_writing = false;
    bool m_open = true;
};
