// The transfer engine on its own, without a window: a serial port on a
// pseudo-terminal and the simulated USB machine (tools/usb-sim, loaded by
// its plain name through LD_LIBRARY_PATH).

#include "TestSupport.h"
#include "ports/QtSerialControl.h"
#include "common/Texts.h"
#include "transfer/DeclareDLL.h"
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

// Drives a link on its own, as the engine does: open, then chunk after
// chunk (each written, then room waited for), then finish; and records
// what the link reported.
struct LinkRun
{
    Link &link;
    QByteArray image;
    int written = 0;  // chunks the link has taken
    QStringList reports;  // each kind of report once, in order
    std::optional<TransferFailure> failure;
    qint64 gaveUpWith = -1;
    bool over = false;
    std::function<void(int)> afterChunk;  // runs once chunk n is written

    LinkRun(Link &l, const QByteArray &bytes)
        : link(l)
        , image(bytes)
    {
        QObject::connect(&link, &Link::opened, &link, [this] {
            note(QStringLiteral("opened"));
            writeNext();
        });
        QObject::connect(&link, &Link::written, &link, [this] {
            note(QStringLiteral("written"));
            ++written;
            if (afterChunk)
                afterChunk(written);
            if (over)
                return;
            if (qint64(written) * 200 >= image.size())
                link.finish(true);
            else
                link.waitForRoom();
        });
        QObject::connect(&link, &Link::ready, &link, [this] { writeNext(); });
        QObject::connect(&link, &Link::draining, &link, [this] { note(QStringLiteral("draining")); });
        QObject::connect(&link, &Link::closed, &link, [this] { end(QStringLiteral("closed")); });
        QObject::connect(&link, &Link::gaveUp, &link, [this](qint64 delivered) {
            gaveUpWith = delivered;
            end(QStringLiteral("gaveUp"));
        });
        QObject::connect(&link, &Link::failed, &link, [this](const TransferFailure &f) {
            failure = f;
            end(QStringLiteral("failed"));
        });
    }
    void note(const QString &report)
    {
        if (reports.isEmpty() || reports.constLast() != report)
            reports << report;
    }
    void end(const QString &report)
    {
        note(report);
        over = true;
    }
    void writeNext() { link.write(image.mid(written * 200, 200)); }
    bool run(int timeoutMs = 30000)
    {
        link.open(image.size());
        return serveUntil([this] { return over; }, timeoutMs);
    }
};

void verifyPortIsFree(const QString &devices)
{
    QtSerialControl other(devices);
    other.setCommPort(3);
    other.setPortOpen(true);
    QVERIFY(other.portOpen());
}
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

// Both links keep the one contract the engine relies on: each way a
// transfer goes, reported the same way whatever the port kind.
void TransferEngineTest::link_keepsItsContract_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<QString>("course");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("failureKind");  // -1: none
    for (auto [name, port] : {std::pair{"serial", Port::Serial}, {"usb", Port::Usb}}) {
        const bool serial = port == Port::Serial;
        const QStringList whole = serial ? QStringList{"opened", "written", "draining", "closed"}
                                         : QStringList{"opened", "written", "closed"};
        QTest::addRow("%s: whole image", name) << port << "whole" << whole << -1;
        QTest::addRow("%s: a line that takes nothing more, then Stop", name)
            << port << "stall then stop" << QStringList{"opened", "written", "gaveUp"} << -1;
        QTest::addRow("%s: failure at the open", name)
            << port << "open fails" << QStringList{"failed"}
            << int(serial ? TransferFailure::Kind::PortNotOpened : TransferFailure::Kind::UsbDriverMissing);
        QTest::addRow("%s: failure at a chunk", name)
            << port << "chunk fails" << QStringList{"opened", "written", "failed"}
            << int(serial ? TransferFailure::Kind::PortFailed : TransferFailure::Kind::UsbError);
    }
    // The close: a serial line that goes away as the link puts out the
    // last bytes fails; a USB close that hangs after the whole image is not
    // waited for (the machine has every byte).
    QTest::newRow("serial: failure at the close")
        << Port::Serial << "close fails" << QStringList{"opened", "written", "draining", "failed"}
        << int(TransferFailure::Kind::PortFailed);
    QTest::newRow("usb: a close that hangs")
        << Port::Usb << "close hangs" << QStringList{"opened", "written", "closed"} << -1;
    // A write that fails, then a close that hangs: the failure is told within
    // the close limit, and the chip is closed once the call returns.
    QTest::newRow("usb: failure at a chunk, then a close that hangs")
        << Port::Usb << "chunk fails, close hangs" << QStringList{"opened", "written", "failed"}
        << int(TransferFailure::Kind::UsbError);
}

