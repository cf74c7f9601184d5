// The operator's language. This test runs with LANG=de_DE.UTF-8: the window
// and the command line speak German, with German number forms, and the
// command line speaks its exact English again when the environment names C
// or English.

#include "TestSupport.h"
#include "app/HistoryDialog.h"
#include "app/HistoryModel.h"
#include "common/Translations.h"
#include "history/FlashHistory.h"
#include "ports/QtSerialControl.h"
#include "settings/SettingsWindow.h"
#include "transfer/D2xx.h"
#include "transfer/FtdiBackend.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTranslator>

// Each private slot is one Qt Test case. A slot ending in _data supplies the rows for the case of
// the same name, which reads them with QFETCH. Cases that build widgets in this process rely on
// the catalogues that initTestCase installs; cases that start the programs set the language
// through runCli instead.
class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window_showsItsMenusAndButtonsInGerman();
    void settingsWindow_showsItsCaptionsInGerman();
    void qtsOwnButtons_speakGermanWhereQtHasTheCatalogue();
    void commandLine_followsTheLanguageOfTheEnvironment_data();
    void commandLine_followsTheLanguageOfTheEnvironment();
    void help_isTranslatedAndFitsEightyColumns_data();
    void help_isTranslatedAndFitsEightyColumns();
    void windowHelp_namesTheProgramAndSpeaksGerman();
    void historyHeadings_followTheLanguage_data();
    void historyHeadings_followTheLanguage();
    void commandLine_speaksGermanFromPortToSummary_data();
    void commandLine_speaksGermanFromPortToSummary();
    void window_speaksGermanFromPortToFinish_data();
    void window_speaksGermanFromPortToFinish();
    void usbDriverLayer_speaksGerman();
    void historyWindow_showsTheColumnsReadFirstInEachLanguage_data();
    void historyWindow_showsTheColumnsReadFirstInEachLanguage();
    void historyWindow_widthsSavedInAnotherLanguage_cutNoHeader();
};

