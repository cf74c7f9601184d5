// The history window's filter and sort, done by the database, over a few
// rows whose order as recorded is not their order in time: what is found by which words, and in
// which order each column puts the rows (numbers as numbers, equal values
// newest first), also after a transfer is recorded while the window is open.

#include "ServeUntil.h"
#include "app/HistoryDialog.h"
#include "app/HistoryModel.h"
#include "history/FlashHistory.h"

#include <QLineEdit>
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

private:
    // The file names shown, top to bottom.
    QStringList shownFiles() const;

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

QStringList HistoryOrderTest::shownFiles() const
{
    // The database answers in the background, and the rows come in as they
    // are asked for: what is shown once all is in.
    const QAbstractItemModel *shown = m_dialog->table->model();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!serveUntil([this] { return m_dialog->isSettled(); }, 10000))
            return {QStringLiteral("the database did not answer")};
        QStringList files;
        bool missing = false;
        for (int r = 0; r < shown->rowCount(); ++r) {
            const QVariant file = shown->index(r, HistoryModel::File).data();
            missing = !file.isValid() || missing;
            files << file.toString();
        }
        if (!missing)
            return files;
    }
    return {QStringLiteral("rows missing")};
}

void HistoryOrderTest::filter_findsFilesPortsEndingsAndSerialNumbersInAnyCase_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("files");
    const QString a = QStringLiteral("/fw/\u00e4nderung.bin");
    const QString b = QStringLiteral("/fw/b.bin");
    const QString c = QStringLiteral("/fw/c.bin");
    const QString d = QStringLiteral("/fw/d.bin");
    QTest::newRow("port") << "com5" << QStringList{c, a};
    QTest::newRow("port, capitals") << "COM5" << QStringList{c, a};
    QTest::newRow("file, capitals beyond ASCII") << QStringLiteral("\u00c4NDERUNG") << QStringList{a};
    QTest::newRow("serial number") << "sn-a" << QStringList{b};
    QTest::newRow("device") << "pts/7" << QStringList{d};
    QTest::newRow("in port and devices") << "usb" << QStringList{c, b, a};
    QTest::newRow("ending") << "FAIL" << QStringList{b};
    QTest::newRow("not in the SHA-256") << "deadbeef" << QStringList{};
    QTest::newRow("across two columns") << "com5/dev" << QStringList{};
    QTest::newRow("none") << "" << QStringList{d, c, b, a};
}

void HistoryOrderTest::filter_findsFilesPortsEndingsAndSerialNumbersInAnyCase()
{
    QFETCH(QString, words);
    QFETCH(QStringList, files);
    m_dialog->filter->setText(QStringLiteral("x"));  // from another filter, not from none
    m_dialog->filter->setText(words);
    QCOMPARE(shownFiles(), files);
}

void HistoryOrderTest::sort_ordersEachColumnByItsValues_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("files");
    const QString a = QStringLiteral("/fw/\u00e4nderung.bin");
    const QString b = QStringLiteral("/fw/b.bin");
    const QString c = QStringLiteral("/fw/c.bin");
    const QString d = QStringLiteral("/fw/d.bin");
    QTest::newRow("when, oldest first") << int(HistoryModel::When) << true << QStringList{a, c, b, d};
    QTest::newRow("when, newest first") << int(HistoryModel::When) << false << QStringList{d, b, c, a};
    // Equal values stay newest first.
    QTest::newRow("bytes as numbers") << int(HistoryModel::Bytes) << true << QStringList{b, c, d, a};
    QTest::newRow("bytes, most first") << int(HistoryModel::Bytes) << false << QStringList{d, a, c, b};
    QTest::newRow("seconds as numbers") << int(HistoryModel::Seconds) << true << QStringList{b, c, d, a};
    QTest::newRow("port") << int(HistoryModel::Port) << true << QStringList{d, c, a, b};
    QTest::newRow("machine, none first") << int(HistoryModel::Machine) << true << QStringList{d, b, a, c};
    QTest::newRow("ending") << int(HistoryModel::Ending) << true << QStringList{b, d, a, c};
    QTest::newRow("file") << int(HistoryModel::File) << true << QStringList{b, c, d, a};
}

void HistoryOrderTest::sort_ordersEachColumnByItsValues()
{
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, files);
    m_dialog->table->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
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

QTEST_MAIN(HistoryOrderTest)
#include "tst_historyorder.moc"
