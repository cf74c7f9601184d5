// The link contract table, shared by the platforms (see LinkContract.h).

#include "LinkContract.h"

#include "TestImages.h"
#include "ServeUntil.h"
#include "common/Texts.h"
#include "ports/PortNames.h"
#include "transfer/D2xx.h"
#include "transfer/DeclareDLL.h"
#include "transfer/UsbLink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
constexpr qint64 ImageSize = 262404;
}

LinkRun::LinkRun(Link &l, const QByteArray &bytes)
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

void LinkRun::note(const QString &report)
{
    if (reports.isEmpty() || reports.constLast() != report)
        reports << report;
}

void LinkRun::end(const QString &report)
{
    note(report);
    over = true;
}

void LinkRun::writeNext()
{
    link.write(image.mid(written * 200, 200));
}

bool LinkRun::run(int timeoutMs)
{
    link.open(image.size());
    return serveUntil([this] { return over; }, timeoutMs);
}

namespace {
// The USB kind: the simulated machine (tools/usb-sim) loaded by the
// system's name for FTDI's library, found beside the program or on the
// library path the test is given.
struct UsbFixture : LinkFixture
{
    UsbFixture()
        : library(d2xx::defaultLibraryName(), d2xx::Library::Fallback::None)
        , usb(library)
        , toChip(usb, PortSpec::anyUsb(), SerialPlaces())
        , missing(QStringLiteral("not-installed-") + d2xx::defaultLibraryName(), d2xx::Library::Fallback::None)
        , noDriver(missing)
        , withoutDriver(noDriver, PortSpec::anyUsb(), SerialPlaces())
    {
        qputenv("FTSIM_LOG", QFile::encodeName(simFolder.filePath(QStringLiteral("calls.log"))));
        qputenv("FTSIM_RECEIVED", QFile::encodeName(simFolder.filePath(QStringLiteral("received.bin"))));
    }
    ~UsbFixture() override
    {
        for (const char *name : {"FTSIM_LOG", "FTSIM_RECEIVED", "FTSIM_STALL", "FTSIM_HANG", "FTSIM_FAIL"})
            qunsetenv(name);
    }
    Link &link() override { return toChip; }
    Link &linkToNothing() override { return withoutDriver; }
    void arrange(const QString &course, LinkRun &) override
    {
        if (course == QLatin1String("stall then stop"))
            qputenv("FTSIM_STALL", "3:4");  // the third write hangs in the chip for 4 s
        if (course.startsWith(QLatin1String("chunk fails")))
            qputenv("FTSIM_FAIL", "FT_Write@4");
        if (course.endsWith(QLatin1String("close hangs")))
            qputenv("FTSIM_HANG", "FT_Close:3");
    }
    QByteArray received() override { return contents(QStringLiteral("received.bin")); }
    // The write given up counts for nothing; it may still reach the chip
    // when it returns, never a chunk after it.
    qint64 lateAfterGivingUp() const override { return 200; }
    void verifyLetGo(const QString &course) override
    {
        // The close given up on still closes the chip when it returns (and
        // the next row's open finds it free).
        if (course.endsWith(QLatin1String("close hangs")))
            QVERIFY(serveUntil([&] { return contents(QStringLiteral("calls.log")).contains("FT_Close"); }, 20000));
    }
    QString unusable() const override
    {
        return simFolder.isValid() ? QString() : QStringLiteral("no temporary folder for the simulated machine");
    }