namespace {
// The outcome of one child program. The status stays -1 when the program was killed after the
// time-out, so checks such as status > 0 or status == 0 then fail.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// flash-firmware-cli with these arguments, in an environment that names only
// these language settings.
Run runCli(const QStringList &arguments, const QStringList &environment,
           const QString &program = QStringLiteral(CLI_PROGRAM))
{
    // The test's own environment is copied, then the four language variables are removed. Only the
    // settings a row names reach the child, so the test's German LANG cannot leak into the rows
    // that expect English.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    // Each setting is split at its first '='. Section 1 keeps the rest of the string, so
    // "LANGUAGE=fr:de" inserts LANGUAGE with the value "fr:de", and any later '=' stays in the
    // value.
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));

    QProcess cli;
    cli.setProcessEnvironment(env);
    // The program defaults to CLI_PROGRAM; windowHelp_namesTheProgramAndSpeaksGerman passes
    // WINDOW_PROGRAM instead.
    cli.start(program, arguments);
    Run r;
    // Served, not blocked: a pseudo-terminal's far end reads from the event loop.
    if (!serveUntil([&cli] { return cli.state() == QProcess::NotRunning; }, 60000)) {
        // After 60000 ms the child is killed and waited for, so it does not outlive the test. The
        // Run comes back with status -1 and empty output.
        cli.kill();
        cli.waitForFinished();
        return r;
    }
    r.status = cli.exitCode();
    // Both streams are read only once the process has stopped, so each holds all of its output.
    r.out = QString::fromUtf8(cli.readAllStandardOutput());
    r.err = QString::fromUtf8(cli.readAllStandardError());
    return r;
}
// The English words of the program's sentences that no German one holds.
QStringList englishWordsIn(const QString &text)
{
    // The pattern is static, so it is compiled once. The \b boundaries stop a listed word from
    // matching inside a longer word, such as "port" in "Transport". The case-insensitive option
    // also catches a capitalised word at the start of a sentence.
    static const QRegularExpression english(
        QStringLiteral("\\b(the|of|is|was|does|not|cannot|seconds|minutes|finished|failed|stopped|opened|"
                       "sending|continue|should|use|sent|went|away|please|port)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList words;
    // Every match is collected, not just the first, so a failure message lists all the English
    // words it found.
    for (QRegularExpressionMatchIterator i = english.globalMatch(text); i.hasNext();)
        words << i.next().captured();
    return words;
}

// A number with a decimal point ("46.0") where German has a comma.
bool hasDecimalPoint(const QString &text)
{
    // One digit, a point and a digit anywhere in the text is enough to match. "46,0" and "1200" do
    // not match.
    static const QRegularExpression point(QStringLiteral("\\d\\.\\d"));
    return point.match(text).hasMatch();
}
}  // namespace

void LanguageTest::initTestCase()
{
    // This runs once before the first case, so the windows built by later cases find the
    // translations already installed.
    Translations::install();
}

void LanguageTest::window_showsItsMenusAndButtonsInGerman()
{
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    // Expected captions include the '&' that marks the accelerator letter, because text() and
    // title() return it.
    QCOMPARE(w.mnuFile->title(), QStringLiteral("&Datei"));
    QCOMPARE(w.mnuSetting->title(), QStringLiteral("&Einstellungen"));
    QCOMPARE(w.mnuHelp->title(), QStringLiteral("&Hilfe"));
    QCOMPARE(w.mnuOpenFile->text(), QStringLiteral("Datei &wählen"));
    QCOMPARE(w.cmdSend->text(), QStringLiteral("&Senden"));
    QCOMPARE(w.cmdExit->text(), QStringLiteral("&Beenden"));
    // A product name is the same in every language.
    QCOMPARE(w.windowTitle(), QStringLiteral("Quivex - Flash Firmware"));
}

void LanguageTest::settingsWindow_showsItsCaptionsInGerman()
{
    frmSetting w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Rirozidoriviv - Einstellungen des COM-Anschlusses"));
    QCOMPARE(w.Frame3->title(), QStringLiteral("&Parität"));
    QCOMPARE(w.optParity[1]->text(), QStringLiteral("Ungerade"));
    QCOMPARE(w.optHandshaking[2]->text(), QStringLiteral("Hardware (RTS/CTS - Standard)"));
    QCOMPARE(w.cmdLoaddefault->text(), QStringLiteral("&Standard laden"));
    QCOMPARE(w.cmdCancel->text(), QStringLiteral("&Abbrechen"));
    // A caption that is a number alone is the same in every language.
    QCOMPARE(w.optBaudrate[0]->text(), QStringLiteral("1200 bps"));
}

void LanguageTest::qtsOwnButtons_speakGermanWhereQtHasTheCatalogue()
{
    // Qt's translations folder holds Qt's own catalogues. The Abbrechen below comes from Qt's
    // catalogue, not the program's.
    const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    // The case is skipped rather than failed, because the German text depends on a package outside
    // this program.
    if (!QFile::exists(catalogue))
        QSKIP("Qt's own German catalogue is not installed (qt6-translations-l10n)");
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
}

// flash-firmware-cli with an image that is not there, or with a --port of a
// name it does not know; the first line of standard error.
void LanguageTest::commandLine_followsTheLanguageOfTheEnvironment_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("said");

    // This path cannot exist, so reading the image fails. In the COM5 rows that failure is the
    // first line on standard error. In the COM12 row the bad port name is reported instead, so the
    // port name is checked before the file is read.
    const QString missing = QStringLiteral("/nonexistent/flash-firmware-test/image.bin");
    const QString com = QStringLiteral("COM5");
    QTest::newRow("LANG German") << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << com
                                 << QStringLiteral("Die Firmware-Datei „%1“ kann nicht gelesen werden: ").arg(missing);
    // French is listed first in LANGUAGE and wins over LANG German.
    QTest::newRow("LANGUAGE French before German")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=fr:de")} << com
        << QStringLiteral("Le fichier du micrologiciel « %1 » ne peut pas être lu : ").arg(missing);
    QTest::newRow("LC_MESSAGES Spanish")
        << QStringList{QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("LC_MESSAGES=es_ES.UTF-8")} << com
        << QStringLiteral("No se puede leer el archivo de firmware «%1»: ").arg(missing);
    // LANG=C gives the English source text even though LANGUAGE names German.
    QTest::newRow("LANG C, even with LANGUAGE") << QStringList{QStringLiteral("LANG=C"), QStringLiteral("LANGUAGE=de")}
                                                << com
                                                << QStringLiteral("The firmware file \"%1\" cannot be read: ").arg(missing);
    // LC_ALL overrides LANG.
    QTest::newRow("LC_ALL English over LANG German")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LC_ALL=en_US.UTF-8")} << com
        << QStringLiteral("The firmware file \"%1\" cannot be read: ").arg(missing);
    // With no Brazilian Portuguese catalogue, the program falls back to the English source text.
    QTest::newRow("a language without a catalogue") << QStringList{QStringLiteral("LANG=pt_BR.UTF-8")} << com
                                                    << QStringLiteral("The firmware file \"%1\" cannot be read: ").arg(missing);
    // The expected text runs into the second line only as far as "Versuchen Sie ", so the rest of
    // that line is not compared.
    QTest::newRow("a --port of a bad name, in German")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << QStringLiteral("COM12")
        << QStringLiteral("flash-firmware-cli: --port nimmt usb, usb:SERIAL, usb@PATH, COM1 bis COM9 oder einen "
                          "Gerätepfad (etwa /dev/ttyUSB0), nicht „COM12“\nVersuchen Sie ");
}

