// The history window's filter and sort, done by the database, over a few
// rows whose order as recorded is not their order in time: what is found by which words, and in
// which order each column puts the rows (numbers as numbers, equal values
// newest first), also after a transfer is recorded while the window is open.
// The same over the fleet database's rows of two stations ("All stations",
// each start at its station's own offset where the station sent it,
// against a PostgreSQL server of the test's own), and what the window says
// when the fleet database cannot be read, while it stays usable.

#include "ServeUntil.h"
#include "app/HistoryDialog.h"
#include "app/FleetModel.h"
#include "app/HistoryModel.h"
#include "fleet/FleetTexts.h"
#include "history/FlashHistory.h"
#include "TestPostgres.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

HistoryRow rowOf(const QString &started, const QString &file, const QString &port, const QString &device,
                 const QString &ending, qint64 bytes, double seconds)
{
    HistoryRow row;
    row.started = started;
    row.program = QStringLiteral("cli");
    row.file = file;
    row.size = 100000;
    row.sha256 = QStringLiteral("deadbeef").repeated(8);
    row.port = port;
    row.device = device;
    row.ending = ending;
    row.bytes = bytes;
    row.seconds = seconds;
    return row;
}

// Oldest first as written; the times of the second and third are not in order.
const QList<HistoryRow> &written()
{
    static const QList<HistoryRow> rows{
        rowOf(QStringLiteral("2026-03-01T09:00:00+01:00"), QStringLiteral("/fw/\u00e4nderung.bin"),
              QStringLiteral("COM5"), QStringLiteral("/dev/ttyUSB0, serial number SN-B"), QStringLiteral("finished"),
              100000, 150.3),
        rowOf(QStringLiteral("2026-03-03T09:00:00+01:00"), QStringLiteral("/fw/b.bin"), QStringLiteral("USB"),
              QStringLiteral("FTDI chip 0403:6001 at USB port 1-1, serial number SN-A"), QStringLiteral("failed"),
              9000, 2.5),
        rowOf(QStringLiteral("2026-03-02T09:00:00+01:00"), QStringLiteral("/fw/c.bin"), QStringLiteral("COM5"),
              QStringLiteral("/dev/ttyUSB1, serial number SN-C"), QStringLiteral("stopped"), 18000, 10),
        rowOf(QStringLiteral("2026-03-04T09:00:00+01:00"), QStringLiteral("/fw/d.bin"), QStringLiteral("COM3"),
              QStringLiteral("/dev/pts/7"), QStringLiteral("finished"), 100000, 150.3),
    };
    return rows;
}

// The station (host name) of each written row in the fleet database: two stations.
QString hostOf(const QString &file)
{
    return file == QStringLiteral("/fw/b.bin") || file == QStringLiteral("/fw/d.bin") ? QStringLiteral("bench-2")
                                                                                     : QStringLiteral("bench-1");
}

// The start the fleet's view shows for each written row: bench-2 sends its
// offset (+05:30, where its clock is), bench-1 is an older sender without
// one, whose rows show at this computer's offset.
QString fleetStartOf(const HistoryRow &row)
{
    if (row.file == QStringLiteral("/fw/b.bin"))
        return QStringLiteral("2026-03-03 13:30:00");
    if (row.file == QStringLiteral("/fw/d.bin"))
        return QStringLiteral("2026-03-04 13:30:00");
    return QDateTime::fromString(row.started, Qt::ISODate)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

class HistoryOrderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filter_findsFilesPortsEndingsAndSerialNumbersInAnyCase_data();
    void filter_findsFilesPortsEndingsAndSerialNumbersInAnyCase();
    void sort_ordersEachColumnByItsValues_data();
    void sort_ordersEachColumnByItsValues();
    void recordedRow_takesItsPlaceInTheFilteredSortedTable();
    void fleetView_saysWhyItCannotRead_data();
    void fleetView_saysWhyItCannotRead();
    void cleanupTestCase();

private:
    // The values of `column` shown, top to bottom (in the table in sight).
    QStringList shown(int column) const;
    // The file names shown, top to bottom.
    QStringList shownFiles() const;
    // The window again, for `fleet`, showing every station's rows.
    void showAllStations(const QString &conninfo);
    // The fleet database of the test's own, with the written rows of two
    // stations (made at the first call); false with `error` set.
    bool fleetServer(QString &error);

    std::unique_ptr<TestPostgres> m_server;

    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<FlashHistory> m_history;
    std::unique_ptr<HistoryDialog> m_dialog;
};

