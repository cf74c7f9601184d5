// The fleet's record against a real PostgreSQL of the test's own: rows of
// the station's SQLite record arrive in the fleet's table once, whatever
// the server does meanwhile.

#include "LocalRecord.h"
#include "TestPostgres.h"

#include "fleet/FleetSender.h"
#include "fleet/FleetTarget.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <libpq-fe.h>

#include <csignal>
#include <ctime>

#include <memory>
#include <thread>
#include <vector>

namespace {

// The four ways the server behaves during one fleet row. fleet() sets each one up before any
// sender exists, and checks how the senders react in its switch afterwards.
enum class Server {
    Up,             // running all along
    DownThenUp,     // stopped while the rows are written and the sender tries
    KilledMidBatch, // SIGKILLed while it works on a batch, then started again
    NeverAnswers,   // a listener that takes the connection and never says a word
};

// Long enough for a slow machine; the cases end as soon as they can.
constexpr int ArriveMs = 60000;

// Lowercase hex SHA-256 of the text "firmware image N". The same N always gives the same digest,
// so listing() can write image1.bin with that exact text and find it again as sha256Of(1), and
// machine m in fleet() always names image m.
QString sha256Of(int image)
{
    return QString::fromLatin1(
        QCryptographicHash::hash("firmware image " + QByteArray::number(image), QCryptographicHash::Sha256).toHex());
}

}  // namespace

// Lets the enum serve as a QTest data column, through addColumn<Server> and QFETCH(Server, ...).
Q_DECLARE_METATYPE(Server)

class FleetTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once, then init before every row of every case, and cleanupTestCase
    // at the end. Each *_data slot fills the table that its namesake runs once per row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void connectionStrings_data();
    void connectionStrings();
    void fleet_data();
    void fleet();
    void listing_data();
    void listing();
    void startTimes_data();
    void startTimes();

private:
    // One server for all cases. fleet() keeps its rows apart with a new station UUID per row,
    // while listing() and startTimes() truncate the shared flashes table first.
    std::unique_ptr<TestPostgres> m_server;
};

void FleetTest::initTestCase()
{
    // QSKIP inside initTestCase skips every case, so an unequipped machine reports skips instead
    // of failures.
    if (TestPostgres::binaries().isEmpty())
        QSKIP("PostgreSQL's initdb and pg_ctl are not installed (scripts/deps.sh installs them)");
    m_server = std::make_unique<TestPostgres>();
    QString error;
    // FLEET_SQL is the path of the fleet's SQL file given at build time. startTimes() reads the
    // same file again to bring the table back.
    QVERIFY2(m_server->setUp(QStringLiteral(FLEET_SQL), error), qPrintable(error));
    // A station's login, and one that may read but not add.
    QVERIFY2(m_server->exec(QStringLiteral("CREATE ROLE station7 LOGIN IN ROLE flash_station;"
                                           "CREATE ROLE onlyreads LOGIN IN ROLE flash_reader;"),
                            &error),
             qPrintable(error));
}

void FleetTest::cleanupTestCase()
{
    // Reset here instead of at process exit, so the server is down before QtTest reports.
    m_server.reset();  // stops the server
}

void FleetTest::init()
{
    // A case that failed with the server stopped leaves it to the next one running.
    if (m_server && !m_server->running()) {
        QString error;
        // A start that fails here fails this row's init, and the row itself does not run.
        QVERIFY2(m_server->start({}, &error), qPrintable(error));
        // A KilledMidBatch row that failed before its own DROP TRIGGER leaves the trigger on
        // flashes. The result is not checked, since usually there is none to drop.
        m_server->exec(QStringLiteral("DROP TRIGGER IF EXISTS fleet_test_hold ON flashes"));
    }
}

void FleetTest::connectionStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("shown");       // empty: not checked
    // The value the parsed target must hold for connect_timeout: 10 when the text has none or 0,
    // and the text's own value otherwise (4 in "own time limit").
    QTest::addColumn<QString>("connectTimeout");

    // Keywords that libpq knows pass through unchanged, so shown equals the text.
    QTest::newRow("keywords") << "host=db.example.org dbname=fleet user=bench7 sslmode=verify-full" << true
                              << "host=db.example.org dbname=fleet user=bench7 sslmode=verify-full" << "10";
    // A URI is shown in keyword form, with the port 5433 and sslmode taken from it.
    QTest::newRow("URI") << "postgresql://bench7@db.example.org:5433/fleet?sslmode=require" << true
                         << "host=db.example.org port=5433 dbname=fleet user=bench7 sslmode=require" << "10";
    QTest::newRow("own time limit") << "host=db connect_timeout=4" << true << "host=db" << "4";
    // A connect_timeout of 0 would let a connection wait without end. The target holds 10 instead,
    // and shown leaves the keyword out.
    QTest::newRow("no time limit is not taken") << "host=db connect_timeout=0" << true << "host=db" << "10";
    // Each row with a password is invalid. This holds even when libpq cannot parse the rest, and
    // for an empty password.
    QTest::newRow("password keyword") << "host=db user=a password=hunter2" << false << "" << "";
    QTest::newRow("password in URI") << "postgresql://a:hunter2@db/fleet" << false << "" << "";
    QTest::newRow("password in a string libpq cannot read") << "host=db password=hunter2 nonsense" << false << "" << "";
    QTest::newRow("password in a URI libpq cannot read") << "postgresql://a:hunter2@db:port/fleet" << false << "" << "";
    QTest::newRow("empty password") << "host=db password=" << false << "" << "";
    // Invalid without any password: a word without "=" and an unknown keyword.
    QTest::newRow("not a connection string") << "host=db nonsense" << false << "" << "";
    QTest::newRow("unknown keyword") << "host=db colour=red" << false << "" << "";
}