void LanguageTest::commandLine_followsTheLanguageOfTheEnvironment()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, port);
    QFETCH(QString, said);

    const Run r = runCli({QStringLiteral("/nonexistent/flash-firmware-test/image.bin"), QStringLiteral("--port"), port},
                         environment);
    // Only the start of the text is compared, so the system's reason after the final ": " may
    // differ from machine to machine.
    QVERIFY2(r.err.startsWith(said), qPrintable(r.err));
    // Any positive status passes; the exact code is not checked here.
    QVERIFY(r.status > 0);
}

// --history's column headings in the operator's language; the rows keep
// the history's own words.
void LanguageTest::historyHeadings_followTheLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("headings");
    // The French row shares "PORT" and "MESSAGE" with English, and the position search below still
    // finds them in order.
    QTest::newRow("German") << "de_DE.UTF-8" << QStringList{"BEGINN", "ANSCHLUSS", "AUSGANG", "DATEI", "MELDUNG"};
    QTest::newRow("French") << "fr_FR.UTF-8"
                            << QStringList{QStringLiteral("DÉBUT"), "PORT", "ISSUE", "FICHIER", "MESSAGE"};
    QTest::newRow("Spanish") << "es_ES.UTF-8" << QStringList{"INICIO", "PUERTO", "FINAL", "ARCHIVO", "MENSAJE"};
    QTest::newRow("English") << "C" << QStringList{"STARTED", "PORT", "ENDING", "FILE", "MESSAGE"};
}