void HistoryOrderTest::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    m_history = std::make_unique<FlashHistory>(m_state->filePath(QStringLiteral("flash-firmware")));
    for (const HistoryRow &row : written())
        QVERIFY(m_history->append(row));
    m_dialog = std::make_unique<HistoryDialog>(*m_history);
    QCOMPARE(shownFiles(), (QStringList{QStringLiteral("/fw/d.bin"), QStringLiteral("/fw/c.bin"),
                                        QStringLiteral("/fw/b.bin"), QStringLiteral("/fw/\u00e4nderung.bin")}));
}

void HistoryOrderTest::cleanup()
{
    m_dialog.reset();
    m_history.reset();
    m_state.reset();
}

QStringList HistoryOrderTest::shown(int column) const
{
    // The database answers in the background, and the rows come in as they
    // are asked for: what is shown once all is in.
    const bool fleet = m_dialog->shownView() == HistoryDialog::AllStations;
    const QAbstractItemModel *shown = fleet ? m_dialog->fleetTable->model() : m_dialog->table->model();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!serveUntil([this, fleet] { return fleet ? !m_dialog->fleetModel->isReading() : m_dialog->isSettled(); },
                        30000))
            return {QStringLiteral("the database did not answer")};
        QStringList values;
        bool missing = false;
        for (int r = 0; r < shown->rowCount(); ++r) {
            const QVariant value = shown->index(r, column).data();
            missing = !value.isValid() || missing;
            values << value.toString();
        }
        if (!missing)
            return values;
    }
    return {QStringLiteral("rows missing")};
}

QStringList HistoryOrderTest::shownFiles() const
{
    return shown(m_dialog->shownView() == HistoryDialog::AllStations ? int(FleetModel::File) : int(HistoryModel::File));
}

bool HistoryOrderTest::fleetServer(QString &error)
{
    if (m_server)
        return m_server->running();
    m_server = std::make_unique<TestPostgres>();
    if (!m_server->setUp(QStringLiteral(FLEET_SQL), error))
        return false;
    // A station's login, and one that may not read the table.
    QString values;
    for (qsizetype i = 0; i < written().size(); ++i) {
        const HistoryRow &r = written().at(i);
        const QString station = hostOf(r.file) == QStringLiteral("bench-1") ? QStringLiteral("1") : QStringLiteral("2");
        values += QStringLiteral("%1('%2%2%2%2%2%2%2%2-%2%2%2%2-4%2%2%2-8%2%2%2-%2%2%2%2%2%2%2%2%2%2%2%2', '%3', %4, "
                                 "'%5', 'cli', '%6', %7, '%8', '%9', '%10', '%11', %12, %13, '', %14)")
                      .arg(i ? QStringLiteral(",") : QString(), station, hostOf(r.file))
                      .arg(i + 1)
                      .arg(r.started, r.file)
                      .arg(r.size)
                      .arg(r.sha256, r.port, r.device, r.ending)
                      .arg(r.bytes)
                      .arg(r.seconds)
                      .arg(station == QStringLiteral("2") ? QStringLiteral("19800") : QStringLiteral("NULL"));
    }
    return m_server->exec(QStringLiteral("CREATE ROLE station7 LOGIN IN ROLE flash_station;"
                                         "CREATE ROLE noreading LOGIN;"
                                         "INSERT INTO flashes (station, host, local_id, started, program, file, size, "
                                         "sha256, port, device, ending, bytes, seconds, message, started_offset) VALUES ")
                              + values,
                          &error);
}

void HistoryOrderTest::showAllStations(const QString &conninfo)
{
    m_dialog = std::make_unique<HistoryDialog>(*m_history, nullptr, nullptr, FleetTarget::parse(conninfo));
    m_dialog->view->setCurrentIndex(HistoryDialog::AllStations);
}

void HistoryOrderTest::cleanupTestCase()
{
    m_server.reset();  // stops the server
}

