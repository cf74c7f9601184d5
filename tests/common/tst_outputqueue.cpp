// The output queue against a pipe that is full and not read: every put
// returns at once, progress is left out and redraws replaced while the
// reader lags, messages wait for it; a message for an output that goes away
// reaches the other one; Qt's warnings never wait for standard error. The
// pipe is the platform's own (FullPipe.h).

#include "FullPipe.h"
#include "common/OutputQueue.h"

#include <QRegularExpression>
#include <QTest>

namespace {

using Kind = OutputQueue::Kind;

// The reader comes back: reads until every queue has written all it holds;
// what came after the filling.
QByteArray readAll(FullPipe &pipe)
{
    QByteArray bytes;
    for (int round = 0; round < 5000; ++round) {
        bytes += pipe.readNow();
        if (OutputQueue::flushAll(std::chrono::milliseconds(2))) {
            bytes += pipe.readNow();
            break;
        }
    }
    return bytes.mid(pipe.filled);
}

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
    QByteArray got = readAll(pipe);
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
    QCOMPARE(readAll(err), QByteArray("Finished\n"));
    QVERIFY(!queue.isOpen());
}

void OutputQueueTest::qtWarnings_neverWaitForStandardError()
{
    FullPipe err;
    QVERIFY(err.filled > 0);
    QByteArray got;
    {
        StandardErrorInto into(err.write);
        OutputQueue::takeQtMessages();
        qWarning("the warning of a Qt class");
        got = readAll(err);
        qInstallMessageHandler(nullptr);
    }
    QCOMPARE(got, QByteArray("the warning of a Qt class\n"));
}

}  // namespace

QTEST_GUILESS_MAIN(OutputQueueTest)
#include "tst_outputqueue.moc"