void LanguageTest::historyHeadings_followTheLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, headings);

    // The temporary folder becomes XDG_STATE_HOME for the child, so --history reads only the row
    // written here.
    QTemporaryDir state;
    QVERIFY(state.isValid());
    FlashHistory history(state.path() + QStringLiteral("/flash-firmware"));
    HistoryRow row;
    row.started = QStringLiteral("2026-01-01T10:00:00+01:00");
    row.program = QStringLiteral("cli");
    row.file = QStringLiteral("/fw/image.bin");
    row.size = 262404;
    row.port = QStringLiteral("COM3");
    // "stopped" is the history's own word. The check at the end expects it unchanged, whatever the
    // language of the headings.
    row.ending = QStringLiteral("stopped");
    row.bytes = 400;
    row.seconds = 1.5;
    row.message = QStringLiteral("Aborted by User!");
    QVERIFY(history.append(row));
    // finish must succeed before the command line is started, so the row is there when the other
    // process reads the history.
    QVERIFY(history.finish(FlashHistory::ExitWaitMs));

    const Run r = runCli({QStringLiteral("--history")},
                         {QStringLiteral("LANG=") + lang, QStringLiteral("XDG_STATE_HOME=") + state.path()});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // SkipEmptyParts drops the empty piece after the final newline, which leaves the heading line
    // plus the one row.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    int from = -1;
    // Each heading is searched for just past the previous match, starting at 0. A heading that is
    // missing or out of order makes indexOf return -1, which is not greater than from. For
    // example, BEGINN found at 0 means ANSCHLUSS is looked for from position 1 on.
    for (const QString &heading : headings) {
        const int at = int(lines.at(0).indexOf(heading, from + 1));
        QVERIFY2(at > from, qPrintable(QStringLiteral("%1 not in its place in: %2").arg(heading, lines.at(0))));
        from = at;
    }
    // The spaces on both sides require "stopped" to stand as a word of its own in the row.
    QVERIFY2(lines.at(1).contains(QStringLiteral(" stopped ")), qPrintable(lines.at(1)));
}

// The help in each language: translated, and no line wider than a terminal.
void LanguageTest::help_isTranslatedAndFitsEightyColumns_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("firstWord");
    QTest::newRow("German") << "de_DE.UTF-8" << "Aufruf:";
    // French puts a no-break space, U+00A0, before the colon, so a plain space would not match.
    QTest::newRow("French") << "fr_FR.UTF-8" << QStringLiteral("Usage") + QChar(0xa0) + QLatin1Char(':');
    QTest::newRow("Spanish") << "es_ES.UTF-8" << "Uso:";
}

void LanguageTest::help_isTranslatedAndFitsEightyColumns()
{
    QFETCH(QString, lang);
    QFETCH(QString, firstWord);

    const Run r = runCli({QStringLiteral("--help")}, {QStringLiteral("LANG=") + lang});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.startsWith(firstWord), qPrintable(r.out));
    // Empty pieces are kept; they pass trivially. size() counts UTF-16 code units, which is one
    // per accented letter in these languages.
    for (const QString &line : r.out.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(QStringLiteral("%1 columns: %2").arg(line.size()).arg(line)));
}

// The window program's --help in German: the usage line names the program,
// not the path it was started by, and the options Qt does not describe
// itself are described in German.
void LanguageTest::windowHelp_namesTheProgramAndSpeaksGerman()
{
    const Run r = runCli({QStringLiteral("--help")}, {QStringLiteral("LANG=de_DE.UTF-8")},
                         QStringLiteral(WINDOW_PROGRAM));
    QCOMPARE(r.status, 0);
    // The first line of the help is the usage line.
    const QString usageLine = r.out.section(QLatin1Char('\n'), 0, 0);
    // The leading ": " requires the bare program name straight after the usage label. A path such
    // as /x/flash-firmware would not have the colon and space right before the name.
    QVERIFY2(usageLine.contains(QStringLiteral(": flash-firmware ")), qPrintable(usageLine));
    QVERIFY2(r.out.contains(QStringLiteral("Sucht die seriellen Geräte hinter COM1 bis COM9")), qPrintable(r.out));
    // The English source text of the same option must be gone, not just the German text added.
    QVERIFY2(!r.out.contains(QStringLiteral("Find the serial devices")), qPrintable(r.out));
}

// What the command line says of a port that is not there, a port in use, a
// file of another size, and a transfer with its progress, its finish and the
// table of several ports: all German, with German decimal commas.
void LanguageTest::commandLine_speaksGermanFromPortToSummary_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("busy");    // this test holds COM3
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("decimal");  // a decimal comma is shown
    // The expected exit status is 4 for a port that is missing or busy, and 3 for an image of the
    // wrong size.
    QTest::newRow("port not there") << QStringList{"--port", "COM4"} << qint64(262404) << false << 4 << false;
    QTest::newRow("port in use") << QStringList{"--port", "COM3"} << qint64(262404) << true << 4 << false;
    QTest::newRow("file of another size") << QStringList{"--port", "COM3"} << qint64(1000) << false << 3 << false;
    // COM3 exists and COM4 does not. The transfer to COM3 still runs, and the status is 4 because
    // of COM4.
    QTest::newRow("transfer, and a port not there")
        << QStringList{"--yes", "--port", "COM3", "--port", "COM4"} << qint64(20000) << false << 4 << true;
}