void HistoryOrderTest::filter_findsFilesPortsEndingsAndSerialNumbersInAnyCase_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("allStations");  // the fleet database's rows (two stations)
    const QString a = QStringLiteral("/fw/\u00e4nderung.bin");
    const QString b = QStringLiteral("/fw/b.bin");
    const QString c = QStringLiteral("/fw/c.bin");
    const QString d = QStringLiteral("/fw/d.bin");
    QTest::newRow("port") << "com5" << QStringList{c, a} << false;
    QTest::newRow("port, capitals") << "COM5" << QStringList{c, a} << false;
    QTest::newRow("file, capitals beyond ASCII") << QStringLiteral("\u00c4NDERUNG") << QStringList{a} << false;
    QTest::newRow("serial number") << "sn-a" << QStringList{b} << false;
    QTest::newRow("device") << "pts/7" << QStringList{d} << false;
    QTest::newRow("in port and devices") << "usb" << QStringList{c, b, a} << false;
    QTest::newRow("ending") << "FAIL" << QStringList{b} << false;
    QTest::newRow("not in the SHA-256") << "deadbeef" << QStringList{} << false;
    QTest::newRow("across two columns") << "com5/dev" << QStringList{} << false;
    QTest::newRow("none") << "" << QStringList{d, c, b, a} << false;
    // Every station's rows, filtered by the fleet database.
    QTest::newRow("all stations: port") << "com5" << QStringList{c, a} << true;
    QTest::newRow("all stations: file, capitals beyond ASCII") << QStringLiteral("\u00c4NDERUNG") << QStringList{a}
                                                               << true;
    QTest::newRow("all stations: serial number") << "SN-A" << QStringList{b} << true;
    QTest::newRow("all stations: ending as shown") << "FAIL" << QStringList{b} << true;
    QTest::newRow("all stations: station") << "bench-2" << QStringList{d, b} << true;
    QTest::newRow("all stations: a station at another offset") << "b.bin" << QStringList{b} << true;
    QTest::newRow("all stations: not in the SHA-256") << "deadbeef" << QStringList{} << true;
    // (Newest first by their start: the stations' rows have no one order of recording.)
    QTest::newRow("all stations: none") << "" << QStringList{d, b, c, a} << true;
}

void HistoryOrderTest::filter_findsFilesPortsEndingsAndSerialNumbersInAnyCase()
{
    QFETCH(QString, words);
    QFETCH(QStringList, files);
    QFETCH(bool, allStations);
    if (allStations) {
        if (TestPostgres::binaries().isEmpty())
            QSKIP("PostgreSQL's initdb and pg_ctl are not installed (scripts/deps.sh installs them)");
        QString error;
        QVERIFY2(fleetServer(error), qPrintable(error));
        showAllStations(m_server->conninfo(QStringLiteral("station7")));
    }
    m_dialog->filter->setText(QStringLiteral("x"));  // from another filter, not from none
    m_dialog->filter->setText(words);
    QCOMPARE(shownFiles(), files);
    if (allStations) {
        // Each row with its station, and its start at the station's own offset.
        QStringList hosts, starts;
        for (const QString &file : std::as_const(files)) {
            hosts << hostOf(file);
            for (const HistoryRow &row : written()) {
                if (row.file == file)
                    starts << fleetStartOf(row);
            }
        }
        QCOMPARE(shown(FleetModel::Station), hosts);
        QCOMPARE(shown(FleetModel::When), starts);
    }
}

