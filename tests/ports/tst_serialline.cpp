// The one reading of a settings string that the serial controls of both
// systems apply, and the time the line needs for a chunk at those settings
// (which the transfer's limits are measured against).

#include "ports/SerialLine.h"

#include <QTest>

// These declarations let the enums serve as QTest column types and be fetched by QTEST.
Q_DECLARE_METATYPE(SerialLine::Parity)
Q_DECLARE_METATYPE(SerialLine::StopBits)

class SerialLineTest : public QObject
{
    Q_OBJECT

private slots:
    void settings_readAsTheLineTheyAskFor_data();
    void settings_readAsTheLineTheyAskFor();
    void settingsItCannotUnderstand_areRefused_data();
    void settingsItCannotUnderstand_areRefused();
    void lineTime_countsEveryBitOfEachByte_data();
    void lineTime_countsEveryBitOfEachByte();
};

void SerialLineTest::settings_readAsTheLineTheyAskFor_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("baud");
    QTest::addColumn<SerialLine::Parity>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<SerialLine::StopBits>("stopBits");
    using P = SerialLine::Parity;
    using S = SerialLine::StopBits;
    // The fields are baud, parity letter, data bits and stop bits, separated by commas.
    QTest::newRow("the plotter's") << "19200,n,8,2" << 19200 << P::None << 8 << S::Two;
    // Spaces around each field and upper-case parity letters are accepted.
    QTest::newRow("upper case, spaces") << " 9600 , E , 7 , 1 " << 9600 << P::Even << 7 << S::One;
    QTest::newRow("odd, one and a half") << "1200,o,5,1.5" << 1200 << P::Odd << 5 << S::OneAndHalf;
    QTest::newRow("mark") << "300,m,6,1" << 300 << P::Mark << 6 << S::One;
    QTest::newRow("space") << "115200,s,8,2" << 115200 << P::Space << 8 << S::Two;
}

void SerialLineTest::settings_readAsTheLineTheyAskFor()
{
    QFETCH(QString, settings);
    const std::optional<SerialLine> line = SerialLine::parse(settings);
    QVERIFY(line);
    // The cast is needed because QTEST reads the column as the type of its first argument, and the
    // baud column holds int.
    QTEST(int(line->baud), "baud");
    QTEST(line->parity, "parity");
    QTEST(line->dataBits, "dataBits");
    QTEST(line->stopBits, "stopBits");
}

void SerialLineTest::settingsItCannotUnderstand_areRefused_data()
{
    QTest::addColumn<QString>("settings");
    // Refused cases: too few or too many fields, a baud that is not a number, zero or negative, an
    // unknown parity letter, 4 or 9 data bits, 3 stop bits, and an empty last field.
    for (const char *bad : {"", "19200,n,8", "19200,n,8,2,x", "fast,n,8,2", "0,n,8,2", "-9600,n,8,2",
                            "19200,x,8,2", "19200,n,4,2", "19200,n,9,2", "19200,n,8,3", "19200,n,8,"})
        QTest::newRow(bad) << QString::fromLatin1(bad);
}

void SerialLineTest::settingsItCannotUnderstand_areRefused()
{
    QFETCH(QString, settings);
    QVERIFY(!SerialLine::parse(settings));
}

void SerialLineTest::lineTime_countsEveryBitOfEachByte_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("milliseconds");
    // 19200 8N2: a start bit, 8 data bits, 2 stop bits = 11 bits a byte.
    QTest::newRow("a chunk at 8N2") << "19200,n,8,2" << 512 << 294;  // 293.3, rounded up
    // 11 bits at 19200 baud take about 0.57 ms, which rounds up to 1, so a non-empty chunk never
    // costs zero time.
    QTest::newRow("one byte is never no time") << "19200,n,8,2" << 1 << 1;
    // 262404 × 11 = 2886444 bits; divided by 19.2 bits per ms this gives 150335.6, which rounds up
    // to 150336.
    QTest::newRow("the whole image") << "19200,n,8,2" << 262404 << 150336;  // 150335.6
    // 512 × 12 = 6144 bits; 6144 / 19.2 = 320 exactly, so nothing is rounded.
    QTest::newRow("parity adds a bit") << "19200,e,8,2" << 512 << 320;       // 12 bits
    // 960 × 10 = 9600 bits, which at 9.6 bits per ms is exactly 1000.
    QTest::newRow("one stop bit") << "9600,n,8,1" << 960 << 1000;           // 10 bits
    // 1 start bit + 7 data bits + 2 stop bits (1.5 is counted as 2) = 10 bits, the same total as
    // the 8N1 row.
    QTest::newRow("one and a half counts two") << "9600,n,7,1.5" << 960 << 1000;
    QTest::newRow("nothing") << "19200,n,8,2" << 0 << 0;
}

void SerialLineTest::lineTime_countsEveryBitOfEachByte()
{
    QFETCH(QString, settings);
    QFETCH(int, bytes);
    const std::optional<SerialLine> line = SerialLine::parse(settings);
    QVERIFY(line);
    // milliseconds() is compared against an int column, so its result must be an int for QTEST to
    // read the row.
    QTEST(line->milliseconds(bytes), "milliseconds");
}

QTEST_GUILESS_MAIN(SerialLineTest)
#include "tst_serialline.moc"
