// Each output form of the command line against one course of events: what
// it prints on standard output and on standard error.

#include "cli/Arguments.h"
#include "cli/Reporter.h"
#include "cli/TerminalBlockReporter.h"
#include "cli/TerminalLineReporter.h"
#include "common/OutputQueue.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

namespace {

// The forms under test; both plain-line forms set no flag and differ only in how many ports their
// row names, while the two terminal forms do not go through the options at all.
enum class Form {
    OnePortLines, SeveralPortLines, TerminalLine, TerminalBlock, JsonLines, Quiet, QuietJson, Verbose, VerboseJson
};

// True only for the two verbose forms, the only ones for which the test reports port steps and
// expects step lines or step events.
bool verbose(Form form)
{
    return form == Form::Verbose || form == Form::VerboseJson;
}

// An output into a file of its own, each write waiting until it is there.
struct CapturedOutput
{
    // Backing file for one stream; QTemporaryFile removes it when the capture is destroyed.
    QTemporaryFile file;
    // The writer the reporter is given; it writes through the file's handle, which QFile gives as
    // -1 until the file is open.
    std::unique_ptr<Cli::Output> output;

    // Opens the file before making the Output, so the handle it gets is valid, and waits for its
    // reader before any reporter can write.
    CapturedOutput()
    {
        file.open();
        output = std::make_unique<Cli::Output>(file.handle());
        output->waitForReader();
    }
    // Returns all that was written to this stream as UTF-8 text, with the clock-dependent time
    // fields taken out so a row can compare it character for character.
    QString text()
    {
        // Not every message waits for its reader (one that may go elsewhere).
        OutputQueue::flushAll(std::chrono::seconds(10));
        // Reading starts at the beginning of the file, so the whole stream comes back, not only
        // what follows the last position.
        file.seek(0);
        // The time of each JSON event is the clock's; the rest is fixed.
        static const QRegularExpression time(QStringLiteral(",\"time\":\"[^\"]*\""));
        // The pattern needs a comma before "time", so it strips only a time key that is not first
        // in its object; in the expected rows keys run in alphabetical order and "event" always
        // comes before it.
        return QString::fromUtf8(file.readAll()).remove(time);
    }
};

// Builds an ending as the reporter receives it: message is the full text, possibly of several
// lines, statusLine the short text a block line shows, and bytes and seconds feed both the JSON
// event and the printed text.
Machine::Ending ending(Machine::Ending::Kind kind, const QString &message, const QString &statusLine, qint64 bytes,
                       double seconds)
{
    Machine::Ending e;
    e.kind = kind;
    e.message = message;
    e.statusLine = statusLine;
    e.delivered = bytes;
    e.seconds = seconds;
    // Only a finished ending counts as the whole image, so the second port's NotOpened ending is
    // reported with "whole_image":false.
    e.wholeImage = kind == Machine::Ending::Kind::Finished;
    return e;
}

// The ports as the command line's options name them.
QList<PortSpec> portsNamed(const QStringList &names)
{
    QList<PortSpec> ports;
    // Names are parsed in order, so the first name stays the first port.
    for (const QString &name : names)
        ports << PortSpec::parse(name);
    return ports;
}

std::unique_ptr<Cli::Reporter> reporterFor(Form form, const QStringList &names, Cli::Output &out, Cli::Output &err)
{
    const QList<PortSpec> ports = portsNamed(names);
    // A file draws nothing in place: the terminal forms are made here.
    if (form == Form::TerminalLine)
        return std::make_unique<Cli::TerminalLineReporter>(out, err, ports);
    if (form == Form::TerminalBlock)
        return std::make_unique<Cli::TerminalBlockReporter>(out, err, ports);
    // Every other form is chosen by makeReporter from the json, quiet and verbose flags alone.
    Cli::Options options;
    options.ports = ports;
    options.json = form == Form::JsonLines || form == Form::QuietJson || form == Form::VerboseJson;
    options.quiet = form == Form::Quiet || form == Form::QuietJson;
    options.verbose = verbose(form);
    return Cli::makeReporter(options, out, err);
}

}  // namespace

