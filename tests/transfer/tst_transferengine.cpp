// The transfer engine on its own, without a window: a serial port on a
// pseudo-terminal and the simulated USB machine (tools/usb-sim, loaded by
// its plain name through LD_LIBRARY_PATH).

#include "LinkContract.h"
#include "TestSupport.h"
#include "ports/QtSerialControl.h"
#include "common/Texts.h"
#include "transfer/DeclareDLL.h"
#include "transfer/Machine.h"
#include "transfer/SerialLink.h"
#include "transfer/TransferEngine.h"
#include "transfer/UsbLink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace {
enum class Port { Usb, Serial };
constexpr qint64 ImageSize = 262404;
constexpr int ChunkCount = 1313;  // 1312 of 200 bytes and one of 4

// An engine with everything it drives, and a record of what it reported.
struct Bench
{
    QTemporaryDir files;
    QTemporaryDir simFolder;
    DeviceFolder devices;
    PtyPeer *peer = nullptr;
    QtSerialControl serial;
    d2xx::Library library;
    DeclareDLL usb;
    MonotonicClock clock;
    TransferEngine engine;
    SerialLink serialLink;
    UsbLink usbLink;
    QString image;
    QStringList events;
    std::optional<TransferFailure> failure;
    qint64 stoppedWith = -1;
    int progressReports = 0;