void HistoryOrderTest::sort_ordersEachColumnByItsValues_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("allStations");  // the fleet database's rows (two stations)
    const QString a = QStringLiteral("/fw/\u00e4nderung.bin");
    const QString b = QStringLiteral("/fw/b.bin");
    const QString c = QStringLiteral("/fw/c.bin");
    const QString d = QStringLiteral("/fw/d.bin");
    QTest::newRow("when, oldest first") << int(HistoryModel::When) << true << QStringList{a, c, b, d} << false;
    QTest::newRow("when, newest first") << int(HistoryModel::When) << false << QStringList{d, b, c, a} << false;
    // Equal values stay newest first.
    QTest::newRow("bytes as numbers") << int(HistoryModel::Bytes) << true << QStringList{b, c, d, a} << false;
    QTest::newRow("bytes, most first") << int(HistoryModel::Bytes) << false << QStringList{d, a, c, b} << false;
    QTest::newRow("seconds as numbers") << int(HistoryModel::Seconds) << true << QStringList{b, c, d, a} << false;
    QTest::newRow("port") << int(HistoryModel::Port) << true << QStringList{d, c, a, b} << false;
    QTest::newRow("machine, none first") << int(HistoryModel::Machine) << true << QStringList{d, b, a, c} << false;
    QTest::newRow("ending") << int(HistoryModel::Ending) << true << QStringList{b, d, a, c} << false;
    QTest::newRow("file") << int(HistoryModel::File) << true << QStringList{b, c, d, a} << false;
    // Every station's rows, sorted by the fleet database.
    using F = FleetModel;
    QTest::newRow("all stations: when, oldest first") << int(F::When) << true << QStringList{a, c, b, d} << true;
    QTest::newRow("all stations: station") << int(F::Station) << true << QStringList{c, a, d, b} << true;
    QTest::newRow("all stations: bytes, most first") << int(F::Bytes) << false << QStringList{d, a, c, b} << true;
    QTest::newRow("all stations: seconds as numbers") << int(F::Seconds) << true << QStringList{b, c, d, a} << true;
    QTest::newRow("all stations: port") << int(F::Port) << true << QStringList{d, c, a, b} << true;
    QTest::newRow("all stations: machine, none first") << int(F::Machine) << true << QStringList{d, b, a, c} << true;
    QTest::newRow("all stations: ending as shown") << int(F::Ending) << true << QStringList{b, d, a, c} << true;
    QTest::newRow("all stations: file") << int(F::File) << true << QStringList{b, c, d, a} << true;
}

void HistoryOrderTest::sort_ordersEachColumnByItsValues()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, files);
    QFETCH(bool, allStations);
    QTableView *table = m_dialog->table;
    if (allStations) {
        if (TestPostgres::binaries().isEmpty())
            QSKIP("PostgreSQL's initdb and pg_ctl are not installed (scripts/deps.sh installs them)");
        QString error;
        QVERIFY2(fleetServer(error), qPrintable(error));
        showAllStations(m_server->conninfo(QStringLiteral("station7")));
        table = m_dialog->fleetTable;
        QCOMPARE(shownFiles(), (QStringList{QStringLiteral("/fw/d.bin"), QStringLiteral("/fw/b.bin"),
                                            QStringLiteral("/fw/c.bin"), QStringLiteral("/fw/\u00e4nderung.bin")}));
    }
    table->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QCOMPARE(shownFiles(), files);
    // The filter keeps the order.
    m_dialog->filter->setText(QStringLiteral("bin"));
    QCOMPARE(shownFiles(), files);
}

void HistoryOrderTest::recordedRow_takesItsPlaceInTheFilteredSortedTable()
{
    m_dialog->table->sortByColumn(HistoryModel::When, Qt::AscendingOrder);
    m_dialog->filter->setText(QStringLiteral("Com5"));
    QCOMPARE(shownFiles(), (QStringList{QStringLiteral("/fw/\u00e4nderung.bin"), QStringLiteral("/fw/c.bin")}));
    // As the recorder tells the window: the row is in the database, then it is added.
    for (const HistoryRow &row :
         {rowOf(QStringLiteral("2026-03-01T12:00:00+01:00"), QStringLiteral("/fw/e.bin"), QStringLiteral("COM5"),
                QStringLiteral("/dev/ttyUSB0, serial number SN-B"), QStringLiteral("finished"), 100000, 150.3),
          rowOf(QStringLiteral("2026-03-05T09:00:00+01:00"), QStringLiteral("/fw/f.bin"), QStringLiteral("COM6"),
                QStringLiteral("/dev/ttyUSB3, serial number SN-D"), QStringLiteral("finished"), 100000, 150.3)}) {
        QVERIFY(m_history->append(row));
        m_dialog->add(row);
    }
    QCOMPARE(shownFiles(), (QStringList{QStringLiteral("/fw/\u00e4nderung.bin"), QStringLiteral("/fw/e.bin"),
                                        QStringLiteral("/fw/c.bin")}));
    m_dialog->filter->clear();
    QCOMPARE(shownFiles().constLast(), QStringLiteral("/fw/f.bin"));
    QCOMPARE(shownFiles().size(), 6);
}

