// Number forms, the percentage, the finish report, and the window's animation texts.

#include "app/Animation.h"
#include "common/Formats.h"

#include <QTest>

// Each slot runs one formatting function against fixed rows. The number-form test changes the
// process-wide number locale and must restore the C locale before it returns.
class FormatsTest : public QObject
{
    Q_OBJECT

private slots:
    void signedNumber_leadsWithTheSignPlace_data();
    void signedNumber_leadsWithTheSignPlace();
    void roundHalfEven_sendsHalvesToEven_data();
    void roundHalfEven_sendsHalvesToEven();
    void percent_roundsAndStaysInRange_data();
    void percent_roundsAndStaysInRange();
    void progressLine_isWordedExactly();
    void numbers_takeTheFormOfTheLanguage_data();
    void numbers_takeTheFormOfTheLanguage();
    void finishReport_switchesToMinutesAbove100Seconds_data();
    void finishReport_switchesToMinutesAbove100Seconds();
    void programmingText_cyclesThroughSevenTexts();
};

void FormatsTest::signedNumber_leadsWithTheSignPlace_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    // A number that is not negative gets a space where a minus sign would go, so " 0" and "-3"
    // start alike. The 3000000000 row is beyond the 32-bit range.
    QTest::newRow("zero") << qint64(0) << " 0";
    QTest::newRow("image size") << qint64(262404) << " 262404";
    QTest::newRow("negative") << qint64(-3) << "-3";
    QTest::newRow("above 2 GiB") << qint64(3000000000) << " 3000000000";
}

void FormatsTest::signedNumber_leadsWithTheSignPlace()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(signedNumber(n), text);
}

void FormatsTest::roundHalfEven_sendsHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    // Exact halves go to the even neighbour: 0.5 to 0, 2.5 to 2, 3.5 to 4. The value 2.51 is above
    // the half, so it goes up to 3.
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("3.5") << 3.5 << qint64(4);
    QTest::newRow("2.51") << 2.51 << qint64(3);
}

void FormatsTest::roundHalfEven_sendsHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(roundHalfEven(value), rounded);
}

void FormatsTest::percent_roundsAndStaysInRange_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    // 1200 of 262404 is 0.457%, which rounds to 0. 1400 of 262404 is 0.534%, which rounds to 1.
    QTest::newRow("6 chunks") << qint64(1200) << qint64(262404) << 0;
    QTest::newRow("7 chunks") << qint64(1400) << qint64(262404) << 1;
    QTest::newRow("all") << qint64(262404) << qint64(262404) << 100;
    QTest::newRow("exact half to even: 2.5%") << qint64(25) << qint64(1000) << 2;
    // More sent than the total is held at 100. A zero total gives 0 rather than a division by
    // zero.
    QTest::newRow("file grew after the check") << qint64(300000) << qint64(262404) << 100;
    QTest::newRow("empty total") << qint64(0) << qint64(0) << 0;
}

void FormatsTest::percent_roundsAndStaysInRange()
{
    QFETCH(qint64, sent);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(percentSent(sent, total), percent);
}

void FormatsTest::progressLine_isWordedExactly()
{
    // The percent and the byte count take signedNumber's sign place, so 37 reads " 37" and 100
    // reads " 100". Seconds keep one decimal, so 41.26 reads 41.3.
    QCOMPARE(firstProgressLine(0, 262404, 0.0), QStringLiteral("Sending... -  0% of  262404 bytes in 0.0 seconds"));
    QCOMPARE(progressLine(37, 262404, 41.26), QStringLiteral(" 37% of  262404 bytes in 41.3 seconds"));
    QCOMPARE(progressLine(100, 262404, 1234.0), QStringLiteral(" 100% of  262404 bytes in 1234.0 seconds"));
}

