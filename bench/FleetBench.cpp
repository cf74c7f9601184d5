/*
 * Starts a PostgreSQL server for the run, restarts it with fsync and synchronous commit on, and
 * adds a login role for the stations. It then fills one local record per station folder and times
 * one sender per folder until no record reports unshipped rows. Next it times one station's
 * backlog drained alone on the same server. Last, it divides the flashes table's and indexes'
 * sizes by the rows the table holds.
 */
#include "FleetBench.h"

#include "LocalRecord.h"
#include "TestPostgres.h"

#include "fleet/FleetSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <memory>
#include <vector>

namespace {

// Runs senders for each folder until no row waits in any; the seconds that took.
double drain(const std::vector<QString> &folders, std::vector<std::unique_ptr<LocalRecord>> &records,
             const FleetTarget &target, QString &error)
{
    FleetOptions options;  // the program's own: batches of 500
    std::vector<std::unique_ptr<FleetSender>> senders;
    QElapsedTimer watch;
    watch.start();
    for (const QString &folder : folders) {
        senders.push_back(std::make_unique<FleetSender>(target, folder, options));
        senders.back()->start();
    }
    // Polls every 20 ms and processes events between polls, so work queued on this thread can run.
    // The loop ends when the unshipped counts of all records sum to zero, or after 1,800,000 ms
    // with the error set.
    for (;;) {
        qint64 waiting = 0;
        for (auto &record : records)
            waiting += record->unshipped();
        if (waiting == 0)
            break;
        if (watch.elapsed() > 30 * 60 * 1000) {
            error = QStringLiteral("rows still waiting after 30 minutes");
            break;
        }
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    // The time counts from before the senders were made and started.
    return watch.nsecsElapsed() / 1e9;
}

}  // namespace

FleetBenchResult runFleetBench(int stations, int rowsEach, int backlog)
{
    FleetBenchResult result;
    result.stations = stations;
    // On this early return only stations and error are set; every figure stays zero.
    if (TestPostgres::binaries().isEmpty()) {
        result.error = QStringLiteral("PostgreSQL's initdb and pg_ctl are not installed");
        return result;
    }
    TestPostgres server;
    if (!server.setUp(QStringLiteral(FLEET_SQL), result.error))
        return result;
    // As a real server keeps its data: every commit on the disk.
    server.stop();
    if (!server.start({QStringLiteral("fsync=on"), QStringLiteral("synchronous_commit=on")}, &result.error))
        return result;
    server.exec(QStringLiteral("CREATE ROLE station LOGIN IN ROLE flash_station"));
    const FleetTarget target = FleetTarget::parse(server.conninfo(QStringLiteral("station")));

    QTemporaryDir work;
    const QDateTime first = QDateTime::currentDateTime().addYears(-1);
    {
        std::vector<QString> folders;
        std::vector<std::unique_ptr<LocalRecord>> records;
        // Each station gets its own folder, a fresh id and a port cycling COM1 to COM9: station 10
        // gets COM2 (10 % 9 + 1). Its rows start a year back.
        for (int s = 0; s < stations; ++s) {
            folders.push_back(work.filePath(QStringLiteral("station%1").arg(s)));
            records.push_back(std::make_unique<LocalRecord>(folders.back()));
            records.back()->writeMany(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("COM%1").arg(s % 9 + 1),
                                      rowsEach, first);
        }
        result.seconds = drain(folders, records, target, result.error);
        // Multiplied as qint64, so a large stations × rowsEach does not overflow int.
        result.rows = qint64(stations) * rowsEach;
    }
    if (!result.error.isEmpty())
        return result;
    {
        // The backlog goes to the same server, so the table ends up holding both phases' rows.
        std::vector<QString> folders{work.filePath(QStringLiteral("backlog"))};
        std::vector<std::unique_ptr<LocalRecord>> records;
        records.push_back(std::make_unique<LocalRecord>(folders.back()));
        records.back()->writeMany(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("USB"), backlog, first);
        result.backlogSeconds = drain(folders, records, target, result.error);
        result.backlog = backlog;
    }
    server.exec(QStringLiteral("VACUUM ANALYZE flashes"));
    const QList<QStringList> sizes = server.query(
        QStringLiteral("SELECT pg_table_size('flashes'), pg_indexes_size('flashes'), count(*) FROM flashes"));
    // count(*) covers both phases: 20 × 5000 + 100000 gives 200000 rows. An empty table leaves
    // both per-row figures at zero.
    const double count = sizes.value(0).value(2).toDouble();
    if (count > 0) {
        result.bytesPerRow = sizes.value(0).value(0).toDouble() / count;
        result.indexBytesPerRow = sizes.value(0).value(1).toDouble() / count;
    }
    return result;
}