void TransferEngineTest::link_keepsItsContract()
{
    QFETCH(Port, port);
    QFETCH(QString, course);
    QFETCH(QStringList, reports);
    QFETCH(int, failureKind);
    // A line that takes nothing holds far more than a few chunks.
    const bool whole = course == QLatin1String("whole") || course == QLatin1String("stall then stop");
    Bench b(whole ? ImageSize : 2000);
    const QByteArray image = imageBytes(whole ? ImageSize : 2000);
    Link::Limits limits;
    limits.stoppedStallMs = 200;
    limits.closeMs = 300;
    d2xx::Library missing(QStringLiteral("libftd2xx-not-installed.so"), d2xx::Library::Fallback::None);
    DeclareDLL noDriver(missing);
    UsbLink usbWithoutDriver(noDriver, PortSpec::anyUsb(), b.devices.places());
    SerialLink serialToNothing(b.serial, PortSpec::com(4), b.devices.places());
    Link &link = course != QLatin1String("open fails") ? b.link(port)
        : port == Port::Serial                          ? static_cast<Link &>(serialToNothing)
                                                        : static_cast<Link &>(usbWithoutDriver);
    link.setLimits(limits);
    const auto unset = qScopeGuard([] {
        qunsetenv("FTSIM_STALL");
        qunsetenv("FTSIM_HANG");
        qunsetenv("FTSIM_FAIL");
    });
    LinkRun run(link, image);
    if (course == QLatin1String("stall then stop")) {
        if (port == Port::Serial)
            b.peer->setReading(false);  // the far end takes nothing any more
        else
            qputenv("FTSIM_STALL", "3:4");  // the third write hangs in the chip for 4 s
        // Stop comes once the line is full or the write hangs.
        QTimer::singleShot(1000, &link, [&link] { link.stop(); });
    } else if (course == QLatin1String("chunk fails")) {
        if (port == Port::Serial)
            run.afterChunk = [&b](int n) {
                if (n == 3)
                    b.peer->hangUp();
            };
        else
            qputenv("FTSIM_FAIL", "FT_Write@4");
    } else if (course == QLatin1String("close fails")) {
        run.afterChunk = [&b](int n) {
            if (n == 10)
                b.peer->hangUp();
        };
    } else if (course == QLatin1String("close hangs")) {
        qputenv("FTSIM_HANG", "FT_Close:3");
    } else if (course == QLatin1String("chunk fails, close hangs")) {
        qputenv("FTSIM_FAIL", "FT_Write@4");
        qputenv("FTSIM_HANG", "FT_Close:3");
    }
    QElapsedTimer took;
    took.start();
    QVERIFY(run.run());
    QVERIFY2(run.reports == reports,
             qPrintable(run.reports.join(QLatin1Char(' ')) + QLatin1Char(' ') + (run.failure ? run.failure->message : QString())));
    QCOMPARE(run.failure ? int(run.failure->kind) : -1, failureKind);
    // Closed at the end, or (a call that hangs in the chip) once that call
    // returns.
    QTRY_VERIFY_WITH_TIMEOUT(!link.isOpen(), 8000);
    const QByteArray got = b.received(port);
    QCOMPARE(got, image.left(got.size()));  // an unbroken start of the image
    if (course == QLatin1String("whole") || course == QLatin1String("close hangs")) {
        QCOMPARE(got, image);
        QCOMPARE(link.delivered(), qint64(image.size()));
    } else if (course == QLatin1String("stall then stop")) {
        QVERIFY(run.gaveUpWith >= 0 && run.gaveUpWith < image.size());
        if (port == Port::Usb) {
            // The write given up counts for nothing; it may still reach the
            // chip when it returns, never a chunk after it.
            QCOMPARE(run.gaveUpWith, qint64(2 * 200));
            QVERIFY(got.size() <= run.gaveUpWith + 200);
        } else {
            QVERIFY(got.size() <= run.gaveUpWith);
        }
    } else if (course.startsWith(QLatin1String("chunk fails")) && port == Port::Usb) {
        QCOMPARE(run.failure->delivered, qint64(3 * 200));
        QVERIFY2(run.failure->message.startsWith(Texts::UsbError), qPrintable(run.failure->message));
    }
    if (course.endsWith(QLatin1String("close hangs"))) {
        QVERIFY2(took.elapsed() < 2500, qPrintable(QString::number(took.elapsed())));
        // The close given up on still closes the chip when it returns
        // (and the next row's open finds it free).
        QVERIFY(serveUntil([&] { return b.calls().contains("FT_Close"); }, 20000));
    }
    // The port is let go (a line hung up is gone with its device).
    if (port == Port::Serial && (course == QLatin1String("whole") || course == QLatin1String("stall then stop")))
        verifyPortIsFree(b.devices.path());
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
    QCOMPARE(Link::worthRetrying(mayOpenSoon, msSinceAppeared, retries), tried);
}

#include "tst_transferengine.moc"
