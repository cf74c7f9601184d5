// The output queue against a pipe that is full and not read: every put
// returns at once, progress is left out and redraws replaced while the
// reader lags, messages wait for it; a message for an output that goes away
// reaches the other one; Qt's warnings never wait for standard error.

#include "common/OutputQueue.h"

#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Kind = OutputQueue::Kind;

// A pipe whose reader is there but has not read: full from the start.
struct FullPipe
{
    int read = -1;
    int write = -1;
    qsizetype filled = 0;

    FullPipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        read = fds[0];
        write = fds[1];
        ::fcntl(read, F_SETFL, O_NONBLOCK);
        ::fcntl(write, F_SETPIPE_SZ, 4096);
        ::fcntl(write, F_SETFL, O_NONBLOCK);
        const QByteArray filler(4096, '.');
        ssize_t n = 0;
        while ((n = ::write(write, filler.constData(), static_cast<size_t>(filler.size()))) > 0)
            filled += n;
        ::fcntl(write, F_SETFL, 0);  // the writer's end blocks, as a shell gives it
    }
    ~FullPipe()
    {
        closeReader();
        if (write >= 0)
            ::close(write);
    }
    void closeReader()
    {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    // The reader comes back: reads until every queue has written all it holds.
    QByteArray readAll()
    {
        QByteArray bytes;
        char buffer[4096];
        for (int round = 0; round < 5000; ++round) {
            ssize_t n = 0;
            while ((n = ::read(read, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, n);
            if (OutputQueue::flushAll(std::chrono::milliseconds(2))) {
                while ((n = ::read(read, buffer, sizeof buffer)) > 0)
                    bytes.append(buffer, n);
                break;
            }
        }
        return bytes.mid(filled);
    }
};

class OutputQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void laggingReader_getsMessagesAndLatestProgress_data();
    void laggingReader_getsMessagesAndLatestProgress();
    void goneOutput_sendsItsMessagesToTheOtherOne();
    void qtWarnings_neverWaitForStandardError();
};

void OutputQueueTest::laggingReader_getsMessagesAndLatestProgress_data()
{
    QTest::addColumn<QList<int>>("kinds");          // what is put, one text each
    QTest::addColumn<QByteArray>("arrives");        // a pattern of what the reader gets
    const int m = static_cast<int>(Kind::Message);
    const int p = static_cast<int>(Kind::Progress);
    const int r = static_cast<int>(Kind::Redraw);
    QTest::newRow("messages all wait, in order") << QList<int>(40, m) << QByteArray("^(m[0-9]+;){40}$");
    QTest::newRow("progress beyond the lag is left out")
        << (QList<int>{m} + QList<int>(20, p) + QList<int>{m})
        << QByteArray("^m0;(p[0-9]+;){1,4}m21;$");
    QTest::newRow("a redraw replaces the one that waits") << QList<int>{m, r, r, r, m, r, r}
                                                          << QByteArray("^m0;r3;m4;r6;$");
}

void OutputQueueTest::laggingReader_getsMessagesAndLatestProgress()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QByteArray, arrives);
    FullPipe pipe;
    QVERIFY(pipe.filled > 0);
    OutputQueue &queue = OutputQueue::of(pipe.write);
    for (int i = 0; i < kinds.size(); ++i) {
        const Kind kind = static_cast<Kind>(kinds[i]);
        // Progress of a kilobyte, so that a few make the reader lag.
        QByteArray text = (kind == Kind::Message ? "m" : kind == Kind::Progress ? "p" : "r") + QByteArray::number(i);
        if (kind == Kind::Progress)
            text += QByteArray(1024, ' ');
        queue.put(pipe.write, text + ';', kind);
    }
    QVERIFY(!OutputQueue::flushAll(std::chrono::milliseconds(50)));
    QByteArray got = pipe.readAll();
    got.replace(' ', "");
    QVERIFY2(QRegularExpression(QString::fromLatin1(arrives)).match(QString::fromLatin1(got)).hasMatch(), got.constData());
}

void OutputQueueTest::goneOutput_sendsItsMessagesToTheOtherOne()
{
    FullPipe out;
    FullPipe err;
    QVERIFY(out.filled > 0 && err.filled > 0);
    OutputQueue &queue = OutputQueue::of(out.write);
    queue.put(out.write, "progress\n", Kind::Progress);
    queue.put(out.write, "Finished\n", Kind::Message, err.write);
    out.closeReader();  // the reader quits without reading
    QCOMPARE(err.readAll(), QByteArray("Finished\n"));
    QVERIFY(!queue.isOpen());
}

void OutputQueueTest::qtWarnings_neverWaitForStandardError()
{
    FullPipe err;
    QVERIFY(err.filled > 0);
    const int standardError = ::dup(STDERR_FILENO);
    ::dup2(err.write, STDERR_FILENO);
    OutputQueue::takeQtMessages();
    qWarning("the warning of a Qt class");
    const QByteArray got = err.readAll();
    qInstallMessageHandler(nullptr);
    ::dup2(standardError, STDERR_FILENO);
    ::close(standardError);
    QCOMPARE(got, QByteArray("the warning of a Qt class\n"));
}

}  // namespace

QTEST_GUILESS_MAIN(OutputQueueTest)
#include "tst_outputqueue.moc"
