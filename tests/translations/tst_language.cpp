// The operator's language. This test runs with LANG=de_DE.UTF-8: the window
// and the command line speak German, and the command line speaks its exact
// English again when the environment names C or English.

#include "TestSupport.h"
#include "common/Translations.h"

#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window_showsItsMenusAndButtonsInGerman();
    void commandLine_followsTheLanguageOfTheEnvironment_data();
    void commandLine_followsTheLanguageOfTheEnvironment();
};

void LanguageTest::initTestCase()
{
    Translations::install();
}

void LanguageTest::window_showsItsMenusAndButtonsInGerman()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    QCOMPARE(w.mnuFile->title(), QStringLiteral("&Datei"));
    QCOMPARE(w.mnuSetting->title(), QStringLiteral("&Einstellungen"));
    QCOMPARE(w.mnuHelp->title(), QStringLiteral("&Hilfe"));
    QCOMPARE(w.mnuOpenFile->text(), QStringLiteral("Datei &wählen"));
    QCOMPARE(w.cmdSend->text(), QStringLiteral("&Senden"));
    QCOMPARE(w.cmdExit->text(), QStringLiteral("&Beenden"));
    // A product name is the same in every language.
    QCOMPARE(w.windowTitle(), QStringLiteral("Quivex - Flash Firmware"));
}

// flash-firmware-cli with an image that is not there, and with a --port of a
// name it does not know; the first line of standard error.
void LanguageTest::commandLine_followsTheLanguageOfTheEnvironment_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("said");

    const QString missing = QStringLiteral("/nonexistent/flash-firmware-test/image.bin");
    QTest::newRow("LANG German") << QStringList{QStringLiteral("LANG=de_DE.UTF-8")}
                                 << QStringLiteral("Die Firmware-Datei „%1“ kann nicht gelesen werden: ").arg(missing);
    QTest::newRow("LANGUAGE French before German")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=fr:de")}
        << QStringLiteral("Le fichier du micrologiciel « %1 » ne peut pas être lu : ").arg(missing);
    QTest::newRow("LC_MESSAGES Spanish")
        << QStringList{QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("LC_MESSAGES=es_ES.UTF-8")}
        << QStringLiteral("No se puede leer el archivo de firmware «%1»: ").arg(missing);
    QTest::newRow("LANG C, even with LANGUAGE") << QStringList{QStringLiteral("LANG=C"), QStringLiteral("LANGUAGE=de")}
                                                << QStringLiteral("The firmware file \"%1\" cannot be read: ").arg(missing);
    QTest::newRow("LC_ALL English over LANG German")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LC_ALL=en_US.UTF-8")}
        << QStringLiteral("The firmware file \"%1\" cannot be read: ").arg(missing);
    QTest::newRow("a language without a catalogue") << QStringList{QStringLiteral("LANG=pt_BR.UTF-8")}
                                                    << QStringLiteral("The firmware file \"%1\" cannot be read: ").arg(missing);
}

void LanguageTest::commandLine_followsTheLanguageOfTheEnvironment()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, said);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));

    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(CLI_PROGRAM),
              {QStringLiteral("/nonexistent/flash-firmware-test/image.bin"), QStringLiteral("--port"),
               QStringLiteral("COM5")});
    QVERIFY(cli.waitForFinished(60000));
    const QString error = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(error.startsWith(said), qPrintable(error));
    QVERIFY(cli.exitCode() != 0);
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
