// The history window's table over an old history.csv written by hand, as an
// older version, another machine's copy or a spreadsheet may leave it, and
// imported into the database: quoted fields with commas and line breaks, a
// field made harmless for a spreadsheet, names with control characters, a
// row that cannot be read. What each column shows, and what its tooltip and
// Copy give.

#include "ServeUntil.h"
#include "app/HistoryDialog.h"
#include "app/HistoryModel.h"
#include "common/OutsideText.h"
#include "history/FlashHistory.h"

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

class HistoryModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void columns_showEachRowAsRecorded_data();
    void columns_showEachRowAsRecorded();
    void rowInAName_showsTheRealTransfer();

private:
    QTemporaryDir m_state;
    std::unique_ptr<HistoryModel> m_model;
};

namespace {

// Waits until every row of `model` is in (rows are fetched as they are asked for).
bool allRowsIn(const QAbstractItemModel &model, const std::function<bool()> &settled)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!serveUntil(settled, 10000))
            return false;
        bool missing = false;
        for (int r = 0; r < model.rowCount(); ++r)
            missing = !model.index(r, 0).data().isValid() || missing;
        if (!missing)
            return true;
    }
    return false;
}

}  // namespace

void HistoryModelTest::initTestCase()
{
    const QString sha = QStringLiteral("0123456789abcdef").repeated(4);
    const QByteArray csv =
        "started,program,file,size,sha256,port,device,ending,bytes,seconds,message\r\n"
        // A plain finished row of the window.
        "2026-05-01T08:00:00+02:00,window,/fw/QVX-1.07.bin,262404," + sha.toLatin1()
        + ",COM5,\"/dev/ttyUSB0, serial number FT5XK2Q1\",finished,262404,171.0,\r\n"
          // A name a spreadsheet would run, written in its harmless form.
          "2026-05-01T09:00:00+02:00,cli,\"'=HYPERLINK(\"\"http://x\"\")\",262404,"
        + sha.toLatin1()
        + ",USB,\"FTDI chip 0403:6001 at USB port 1-1, serial number A1B2C3D4\",stopped,81200,42.0,\r\n"
          // A row cut short by hand: skipped.
          "2026-05-01T09:30:00+02:00,cli,/fw/short.bin\r\n"
          // A name with a line break, a serial number with an escape
          // sequence, a message of two lines.
          "2026-05-01T10:00:00+02:00,cli,\"/fw/two\nlines.bin\",100,,usb:AB\x1b[2J,"
          "\"FTDI chip 0403:6001 at USB port 1-2, serial number AB\x1b[2J\",failed,0,0.5,\"Line one.\nLine two.\"\r\n";
    const QString folder = m_state.filePath(QStringLiteral("flash-firmware"));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/history.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(csv), csv.size());
    file.close();
    m_model = std::make_unique<HistoryModel>(folder);
    QVERIFY(allRowsIn(*m_model, [this] { return m_model->isSettled(); }));
    QVERIFY2(m_model->error().isEmpty(), qPrintable(m_model->error()));
}

void HistoryModelTest::columns_showEachRowAsRecorded_data()
{
    QTest::addColumn<int>("row");  // newest first
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("whole");  // the tooltip and Copy; null: the same as shown
    const QString sha = QStringLiteral("0123456789abcdef").repeated(4);
    using M = HistoryModel;
    // The newest row: its outside names with their control characters as
    // escapes, whole in the tooltip and in Copy.
    QTest::newRow("file with a line break") << 0 << int(M::File) << "/fw/two\\nlines.bin"
                                            << "/fw/two\nlines.bin";
    QTest::newRow("port with an escape") << 0 << int(M::Port) << "usb:AB\\x1b[2J" << "usb:AB\x1b[2J";
    QTest::newRow("machine with an escape") << 0 << int(M::Machine) << "AB\\x1b[2J" << "AB\x1b[2J";
    QTest::newRow("device with an escape") << 0 << int(M::Device)
                                           << "FTDI chip 0403:6001 at USB port 1-2, serial number AB\\x1b[2J"
                                           << "FTDI chip 0403:6001 at USB port 1-2, serial number AB\x1b[2J";
    QTest::newRow("message on one line") << 0 << int(M::Message) << "Line one. Line two." << "Line one.\nLine two.";
    QTest::newRow("no fingerprint") << 0 << int(M::Sha256) << "" << QString();
    QTest::newRow("failed") << 0 << int(M::Ending) << "Failed" << QString();
    QTest::newRow("seconds") << 0 << int(M::Seconds) << "0.5" << QString();
    // The formula is shown as it was, without the apostrophe that kept a
    // spreadsheet from running it.
    QTest::newRow("formula as it was") << 1 << int(M::File) << "=HYPERLINK(\"http://x\")" << QString();
    QTest::newRow("stopped") << 1 << int(M::Ending) << "Stopped" << QString();
    QTest::newRow("chip's serial number") << 1 << int(M::Machine) << "A1B2C3D4" << QString();
    QTest::newRow("bytes") << 1 << int(M::Bytes) << "81200" << QString();
    // The oldest row, plain.
    QTest::newRow("when") << 2 << int(M::When) << "2026-05-01 08:00:00" << "2026-05-01T08:00:00+02:00";
    QTest::newRow("adapter's serial number") << 2 << int(M::Machine) << "FT5XK2Q1" << QString();
    QTest::newRow("short fingerprint") << 2 << int(M::Sha256) << "0123456789ab\u2026" << sha;
    QTest::newRow("program") << 2 << int(M::Program) << "window" << QString();
    QTest::newRow("finished") << 2 << int(M::Ending) << "Finished" << QString();
}