void FleetTest::connectionStrings()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, shown);
    QFETCH(QString, connectTimeout);
    // Parsing alone; nothing connects, so hosts that do not exist are fine here.
    const FleetTarget target = FleetTarget::parse(text);
    QCOMPARE(target.valid(), valid);
    // named() holds for every row, the invalid ones included.
    QVERIFY(target.named());
    // Nothing secret ever shows, valid or not.
    QVERIFY(!target.shown.contains(QStringLiteral("hunter2")));
    QVERIFY(!target.error.contains(QStringLiteral("hunter2")));
    if (!valid) {
        QVERIFY(!target.error.isEmpty());
        return;
    }
    QCOMPARE(target.shown, shown);
    // keywords and values are parallel lists, so the value of a keyword sits at that keyword's
    // index.
    QCOMPARE(target.values.at(target.keywords.indexOf("connect_timeout")), connectTimeout.toUtf8());
    // Keepalives are always asked for: a dead server is noticed.
    QCOMPARE(target.values.at(target.keywords.indexOf("keepalives")), QByteArray("1"));
}

void FleetTest::fleet_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("user");   // the login the station uses
    QTest::addColumn<int>("machines");   // writing at once, one port each
    QTest::addColumn<int>("rowsEach");   // rows each of them writes
    QTest::addColumn<int>("senders");    // programs on the computer, each with its sender
    QTest::addColumn<int>("stored");     // the first rows the server committed already, the answer lost
    QTest::addColumn<bool>("arrive");    // the rows reach the server

    // Columns in order: server, user, machines, rowsEach, senders, stored, arrive. The rows this
    // case checks are machines × rowsEach.
    QTest::newRow("server up") << Server::Up << "station7" << 1 << 1 << 1 << 0 << true;
    QTest::newRow("server down at the start, then up") << Server::DownThenUp << "station7" << 1 << 6 << 1 << 0 << true;
    QTest::newRow("server killed in a batch, restarted") << Server::KilledMidBatch << "station7" << 1 << 10 << 1 << 0 << true;
    // The server already holds local_id 1 to 5 of the 9 rows. The sender must still end with 9
    // rows there, each one once.
    QTest::newRow("committed, answer lost") << Server::Up << "station7" << 1 << 9 << 1 << 5 << true;
    // onlyreads is refused until the case grants it flash_station, and loses it again afterwards.
    QTest::newRow("a role without INSERT") << Server::Up << "onlyreads" << 1 << 5 << 1 << 0 << false;
    // 9 machines × 4 rows = 36 rows, written from nine threads at once into one record.
    QTest::newRow("nine machines of a station") << Server::Up << "station7" << 9 << 4 << 1 << 0 << true;
    // Two senders on the same folder, with 3 × 6 = 18 rows. The end of fleet() checks that exactly
    // one of them is sending.
    QTest::newRow("a second program on this computer") << Server::Up << "station7" << 3 << 6 << 2 << 0 << true;
    // Nothing arrives. The case returns early, before the checks of rows on the server.
    QTest::newRow("a server that never answers") << Server::NeverAnswers << "station7" << 1 << 3 << 1 << 0 << false;
}