void LanguageTest::commandLine_speaksGermanFromPortToSummary()
{
    QFETCH(QStringList, arguments);
    QFETCH(qint64, size);
    QFETCH(bool, busy);
    QFETCH(int, status);
    QFETCH(bool, decimal);
    DeviceFolder devices;
    // DeviceFolder provides a pseudo-terminal as port 3; machine is its far end, which receives
    // what the command line sends.
    PtyPeer &machine = devices.addPort(3);
    // The holder opens COM3 from the same folder in this process, so the command line finds the
    // port in use.
    QtSerialControl holder(devices.path());
    if (busy) {
        holder.setCommPort(3);
        holder.setPortOpen(true);
    }
    QTemporaryDir files;
    // The image path is appended to this row's arguments. FLASH_FIRMWARE_DEVICE_DIR points the
    // child at the test's ports, and XDG_STATE_HOME keeps its history inside the temporary folder.
    const Run r = runCli(arguments << makeImageFile(files, size),
                         {QStringLiteral("LANG=de_DE.UTF-8"),
                          QStringLiteral("FLASH_FIRMWARE_DEVICE_DIR=") + devices.path(),
                          QStringLiteral("XDG_STATE_HOME=") + files.filePath(QStringLiteral("state"))});
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    // Both streams are checked together, since a message may go to either one.
    const QString said = r.out + r.err;
    QVERIFY2(englishWordsIn(said).isEmpty(),
             qPrintable(englishWordsIn(said).join(QLatin1Char(' ')) + QStringLiteral(" in:\n") + said));
    QVERIFY2(!hasDecimalPoint(said), qPrintable(said));
    // Only a row that transfers must show a German decimal comma before "Sekunden", such as "1,5
    // Sekunden".
    QVERIFY2(!decimal || said.contains(QRegularExpression(QStringLiteral("\\d,\\d Sekunden"))), qPrintable(said));
    if (decimal) {
        // drain collects the bytes still waiting at the far end. The comparison then requires the
        // whole image to have arrived unchanged.
        machine.drain();
        QCOMPARE(machine.received, imageBytes(size));
    }
}

// What the window says of the same: a port that is not there or in use, a
// file of another size, and a transfer of 162 seconds with its progress
// lines and its finish report in minutes.
void LanguageTest::window_speaksGermanFromPortToFinish_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("port not there") << "missing";
    QTest::newRow("port in use") << "busy";
    QTest::newRow("file of another size") << "another size";
    QTest::newRow("transfer of 162 seconds") << "transfer";
}