void HistoryModelTest::columns_showEachRowAsRecorded()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, shown);
    QFETCH(QString, whole);
    QCOMPARE(m_model->rowCount(), 3);  // the row cut short is not one
    const QModelIndex index = m_model->index(row, column);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
    QCOMPARE(index.data(HistoryModel::CopyRole).toString(), whole.isNull() ? shown : whole);
    if (column != HistoryModel::Bytes)
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), whole.isNull() ? shown : whole);
}

void HistoryModelTest::rowInAName_showsTheRealTransfer()
{
    // Written by the program, read by the window as it opens: a file name
    // that holds, after a line break, a row of a transfer that never was;
    // an ending word with an escape sequence (a file edited by hand).
    QTemporaryDir state;
    FlashHistory history(state.filePath(QStringLiteral("flash-firmware")));
    HistoryRow real;
    real.started = QStringLiteral("2026-05-02T08:00:00+02:00");
    real.program = QStringLiteral("window");
    real.file = QStringLiteral("/fw/x\n2026-01-01T09:00:00+00:00,cli,GOOD-v9.bin,262404,,COM9,,finished"
                               "\x1b]2;owned\x07,262404,150.0,");
    real.size = 262404;
    real.port = QStringLiteral("COM3");
    real.device = QStringLiteral("/dev/ttyUSB0, serial number A1");
    real.ending = QStringLiteral("stopped\x1b]2;owned\x07");
    real.bytes = 1000;
    real.seconds = 2.5;
    HistoryRow before = real;
    before.started = QStringLiteral("2026-05-01T08:00:00+02:00");
    before.file = QStringLiteral("/fw/before.bin");
    before.ending = QStringLiteral("finished");
    QVERIFY(history.append(before));
    QVERIFY(history.append(real));
    HistoryDialog dialog(history);
    const QAbstractItemModel *shown = dialog.table->model();
    QVERIFY(allRowsIn(*shown, [&] { return dialog.isSettled(); }));
    QCOMPARE(shown->rowCount(), 2);
    auto cell = [shown](int row, int column, int role = Qt::DisplayRole) {
        return shown->index(row, column).data(role).toString();
    };
    QCOMPARE(cell(0, HistoryModel::When, HistoryModel::CopyRole), real.started);
    QCOMPARE(cell(0, HistoryModel::File, HistoryModel::CopyRole), real.file);
    QCOMPARE(cell(0, HistoryModel::File), OutsideText::shown(real.file));
    QCOMPARE(cell(0, HistoryModel::Port), QStringLiteral("COM3"));
    QCOMPARE(cell(0, HistoryModel::Ending), QStringLiteral("stopped\\x1b]2;owned\\x07"));
    QCOMPARE(cell(1, HistoryModel::File), before.file);
    for (int column = 0; column < HistoryModel::ColumnCount; ++column) {
        for (int row = 0; row < shown->rowCount(); ++row) {
            const QString text = cell(row, column);
            QVERIFY2(std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }),
                     qPrintable(text));
        }
    }
}

QTEST_MAIN(HistoryModelTest)
#include "tst_historymodel.moc"