void FleetTest::fleet()
{
    QFETCH(Server, server);
    QFETCH(QString, user);
    QFETCH(int, machines);
    QFETCH(int, rowsEach);
    QFETCH(int, senders);
    QFETCH(int, stored);
    QFETCH(bool, arrive);

    // A new station per row, so counts and listings of the shared table see only this row's rows.
    const QString station = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // For example, 9 machines × 4 rows each = 36.
    const int rows = machines * rowsEach;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The senders below get the same folder path, so they read this record.
    LocalRecord local(folder.path());
    QVERIFY2(local.isOpen(), qPrintable(local.error()));
    // Yields 0 when the query returns no rows, since value() on a missing index gives an empty
    // string.
    auto onServer = [&] {
        return m_server->query(QStringLiteral("SELECT count(*) FROM flashes WHERE station = '%1'").arg(station))
            .value(0).value(0).toInt();
    };

    // A listener that takes connections (the system does, from its backlog)
    // and never answers them.
    QTcpServer silent;
    QString conninfo = m_server->conninfo(user);
    // The listener binds an ephemeral port on 127.0.0.1. The kernel completes the connection into
    // the backlog while Qt accepts nothing, so libpq connects and then waits for a reply that
    // never comes. connect_timeout=2 bounds each try, and the message checked below names those 2
    // seconds.
    if (server == Server::NeverAnswers) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        silent.pauseAccepting();
        conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=%2 connect_timeout=2")
                       .arg(silent.serverPort())
                       .arg(user);
    }
    // Stopped before the rows are written, so the senders' first tries already fail.
    if (server == Server::DownThenUp)
        QVERIFY(m_server->stop());
    if (server == Server::KilledMidBatch) {
        // Every INSERT into the table sleeps while the server runs with
        // fleet_test.hold on: the batch is in the server's hands when it is killed.
        QString error;
        // A statement-level BEFORE INSERT trigger. current_setting with missing_ok true yields
        // NULL when fleet_test.hold is unset, and the IF is then not taken. Only a server started
        // with the setting sleeps 600 s in every INSERT.
        QVERIFY2(m_server->exec(QStringLiteral(
                     "CREATE OR REPLACE FUNCTION fleet_test_hold() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "IF current_setting('fleet_test.hold', true) = 'on' THEN PERFORM pg_sleep(600); END IF; "
                     "RETURN NULL; END $$;"
                     "DROP TRIGGER IF EXISTS fleet_test_hold ON flashes;"
                     "CREATE TRIGGER fleet_test_hold BEFORE INSERT ON flashes FOR EACH STATEMENT "
                     "EXECUTE FUNCTION fleet_test_hold();"),
                 &error),
                 qPrintable(error));
        // A restart with -c fleet_test.hold=on gives the setting to every session, the sender's
        // included. The test's own queries insert nothing, so they do not sleep.
        QVERIFY(m_server->stop());
        QVERIFY2(m_server->start({QStringLiteral("fleet_test.hold=on")}, &error), qPrintable(error));
    }

    // The machines write their rows at once, each on its own port, the
    // start times rising per port.
    {
        std::vector<std::thread> writers;
        // Each started value is an offset from this one moment.
        const QDateTime first = QDateTime::currentDateTime().addDays(-1);
        for (int m = 0; m < machines; ++m) {
            writers.emplace_back([&, m] {
                for (int i = 0; i < rowsEach; ++i) {
                    // Started is first plus i*60 + m seconds, written at offset +01:00 (3600 s)
                    // with milliseconds. For example, machine m=2, row i=3 gives 182 s after
                    // first. The times rise with i on each port, and the order check at the end
                    // depends on that.
                    const QString started = first.addSecs(i * 60 + m).toOffsetFromUtc(3600).toString(Qt::ISODateWithMs);
                    // Machine m writes port COM(m+1) and the hash of image m.
                    local.write(station, QStringLiteral("COM%1").arg(m + 1), sha256Of(m), started);
                    // Called from the writer threads after each row. The senders are only made
                    // below, once these threads have joined.
                    FleetSender::wakeAll();
                }
            });
        }
        // Joined before counting, so all rows are in the record before any sender starts.
        for (std::thread &w : writers)
            w.join();
    }
    QCOMPARE(local.unshipped(), qint64(rows));

    // Rows 1 to stored go in under this station with local_id from generate_series. Their other
    // fields differ from the local ones (host bench-7; '' is a quote inside the SQL string), so
    // the field comparison further down skips them.
    if (stored > 0) {
        // The server has the first rows from an earlier batch whose answer
        // never reached the station.
        QString error;
        QVERIFY2(m_server->exec(QStringLiteral(
                     "INSERT INTO flashes (station, host, local_id, started, program, file, size, sha256, port, device, "
                     "ending, bytes, seconds, message) SELECT '%1', 'bench-7', g, now(), 'cli', '/srv/images/plotter ''7''.bin', "
                     "262404, '%2', 'COM1', '/dev/ttyUSB0, serial number A1', 'finished', 262404, 162.25, '' "
                     "FROM generate_series(1, %3) g")
                                    .arg(station, sha256Of(0))
                                    .arg(stored),
                                &error),
                 qPrintable(error));
    }

    FleetOptions options;
    // Small batches and short waits keep each row quick. Backoff starts at 100 ms and stays at
    // most 400 ms.
    options.batch = 4;
    options.idleMs = 200;
    options.backoffFirstMs = 100;
    options.backoffMostMs = 400;
    options.answerSeconds = 60;
    // The NeverAnswers text must parse as valid too, or no sender could try it.
    const FleetTarget target = FleetTarget::parse(conninfo);
    QVERIFY2(target.valid(), qPrintable(target.error));
    std::vector<std::unique_ptr<FleetSender>> programs;
    std::vector<std::unique_ptr<QSignalSpy>> troubles, recoveries;
    // The spies are attached before start(), so no signal from a sender's first try is missed.
    for (int s = 0; s < senders; ++s) {
        programs.push_back(std::make_unique<FleetSender>(target, folder.path(), options));
        troubles.push_back(std::make_unique<QSignalSpy>(programs.back().get(), &FleetSender::trouble));
        recoveries.push_back(std::make_unique<QSignalSpy>(programs.back().get(), &FleetSender::recovered));
        programs.back()->start();
    }
    // Status checks read the first sender. The last checks add up all of them.
    FleetSender &first = *programs.front();

    switch (server) {
    case Server::DownThenUp: {
        // The rows wait, and the operator hears why, once, however often it is tried.
        QTRY_VERIFY_WITH_TIMEOUT(first.status().failures >= 3, ArriveMs);
        QCOMPARE(troubles.front()->size(), 1);
        QVERIFY2(troubles.front()->first().first().toString().contains(QStringLiteral("Cannot reach the fleet database")),
                 qPrintable(troubles.front()->first().first().toString()));
        QTRY_COMPARE_WITH_TIMEOUT(first.status().waiting, qint64(rows), ArriveMs);
        QVERIFY(!first.status().since.isEmpty());
        QString error;
        // With the server back, the case goes on to the checks that follow the switch.
        QVERIFY2(m_server->start({}, &error), qPrintable(error));
        break;
    }
    case Server::KilledMidBatch: {
        // The first batch is in the server's hands: kill it there.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server->query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'INSERT INTO flashes%'"))
                    .value(0).value(0).toInt() > 0,
            ArriveMs);
        QVERIFY(m_server->kill());
        QTRY_VERIFY_WITH_TIMEOUT(first.status().failures >= 1, ArriveMs);
        // The killed batch marked nothing as shipped.
        QCOMPARE(local.unshipped(), qint64(rows));
        QString error;
        // The restart omits fleet_test.hold, so the trigger no longer sleeps. It is dropped all
        // the same.
        QVERIFY2(m_server->start({}, &error), qPrintable(error));
        QVERIFY2(m_server->exec(QStringLiteral("DROP TRIGGER fleet_test_hold ON flashes"), &error), qPrintable(error));
        break;
    }
    case Server::NeverAnswers:
        // Each try ends at the connection's time limit, said once; the loop
        // of this thread went on meanwhile (the QTRY loop runs on it).
        QTRY_VERIFY_WITH_TIMEOUT(first.status().failures >= 2, ArriveMs);
        QCOMPARE(troubles.front()->size(), 1);
        QVERIFY2(troubles.front()->first().first().toString().contains(QStringLiteral("did not answer within 2 seconds")),
                 qPrintable(troubles.front()->first().first().toString()));
        // Checked once, right after the second failure: every row still waits.
        QCOMPARE(first.status().waiting, qint64(rows));
        break;
    case Server::Up:
        break;
    }

    if (!arrive) {
        if (server != Server::NeverAnswers) {
            // Refused: said once, however often it is tried; nothing lost.
            QTRY_VERIFY_WITH_TIMEOUT(first.status().failures >= 3, ArriveMs);
            QCOMPARE(troubles.front()->size(), 1);
            QVERIFY2(troubles.front()->first().first().toString().contains(QStringLiteral("permission denied")),
                     qPrintable(troubles.front()->first().first().toString()));
            QCOMPARE(first.status().waiting, qint64(rows));
            QCOMPARE(onServer(), 0);
            // The role gets INSERT: every waiting row goes, and the sender says so.
            QVERIFY(m_server->exec(QStringLiteral("GRANT flash_station TO %1").arg(user)));
            QTRY_COMPARE_WITH_TIMEOUT(local.unshipped(), qint64(0), ArriveMs);
            // recovered fires once after shipping starts again, following the earlier trouble.
            QTRY_COMPARE_WITH_TIMEOUT(recoveries.front()->size(), 1, ArriveMs);
            QVERIFY(m_server->exec(QStringLiteral("REVOKE flash_station FROM %1").arg(user)));
        } else {
            QCOMPARE(local.unshipped(), qint64(rows));
            // The return below skips the checks that need rows on the server.
            QCOMPARE(onServer(), 0);
            // Ending the program does not wait for the silent server.
            programs.clear();
            return;
        }
    }

    if (server == Server::Up && senders == 1) {
        // As a program at its end waits for its rows: until none waits.
        QVERIFY(first.finish(ArriveMs));
        QCOMPARE(local.unshipped(), qint64(0));
    }
    // These hold for every row that gets this far, whether finish() ran or not.
    QTRY_COMPARE_WITH_TIMEOUT(local.unshipped(), qint64(0), ArriveMs);
    QTRY_COMPARE_WITH_TIMEOUT(first.status().waiting, qint64(0), ArriveMs);
    // Every row once, as the station wrote it.
    const QList<QStringList> fleet = m_server->query(QStringLiteral(
        "SELECT local_id, station, host, to_json(started) #>> '{}', program, file, size, sha256, port, device, ending, "
        "bytes, seconds, message FROM flashes WHERE station = '%1' ORDER BY local_id").arg(station));
    // Each local row is one '|'-joined string with the columns in the same order. Both lists are
    // compared position by position, which relies on both being in local_id order.
    const QStringList mine = local.rows();
    QCOMPARE(fleet.size(), rows);
    QCOMPARE(mine.size(), rows);
    for (int i = 0; i < rows; ++i) {
        QStringList expected = mine.at(i).split(QLatin1Char('|'));
        QStringList got = fleet.at(i);
        QCOMPARE(got.value(0), expected.value(0));
        // With stored=5, rows 1 to 5 have only their local_id compared.
        if (got.value(0).toInt() <= stored)
            continue;  // stored by the test itself above
        // The same moment, whichever offset each writes it with.
        QCOMPARE(QDateTime::fromString(got.value(3), Qt::ISODateWithMs).toMSecsSinceEpoch(),
                 QDateTime::fromString(expected.value(3), Qt::ISODateWithMs).toMSecsSinceEpoch());
        got.removeAt(3);
        expected.removeAt(3);
        QCOMPARE(got, expected);
    }
    // Each port's rows in the order its machine wrote them.
    const QList<QStringList> order = m_server->query(QStringLiteral(
        "SELECT count(*) FROM (SELECT started < lag(started) OVER (PARTITION BY port ORDER BY local_id) AS back "
        "FROM flashes WHERE station = '%1' AND local_id > %2) t WHERE back").arg(station).arg(stored));
    QCOMPARE(order.value(0).value(0), QStringLiteral("0"));
    // The stored rows use COM1, which machine 0 also writes, so the number of distinct ports is
    // still machines.
    QCOMPARE(m_server->query(QStringLiteral("SELECT count(DISTINCT port) FROM flashes WHERE station = '%1'").arg(station))
                 .value(0).value(0).toInt(),
             machines);
    // One program of the computer sent; the others waited.
    int sending = 0;
    qint64 shipped = 0;
    // Across programs sharing one folder, exactly one may be sending. The shipped counts together
    // must equal the rows, including rows the server already had.
    for (const auto &p : programs) {
        sending += p->status().sending ? 1 : 0;
        shipped += p->status().shipped;
    }
    QCOMPARE(sending, 1);
    QCOMPARE(shipped, qint64(rows));
    // This includes "committed, answer lost": rows the server already holds must raise no trouble.
    if (server == Server::Up && arrive) {
        for (const auto &t : troubles)
            QVERIFY2(t->isEmpty(), qPrintable(t->value(0).value(0).toString()));
    }
}