    QByteArray contents(const QString &name) const
    {
        QFile f(simFolder.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir simFolder;
    d2xx::Library library;
    DeclareDLL usb;
    UsbLink toChip;
    d2xx::Library missing;
    DeclareDLL noDriver;
    UsbLink withoutDriver;
};

// Each kind of link the contract table runs, with what its rows expect.
struct LinkKind
{
    const char *name;
    QStringList wholeReports;           // the reports of a whole image
    TransferFailure::Kind openFailure;  // of its link whose open fails
    TransferFailure::Kind chunkFailure;
    // What counts as delivered when the third write takes nothing and Stop
    // comes, and when the fourth fails; -1: as much as went out.
    qint64 gaveUpWith;
    qint64 deliveredAtChunkFailure;
    QString chunkFailureSays;  // the start of its message; empty: any
    std::function<std::unique_ptr<LinkFixture>()> make;
};

const QList<LinkKind> &linkKinds()
{
    static const QList<LinkKind> kinds{
        {"serial", {"opened", "written", "draining", "closed"}, TransferFailure::Kind::PortNotOpened,
         TransferFailure::Kind::PortFailed, -1, -1, QString(), [] { return makeSerialFixture(); }},
        // A write given up in the chip counts for nothing; a failed write
        // counts the chunks handed over before it.
        {"usb", {"opened", "written", "closed"}, TransferFailure::Kind::UsbDriverMissing,
         TransferFailure::Kind::UsbError, 2 * 200, 3 * 200, Texts::UsbError,
         [] { return std::make_unique<UsbFixture>(); }},
    };
    return kinds;
}

std::unique_ptr<LinkFixture> fixtureOf(const QString &kind)
{
    for (const LinkKind &k : linkKinds())
        if (kind == QLatin1String(k.name))
            return k.make();
    return nullptr;
}
}  // namespace

void linkKeepsItsContractData()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("course");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("failureKind");  // -1: none
    QTest::addColumn<qint64>("delivered");  // at Stop or the failure; -1: as much as went out
    QTest::addColumn<QString>("says");      // the failure's message begins so; empty: any
    for (const LinkKind &kind : linkKinds()) {
        const char *name = kind.name;
        QTest::addRow("%s: whole image", name) << name << "whole" << kind.wholeReports << -1 << -1ll << QString();
        QTest::addRow("%s: a line that takes nothing more, then Stop", name)
            << name << "stall then stop" << QStringList{"opened", "written", "gaveUp"} << -1 << kind.gaveUpWith
            << QString();
        QTest::addRow("%s: failure at the open", name)
            << name << "open fails" << QStringList{"failed"} << int(kind.openFailure) << -1ll << QString();
        QTest::addRow("%s: failure at a chunk", name)
            << name << "chunk fails" << QStringList{"opened", "written", "failed"} << int(kind.chunkFailure)
            << kind.deliveredAtChunkFailure << kind.chunkFailureSays;
    }
    // The close: a serial line that goes away as the link puts out the
    // last bytes fails; a USB close that hangs after the whole image is not
    // waited for (the machine has every byte).
    QTest::newRow("serial: failure at the close")
        << "serial" << "close fails" << QStringList{"opened", "written", "draining", "failed"}
        << int(TransferFailure::Kind::PortFailed) << -1ll << QString();
    QTest::newRow("usb: a close that hangs")
        << "usb" << "close hangs" << QStringList{"opened", "written", "closed"} << -1 << -1ll << QString();
    // A write that fails, then a close that hangs: the failure is told within
    // the close limit, and the chip is closed once the call returns.
    QTest::newRow("usb: failure at a chunk, then a close that hangs")
        << "usb" << "chunk fails, close hangs" << QStringList{"opened", "written", "failed"}
        << int(TransferFailure::Kind::UsbError) << qint64(3 * 200) << QString(Texts::UsbError);
}

void linkKeepsItsContract()
{
    QFETCH(QString, kind);
    QFETCH(QString, course);
    QFETCH(QStringList, reports);
    QFETCH(int, failureKind);
    QFETCH(qint64, delivered);
    QFETCH(QString, says);
    // A line that takes nothing holds far more than a few chunks.
    const bool whole = course == QLatin1String("whole") || course == QLatin1String("stall then stop");
    const QByteArray image = imageBytes(whole ? ImageSize : 2000);
    const std::unique_ptr<LinkFixture> fixture = fixtureOf(kind);
    QVERIFY(fixture);
    QVERIFY2(fixture->unusable().isEmpty(), qPrintable(fixture->unusable()));
    Link::Limits limits;
    limits.stoppedStallMs = 200;
    limits.closeMs = 300;
    Link &link = course != QLatin1String("open fails") ? fixture->link() : fixture->linkToNothing();
    link.setLimits(limits);
    LinkRun run(link, image);
    fixture->arrange(course, run);
    // Stop comes once the line is full or the write hangs.
    if (course == QLatin1String("stall then stop"))
        QTimer::singleShot(1000, &link, [&link] { link.stop(); });
    QElapsedTimer took;
    took.start();
    QVERIFY(run.run());
    QVERIFY2(run.reports == reports,
             qPrintable(run.reports.join(QLatin1Char(' ')) + QLatin1Char(' ') + (run.failure ? run.failure->message : QString())));
    QCOMPARE(run.failure ? int(run.failure->kind) : -1, failureKind);
    // Closed at the end, or (a call that hangs in the chip) once that call
    // returns.
    QTRY_VERIFY_WITH_TIMEOUT(!link.isOpen(), 8000);
    const QByteArray got = fixture->received();
    QCOMPARE(got, image.left(got.size()));  // an unbroken start of the image
    if (course == QLatin1String("whole") || course == QLatin1String("close hangs")) {
        QCOMPARE(got, image);
        QCOMPARE(link.delivered(), qint64(image.size()));
    } else if (course == QLatin1String("stall then stop")) {
        QVERIFY(run.gaveUpWith >= 0 && run.gaveUpWith < image.size());
        QVERIFY(got.size() <= run.gaveUpWith + fixture->lateAfterGivingUp());
        if (delivered >= 0)
            QCOMPARE(run.gaveUpWith, delivered);
    } else if (course.startsWith(QLatin1String("chunk fails")) && delivered >= 0) {
        QVERIFY(run.failure);
        QCOMPARE(run.failure->delivered, delivered);
    }
    if (!says.isEmpty())
        QVERIFY2(run.failure && run.failure->message.startsWith(says),
                 qPrintable(run.failure ? run.failure->message : QString()));
    // A close that hangs is not waited for beyond its limit.
    if (course.endsWith(QLatin1String("close hangs")))
        QVERIFY2(took.elapsed() < 2500, qPrintable(QString::number(took.elapsed())));
    fixture->verifyLetGo(course);
}