// Lets Form be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Form)

class ReportersTest : public QObject
{
    Q_OBJECT

private slots:
    void eachForm_printsTheCourseOfATransfer_data();
    void eachForm_printsTheCourseOfATransfer();
    void terminalBlock_keepsOneLinePerStationPort();
};

// Each row gives a form, the port names, and the exact standard output and standard error expected
// when the test's fixed course of events runs through that form.
void ReportersTest::eachForm_printsTheCourseOfATransfer_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QStringList one{QStringLiteral("COM3")};
    const QStringList two{QStringLiteral("COM3"), QStringLiteral("COM4")};

    // With one port, lines carry no port prefix and no device; 131202 of 262404 bytes is 50%, 5.04
    // s prints as 5.0, and no table follows because the test asks for a summary only with two
    // ports.
    QTest::newRow("plain lines, one port") << Form::OnePortLines << one
                       << QStringLiteral("SHA-256: ab12\n"
                       "Sending image.bin (262404 bytes) to COM3\n"
                       "50% 131202 of 262404 bytes in 5.0 seconds\n"
                       "100% 262404 of 262404 bytes in 10.0 seconds\n"
                       "Do not TURN OFF the machine now! The machine is programming its flash.\n"
                       "Programming: 20 s left\n"
                       "Finished in 31.0 seconds!\n")
                       << QString();
    // With several ports each line takes its port as prefix and the sending line names the device;
    // the second port's two-line failure goes to standard error, each line prefixed, and the table
    // shows it not opened with 0 bytes and 0.01 s printed as 0.0.
    QTest::newRow("plain lines, several ports") << Form::SeveralPortLines << two
                       << QStringLiteral("SHA-256: ab12\n"
                       "COM3: Sending image.bin (262404 bytes) to COM3 (/dev/ttyUSB0)\n"
                       "COM3: 50% 131202 of 262404 bytes in 5.0 seconds\n"
                       "COM3: 100% 262404 of 262404 bytes in 10.0 seconds\n"
                       "COM3: Do not TURN OFF the machine now! The machine is programming its flash.\n"
                       "COM3: Programming: 20 s left\n"
                       "COM3: Finished in 31.0 seconds!\n"
                       "Port  Device        Ending       Bytes  Seconds\n"
                       "COM3  /dev/ttyUSB0  finished    262404     31.0\n"
                       "COM4  -             not opened       0      0.0\n")
                       << QStringLiteral("COM4: Cannot open COM4: the port does not exist.\n"
                       "COM4: Is it plugged in?\n");
    // The line form redraws progress and countdown in place after a carriage return and ends each
    // run with a newline; its bar has 26 cells, 13 filled at 50%, and at half way the time left
    // equals the 5.0 s already spent.
    QTest::newRow("terminal line") << Form::TerminalLine << one
                       << QStringLiteral("SHA-256: ab12\n"
                       "Sending image.bin (262404 bytes) to COM3\n"
                       "\r[#############.............]  50% 131202 of 262404 bytes,   5.0 s,   5.0 s left\r[##########################] 100% 262404 of 262404 bytes,  10.0 s,   0.0 s left\n"
                       "Do not TURN OFF the machine now! The machine is programming its flash.\n"
                       "\rProgramming: 20 s left\rProgramming: 19 s left\n"
                       "Finished in 31.0 seconds!\n")
                       << QString();
    // The block form keeps one line per port: each change moves up two lines with ESC[2A, rewrites
    // both lines from the start and clears their tails with ESC[K; its bar has 20 cells, 10 filled
    // at 50%, and on standard error only the failure's first line takes the port prefix.
    QTest::newRow("terminal block") << Form::TerminalBlock << two
                       << QStringLiteral("SHA-256: ab12\n"
                       "\rCOM3  opening\033[K\n"
                       "\rCOM4  opening\033[K\n"
                       "\033[2A\rCOM3  sending\033[K\n"
                       "\rCOM4  opening\033[K\n"
                       "\033[2A\rCOM3  [##########..........]  50% 131202 of 262404 bytes,   5.0 s,   5.0 s left\033[K\n"
                       "\rCOM4  opening\033[K\n"
                       "\033[2A\rCOM3  [####################] 100% 262404 of 262404 bytes,  10.0 s,   0.0 s left\033[K\n"
                       "\rCOM4  opening\033[K\n"
                       "\033[2A\rCOM3  programming its flash\033[K\n"
                       "\rCOM4  opening\033[K\n"
                       "\033[2A\rCOM3  Programming: 20 s left\033[K\n"
                       "\rCOM4  opening\033[K\n"
                       "\033[2A\rCOM3  Programming: 19 s left\033[K\n"
                       "\rCOM4  opening\033[K\n"
                       "\033[2A\rCOM3  Finished in 31.0 seconds!\033[K\n"
                       "\rCOM4  opening\033[K\n"
                       "\033[2A\rCOM3  Finished in 31.0 seconds!\033[K\n"
                       "\rCOM4  not opened: port not opened\033[K\n"
                       "Port  Device        Ending       Bytes  Seconds\n"
                       "COM3  /dev/ttyUSB0  finished    262404     31.0\n"
                       "COM4  -             not opened       0      0.0\n")
                       << QStringLiteral("COM4: Cannot open COM4: the port does not exist.\n"
                       "Is it plugged in?\n");
    // JSON Lines puts one event per line on standard output, a started event for each port and the
    // failure's exit status, while the note and each ending's text go to standard error;
    // programmingStarted adds the event with 21 seconds left before the two countdown calls.
    QTest::newRow("JSON Lines") << Form::JsonLines << two
                       << QStringLiteral("{\"event\":\"started\",\"file\":\"/work/image.bin\",\"port\":\"COM3\",\"schema\":1,\"sha256\":\"ab12\",\"size\":262404}\n"
                       "{\"device\":\"/dev/ttyUSB0\",\"event\":\"opened\",\"port\":\"COM3\",\"schema\":1}\n"
                       "{\"bytes\":131202,\"elapsed\":5.04,\"event\":\"progress\",\"port\":\"COM3\",\"schema\":1,\"total\":262404}\n"
                       "{\"bytes\":262404,\"elapsed\":10,\"event\":\"progress\",\"port\":\"COM3\",\"schema\":1,\"total\":262404}\n"
                       "{\"event\":\"programming\",\"port\":\"COM3\",\"schema\":1,\"seconds_left\":21}\n"
                       "{\"event\":\"programming\",\"port\":\"COM3\",\"schema\":1,\"seconds_left\":20}\n"
                       "{\"event\":\"programming\",\"port\":\"COM3\",\"schema\":1,\"seconds_left\":19}\n"
                       "{\"bytes\":262404,\"device\":\"/dev/ttyUSB0\",\"event\":\"finished\",\"port\":\"COM3\",\"schema\":1,\"seconds\":31}\n"
                       "{\"event\":\"started\",\"file\":\"/work/image.bin\",\"port\":\"COM4\",\"schema\":1,\"sha256\":\"ab12\",\"size\":262404}\n"
                       "{\"bytes\":0,\"device\":null,\"event\":\"failed\",\"exit_status\":4,\"message\":\"Cannot open COM4: the port does not exist.\\nIs it plugged in?\",\"port\":\"COM4\",\"schema\":1,\"seconds\":0.01,\"whole_image\":false}\n")
                       << QStringLiteral("SHA-256: ab12\n"
                       "COM3: Finished in 31.0 seconds!\n"
                       "COM4: Cannot open COM4: the port does not exist.\n"
                       "COM4: Is it plugged in?\n");
    // Quiet keeps only the endings and the table: the finish on standard output, the failure on
    // standard error.
    QTest::newRow("quiet") << Form::Quiet << two
                       << QStringLiteral("COM3: Finished in 31.0 seconds!\n"
                       "Port  Device        Ending       Bytes  Seconds\n"
                       "COM3  /dev/ttyUSB0  finished    262404     31.0\n"
                       "COM4  -             not opened       0      0.0\n")
                       << QStringLiteral("COM4: Cannot open COM4: the port does not exist.\n"
                       "COM4: Is it plugged in?\n");
    // Quiet JSON Lines keeps only the two ending events on standard output and prints no table.
    QTest::newRow("quiet JSON Lines") << Form::QuietJson << two
                       << QStringLiteral("{\"bytes\":262404,\"device\":\"/dev/ttyUSB0\",\"event\":\"finished\",\"port\":\"COM3\",\"schema\":1,\"seconds\":31}\n"
                       "{\"bytes\":0,\"device\":null,\"event\":\"failed\",\"exit_status\":4,\"message\":\"Cannot open COM4: the port does not exist.\\nIs it plugged in?\",\"port\":\"COM4\",\"schema\":1,\"seconds\":0.01,\"whole_image\":false}\n")
                       << QStringLiteral("COM3: Finished in 31.0 seconds!\n"
                       "COM4: Cannot open COM4: the port does not exist.\n"
                       "COM4: Is it plugged in?\n");
    // Verbose gives the same standard output as the one-port plain form and adds each step on
    // standard error, the step at 0.0125 s shown to three places as 0.013 s.
    QTest::newRow("verbose") << Form::Verbose << one
                       << QStringLiteral("SHA-256: ab12\n"
                       "Sending image.bin (262404 bytes) to COM3\n"
                       "50% 131202 of 262404 bytes in 5.0 seconds\n"
                       "100% 262404 of 262404 bytes in 10.0 seconds\n"
                       "Do not TURN OFF the machine now! The machine is programming its flash.\n"
                       "Programming: 20 s left\n"
                       "Finished in 31.0 seconds!\n")
                       << QStringLiteral("0.013 s  opened /dev/ttyUSB0\n"
                       "10.500 s  closed /dev/ttyUSB0\n");
    // In verbose JSON each step becomes a step event on standard output, in the order it was
    // reported among the other events.
    QTest::newRow("verbose JSON Lines") << Form::VerboseJson << one
                       << QStringLiteral("{\"event\":\"started\",\"file\":\"/work/image.bin\",\"port\":\"COM3\",\"schema\":1,\"sha256\":\"ab12\",\"size\":262404}\n"
                       "{\"detail\":\"/dev/ttyUSB0\",\"elapsed\":0.013,\"event\":\"step\",\"port\":\"COM3\",\"schema\":1,\"step\":\"opened\"}\n"
                       "{\"device\":\"/dev/ttyUSB0\",\"event\":\"opened\",\"port\":\"COM3\",\"schema\":1}\n"
                       "{\"bytes\":131202,\"elapsed\":5.04,\"event\":\"progress\",\"port\":\"COM3\",\"schema\":1,\"total\":262404}\n"
                       "{\"bytes\":262404,\"elapsed\":10,\"event\":\"progress\",\"port\":\"COM3\",\"schema\":1,\"total\":262404}\n"
                       "{\"detail\":\"/dev/ttyUSB0\",\"elapsed\":10.5,\"event\":\"step\",\"port\":\"COM3\",\"schema\":1,\"step\":\"closed\"}\n"
                       "{\"event\":\"programming\",\"port\":\"COM3\",\"schema\":1,\"seconds_left\":21}\n"
                       "{\"event\":\"programming\",\"port\":\"COM3\",\"schema\":1,\"seconds_left\":20}\n"
                       "{\"event\":\"programming\",\"port\":\"COM3\",\"schema\":1,\"seconds_left\":19}\n"
                       "{\"bytes\":262404,\"device\":\"/dev/ttyUSB0\",\"event\":\"finished\",\"port\":\"COM3\",\"schema\":1,\"seconds\":31}\n")
                       << QStringLiteral("SHA-256: ab12\n"
                       "COM3: Finished in 31.0 seconds!\n");
}