// The number form follows the language of the texts (Translations::install()
// sets it); the figures and their rounding stay.
void FormatsTest::numbers_takeTheFormOfTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("progress");  // 37 % of 262404 bytes after 41.26 seconds
    QTest::addColumn<QString>("minutes");   // 162 seconds: 2.7 minutes, rounded
    QTest::addColumn<QString>("steps");     // 1234.5678 seconds to three places
    QTest::newRow("English") << "C" << " 37% of  262404 bytes in 41.3 seconds" << "Finished in 3.0 minutes!"
                             << "1234.568";
    QTest::newRow("German") << "de_DE" << " 37% of  262404 bytes in 41,3 seconds" << "Finished in 3,0 minutes!"
                            << "1234,568";
    QTest::newRow("French") << "fr_FR" << " 37% of  262404 bytes in 41,3 seconds" << "Finished in 3,0 minutes!"
                            << "1234,568";
    QTest::newRow("Spanish") << "es_ES" << " 37% of  262404 bytes in 41,3 seconds" << "Finished in 3,0 minutes!"
                             << "1234,568";
}

void FormatsTest::numbers_takeTheFormOfTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, progress);
    QFETCH(QString, minutes);
    QFETCH(QString, steps);
    // No catalogue is loaded here: the words stay English, the numbers change.
    setNumberLocale(QLocale(language));
    // A failing QCOMPARE returns from the function at once, so the reset sits in a destructor.
    // Otherwise a failed row would leave the later rows and tests with a decimal comma.
    struct Restore
    {
        ~Restore() { setNumberLocale(QLocale::c()); }
    } restore;
    QCOMPARE(progressLine(37, 262404, 41.26), progress);
    QCOMPARE(finishReport(finishTime(162.0)), minutes);
    QCOMPARE(decimal(1234.5678, 3), steps);
    // Data keeps its decimal point.
    QCOMPARE(oneDecimalPoint(41.26), QStringLiteral("41.3"));
}

void FormatsTest::finishReport_switchesToMinutesAbove100Seconds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("report");
    QTest::newRow("95") << 95.0 << "Finished in 95.0 seconds!";
    QTest::newRow("100") << 100.0 << "Finished in 100.0 seconds!";
    // 100.5 rounds half to even to 100 and stays in seconds. Above that the minutes round to a
    // whole number: 101 s is 1.68 min and gives 2, 150 s is exactly 2.5 and gives 2, and 210 s is
    // 3.5 and gives 4.
    QTest::newRow("100.5 rounds to 100") << 100.5 << "Finished in 100.0 seconds!";
    QTest::newRow("101") << 101.0 << "Finished in 2.0 minutes!";
    QTest::newRow("150: 2.5 to the even 2") << 150.0 << "Finished in 2.0 minutes!";
    QTest::newRow("210: 3.5 to 4") << 210.0 << "Finished in 4.0 minutes!";
}

void FormatsTest::finishReport_switchesToMinutesAbove100Seconds()
{
    QFETCH(double, seconds);
    QFETCH(QString, report);
    QCOMPARE(finishReport(finishTime(seconds)), report);
}

void FormatsTest::programmingText_cyclesThroughSevenTexts()
{
    const QString base = QStringLiteral("Flash memory is programming! Please wait");
    QString text = QStringLiteral(" 100% of  262404 bytes in 150.3 seconds");
    QStringList seen;
    for (int tick = 0; tick < 15; ++tick) {
        text = nextProgrammingText(text);
        // The 40-character base plus up to six dots is padded to 46 characters, so the text keeps
        // one width whatever the number of dots.
        QCOMPARE(text.size(), 46);
        QVERIFY(text.startsWith(base));
        // trimmed() drops the padding, so only the dots are compared.
        seen << text.mid(base.size()).trimmed();
    }
    const QStringList cycle{".", "..", "...", "....", ".....", "......", ""};
    // The cycle has seven states, from one dot up to six and then none. Fifteen ticks that start
    // from a progress text give two whole cycles and then one dot, so the first tick after a
    // progress text shows one dot.
    QCOMPARE(seen, cycle + cycle + QStringList{"."});
}

QTEST_MAIN(FormatsTest)
#include "tst_formats.moc"
