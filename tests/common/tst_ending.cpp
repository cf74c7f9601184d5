// How a transfer's ending is named in the history, on the command line and
// for the desktop: one row per ending.

#include "common/Ending.h"

#include <QTest>

class EndingTest : public QObject
{
    Q_OBJECT

private slots:
    void eachEnding_hasItsWordEverywhere_data();
    void eachEnding_hasItsWordEverywhere();
    void historyWordsOfOtherVersions_areNoEnding();
};

void EndingTest::eachEnding_hasItsWordEverywhere_data()
{
    QTest::addColumn<EndingKind>("kind");
    QTest::addColumn<QString>("history");  // empty: no row is written
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("jsonEvent");
    QTest::addColumn<bool>("notifies");
    QTest::newRow("finished") << EndingKind::Finished << "finished" << "finished" << "finished" << true;
    QTest::newRow("failed") << EndingKind::Failed << "failed" << "failed" << "failed" << true;
    QTest::newRow("not opened") << EndingKind::NotOpened << "" << "not opened" << "failed" << true;
    QTest::newRow("stopped") << EndingKind::Stopped << "stopped" << "stopped" << "stopped" << false;
}

void EndingTest::eachEnding_hasItsWordEverywhere()
{
    QFETCH(EndingKind, kind);
    QFETCH(QString, history);
    QFETCH(QString, commandLine);
    QFETCH(QString, jsonEvent);
    QFETCH(bool, notifies);
    QCOMPARE(Endings::historyWord(kind), history);
    QCOMPARE(Endings::commandLineWord(kind), commandLine);
    QCOMPARE(Endings::jsonEvent(kind), jsonEvent);
    QCOMPARE(Endings::worthANotification(kind), notifies);
    // A history file's word reads back as the ending that wrote it.
    if (!history.isEmpty())
        QCOMPARE(Endings::fromHistoryWord(history), std::optional<EndingKind>(kind));
}

void EndingTest::historyWordsOfOtherVersions_areNoEnding()
{
    for (const char *word : {"", "not opened", "Finished", "aborted"})
        QVERIFY2(!Endings::fromHistoryWord(QString::fromLatin1(word)).has_value(), word);
}

QTEST_GUILESS_MAIN(EndingTest)
#include "tst_ending.moc"