// Runs one course of events through the reporter for the row's form and compares both captured
// streams in full.
void ReportersTest::eachForm_printsTheCourseOfATransfer()
{
    QFETCH(Form, form);
    QFETCH(QStringList, ports);
    QFETCH(QString, out);
    QFETCH(QString, err);
    CapturedOutput stdOut;
    CapturedOutput stdErr;
    // Each stream has its own file, so what goes to standard output and what goes to standard
    // error can be told apart.
    std::unique_ptr<Cli::Reporter> reporter = reporterFor(form, ports, *stdOut.output, *stdErr.output);

    // The first port's machine takes the whole image; a second one does not open.
    reporter->setImage({QStringLiteral("image.bin"), QStringLiteral("/work/image.bin"), 262404, QStringLiteral("ab12")});
    reporter->imageNote(QStringLiteral("SHA-256: ab12"));
    // The note comes before begin; in each form that prints it, it is the first line.
    reporter->begin();
    const QString first = ports.first();
    // The second argument stays empty here; the station test passes a serial-number text in it.
    reporter->started(first, QString());
    // Steps are told only with --verbose.
    if (verbose(form))
        reporter->step(first, 0.0125, {PortStep::Kind::Opened, QStringLiteral("/dev/ttyUSB0")});
    reporter->opened(first, QStringLiteral("/dev/ttyUSB0"));
    // 131202 is exactly half of 262404, which gives the 50% lines; 5.04 s appears rounded in text
    // and unrounded in JSON.
    reporter->progress(first, 131202, 262404, 5.04);
    reporter->progress(first, 262404, 262404, 10);
    if (verbose(form))
        reporter->step(first, 10.5, {PortStep::Kind::Closed, QStringLiteral("/dev/ttyUSB0")});
    // With true, the line forms print the warning not to turn the machine off and the block form
    // shows "programming its flash".
    reporter->programmingStarted(first, true);
    reporter->programmingLeft(first, 20);
    reporter->programmingLeft(first, 19);
    reporter->ended(first, QStringLiteral("/dev/ttyUSB0"),
                    ending(Machine::Ending::Kind::Finished, QStringLiteral("Finished in 31.0 seconds!"),
                           QStringLiteral("Finished in 31.0 seconds!"), 262404, 31));
    // The summary rows are built by the test, not taken from the reporter; their bytes and seconds
    // match the endings passed to ended.
    QList<Cli::SummaryRow> rows{{first, QStringLiteral("/dev/ttyUSB0"), Machine::Ending::Kind::Finished, 262404, 31}};
    // Only two-port rows get a second port and a summary, which is why the one-port expectations
    // end at the finished message.
    if (ports.size() > 1) {
        const QString second = ports.at(1);
        reporter->started(second, QString());
        // An empty device comes out as null in JSON and as "-" in the table.
        reporter->ended(second, QString(),
                        ending(Machine::Ending::Kind::NotOpened,
                               QStringLiteral("Cannot open COM4: the port does not exist.\nIs it plugged in?"),
                               QStringLiteral("port not opened"), 0, 0.01));
        rows << Cli::SummaryRow{second, QString(), Machine::Ending::Kind::NotOpened, 0, 0.01};
        reporter->summary(rows);
    }

    // Both streams are read only after every call, and each read flushes what is still queued.
    QCOMPARE(stdOut.text(), out);
    QCOMPARE(stdErr.text(), err);
}