void FleetTest::listing_data()
{
    QTest::addColumn<QStringList>("arguments");  // %IMAGE% is the first image's file, %FLEET% the database
    QTest::addColumn<bool>("fleetVariable");     // FLASH_FIRMWARE_FLEET names the database
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<int>("rowsShown");          // lines of a station's row
    QTest::addColumn<QStringList>("expected");   // each somewhere in the output
    QTest::addColumn<QStringList>("absent");     // none of them
    // The fleet's table is held locked by another session while the
    // program reads (the server took the connection, then never answers).
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("interrupt");         // Ctrl+C once the program waits for the server

    // The two local rows written in listing() wait to be sent, and the time shown is the start of
    // the first one.
    const QString waiting = QStringLiteral("2 rows of this computer wait to go to the fleet database, since 2026-12-13T09:00:00.000+01:00.");
    // rowsShown counts "bench-" in standard output only: one per fleet row listed, none for the
    // local history.
    QTest::newRow("the fleet's last rows") << QStringList{"--history", "--fleet"} << true << 0 << 4
        << QStringList{"STATION", "bench-1 (", "bench-2 (", "COM4", sha256Of(1).left(12), waiting} << QStringList{}
        << false << false;
    // Of the four rows, bench-2's image-1 row has the latest start, so a limit of 1 leaves out
    // bench-1.
    QTest::newRow("the last one") << QStringList{"--history", "--fleet", "1"} << true << 0 << 1
        << QStringList{"bench-2 (", sha256Of(1).left(12)} << QStringList{"bench-1"} << false << false;
    // The hash is given in upper case and still matches the stored lowercase hex.
    QTest::newRow("one image, by its SHA-256") << QStringList{"--history", "--fleet", "--image", sha256Of(2).toUpper()}
        << true << 0 << 1 << QStringList{"bench-1 (", sha256Of(2).left(12)} << QStringList{"bench-2"} << false << false;
    // image1.bin holds "firmware image 1", so its hash is sha256Of(1), used by one row of each
    // station.
    QTest::newRow("one image, by its file") << QStringList{"--history", "--fleet", "--image", "%IMAGE%"} << true << 0
        << 2 << QStringList{"bench-1 (", "bench-2 ("} << QStringList{sha256Of(2).left(12)} << false << false;
    QTest::newRow("JSON Lines") << QStringList{"--history", "--fleet", "--json"} << true << 0 << 4
        << QStringList{"\"event\":\"history\"", "\"host\":\"bench-2\"", "\"event\":\"fleet\"", "\"waiting\":2",
                       "\"since\":\"2026-12-13T09:00:00.000+01:00\""}
        << QStringList{} << false << false;
    // CSV output carries no line about waiting rows.
    QTest::newRow("CSV") << QStringList{"--history", "--fleet", "--csv"} << true << 0 << 4
        << QStringList{"station,host,local_id,started", ",bench-1,2,"} << QStringList{"wait"} << false << false;
    // The database is given after --fleet, with FLASH_FIRMWARE_FLEET removed from the environment.
    QTest::newRow("the database on the command line") << QStringList{"--fleet", "%FLEET%", "--history"} << false << 0
        << 4 << QStringList{"bench-1 (", "bench-2 ("} << QStringList{} << false << false;
    QTest::newRow("this computer's history says what waits") << QStringList{"--history"} << true << 0 << 0
        << QStringList{waiting} << QStringList{} << false << false;
    QTest::newRow("this computer's history in JSON says what waits") << QStringList{"--history", "--json"} << true << 0
        << 0 << QStringList{"\"event\":\"fleet\"", "\"waiting\":2", "\"since\":\"2026-12-13T09:00:00.000+01:00\""}
        << QStringList{} << false << false;
    // "com4" matches port COM4, so case does not matter.
    QTest::newRow("a filter on a port") << QStringList{"--history", "--fleet", "--filter", "com4"} << true << 0 << 1
        << QStringList{"bench-2 (", "COM4"} << QStringList{"bench-1", "COM9"} << false << false;
    // "usb" matches bench-1's device /dev/ttyUSB0 in row 1 and its port USB in row 2.
    QTest::newRow("a filter in a port and a device") << QStringList{"--history", "--fleet", "--json", "--filter", "usb"}
        << true << 0 << 2 << QStringList{"\"local_id\":1", "\"local_id\":2", "\"host\":\"bench-1\""}
        << QStringList{"bench-2"} << false << false;
    QTest::newRow("a filter and an image") << QStringList{"--history", "--fleet", "--image", sha256Of(1), "--filter", "COM1"}
        << true << 0 << 1 << QStringList{"bench-1 (", "/img/a.bin"} << QStringList{"bench-2", "COM4"} << false << false;
    // Only one file name holds '%'. As a LIKE wildcard it would match every row.
    QTest::newRow("a percent sign in a filter is itself") << QStringList{"--history", "--fleet", "--filter", "%"} << true
        << 0 << 1 << QStringList{"/img/50% off.bin"} << QStringList{"/img/a.bin", "/img/b.bin"} << false << false;
    // No value in the four rows holds '_', so nothing is listed.
    QTest::newRow("an underscore in a filter is itself") << QStringList{"--history", "--fleet", "--filter", "_"} << true
        << 0 << 0 << QStringList{"holds no transfer that matches"} << QStringList{} << false << false;
    // The quote must pass through to the query: only the COM9 row has that device.
    QTest::newRow("a quote in a filter is itself") << QStringList{"--history", "--fleet", "--filter", "bench's pty"}
        << true << 0 << 1 << QStringList{"/img/50% off.bin"} << QStringList{"/img/a.bin"} << false << false;
    // The local rows are on COM1, so "com2" finds none of them, but the waiting line still shows.
    QTest::newRow("a filter of this computer's history") << QStringList{"--history", "--filter", "com2"} << true << 0 << 0
        << QStringList{"No transfer in", "holds \"com2\"", waiting} << QStringList{"plotter"} << false << false;
    // Exit 2 points to ~/.pgpass, and the password never appears in the output.
    QTest::newRow("a password is refused") << QStringList{"--fleet", "host=db password=hunter2", "--history"} << false
        << 2 << 0 << QStringList{"~/.pgpass"} << QStringList{"hunter2"} << false << false;
    QTest::newRow("no fleet named") << QStringList{"--history", "--fleet"} << false << 2 << 0
        << QStringList{"FLASH_FIRMWARE_FLEET"} << QStringList{} << false << false;
    // The same silent listener as in fleet(). The port is put in through %SILENT%.
    QTest::newRow("a database that never answers")
        << QStringList{"--fleet", "host=127.0.0.1 port=%SILENT% dbname=postgres connect_timeout=2", "--history"} << false
        << 5 << 0 << QStringList{"The fleet database host=127.0.0.1 port=", "did not answer within 2 seconds"}
        << QStringList{} << false << false;
    // Here the real server takes the connection, and the query then blocks on the locked table.
    QTest::newRow("a database that takes the connection, then never answers")
        << QStringList{"--fleet", "%FLEET% connect_timeout=2", "--history"} << false << 5 << 0
        << QStringList{"The fleet database host=", "user=station7 did not answer within 6 seconds"} << QStringList{"bench-"}
        << true << false;
    // exitStatus is not checked here, because the interrupt path compares the exit status instead.
    QTest::newRow("Ctrl+C while the database never answers")
        << QStringList{"--fleet", "%FLEET%", "--history"} << false << -1 << 0 << QStringList{}
        << QStringList{"did not answer"} << true << true;
    // A host that is a folder means a unix socket. That folder does not exist, so the connection
    // is refused at once, not timed out.
    QTest::newRow("the database cannot be reached")
        << QStringList{"--fleet", "host=/nonexistent/fleet port=1 connect_timeout=2", "--history"} << false << 5 << 0
        << QStringList{"Cannot reach the fleet database host=/nonexistent/fleet port=1"} << QStringList{} << false << false;
}