void LanguageTest::window_speaksGermanFromPortToFinish()
{
    QFETCH(QString, situation);
    QTemporaryDir files;
    DeviceFolder devices;
    PtyPeer &machine = devices.addPort(3);
    WindowOptions options = windowOptions(devices);
    // With a manual clock, time moves only when the test adds to clock->now, which makes the
    // seconds shown exact.
    options.manualClock = true;
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    w.optSelectPorts[1]->click();
    // Only "another size" gets a 1000-byte image; every other situation uses 262404 bytes.
    QVERIFY(w.takeFile(makeImageFile(files, situation == QLatin1String("another size") ? 1000 : 262404)));

    QtSerialControl holder(devices.path());
    QStringList shown;  // what the operator sees along the way
    if (situation == QLatin1String("missing")) {
        // The far end is hung up and the port's entry is removed, so COM3 is gone when Send is
        // clicked.
        machine.hangUp();
        devices.remove(QStringLiteral("com3"));
    } else if (situation == QLatin1String("busy")) {
        holder.setCommPort(3);
        holder.setPortOpen(true);
    } else if (situation == QLatin1String("another size")) {
        // Queues a "no" for the window's question, so the transfer of the 1000-byte image is
        // declined.
        t->prompts->answers.enqueue(false);
    } else {
        // 81 seconds of sending, 81 of the programming wait.
        t->comm->onOutput = [&](int count) {
            // At the first output the label is recorded before the clock moves, so it shows 0
            // seconds; then 81 seconds are added. By output 700 the label reflects those 81
            // seconds.
            if (count == 1) {
                shown << w.Label2->text();
                t->clock->now += 81;
            } else if (count == 700) {
                shown << w.Label2->text();
            }
        };
        // The second 81 seconds are added on the first tick of the programming wait. Connecting
        // with this as context ties the lambda to the test object.
        connect(&w.Timer5, &QTimer::timeout, this, [&] {
            if (w.ProgramTicks == 1)
                t->clock->now += 81;
        });
    }
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    // Every message box's title and text joins what was seen, so a box in English would also fail
    // the word check.
    for (const RecordingPrompts::Shown &box : std::as_const(t->prompts->shown))
        shown << box.title << box.text;
    shown << w.Label2->text();

    const QString said = shown.join(QLatin1Char('\n'));
    QVERIFY2(englishWordsIn(said).isEmpty(),
             qPrintable(englishWordsIn(said).join(QLatin1Char(' ')) + QStringLiteral(" in:\n") + said));
    QVERIFY2(!hasDecimalPoint(said), qPrintable(said));
    if (situation == QLatin1String("transfer")) {
        // In the transfer case no message box may appear: exactly two progress labels plus the
        // final label.
        QCOMPARE(shown.size(), 3);
        // The first progress line names the full size, 262404, and "0,0" because it was recorded
        // before the clock moved.
        QVERIFY2(shown[0].contains(QStringLiteral(" 262404")) && shown[0].contains(QStringLiteral("0,0")),
                 qPrintable(shown[0]));
        QVERIFY2(shown[1].contains(QStringLiteral("81,0")), qPrintable(shown[1]));
        QVERIFY2(shown[2].contains(QStringLiteral("3,0")), qPrintable(shown[2]));
    } else {
        // In the other situations the messages must name either the unexpected size, 1000, or the
        // port.
        QVERIFY2(said.contains(situation == QLatin1String("another size") ? QStringLiteral(" 1000") : QStringLiteral("COM3")),
                 qPrintable(said));
    }
}

// The driver layer's own failures: the name of a status FTDI's library does
// not document, libftdi refused as a stand-in, and a call of the libftdi
// backend without an open device.
void LanguageTest::usbDriverLayer_speaksGerman()
{
    // 1000 is not one of the statuses the code names, so the generic German sentence is expected.
    QCOMPARE(d2xx::statusName(d2xx::FT_STATUS(1000)), QStringLiteral("ein Status, den die Bibliothek nicht dokumentiert"));

    QString why;
    QVERIFY(!d2xx::Library::libftdiStandIn(d2xx::Library::Fallback::None, &why));
    QCOMPARE(why, QStringLiteral("libftdi soll nicht verwendet werden"));

    QString loadError;
    const d2xx::Functions *libftdi = d2xx::libftdiFunctions(&loadError);
    // If the functions fail to load, the load error becomes the failure message.
    QVERIFY2(libftdi, qPrintable(loadError));
    d2xx::DWORD written = 0;
    char byte = 0;
    // A null handle makes the write fail with FT_INVALID_HANDLE. The German last error is then
    // checked.
    QCOMPARE(libftdi->FT_Write(nullptr, &byte, 1, &written), d2xx::FT_INVALID_HANDLE);
    QCOMPARE(d2xx::libftdiLastError(), QStringLiteral("Das USB-Gerät ist nicht geöffnet."));
}

void LanguageTest::historyWindow_showsTheColumnsReadFirstInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("secondsHeader");
    QTest::newRow("German") << "de" << "Sekunden";
    QTest::newRow("French") << "fr" << "Secondes";
    QTest::newRow("Spanish") << "es" << "Segundos";
}