// A station on a terminal: each port keeps its one line, drawn over as it
// waits, is attached, flashes and is unplugged; what does not fit in a
// line follows the tally.
void ReportersTest::terminalBlock_keepsOneLinePerStationPort()
{
    CapturedOutput stdOut;
    CapturedOutput stdErr;
    // The options only hold the port list and give the port names; the reporter is handed the
    // ports directly.
    Cli::Options options;
    options.ports = {PortSpec::com(5), PortSpec::com(6)};
    options.wait = true;
    Cli::TerminalBlockReporter reporter(*stdOut.output, *stdErr.output, options.ports);
    reporter.setImage({QStringLiteral("image.bin"), QStringLiteral("/work/image.bin"), 262404, QStringLiteral("ab12")});
    reporter.imageNote(QStringLiteral("SHA-256: ab12"));
    // Before begin each port's place is printed as a full line above the block and its first
    // status is set, so the block opens with both ports waiting.
    for (const QString &port : options.portNames()) {
        reporter.portPlace(port, port + QStringLiteral(" is the adapter plugged in at /dev/serial/by-path/") + port
                               + QStringLiteral(" for this station"),
                           QStringLiteral("/dev/serial/by-path/") + port, QString());
        reporter.waiting(port, Cli::Waiting::FirstMachine);
    }
    // Draws the block for the first time, one line per port in port order.
    reporter.begin();
    // Attached shows the machine's description on its line; started then replaces it with
    // "sending".
    reporter.attached(QStringLiteral("COM5"), QStringLiteral("serial number A1"));
    reporter.started(QStringLiteral("COM5"), QStringLiteral("serial number A1"));
    reporter.opened(QStringLiteral("COM5"), QStringLiteral("/dev/ttyUSB0"));
    reporter.progress(QStringLiteral("COM5"), 262404, 262404, 10);
    reporter.ended(QStringLiteral("COM5"), QStringLiteral("/dev/ttyUSB0"),
                   ending(Machine::Ending::Kind::Finished, QStringLiteral("Finished in 31.0 seconds!"),
                          QStringLiteral("Finished in 31.0 seconds!"), 262404, 31));
    // The Removal wait is appended to the last ending text, not put in its place.
    reporter.waiting(QStringLiteral("COM5"), Cli::Waiting::Removal);
    // The block shows only the first line of the message; the whole message and the line about
    // trying again go to standard error.
    reporter.notReady(QStringLiteral("COM6"), QStringLiteral("Cannot open COM6 (/dev/ttyUSB1): no permission.\nJoin dialout."),
                      false);
    reporter.waiting(QStringLiteral("COM5"), Cli::Waiting::NextMachine);
    // The tally is printed below the block as a plain line.
    reporter.tally(1, 0, 0);

    // The full 20-cell bar, put in for %1 in the expected text.
    const QString bar = QStringLiteral("[####################]");
    QCOMPARE(stdOut.text(),
             QStringLiteral("SHA-256: ab12\n"
                            "COM5 is the adapter plugged in at /dev/serial/by-path/COM5 for this station\n"
                            "COM6 is the adapter plugged in at /dev/serial/by-path/COM6 for this station\n"
                            "\rCOM5  waiting for a machine\033[K\n"
                            "\rCOM6  waiting for a machine\033[K\n"
                            "\033[2A\rCOM5  machine attached: serial number A1\033[K\n"
                            "\rCOM6  waiting for a machine\033[K\n"
                            "\033[2A\rCOM5  sending\033[K\n"
                            "\rCOM6  waiting for a machine\033[K\n"
                            "\033[2A\rCOM5  %1 100% 262404 of 262404 bytes,  10.0 s,   0.0 s left\033[K\n"
                            "\rCOM6  waiting for a machine\033[K\n"
                            "\033[2A\rCOM5  Finished in 31.0 seconds!\033[K\n"
                            "\rCOM6  waiting for a machine\033[K\n"
                            "\033[2A\rCOM5  Finished in 31.0 seconds!; waiting until the machine is unplugged\033[K\n"
                            "\rCOM6  waiting for a machine\033[K\n"
                            "\033[2A\rCOM5  Finished in 31.0 seconds!; waiting until the machine is unplugged\033[K\n"
                            "\rCOM6  not ready: Cannot open COM6 (/dev/ttyUSB1): no permission.\033[K\n"
                            "\033[2A\rCOM5  waiting for the next machine\033[K\n"
                            "\rCOM6  not ready: Cannot open COM6 (/dev/ttyUSB1): no permission.\033[K\n"
                            "1 finished, 0 failed\n")
                 .arg(bar));
    QCOMPARE(stdErr.text(), QStringLiteral("COM6: not ready: Cannot open COM6 (/dev/ttyUSB1): no permission.\n"
                                           "Join dialout.\n"
                                           "trying again when the port changes\n"));
}

QTEST_GUILESS_MAIN(ReportersTest)
#include "tst_reporters.moc"