void FleetTest::listing()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, fleetVariable);
    QFETCH(int, exitStatus);
    QFETCH(int, rowsShown);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QFETCH(bool, locked);
    QFETCH(bool, interrupt);

    // Two stations in the fleet: bench-1 flashed images 1 and 2, bench-2
    // image 1 and, before them all, image 3.
    QString error;
    // QString::arg replaces only %1 to %3, so the '%' in "50% off" stays. 'bench''s pty' is a
    // quoted quote in SQL. bench-2's second row starts before all the others.
    QVERIFY2(m_server->exec(QStringLiteral(
                 "TRUNCATE flashes;"
                 "INSERT INTO flashes (station, host, local_id, started, program, file, size, sha256, port, device, "
                 "ending, bytes, seconds, message) VALUES "
                 "('11111111-1111-4111-8111-111111111111', 'bench-1', 1, '2026-12-01T10:00:00+01:00', 'cli', '/img/a.bin', "
                 "262404, '%1', 'COM1', '/dev/ttyUSB0', 'finished', 262404, 162.2, ''),"
                 "('11111111-1111-4111-8111-111111111111', 'bench-1', 2, '2026-12-01T11:00:00+01:00', 'window', '/img/b.bin', "
                 "262404, '%2', 'USB', 'serial number A1', 'failed', 1000, 3.5, 'The machine stopped answering.'),"
                 "('22222222-2222-4222-8222-222222222222', 'bench-2', 1, '2026-12-02T09:00:00+01:00', 'cli', '/img/a.bin', "
                 "262404, '%1', 'COM4', '/dev/pts/3', 'finished', 262404, 163.0, ''),"
                 "('22222222-2222-4222-8222-222222222222', 'bench-2', 2, '2026-11-30T08:00:00+01:00', 'cli', "
                 "'/img/50% off.bin', 262404, '%3', 'COM9', 'bench''s pty', 'stopped', 100, 1.0, '')")
                                .arg(sha256Of(1), sha256Of(2), sha256Of(3)),
                            &error),
             qPrintable(error));
    // This computer's record, two rows not yet shipped.
    QTemporaryDir state;
    // The CLI gets XDG_STATE_HOME=state and finds this record under flash-firmware.
    LocalRecord local(state.filePath(QStringLiteral("flash-firmware")));
    QVERIFY(local.isOpen());
    // Both rows stay unshipped. The first one's start is the "since" in the waiting message.
    local.write(QStringLiteral("33333333-3333-4333-8333-333333333333"), QStringLiteral("COM1"), sha256Of(1),
                QStringLiteral("2026-12-13T09:00:00.000+01:00"));
    local.write(QStringLiteral("33333333-3333-4333-8333-333333333333"), QStringLiteral("COM1"), sha256Of(1),
                QStringLiteral("2026-12-13T09:05:00.000+01:00"));
    // The first image as a file.
    QFile image(state.filePath(QStringLiteral("image1.bin")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write("firmware image 1");
    image.close();

    // A listener that takes the connection and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    silent.pauseAccepting();
    // Each row uses only the placeholders it needs. Replacing absent ones changes nothing.
    for (QString &a : arguments) {
        a.replace(QStringLiteral("%SILENT%"), QString::number(silent.serverPort()));
        a.replace(QStringLiteral("%IMAGE%"), image.fileName());
        a.replace(QStringLiteral("%FLEET%"), m_server->conninfo(QStringLiteral("station7")));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    // An inherited FLASH_FIRMWARE_FLEET is removed, so only fleetVariable decides whether the
    // database is named.
    environment.remove(QStringLiteral("FLASH_FIRMWARE_FLEET"));
    if (fleetVariable)
        environment.insert(QStringLiteral("FLASH_FIRMWARE_FLEET"), m_server->conninfo(QStringLiteral("station7")));
    // Another session holds the table: the server took the connection and
    // does not answer the program's query.
    PGconn *holder = nullptr;
    // Runs at any exit, failed checks included. It rolls back and closes the holding session, so
    // the lock is gone before later cases run.
    auto release = qScopeGuard([&] {
        if (holder)
            PQclear(PQexec(holder, "ROLLBACK"));
        PQfinish(holder);
    });
    if (locked) {
        holder = PQconnectdb(m_server->conninfo(QStringLiteral("fleet_admin")).toUtf8().constData());
        QVERIFY2(PQstatus(holder) == CONNECTION_OK, PQerrorMessage(holder));
        // One PQexec runs both statements and leaves the transaction open. ACCESS EXCLUSIVE blocks
        // even the program's SELECT.
        PGresult *lock = PQexec(holder, "BEGIN; LOCK TABLE flashes IN ACCESS EXCLUSIVE MODE");
        QCOMPARE(PQresultStatus(lock), PGRES_COMMAND_OK);
        PQclear(lock);
    }
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(CLI_PROGRAM), arguments);
    if (interrupt) {
        // Once its query waits for the lock, Ctrl+C.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_server->query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                           "'flash-firmware' AND wait_event_type = 'Lock'"))
                    .value(0).value(0).toInt() == 1,
            ArriveMs);
        QCOMPARE(::kill(pid_t(cli.processId()), SIGINT), 0);
    }
    // 60 s bounds the run, so a program that never ends fails this row instead of hanging.
    QVERIFY(cli.waitForFinished(60000));
    if (interrupt) {
        // Ended by the signal itself, not by the time limit.
        QCOMPARE(cli.exitStatus(), QProcess::CrashExit);
    }
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    const QString all = out + err;
    if (!interrupt)
        QVERIFY2(cli.exitCode() == exitStatus, qPrintable(all));
    for (const QString &e : expected)
        QVERIFY2(all.contains(e), qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(e, all)));
    for (const QString &a : absent)
        QVERIFY2(!all.contains(a), qPrintable(QStringLiteral("\"%1\" in:\n%2").arg(a, all)));
    // Error messages may name hosts, so only standard output is counted.
    QCOMPARE(int(out.count(QStringLiteral("bench-"))), rowsShown);
    // Reading the fleet never ships or marks anything.
    QCOMPARE(local.unshipped(), qint64(2));
}