void HistoryOrderTest::fleetView_saysWhyItCannotRead_data()
{
    QTest::addColumn<QString>("conninfo");  // %SILENT%: a listener that never answers; %SERVER%: the test's server
    QTest::addColumn<QStringList>("said");  // in the note, in this order
    QTest::addColumn<QString>("unsaid");
    QTest::newRow("a server that takes the connection and never answers")
        << "host=127.0.0.1 port=%SILENT% dbname=fleet user=station7 connect_timeout=2"
        << QStringList{"The fleet database host=127.0.0.1 port=", "did not answer within 2 seconds."} << QString();
    QTest::newRow("a server that is down")
        << "host=/nonexistent/fleet port=1 dbname=fleet connect_timeout=2"
        << QStringList{"Cannot reach the fleet database host=/nonexistent/fleet port=1", ": ",
                       "/nonexistent/fleet/.s.PGSQL.1"}
        << QString();
    QTest::newRow("a login that may not read the table")
        << "%SERVER%" << QStringList{"Cannot reach the fleet database host=", "permission denied", "flashes"}
        << QString();
    QTest::newRow("a password in the connection string")
        << "host=db dbname=fleet password=hunter2" << QStringList{"~/.pgpass"} << "hunter2";
}

void HistoryOrderTest::fleetView_saysWhyItCannotRead()
{
    QFETCH(QString, conninfo);
    QFETCH(QStringList, said);
    QFETCH(QString, unsaid);
    // A listener that takes the connection (the system does, from its
    // backlog) and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    silent.pauseAccepting();
    conninfo.replace(QStringLiteral("%SILENT%"), QString::number(silent.serverPort()));
    if (conninfo == QStringLiteral("%SERVER%")) {
        if (TestPostgres::binaries().isEmpty())
            QSKIP("PostgreSQL's initdb and pg_ctl are not installed (scripts/deps.sh installs them)");
        QString error;
        QVERIFY2(fleetServer(error), qPrintable(error));
        conninfo = m_server->conninfo(QStringLiteral("noreading"));
    }
    const QStringList local{QStringLiteral("/fw/d.bin"), QStringLiteral("/fw/c.bin"), QStringLiteral("/fw/b.bin"),
                            QStringLiteral("/fw/\u00e4nderung.bin")};
    showAllStations(conninfo);
    QCOMPARE(m_dialog->view->currentText(), QStringLiteral("All stations"));
    // The fleet is read in the background: the window has not waited for it.
    QVERIFY(m_dialog->fleetModel->isReading());
    QVERIFY2(m_dialog->note->text().startsWith(QStringLiteral("Reading the fleet database ")),
             qPrintable(m_dialog->note->text()));

    // Meanwhile the window serves the operator: this computer's rows, filtered.
    m_dialog->view->setCurrentIndex(HistoryDialog::ThisComputer);
    QCOMPARE(m_dialog->view->currentText(), QStringLiteral("This computer"));
    QCOMPARE(shownFiles(), local);
    m_dialog->filter->setText(QStringLiteral("com5"));
    QCOMPARE(shownFiles(), (QStringList{local.at(1), local.at(3)}));
    m_dialog->filter->clear();
    QCOMPARE(m_dialog->note->text(), m_history->filePath());

    // The fleet's view says which database and why.
    m_dialog->view->setCurrentIndex(HistoryDialog::AllStations);
    QVERIFY(serveUntil([this] { return !m_dialog->fleetModel->isReading(); }, 60000));
    const QString note = m_dialog->note->text();
    qsizetype at = 0;
    for (const QString &part : std::as_const(said)) {
        at = note.indexOf(part, at);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("no \"%1\" in order in: %2").arg(part, note)));
    }
    if (!unsaid.isEmpty())
        QVERIFY2(!note.contains(unsaid), qPrintable(note));
    QCOMPARE(m_dialog->fleetModel->error(), note);
    QCOMPARE(m_dialog->fleetTable->model()->rowCount(), 0);

    // And this computer's view is there as before.
    m_dialog->view->setCurrentIndex(HistoryDialog::ThisComputer);
    QCOMPARE(shownFiles(), local);
    QCOMPARE(m_dialog->note->text(), m_history->filePath());
}

QTEST_MAIN(HistoryOrderTest)
#include "tst_historyorder.moc"