// The history window as it opens shows when, ending, port, machine, file,
// bytes and seconds without scrolling sideways, whatever the language of
// their headers.
void LanguageTest::historyWindow_showsTheColumnsReadFirstInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, secondsHeader);
    // This language over the German of the other cases, until the case ends.
    struct Installed : QTranslator
    {
        // The destructor removes the translator when the case ends, so the following cases find
        // German again. Qt searches the translator installed last first, so this one takes
        // precedence meanwhile.
        ~Installed() override { QCoreApplication::removeTranslator(this); }
    } translator;
    // The catalogue name is "flash-firmware_" plus the row's language code, looked up in the
    // program's catalogue folder.
    QVERIFY(translator.load(QStringLiteral("flash-firmware_") + language, Translations::catalogueFolder()));
    QCoreApplication::installTranslator(&translator);
    QTemporaryDir state;
    FlashHistory history(state.filePath(QStringLiteral("flash-firmware")));
    HistoryRow row;
    row.started = QStringLiteral("2026-12-14T09:52:13+01:00");
    row.program = QStringLiteral("window");
    row.file = QStringLiteral("/home/ops/Downloads/QVX-1.07.bin");
    row.size = 262404;
    row.sha256 = QStringLiteral("5f1c0a8e9b7d").repeated(5).left(64);
    row.port = QStringLiteral("COM5");
    // The device text is long, so the Device column would be wide if it were sized to its
    // contents.
    row.device = QStringLiteral("/dev/ttyUSB0, FT232R USB UART, serial number FT5XK2Q1");
    row.ending = QStringLiteral("failed");
    row.bytes = 81200;
    row.seconds = 42;
    QVERIFY(history.append(row));
    HistoryDialog dialog(history);
    dialog.show();
    // The dialog reads the history while the event loop is served; the case waits up to 10000 ms
    // for reading to end.
    QVERIFY(serveUntil([&] { return !dialog.isReading(); }, 10000));
    QCOMPARE(dialog.table->model()->headerData(HistoryModel::Seconds, Qt::Horizontal).toString(), secondsHeader);
    const QHeaderView *header = dialog.table->horizontalHeader();
    // The right edge of the Seconds section must lie within the viewport's width, so it is visible
    // without scrolling sideways.
    QVERIFY2(header->sectionViewportPosition(HistoryModel::Seconds) + header->sectionSize(HistoryModel::Seconds)
                 <= dialog.table->viewport()->width(),
             qPrintable(QStringLiteral("the seconds end at %1, the table at %2")
                            .arg(header->sectionViewportPosition(HistoryModel::Seconds)
                                 + header->sectionSize(HistoryModel::Seconds))
                            .arg(dialog.table->viewport()->width())));
}

// Column widths saved while the window spoke English are narrower than the
// German headers: the window widens them rather than cutting the headers.
void LanguageTest::historyWindow_widthsSavedInAnotherLanguage_cutNoHeader()
{
    QTemporaryDir state;
    FlashHistory history(state.filePath(QStringLiteral("flash-firmware")));
    // Both dialogs share one settings file in the temporary folder, so the second dialog reads the
    // widths the first one left.
    QSettings settings(state.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
    {
        // This block ends the first dialog before the second one opens.
        HistoryDialog saving(history, nullptr, &settings);
        saving.show();
        QVERIFY(serveUntil([&] { return !saving.isReading(); }, 10000));
        QHeaderView *header = saving.table->horizontalHeader();
        // Every column is set to 20 pixels, narrower than any of the headers.
        for (int column = 0; column < header->count(); ++column)
            header->resizeSection(column, 20);
        saving.hide();
    }
    HistoryDialog dialog(history, nullptr, &settings);
    dialog.show();
    QVERIFY(serveUntil([&] { return !dialog.isReading(); }, 10000));
    const QHeaderView *header = dialog.table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                 qPrintable(QStringLiteral("%1: %2 of %3")
                                .arg(dialog.table->model()->headerData(column, Qt::Horizontal).toString())
                                .arg(header->sectionSize(column))
                                .arg(header->sectionSizeHint(column))));
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