void FleetTest::startTimes_data()
{
    QTest::addColumn<QString>("started");       // as this station's record holds it
    QTest::addColumn<QByteArray>("stationZone"); // TZ of the station that sends it
    QTest::addColumn<QByteArray>("readerZone");  // TZ of the program that lists it
    QTest::addColumn<bool>("olderTable");       // the table as docs/fleet.sql made it before the offset column
    QTest::addColumn<QString>("utc");           // the moment the fleet database holds
    QTest::addColumn<QString>("listed");        // --history --fleet --json's "started"

    // 14:03 at +05:30 is 08:33 UTC. The listing keeps the station's own offset, whatever the
    // reader's zone.
    QTest::newRow("its offset, read in another zone") << "2026-07-01T14:03:00+05:30" << QByteArray("Asia/Kolkata")
        << QByteArray("America/New_York") << false << "2026-07-01T08:33:00Z" << "2026-07-01T14:03:00+05:30";
    // 23:59:59.250 at -05:00 is 04:59:59.250 UTC on the next day.
    QTest::newRow("milliseconds, west of UTC, read east of it") << "2026-01-15T23:59:59.250-05:00"
        << QByteArray("America/New_York") << QByteArray("Europe/Berlin") << false << "2026-01-16T04:59:59.250Z"
        << "2026-01-15T23:59:59.250-05:00";
    // Without an offset, the time is read in the station's zone, Tokyo at +09:00. 14:03 becomes
    // 05:03 UTC and is listed with +09:00.
    QTest::newRow("no offset: the station's own time then") << "2026-07-01T14:03:00" << QByteArray("Asia/Tokyo")
        << QByteArray("Europe/Berlin") << false << "2026-07-01T05:03:00Z" << "2026-07-01T14:03:00+09:00";
    // Without started_offset, the listing uses the reader's zone, Berlin in summer at +02:00.
    // 08:33 UTC is listed as 10:33+02:00.
    QTest::newRow("a table without the offset column") << "2026-07-01T14:03:00+05:30" << QByteArray("Asia/Kolkata")
        << QByteArray("Europe/Berlin") << true << "2026-07-01T08:33:00Z" << "2026-07-01T10:33:00+02:00";
}