    explicit Bench(qint64 imageSize = ImageSize)
        : peer(&devices.addPort(3))
        , serial(devices.path())
        , library(QStringLiteral("libftd2xx.so"), d2xx::Library::Fallback::None)
        , usb(library)
        , engine(clock)
        , serialLink(serial, PortSpec::com(3), devices.places())
        , usbLink(usb, PortSpec::anyUsb(), devices.places())
    {
        image = makeImageFile(files, imageSize);
        qputenv("FTSIM_LOG", QFile::encodeName(simFolder.filePath(QStringLiteral("calls.log"))));
        qputenv("FTSIM_RECEIVED", QFile::encodeName(simFolder.filePath(QStringLiteral("received.bin"))));
        serial.setCommPort(3);
        serial.setSettings(QStringLiteral("19200,n,8,2"));
        engine.setTimeScale(0.001);
        QObject::connect(&engine, &TransferEngine::started, [this] { events << QStringLiteral("started"); });
        QObject::connect(&engine, &TransferEngine::opened, [this] { events << QStringLiteral("opened"); });
        QObject::connect(&engine, &TransferEngine::progress, [this] { ++progressReports; });
        QObject::connect(&engine, &TransferEngine::loopEnded,
                         [this](bool end) { events << QStringLiteral("loopEnded %1").arg(end); });
        QObject::connect(&engine, &TransferEngine::sendingEnded,
                         [this](bool end) { events << QStringLiteral("sendingEnded %1").arg(end); });
        QObject::connect(&engine, &TransferEngine::programmingStarted,
                         [this](bool wait) { events << QStringLiteral("programming %1").arg(wait); });
        QObject::connect(&engine, &TransferEngine::finished, [this] { events << QStringLiteral("finished"); });
        QObject::connect(&engine, &TransferEngine::stopped, [this](qint64 delivered) {
            events << QStringLiteral("stopped");
            stoppedWith = delivered;
        });
        QObject::connect(&engine, &TransferEngine::failed, [this](const TransferFailure &f) {
            events << QStringLiteral("failed");
            failure = f;
        });
    }
    ~Bench()
    {
        qunsetenv("FTSIM_LOG");
        qunsetenv("FTSIM_RECEIVED");
        qunsetenv("FTSIM_FAIL");
    }
    // As the programs make it: from the check of the file.
    TransferJob job() const
    {
        return TransferJob::checked(image, checkImage(image));
    }
    Link &link(Port port)
    {
        if (port == Port::Serial)
            return serialLink;
        return usbLink;
    }
    bool start(Port port) { return engine.start(job(), link(port)); }
    bool run(Port port)
    {
        if (!start(port) && !engine.running())
            return true;  // ended at once
        return serveUntil([this] { return !engine.running(); });
    }
    QByteArray received(Port port)
    {
        if (port == Port::Serial) {
            peer->drain();
            return peer->received;
        }
        QFile f(simFolder.filePath(QStringLiteral("received.bin")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The simulated machine's calls so far.
    QByteArray calls() const
    {
        QFile f(simFolder.filePath(QStringLiteral("calls.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs `action` in the pause after hand-over `n`.
    void afterChunk(int n, std::function<void()> action)
    {
        QObject::connect(&engine, &TransferEngine::progress, &engine, [this, n, action](qint64 taken) {
            if (taken == qMin<qint64>(qint64(n) * 200, ImageSize) && !handled.contains(n)) {
                handled << n;
                QTimer::singleShot(0, &engine, action);
            }
        });
    }
    // Runs `action` once chunk `n` is taken from the file, while it is
    // being written (a serial port takes it within the write itself, so
    // there the action runs in the pause after it).
    void whileChunk(int n, std::function<void()> action)
    {
        QObject::connect(&engine, &TransferEngine::chunkTaken, &engine,
                         [this, n, action](const QByteArray &, qint64 taken) {
                             if (taken == qMin<qint64>(qint64(n) * 200, ImageSize) && !handled.contains(-n)) {
                                 handled << -n;
                                 QTimer::singleShot(0, &engine, action);
                             }
                         });
    }
    QList<int> handled;
};

void verifyPortIsFree(const QString &devices)
{
    QtSerialControl other(devices);
    other.setCommPort(3);
    other.setPortOpen(true);
    QVERIFY(other.portOpen());
}

// A kind of link that writes only its transfer, into memory, as a new kind
// may: the contract answers the rest.
class MemoryLink : public Link
{
public:
    explicit MemoryLink(bool refusesOpen)
        : m_refusesOpen(refusesOpen)
    {
    }
    QString portName() const override { return QStringLiteral("MEM"); }
    void open(qint64) override
    {
        if (m_refusesOpen) {
            TransferFailure failure;
            failure.kind = TransferFailure::Kind::PortNotOpened;
            failure.message = QStringLiteral("MEM is held by another program.");
            emit failed(failure);
            return;
        }
        m_open = true;
        emit opened();
    }
    void write(const QByteArray &chunk) override
    {
        m_received += chunk;
        emit written();
    }
    void waitForRoom() override { emit ready(); }
    void finish(bool) override
    {
        m_open = false;
        emit closed();
    }
    void closeNow() override { m_open = false; }
    void stop() override { emit gaveUp(m_received.size()); }
    void abandon() override { m_open = false; }
    qint64 delivered() const override { return m_received.size(); }
    bool isOpen() const override { return m_open; }
    QString device() const override { return QStringLiteral("memory block"); }

private:
    bool m_refusesOpen;
    bool m_open = false;
    QByteArray m_received;
};

}  // namespace

Q_DECLARE_METATYPE(Port)

class TransferEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void wholeImage_arrivesByteForByteThenTheMachineProgramsIt_data();
    void wholeImage_arrivesByteForByteThenTheMachineProgramsIt();
    void stop_deliversExactlyOneMoreChunk_data();
    void stop_deliversExactlyOneMoreChunk();
    void stalledLine_failsAndSaysSo();
    void stop_onAStalledLine_endsAtOnceWithWhatWasDelivered();
    void failedUsbWrite_countsOnlyTheChunksHandedOver();
    void usbError_closesTheDeviceSoTheNextTransferOpensItAfresh();
    void fileChangedDuringTransfer_machineGetsTheCheckedImageOrNothingMore_data();
    void fileChangedDuringTransfer_machineGetsTheCheckedImageOrNothingMore();
    void fileChangedBeforeStart_nothingIsSent();
    void programmingWait_lastsItsSecondsOnTheClock_data();
    void programmingWait_lastsItsSecondsOnTheClock();
    void usbCloseThatHangs_theProgrammingWaitStartsWithoutIt_data();
    void usbCloseThatHangs_theProgrammingWaitStartsWithoutIt();
    void link_keepsItsContract_data();
    void link_keepsItsContract();
    void linkOfANewKind_getsTheContractsDiagnostics_data();
    void linkOfANewKind_getsTheContractsDiagnostics();
    void refusedOpen_isTriedOnceMoreOnlyWhenItMayClear_data();
    void refusedOpen_isTriedOnceMoreOnlyWhenItMayClear();
};

void TransferEngineTest::wholeImage_arrivesByteForByteThenTheMachineProgramsIt_data()
{
    QTest::addColumn<Port>("port");
    QTest::newRow("serial") << Port::Serial;
    QTest::newRow("usb") << Port::Usb;
}

void TransferEngineTest::wholeImage_arrivesByteForByteThenTheMachineProgramsIt()
{
    QFETCH(Port, port);
    Bench b;
    QList<int> ticks;
    connect(&b.engine, &TransferEngine::programmingTick, this, [&](int done, int all) {
        QCOMPARE(all, 21);
        ticks << done;
    });
    QVERIFY(b.run(port));
    QCOMPARE(b.received(port), imageBytes(ImageSize));
    QCOMPARE(b.progressReports, ChunkCount);
    QStringList expected{"started", "opened"};
    if (port == Port::Serial)
        expected << "loopEnded 1";
    expected << "sendingEnded 1" << "programming 1" << "finished";
    QCOMPARE(b.events, expected);
    QCOMPARE(ticks.size(), 21);
    QCOMPARE(ticks.last(), 21);
    QCOMPARE(b.engine.takenBytes(), ImageSize);
    if (port == Port::Serial)
        verifyPortIsFree(b.devices.path());
}

void TransferEngineTest::stop_deliversExactlyOneMoreChunk_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<int>("stopAfter");
    // Stop comes while chunk `stopAfter` is being written (the USB chip
    // takes it in the driver's thread, held there a moment), not in the
    // pause after it: that chunk counts as handed over before the Stop.
    QTest::addColumn<bool>("whileWriting");
    QTest::addColumn<bool>("complete");
    for (auto [name, port] : {std::pair{"serial", Port::Serial}, {"usb", Port::Usb}}) {
        QTest::addRow("%s, after chunk 1", name) << port << 1 << false << false;
        QTest::addRow("%s, after chunk 700", name) << port << 700 << false << false;
        // The chunk after the Stop is the last one: the machine has the whole
        // image, so it programs it.
        QTest::addRow("%s, before the last chunk", name) << port << ChunkCount - 1 << false << true;
        QTest::addRow("%s, while chunk 1 is written", name) << port << 1 << true << false;
        QTest::addRow("%s, while chunk 700 is written", name) << port << 700 << true << false;
        QTest::addRow("%s, while the last but one chunk is written", name) << port << ChunkCount - 1 << true << true;
    }
}

void TransferEngineTest::stop_deliversExactlyOneMoreChunk()
{
    QFETCH(Port, port);
    QFETCH(int, stopAfter);
    QFETCH(bool, whileWriting);
    QFETCH(bool, complete);
    const auto unsetStall = qScopeGuard([] { qunsetenv("FTSIM_STALL"); });
    Bench b;
    if (whileWriting) {
        // Well within the stopped-stall limit: the write returns and counts.
        qputenv("FTSIM_STALL", QByteArray::number(stopAfter) + ":0.2");
        b.whileChunk(stopAfter, [&] {
            if (port == Port::Usb)
                QVERIFY(b.engine.link()->isOpen() && b.engine.link()->delivered() < qint64(stopAfter) * 200);
            b.engine.stop();
        });
    } else {
        b.afterChunk(stopAfter, [&] { b.engine.stop(); });
    }
    QVERIFY(b.run(port));
    QCOMPARE(b.received(port), imageBytes(ImageSize).left(qint64(stopAfter + 1) * 200));
    QVERIFY(!b.failure);
    if (complete) {
        QCOMPARE(b.events.last(), QStringLiteral("finished"));
        QVERIFY(b.events.contains(QStringLiteral("programming 1")));
    } else {
        QCOMPARE(b.events.last(), QStringLiteral("stopped"));
        QCOMPARE(b.stoppedWith, qint64(stopAfter + 1) * 200);
        QVERIFY(b.events.contains(QStringLiteral("sendingEnded 0")));
    }
}

void TransferEngineTest::stalledLine_failsAndSaysSo()
{
    Bench b;
    b.engine.setStallLimits(300, 50);
    b.peer->setReading(false);  // the far end takes nothing any more
    QVERIFY(b.run(Port::Serial));
    QVERIFY(b.failure);
    QCOMPARE(b.failure->kind, TransferFailure::Kind::LineStalled);
    QVERIFY2(b.failure->message.contains(QStringLiteral("COM3 took no data for 0.3 seconds")),
             qPrintable(b.failure->message));
    QVERIFY2(b.failure->message.contains(QStringLiteral(" of 262404 bytes")), qPrintable(b.failure->message));
    QVERIFY(b.failure->delivered < b.engine.takenBytes());
    QVERIFY(!b.events.contains(QStringLiteral("finished")));
    verifyPortIsFree(b.devices.path());
    // What arrived is an unbroken start of the image.
    b.peer->setReading(true);
    const QByteArray got = b.received(Port::Serial);
    QCOMPARE(got, imageBytes(ImageSize).left(got.size()));
}

void TransferEngineTest::stop_onAStalledLine_endsAtOnceWithWhatWasDelivered()
{
    Bench b;
    // The running limit is far away: only the Stop may end this transfer.
    b.engine.setStallLimits(600000, 50);
    b.peer->setReading(false);
    QVERIFY(b.start(Port::Serial));
    // Wait until the line is full and the engine waits for room.
    qint64 lastTaken = -1;
    QVERIFY(serveUntil([&] {
        const bool still = b.engine.takenBytes() == lastTaken && lastTaken > 0;
        lastTaken = b.engine.takenBytes();
        QTest::qWait(100);
        return still;
    }));
    b.engine.stop();
    QVERIFY(serveUntil([&] { return !b.engine.running(); }, 5000));
    QCOMPARE(b.events.last(), QStringLiteral("stopped"));
    QVERIFY(b.stoppedWith > 0 && b.stoppedWith <= b.engine.takenBytes());
    verifyPortIsFree(b.devices.path());
    b.peer->setReading(true);
    const QByteArray got = b.received(Port::Serial);
    QVERIFY(got.size() <= b.stoppedWith);
    QCOMPARE(got, imageBytes(ImageSize).left(got.size()));
}

void TransferEngineTest::failedUsbWrite_countsOnlyTheChunksHandedOver()
{
    Bench b;
    qputenv("FTSIM_FAIL", "FT_Write@300");
    QVERIFY(b.run(Port::Usb));
    QVERIFY(b.failure);
    QCOMPARE(b.failure->kind, TransferFailure::Kind::UsbError);
    QCOMPARE(b.failure->delivered, qint64(299 * 200));
    QCOMPARE(b.engine.takenBytes(), qint64(300 * 200));  // read, but it never reached the machine
    QCOMPARE(b.received(Port::Usb), imageBytes(299 * 200));
}

void TransferEngineTest::usbError_closesTheDeviceSoTheNextTransferOpensItAfresh()
{
    Bench b;
    qputenv("FTSIM_FAIL", "FT_GetStatus@3:5");
    QVERIFY(b.run(Port::Usb));
    QVERIFY(b.failure);
    qunsetenv("FTSIM_FAIL");
    b.events.clear();
    b.failure.reset();
    QVERIFY(b.run(Port::Usb));
    QVERIFY(!b.failure);
    QCOMPARE(b.events.last(), QStringLiteral("finished"));
    // The second transfer ran the whole open sequence on a fresh handle
    // instead of finding the device still held by the first one.
    QFile log(b.simFolder.filePath(QStringLiteral("calls.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.first(), QStringLiteral("FT_Open 0"));
    QVERIFY(!calls.contains(QStringLiteral("FT_Open 0 -> 3")));  // refused: the device was still open
    QCOMPARE(calls.last(), QStringLiteral("FT_Close"));
    QCOMPARE(b.received(Port::Usb), imageBytes(ImageSize));
}

namespace {
// What happens to the image file on disk while it is sent.
enum class Change { Rewritten, RewrittenInPlace, RewrittenTimesKept, Grown, Shrunk, RenamedOver };

void applyChange(Change change, const QString &path)
{
    const qint64 size = QFileInfo(path).size();
    QByteArray other(size, 'X');
    QFile file(path);
    switch (change) {
    case Change::Rewritten:  // as cp new.bin fw.bin does: truncated, then written
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(other), size);
        break;
    case Change::RewrittenInPlace:  // as dd conv=notrunc does
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(size / 2));
        QCOMPARE(file.write(other.left(4096)), qint64(4096));
        break;
    case Change::RewrittenTimesKept:  // as cp -p, rsync -t and touch -r leave it
        QVERIFY(rewriteKeepingTimes(path, other));
        break;
    case Change::Grown:
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(other.left(1000)), qint64(1000));
        break;
    case Change::Shrunk:
        QVERIFY(file.resize(5000));
        break;
    case Change::RenamedOver: {  // as a download or a sync tool finishes
        QFile fresh(path + QStringLiteral(".part"));
        QVERIFY(fresh.open(QIODevice::WriteOnly));
        QCOMPARE(fresh.write(other), size);
        fresh.close();
        QVERIFY(::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(path).constData()) == 0);
        break;
    }
    }
}
}  // namespace

Q_DECLARE_METATYPE(Change)

void TransferEngineTest::fileChangedDuringTransfer_machineGetsTheCheckedImageOrNothingMore_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("whole");  // the checked image arrives whole; else nothing after the change
    const std::pair<const char *, Change> changes[] = {
        {"rewritten", Change::Rewritten},         {"rewritten in place", Change::RewrittenInPlace},
        {"rewritten, times kept", Change::RewrittenTimesKept},
        {"grown", Change::Grown},                 {"shrunk", Change::Shrunk},
        {"renamed over", Change::RenamedOver},
    };
    for (auto [port, portName] : {std::pair{Port::Serial, "serial"}, {Port::Usb, "usb"}}) {
        // An image of the firmware size is sent from what the check read.
        for (auto [name, change] : changes)
            QTest::addRow("%s, firmware size, %s", portName, name) << port << ImageSize << change << true;
        // A file of another size is read while it is sent: any change ends
        // the transfer before another byte goes out, except a file put in
        // its place, as the open file is still the checked one.
        for (auto [name, change] : changes)
            QTest::addRow("%s, other size, %s", portName, name)
                << port << qint64(100000) << change << (change == Change::RenamedOver);
    }
}

void TransferEngineTest::fileChangedDuringTransfer_machineGetsTheCheckedImageOrNothingMore()
{
    QFETCH(Port, port);
    QFETCH(qint64, size);
    QFETCH(Change, change);
    QFETCH(bool, whole);
    Bench b(size);
    const QByteArray checked = imageBytes(size);
    b.afterChunk(10, [&] { applyChange(change, b.image); });
    QVERIFY(b.run(port));
    const QByteArray got = b.received(port);
    if (whole) {
        QCOMPARE(got.size(), checked.size());
        QVERIFY(got == checked);
        QCOMPARE(b.events.last(), QStringLiteral("finished"));
        QVERIFY(!b.failure);
        return;
    }
    QCOMPARE(got.size(), 10 * 200);
    QVERIFY(got == checked.left(got.size()));
    QVERIFY(!b.events.contains(QStringLiteral("finished")));
    QVERIFY(b.failure);
    QCOMPARE(b.failure->kind, TransferFailure::Kind::FileChanged);
    QCOMPARE(b.failure->delivered, qint64(10 * 200));
    QVERIFY2(b.failure->message.contains(QStringLiteral("changed while it was sent")), qPrintable(b.failure->message));
}

void TransferEngineTest::fileChangedBeforeStart_nothingIsSent()
{
    // A file of another size changes between the check and the start (the
    // window asks about its size in between).
    Bench b(100000);
    const TransferJob job = b.job();
    applyChange(Change::RewrittenInPlace, b.image);
    QVERIFY(!b.engine.start(job, b.serialLink));
    QVERIFY(b.failure);
    QCOMPARE(b.failure->kind, TransferFailure::Kind::FileChanged);
    QCOMPARE(b.failure->delivered, qint64(0));
    QCOMPARE(b.received(Port::Serial), QByteArray());
    verifyPortIsFree(b.devices.path());
}

// The machine gets its whole programming wait, measured: a count of timer
// ticks (which may come early) is not enough, whoever counts.
void TransferEngineTest::programmingWait_lastsItsSecondsOnTheClock_data()
{
    QTest::addColumn<bool>("ownerCounts");
    QTest::newRow("the engine counts") << false;
    QTest::newRow("the owner's count ends early") << true;
}

void TransferEngineTest::programmingWait_lastsItsSecondsOnTheClock()
{
    QFETCH(bool, ownerCounts);
    Bench b;
    // Seconds of 50 ms: long enough for timers of coarse accuracy.
    const double scale = 0.05;
    b.engine.setTimeScale(scale);
    b.engine.setOwnerCountsProgrammingWait(ownerCounts);
    QElapsedTimer sinceProgrammingStarted;
    qint64 waitedMs = -1;
    QList<int> countdown;
    QObject::connect(&b.engine, &TransferEngine::programmingStarted, [&] {
        sinceProgrammingStarted.start();
        if (ownerCounts) {
            b.engine.programmingDone();
            QTimer::singleShot(200, &b.engine, [&] { b.engine.programmingDone(); });
        }
    });
    QObject::connect(&b.engine, &TransferEngine::programmingTick,
                     [&](int done, int inAll) { countdown << (inAll - done); });
    QObject::connect(&b.engine, &TransferEngine::finished, [&] { waitedMs = sinceProgrammingStarted.elapsed(); });

    QVERIFY(b.run(Port::Serial));
    QCOMPARE(b.events.last(), QStringLiteral("finished"));
    const qint64 wholeWaitMs = qint64(TransferEngine::ProgrammingSeconds * 1000 * scale);
    QVERIFY2(waitedMs >= wholeWaitMs, qPrintable(QStringLiteral("waited %1 ms of %2").arg(waitedMs).arg(wholeWaitMs)));
    if (!ownerCounts) {
        // Each second of the countdown once, in order, down to the end.
        QList<int> everySecond;
        for (int left = TransferEngine::ProgrammingSeconds - 1; left >= 0; --left)
            everySecond << left;
        QCOMPARE(countdown, everySecond);
    }
}

void TransferEngineTest::usbCloseThatHangs_theProgrammingWaitStartsWithoutIt_data()
{
    QTest::addColumn<bool>("stopWhileClosing");
    QTest::newRow("close past its limit") << false;
    QTest::newRow("Stop while the chip closes") << true;
}

// The whole image is handed over and FT_Close does not return: the close is
// not waited for (past its limit, or past the stopped-stall limit after a
// Stop), the machine programs the image, and the chip is closed in the
// driver's thread once the call returns.
void TransferEngineTest::usbCloseThatHangs_theProgrammingWaitStartsWithoutIt()
{
    QFETCH(bool, stopWhileClosing);
    qputenv("FTSIM_HANG", "FT_Close:4");
    const auto unsetHang = qScopeGuard([] { qunsetenv("FTSIM_HANG"); });
    Bench b;
    b.engine.setCloseLimit(stopWhileClosing ? 60000 : 300);
    b.engine.setStallLimits(Link::Limits().stallMs, 300);
    if (stopWhileClosing)
        b.afterChunk(ChunkCount, [&] { b.engine.stop(); });
    bool closedBeforeProgramming = false;
    QObject::connect(&b.engine, &TransferEngine::programmingStarted,
                     [&] { closedBeforeProgramming = b.calls().contains("FT_Close"); });
    QVERIFY(b.run(Port::Usb));
    QCOMPARE(b.events, (QStringList{"started", "opened", "sendingEnded 1", "programming 1", "finished"}));
    QVERIFY(!closedBeforeProgramming);
    QCOMPARE(b.received(Port::Usb), imageBytes(ImageSize));
    // The close returns in its own time, also after the engine is gone.
    QVERIFY(serveUntil([&] { return b.calls().contains("FT_Close"); }, 20000));
}

QTEST_MAIN(TransferEngineTest)

// Every kind of link keeps the one contract the engine relies on: each
// way a transfer goes, reported the same way whatever the port kind (the
// table is in LinkContract.cpp, shared with the Windows build).
void TransferEngineTest::link_keepsItsContract_data()
{
    linkKeepsItsContractData();
}

void TransferEngineTest::link_keepsItsContract()
{
    linkKeepsItsContract();
}

// A kind of link that writes only its transfer is looked at by opening and
// closing it, never retried, and named in the history by its device.
void TransferEngineTest::linkOfANewKind_getsTheContractsDiagnostics_data()
{
    QTest::addColumn<bool>("refusesOpen");
    QTest::addColumn<QString>("device");   // as the look tells it
    QTest::addColumn<QString>("problem");
    QTest::newRow("opens") << false << "memory block" << QString();
    QTest::newRow("refused") << true << QString() << "MEM is held by another program.";
}

void TransferEngineTest::linkOfANewKind_getsTheContractsDiagnostics()
{
    QFETCH(bool, refusesOpen);
    QFETCH(QString, device);
    QFETCH(QString, problem);
    MemoryLink link(refusesOpen);
    QStringList looks;
    connect(&link, &Link::probed, this, [&](const QString &d, const QString &p, const QString &note) {
        looks << d + QLatin1Char('|') + p + QLatin1Char('|') + note;
    });
    link.probe();
    QCOMPARE(looks, QStringList{device + QLatin1Char('|') + problem + QLatin1Char('|')});
    QVERIFY(!link.isOpen());  // the look leaves it closed
    TransferFailure refused;
    refused.kind = TransferFailure::Kind::PortNotOpened;
    QVERIFY(!link.mayOpenSoon(refused));
    QCOMPARE(link.historyDevice(), link.device());
}

// One rule, for the window and the station alike: a refused open that may
// clear by itself is tried once more, a second later, when the device has
// just appeared.
void TransferEngineTest::refusedOpen_isTriedOnceMoreOnlyWhenItMayClear_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("portError");
    QTest::addColumn<qint64>("msSinceAppeared");
    QTest::addColumn<int>("retries");
    QTest::addColumn<bool>("tried");
    using K = TransferFailure::Kind;
    using E = CommError::Kind;
    QTest::newRow("permission, just appeared") << Port::Serial << int(K::PortNotOpened) << int(E::NoPermission) << 300ll << 0 << true;
    QTest::newRow("permission, 2 s after it appeared") << Port::Serial << int(K::PortNotOpened) << int(E::NoPermission) << 2000ll << 0 << true;
    QTest::newRow("permission, 2.5 s after it appeared") << Port::Serial << int(K::PortNotOpened) << int(E::NoPermission) << 2500ll << 0 << false;
    QTest::newRow("permission, tried again already") << Port::Serial << int(K::PortNotOpened) << int(E::NoPermission) << 1300ll << 1 << false;
    QTest::newRow("busy, just appeared") << Port::Serial << int(K::PortNotOpened) << int(E::Busy) << 300ll << 0 << true;
    QTest::newRow("busy, there from the start") << Port::Serial << int(K::PortNotOpened) << int(E::Busy) << -1ll << 0 << false;
    QTest::newRow("missing, just appeared") << Port::Serial << int(K::PortNotOpened) << int(E::Missing) << 300ll << 0 << false;
    QTest::newRow("USB chip not yet there, just appeared") << Port::Usb << int(K::UsbNotOpened) << int(E::Other) << 300ll << 0 << true;
    QTest::newRow("USB library missing") << Port::Usb << int(K::UsbDriverMissing) << int(E::Other) << 300ll << 0 << false;
    QTest::newRow("USB chips not named") << Port::Usb << int(K::UsbChipNotNamed) << int(E::Other) << 300ll << 0 << false;
}

void TransferEngineTest::refusedOpen_isTriedOnceMoreOnlyWhenItMayClear()
{
    QFETCH(Port, port);
    QFETCH(int, kind);
    QFETCH(int, portError);
    QFETCH(qint64, msSinceAppeared);
    QFETCH(int, retries);
    QFETCH(bool, tried);
    Bench b(2000);
    TransferFailure failure;
    failure.kind = TransferFailure::Kind(kind);
    failure.portError = CommError::Kind(portError);
    const bool mayOpenSoon = b.link(port).mayOpenSoon(failure);
    QCOMPARE(Machine::worthRetrying(mayOpenSoon, msSinceAppeared, retries), tried);

    // Where the refusal can be made here (another program holds the port),
    // a machine on it keeps the rule itself: it tries once more, quietly,
    // and then tells the ending; or it tells the ending at once.
    if (port != Port::Serial || CommError::Kind(portError) != CommError::Kind::Busy || retries != 0)
        return;
    NamedProcess holder("holder", b.peer->slavePath());
    QVERIFY(holder.pid() > 0);
    Machine::Parts parts = Machine::ownPartsIn(b.devices.path());
    parts.timeScale = 0.01;
    Machine machine(parts);
    machine.setPort(PortSpec::com(3));
    machine.retryRefusedOpens([msSinceAppeared](const QString &) { return msSinceAppeared; });
    int notReadyTryingAgain = 0;
    int triedAgain = 0;
    int endings = 0;
    connect(&machine, &Machine::notReadyTryingAgain, this, [&](const Machine::Ending &ending) {
        QCOMPARE(int(ending.kind), int(EndingKind::NotOpened));
        ++notReadyTryingAgain;
    });
    connect(&machine, &Machine::tryingAgain, this, [&] { ++triedAgain; });
    connect(&machine, &Machine::ended, this, [&] { ++endings; });
    machine.start(b.job());
    QVERIFY(serveUntil([&] { return endings > 0; }, 10000));
    QCOMPARE(notReadyTryingAgain, tried ? 1 : 0);
    QCOMPARE(triedAgain, tried ? 1 : 0);
    QCOMPARE(endings, 1);
    QCOMPARE(int(machine.ending().kind), int(EndingKind::NotOpened));
    QVERIFY(!machine.retryPending());
}

#include "tst_transferengine.moc"