void FleetTest::startTimes()
{
    QFETCH(QString, started);
    QFETCH(QByteArray, stationZone);
    QFETCH(QByteArray, readerZone);
    QFETCH(bool, olderTable);
    QFETCH(QString, utc);
    QFETCH(QString, listed);

    QString error;
    // One row in the table, so the listing's first line is this row.
    QVERIFY2(m_server->exec(QStringLiteral("TRUNCATE flashes"), &error), qPrintable(error));
    if (olderTable)
        QVERIFY2(m_server->exec(QStringLiteral("ALTER TABLE flashes DROP COLUMN started_offset"), &error),
                 qPrintable(error));
    // Whatever happens below, docs/fleet.sql brings the table up to date again.
    auto upToDate = qScopeGuard([&] {
        QFile sql(QStringLiteral(FLEET_SQL));
        QVERIFY(sql.open(QIODevice::ReadOnly));
        QString e;
        QVERIFY2(m_server->exec(QStringLiteral("SET client_min_messages = warning;") + QString::fromUtf8(sql.readAll()), &e),
                 qPrintable(e));
    });

    // The station in its zone sends its row.
    const QByteArray zoneBefore = qgetenv("TZ");
    // A null zone unsets TZ. tzset() makes the C library read TZ again for this process's
    // local-time conversions.
    const auto setZone = [](const QByteArray &zone) {
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    };
    setZone(stationZone);
    // Restores the zone if a check below returns early.
    auto zoneBack = qScopeGuard([&] { setZone(zoneBefore); });
    const QString station = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QTemporaryDir folder;
    LocalRecord local(folder.path());
    QVERIFY2(local.isOpen(), qPrintable(local.error()));
    local.write(station, QStringLiteral("COM1"), sha256Of(1), started);
    {
        FleetOptions options;
        options.idleMs = 200;
        options.backoffFirstMs = 100;
        options.backoffMostMs = 400;
        FleetSender sender(FleetTarget::parse(m_server->conninfo(QStringLiteral("station7"))), folder.path(), options);
        QSignalSpy troubles(&sender, &FleetSender::trouble);
        sender.start();
        QTRY_COMPARE_WITH_TIMEOUT(local.unshipped(), qint64(0), ArriveMs);
        // A table without the column is no trouble to tell.
        QVERIFY2(troubles.isEmpty(), qPrintable(troubles.value(0).value(0).toString()));
    }
    // Restored explicitly here instead of by the guard. The CLI gets its zone from its own
    // environment.
    zoneBack.dismiss();
    setZone(zoneBefore);

    // extract(epoch) gives seconds with a fraction. × 1000 cast to bigint turns .250 s into 250
    // ms.
    const QList<QStringList> stored = m_server->query(
        QStringLiteral("SELECT (extract(epoch FROM started) * 1000)::bigint FROM flashes WHERE station = '%1'").arg(station));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).at(0).toLongLong(), QDateTime::fromString(utc, Qt::ISODateWithMs).toMSecsSinceEpoch());

    // A reader in another zone lists it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.path());
    // The reader's zone reaches only the CLI, not this process.
    environment.insert(QStringLiteral("TZ"), QString::fromLatin1(readerZone));
    environment.remove(QStringLiteral("FLASH_FIRMWARE_FLEET"));
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(CLI_PROGRAM), {QStringLiteral("--fleet"), m_server->conninfo(QStringLiteral("station7")),
                                            QStringLiteral("--history"), QStringLiteral("--json")});
    QVERIFY(cli.waitForFinished(60000));
    const QByteArray out = cli.readAllStandardOutput();
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    // The first output line is taken as the row's JSON object. Later lines are not read.
    const QJsonObject row = QJsonDocument::fromJson(out.split('\n').value(0)).object();
    QCOMPARE(row.value(QStringLiteral("station")).toString(), station);
    QCOMPARE(row.value(QStringLiteral("started")).toString(), listed);
}

// Runs the cases with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(FleetTest)
#include "tst_fleet.moc"
