// The command-line flasher as a process: whole images over a
// pseudo-terminal and over the simulated USB machine, the exit status of
// each kind of ending, Ctrl+C in the middle of a transfer, --list-ports;
// an output or a terminal that goes away or does not read, the progress
// line's width, a file name that is not text.
//
// Whole images that are not about the process (its signals, a terminal as
// its output, main()) are sent in the test's own process, with the
// programming wait shortened (CommandInProcess); one whole image over a
// serial port waits the real programming time.

#include "CommandInProcess.h"
#include "TestSupport.h"
#include "cli/CliTexts.h"
#include "cli/FlashCommand.h"
#include "common/Texts.h"
#include "common/Translations.h"
#include "cli/ProgressLine.h"
#include "firmware/Fingerprint.h"
#include "common/OutsideText.h"
#include "history/FlashHistory.h"
#include "ports/PortLock.h"
#include "ports/QtSerialControl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QScopeGuard>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The size the program takes for a whole image. Files of any other size are refused unless --yes
// is given, and then they are sent without the programming wait. That is why so many tests send a
// 1000-byte "small" file with --yes: the run ends as soon as the bytes are out, with no 21-second
// wait after them.
constexpr qint64 ImageSize = 262404;

// The outcome of one run of the program. status stays -1 when the run did not end in time or did
// not end normally (killed or ended by a signal), so that a test comparing statuses can tell such
// a run from any exit code the program gives.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// The tests of the command-line program. QTest calls each private slot in order, and calls init()
// before each of them and before each data row. A slot with a _data twin runs once per row that
// the twin adds. Most tests start the real program as a process through start() and finish(); the
// rest run it inside this process through CommandInProcess.
class CliTest : public QObject
{
    Q_OBJECT

private slots:
    // Gives each test its own temporary folder, pseudo-terminal ports and image, and puts back the
    // settings that single tests change.
    void init();
    void wholeImage_overASerialPort();
    void wholeImage_overUsb();
    void historyRow_isWrittenBeforeTheEndingIsTold_data();
    void historyRow_isWrittenBeforeTheEndingIsTold();
    void exitStatus_tellsTheEnding_data();
    void exitStatus_tellsTheEnding();
    void interrupt_stopsReleasesThePortAndSaysWhatWentOut();
    void interrupt_asTheWholeImageGoesOut_endsTheProgrammingWait_data();
    void interrupt_asTheWholeImageGoesOut_endsTheProgrammingWait();
    void listPorts_namesEachPortWithItsDevice();
    void usbChips_plainUsbTakesOnlyASingleChip_data();
    void usbChips_plainUsbTakesOnlyASingleChip();
    void listPorts_namesEachUsbChipBySerialNumber();
    void usbChips_theNameListedIsOneShellWordThatPortTakes_data();
    void usbChips_theNameListedIsOneShellWordThatPortTakes();
    void busyPort_namesTheProgramThatHoldsIt();
    void german_noEnglishSentenceFromPortOrFile_data();
    void german_noEnglishSentenceFromPortOrFile();
    void lockName_thatIsNoLockFile_neverHoldsUpTheProgram_data();
    void lockName_thatIsNoLockFile_neverHoldsUpTheProgram();
    void lockName_aFifoThatComesAndGoes_neverHoldsUpTheProgram_data();
    void lockName_aFifoThatComesAndGoes_neverHoldsUpTheProgram();
    void dryRun_leavesAStaleLockFileAndSaysSo();
    void busyPort_outsideTextIsShownHarmless_data();
    void busyPort_outsideTextIsShownHarmless();
    void lostOutput_theTransferGoesOnToItsEnd_data();
    void lostOutput_theTransferGoesOnToItsEnd();
    void stalledOutput_holdsUpNoTransfer_data();
    void stalledOutput_holdsUpNoTransfer();
    void progressLine_fitsTheWidth_data();
    void progressLine_fitsTheWidth();
    void progressLine_fitsTheTerminal_data();
    void progressLine_fitsTheTerminal();
    void fileName_thatIsNotText_isSentAsItsBytes_data();
    void fileName_thatIsNotText_isSentAsItsBytes();
    void fileName_withControlCharacters_isShownHarmless_data();
    void fileName_withControlCharacters_isShownHarmless();
    void fingerprint_decidesWhetherToSend_data();
    void fingerprint_decidesWhetherToSend();
    void fileRewrittenWhileSent_onlyTheFingerprintedBytesGoOut_data();
    void fileRewrittenWhileSent_onlyTheFingerprintedBytesGoOut();
    void history_recordsEachEnding_data();
    void history_recordsEachEnding();
    void history_twoTransfersAtOnceLeaveTwoWholeRows();
    void history_thatCannotBeWritten_isSaidOnceAndTheFlashFinishes();
    void history_isPrintedAsAlignedText();
    void portVariable_isTheDefaultForPort_data();
    void portVariable_isTheDefaultForPort();
    void usageError_showsWhatWasGivenHarmless_data();
    void usageError_showsWhatWasGivenHarmless();
    void version_nameAndVersionInOneForm_data();
    void version_nameAndVersionInOneForm();
    void help_fitsEightyColumns_data();
    void help_fitsEightyColumns();
    void history_thatIsHeldOrOdd_neverHoldsUpTheFlash_data();
    void history_thatIsHeldOrOdd_neverHoldsUpTheFlash();
    void history_lastRowsOfALongFile();
    void history_csv_givesTheOldFileBackByteForByte_data();
    void history_csv_givesTheOldFileBackByteForByte();
    void history_showsTheRealTransferWhateverItsFieldsHold_data();
    void history_showsTheRealTransferWhateverItsFieldsHold();
    void history_filter_showsOnlyTheRowsThatHoldIt_data();
    void history_filter_showsOnlyTheRowsThatHoldIt();
    void port_aDevicePathNamesThePort_data();
    void port_aDevicePathNamesThePort();
    void listPorts_showsTheStablePath();
    void terminal_withoutCursorMovesForADumbOne_data();
    void terminal_withoutCursorMovesForADumbOne();
    void pipe_onlyTheWholeImageIsAHundredPercent();
    void history_fitsTheTerminal_data();
    void history_fitsTheTerminal();
    void dryRun_checksEverythingAndSendsNothing_data();
    void dryRun_checksEverythingAndSendsNothing();
    void quietAndVerbose_leaveOutOrAddLines_data();
    void quietAndVerbose_leaveOutOrAddLines();
    void hungUsbCall_ctrlCOrSigtermEndsTheProgram_data();
    void hungUsbCall_ctrlCOrSigtermEndsTheProgram();
    void usbWriteFails_thenTheCloseHangs_theFailureIsTheEnding_data();
    void usbWriteFails_thenTheCloseHangs_theFailureIsTheEnding();

private:
    // The rows of the history the program wrote, as a CSV reader sees them.
    QList<QStringList> historyRecords(const QString &stateFolder) const;

    // `outFd`, `errFd`: standard output and error go there instead of to the test.
    QProcess *start(const QStringList &arguments, bool usbSim = false, int outFd = -1,
                    const QString &program = QStringLiteral(CLI_PROGRAM), int errFd = -1);
    // Serves the event loop rather than blocking on the process. On timeout it kills the process
    // and returns a Run with status -1.
    Run finish(QProcess *process, int timeoutMs = 60000);
    // Starts and finishes the program in one step, with the default limit of a minute.
    Run run(const QStringList &arguments, bool usbSim = false) { return finish(start(arguments, usbSim)); }
    // The same in the test's process, with the environment start() gives
    // the program.
    CommandInProcess::Environment environment(bool usbSim) const;
    // Ends an in-process command, then reads what it wrote to its output files.
    Run finish(CommandInProcess &command, int timeoutMs = 60000);
    // Runs the command in this process with the same settings start() gives the process, and
    // returns its outcome.
    Run runInProcess(const QStringList &arguments, bool usbSim = false);

    // Replaced in init(), so the previous test's files are removed along with the old
    // QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_files;
    QString m_state;  // XDG_STATE_HOME of the program
    // FTSIM_RECEIVED in m_files; a '#' gives each chip a file of its own.
    QString m_receivedName = QStringLiteral("received.bin");
    // The folder of COM links and device nodes that FLASH_FIRMWARE_DEVICE_DIR points the program
    // to.
    std::unique_ptr<DeviceFolder> m_devices;
    // A file of ImageSize bytes made by makeImageFile(), which imageBytes() reproduces for
    // comparison.
    QString m_image;
    // The process start() made last. start() replaces it, and destroying a QProcess kills a
    // process that still runs, so a test that needs two processes at once moves the first one out.
    std::unique_ptr<QProcess> m_process;
    QString m_term;  // TERM of the program; null: unset
    // Applied after everything else start() sets, so an entry here wins over the system
    // environment and over the test's own settings.
    QStringList m_environment;  // NAME=VALUE for the program, over everything else
};

// The resets at the end matter because single tests change these members: one test gives each chip
// a file of its own, another unsets TERM or sets it to "dumb", and the German test adds locale
// variables. Without the resets, those changes would carry over into every later test.
void CliTest::init()
{
    // The new folder is made first, and the image, the state folder and the program's simulated
    // files all lie inside it.
    m_files = std::make_unique<QTemporaryDir>();
    m_devices = std::make_unique<DeviceFolder>();
    m_image = makeImageFile(*m_files, ImageSize);
    m_state = m_files->filePath(QStringLiteral("state"));
    m_receivedName = QStringLiteral("received.bin");
    m_term = QStringLiteral("xterm");
    m_environment.clear();
}

// Builds the program's environment from the test's own, points the program at the test's devices
// and state folder, and starts it. Its standard output and error are read through QProcess unless
// outFd or errFd redirect them.
QProcess *CliTest::start(const QStringList &arguments, bool usbSim, int outFd, const QString &program, int errFd)
{
    m_process = std::make_unique<QProcess>();
    // The test's own environment is the base, so variables that a test sets with qputenv before
    // calling run() reach the program. The FTSIM_ ones reach it only when usbSim is true.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FLASH_FIRMWARE_DEVICE_DIR"), m_devices->path());
    // LD_LIBRARY_PATH is removed here and set again only for usbSim. Without usbSim, the simulated
    // USB library is not on the program's search path at all.
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_state);
    // TERM follows m_term alone. init() sets it to "xterm", and a null m_term leaves it unset,
    // which the dumb-terminal test needs.
    env.remove(QStringLiteral("TERM"));
    if (!m_term.isNull())
        env.insert(QStringLiteral("TERM"), m_term);
    // The simulated USB library writes its log of calls, the bytes it received and the chip it
    // opened into m_files, where the tests read them afterwards.
    if (usbSim) {
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(FTSIM_DIR));
        env.insert(QStringLiteral("FTSIM_LOG"), m_files->filePath(QStringLiteral("calls.log")));
        env.insert(QStringLiteral("FTSIM_RECEIVED"), m_files->filePath(m_receivedName));
        env.insert(QStringLiteral("FTSIM_OPENED"), m_files->filePath(QStringLiteral("opened.txt")));
    }
    // Without usbSim, every FTSIM_ variable is dropped. For example, an FTSIM_FAIL that
    // exitStatus_tellsTheEnding sets for a USB row does not reach a run over a serial port. With
    // usbSim, the ones set by the test pass through untouched.
    for (const QString &name : env.keys())
        if (name.startsWith(QLatin1String("FTSIM_")) && !usbSim)
            env.remove(name);
    // Each entry is split at its first '=': "LC_ALL=" sets LC_ALL to an empty value rather than
    // removing it, and a value may itself hold further '=' characters.
    for (const QString &setting : std::as_const(m_environment))
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    m_process->setProcessEnvironment(env);
    // The modifier runs in the child after the fork and before the program starts. Each dup2()
    // points the chosen stream at the test's descriptor, and QProcess's own pipe for that stream
    // then receives nothing, so that part of the Run stays empty. The copy dup2() makes does not
    // carry close-on-exec, so descriptors opened with O_CLOEXEC still reach the program.
    m_process->setChildProcessModifier([outFd, errFd] {
        if (outFd >= 0)
            ::dup2(outFd, STDOUT_FILENO);
        if (errFd >= 0)
            ::dup2(errFd, STDERR_FILENO);
    });
    // program defaults to the command-line program. The shell-word tests start /bin/sh instead,
    // which then runs the program itself.
    m_process->start(program, arguments);
    return m_process.get();
}

// Collects the status and both outputs once the process has ended.
Run CliTest::finish(QProcess *process, int timeoutMs)
{
    Run r;
    // Served, not blocked: the pseudo-terminals' far ends read from the event loop.
    if (!serveUntil([process] { return process->state() == QProcess::NotRunning; }, timeoutMs)) {
        process->kill();
        process->waitForFinished();
        return r;
    }
    // A program ended by a signal gets -1 rather than its exit code, so no test takes a crash for
    // an ending the program chose.
    r.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    // The whole output is read only after the program ends. Tests that watch it while it runs read
    // it themselves, and then add what they read to the Run.
    r.out = QString::fromLocal8Bit(process->readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process->readAllStandardError());
    return r;
}

// The environment that CommandInProcess sets for an in-process run, mirroring start(). A null
// value asks CommandInProcess to unset a variable for the run: TERM when m_term is null, and,
// without usbSim, each FTSIM_ variable the test's environment has. The m_environment settings are
// not part of it.
CommandInProcess::Environment CliTest::environment(bool usbSim) const
{
    CommandInProcess::Environment env{{"FLASH_FIRMWARE_DEVICE_DIR", QFile::encodeName(m_devices->path())},
                                      {"XDG_STATE_HOME", QFile::encodeName(m_state)},
                                      {"TERM", m_term.isNull() ? QByteArray() : m_term.toLocal8Bit()}};
    // With usbSim, the FTSIM_ variables already in the test's environment are kept, so the early
    // return skips the loop that unsets them.
    if (usbSim) {
        env.append({"FTSIM_LOG", QFile::encodeName(m_files->filePath(QStringLiteral("calls.log")))});
        env.append({"FTSIM_RECEIVED", QFile::encodeName(m_files->filePath(m_receivedName))});
        env.append({"FTSIM_OPENED", QFile::encodeName(m_files->filePath(QStringLiteral("opened.txt")))});
        return env;
    }
    // Each FTSIM_ name found gets a null value, which CommandInProcess turns into an unset
    // variable for the run and then puts back afterwards.
    for (const QString &name : QProcessEnvironment::systemEnvironment().keys())
        if (name.startsWith(QLatin1String("FTSIM_")))
            env.append({name.toLocal8Bit(), QByteArray()});
    return env;
}

Run CliTest::finish(CommandInProcess &command, int timeoutMs)
{
    Run r;
    // The status is -1 when the command was not done within timeoutMs.
    r.status = command.finish(timeoutMs);
    // Read after finish(), which has flushed the output queues into the files.
    r.out = command.out();
    r.err = command.err();
    return r;
}

// A false result from start() is not checked here: when the arguments are refused,
// CommandInProcess has already recorded the status, and finish() returns it without running
// anything.
Run CliTest::runInProcess(const QStringList &arguments, bool usbSim)
{
    CommandInProcess command(environment(usbSim));
    command.start(arguments);
    return finish(command);
}

// The only whole image sent over a serial port with the real programming wait, about 21 seconds.
// The program runs as a process, so its time is not scaled.
void CliTest::wholeImage_overASerialPort()
{
    // COM3 becomes a pseudo-terminal whose far end the PtyPeer reads, standing in for the machine.
    PtyPeer &peer = m_devices->addPort(3);
    const Run r = run({QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // Reads whatever the pseudo-terminal still holds, so that received is complete before it is
    // compared.
    peer.drain();
    QCOMPARE(peer.received, imageBytes(ImageSize));
    // Not a terminal: plain progress lines, the programming countdown, the report.
    QVERIFY2(r.out.contains(QStringLiteral("100% 262404 of 262404 bytes in ")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("Do not TURN OFF the machine now!")));
    QVERIFY(r.out.contains(QStringLiteral("Programming: 1 s left")));
    QVERIFY2(r.out.trimmed().endsWith(QStringLiteral(".0 seconds!")), qPrintable(r.out));
    // "Finished in 2" matches a total in the twenties of seconds, which the 21-second programming
    // wait plus the transfer gives.
    QVERIFY(r.out.contains(QStringLiteral("Finished in 2")));  // about 21 seconds in all
}

// In-process over the simulated USB library, so the programming wait is scaled down to 0.21 s.
// With usbSim, FTSIM_RECEIVED names received.bin, the file the simulated library writes the bytes
// it was sent to.
void CliTest::wholeImage_overUsb()
{
    const Run r = runInProcess({m_image}, true);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile received(m_files->filePath(QStringLiteral("received.bin")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QVERIFY(received.readAll() == imageBytes(ImageSize));
    QVERIFY(r.out.contains(QStringLiteral("Finished in ")));
}

// Whoever hears of a machine's ending first (here the test, connected
// before the command itself) finds its row handed to the history already.
void CliTest::historyRow_isWrittenBeforeTheEndingIsTold_data()
{
    // One row ends the transfer normally; the other makes it fail.
    QTest::addColumn<QString>("ending");
    QTest::newRow("finished") << "finished";
    QTest::newRow("failed") << "failed";
}

// The hook is installed before start(), so its slot on Machine::ended is connected before the
// command's own and runs first. The history's rows are read inside that slot, and the one row must
// already carry the ending.
void CliTest::historyRow_isWrittenBeforeTheEndingIsTold()
{
    QFETCH(QString, ending);
    PtyPeer &peer = m_devices->addPort(3);
    // 20000 bytes is not the whole-image size, so with --yes the run ends without a programming
    // wait.
    const QString small = makeImageFile(*m_files, 20000, QStringLiteral("small.bin"));
    CommandInProcess command(environment(false));
    QStringList rowsAtEnding;
    command.onEachMachine([&rowsAtEnding](Machine &machine, const Machine::Parts &parts) {
        QObject::connect(&machine, &Machine::ended, &machine, [&rowsAtEnding, parts] {
            // The row has to be in rows() when this slot runs. rowsAtEnding collects the endings
            // of all rows found at that moment.
            parts.history->finish(5000);
            for (const HistoryRow &row : parts.history->rows())
                rowsAtEnding << row.ending;
        });
    });
    // For the failed row, the peer stops reading so the transfer stalls, and the line is hung up
    // after 300 ms. The failure then ends the run with status 5.
    if (ending == QLatin1String("failed")) {
        peer.setReading(false);
        QTimer::singleShot(300, this, [&peer] { peer.hangUp(); });
    }
    command.start({QStringLiteral("--yes"), QStringLiteral("--port"), QStringLiteral("COM3"), small});
    const Run r = finish(command);
    QCOMPARE(r.status, ending == QLatin1String("finished") ? 0 : 5);
    // Exactly one row, with the ending of this run: the row was handed to the history before any
    // other listener heard of the ending.
    QCOMPARE(rowsAtEnding, QStringList{ending});
}

// Statuses, as the rows use them: 2 arguments not understood, 3 a file refused, 4 a port that does
// not open, 5 a transfer that failed, 0 finished. Elsewhere, 6 is a run stopped by Ctrl+C.
// "@image", "@small" and "@empty" are placeholders that the test replaces with the files it makes
// for the row.
void CliTest::exitStatus_tellsTheEnding_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("usbSim");
    // fail goes into FTSIM_FAIL and names the simulated library call that fails. It takes effect
    // only in the usbSim rows. A failing open gives 4; a failing write, once sending has begun,
    // gives 5.
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    const QString image = QStringLiteral("@image");
    const QString small = QStringLiteral("@small");
    // Usage errors, status 2, each with the sentence that names the mistake.
    QTest::newRow("no file") << QStringList{} << false << QByteArray() << 2 << "no firmware file given";
    QTest::newRow("unknown port") << QStringList{"--port", "COM12", image} << false << QByteArray() << 2
                                  << "--port takes usb, usb:SERIAL, usb@PATH, COM1 to COM9 or a device path";
    QTest::newRow("same port twice") << QStringList{"--port", "COM3", "--port", "com3", image} << false << QByteArray()
                                     << 2 << "--port COM3 is named twice";
    QTest::newRow("station that lists") << QStringList{"--wait", "--list-ports"} << false << QByteArray() << 2
                                        << "--list-ports and --wait do not go together";
    QTest::newRow("plain usb beside a named chip") << QStringList{"--port", "usb", "--port", "usb:A1B2", image} << false
                                                   << QByteArray() << 2 << "--port usb cannot go with another USB port";
    QTest::newRow("settling time without the station") << QStringList{"--settle", "2", image} << false << QByteArray()
                                                       << 2 << "--settle goes with --wait";
    QTest::newRow("settling time not a number") << QStringList{"--wait", "--settle", "soon", image} << false
                                                << QByteArray() << 2 << "--settle takes a number of seconds";
    QTest::newRow("settling time negative") << QStringList{"--wait", "--settle", "-1", image} << false << QByteArray()
                                            << 2 << "--settle takes a number of seconds";
    QTest::newRow("quiet and verbose") << QStringList{"-q", "--verbose", image} << false << QByteArray() << 2
                                       << "--quiet and --verbose do not go together";
    QTest::newRow("unknown option") << QStringList{"--fast", image} << false << QByteArray() << 2 << "Unknown option 'fast'";
    // A file that cannot be read is refused with why, and nothing more.
    QTest::newRow("missing file") << QStringList{"/nonexistent/image.bin"} << false << QByteArray() << 3
                                  << "The firmware file \"/nonexistent/image.bin\" cannot be read: No such file or "
                                     "directory.\n";
    QTest::newRow("empty file") << QStringList{"--port", "COM3", "@empty"} << false << QByteArray() << 3
                                << "The firmware file \"@empty\" cannot be read: the file is empty.\n";
    // No question that nobody answers: what --yes does instead.
    QTest::newRow("wrong size") << QStringList{"--port", "COM3", small} << false << QByteArray() << 3
                                << "has diffirent size than it should ( 1000 bytes, when it should be 262404 "
                                   "bytes).\nNothing was sent. Give --yes to send it anyway.";
    QTest::newRow("wrong size with --yes") << QStringList{"--port", "COM3", "--yes", small} << false << QByteArray()
                                           << 0 << QString();
    QTest::newRow("port not there") << QStringList{"--port", "COM4", image} << false << QByteArray() << 4
                                    << "Cannot open COM4";
    QTest::newRow("usb device not found") << QStringList{image} << true << QByteArray("FT_Open") << 4
                                          << "USB Error! Please check the USB cable again!";
    QTest::newRow("usb write fails") << QStringList{image} << true << QByteArray("FT_Write@3") << 5
                                     << "USB Error! Please check the USB cable again!";
}

void CliTest::exitStatus_tellsTheEnding()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, usbSim);
    QFETCH(QByteArray, fail);
    QFETCH(int, status);
    QFETCH(QString, says);
    // Only COM3 is made, so the rows that name COM4 find no port and end with 4.
    m_devices->addPort(3);
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    const QString empty = makeImageFile(*m_files, 0, QStringLiteral("empty.bin"));
    arguments.replaceInStrings(QStringLiteral("@image"), m_image);
    arguments.replaceInStrings(QStringLiteral("@small"), small);
    arguments.replaceInStrings(QStringLiteral("@empty"), empty);
    // The expected message quotes the empty file's path, so only that placeholder needs replacing
    // in it.
    says.replace(QLatin1String("@empty"), empty);
    // Set in the test's own environment, from where start() passes it on to usbSim runs. It is
    // unset right after, so later runs never see it.
    if (!fail.isEmpty())
        qputenv("FTSIM_FAIL", fail);
    const Run r = run(arguments, usbSim);
    qunsetenv("FTSIM_FAIL");
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
}

// Ctrl+C in the middle of a serial transfer: status 6, a count of the bytes that went out, the
// machine holding only a leading part of the image, and the port free for another program at once.
void CliTest::interrupt_stopsReleasesThePortAndSaysWhatWentOut()
{
    PtyPeer &peer = m_devices->addPort(3);
    // The machine stops reading, so the transfer is surely under way when
    // Ctrl+C comes.
    peer.setReading(false);
    QProcess *p = start({QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    // Once "Sending " shows, the program is writing to a line that no longer takes bytes.
    // readAllStandardOutput() consumes what it returns, which is enough here because only that one
    // word is awaited.
    QVERIFY(serveUntil([p] { return p->readAllStandardOutput().contains("Sending "); }, 10000));
    // The 300 ms let the pseudo-terminal fill, so the SIGINT comes while a write is held up.
    QTest::qWait(300);
    QVERIFY(p->state() == QProcess::Running);
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(p, 10000);
    QVERIFY2(r.status == 6, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(QStringLiteral("Aborted by User! ")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral(" of 262404 bytes went out")));
    // Reading again only now collects what was left in the pseudo-terminal, so received is exactly
    // what reached the line before the stop.
    peer.setReading(true);
    peer.drain();
    QVERIFY(peer.received.size() > 0 && peer.received.size() < ImageSize);
    // Whatever went out is a leading part of the image, with no byte out of place.
    QCOMPARE(peer.received, imageBytes(ImageSize).left(peer.received.size()));
    // A fresh serial control opening COM3 shows that the program's lock and open descriptor are
    // gone after the stop.
    QtSerialControl other(m_devices->path());
    other.setCommPort(3);
    other.setPortOpen(true);
    QVERIFY(other.portOpen());
}

void CliTest::interrupt_asTheWholeImageGoesOut_endsTheProgrammingWait_data()
{
    // When Ctrl+C (or SIGTERM) comes, as the machine's engine tells it.
    QTest::addColumn<QString>("when");
    // When the last chunk is handed over with its count, taken, equal to the whole image.
    QTest::newRow("as the last chunk is taken") << "last chunk";
    // When the engine's loop of writes ends and the line is still sending the last bytes.
    QTest::newRow("as the last bytes drain to the line") << "draining";
    // When the machine starts its programming wait.
    QTest::newRow("as the programming wait begins") << "programming";
}

// Ctrl+C once the last chunk is on its way cannot keep the image from the
// machine, but it ends the programming wait: the program does not wait the
// half minute out and says that the machine has the whole firmware.
void CliTest::interrupt_asTheWholeImageGoesOut_endsTheProgrammingWait()
{
    // Runs in-process, so the test can connect to the machine's own signals and call interrupt()
    // from inside them, at exactly the moment the row names.
    QFETCH(QString, when);
    PtyPeer &peer = m_devices->addPort(3);
    CommandInProcess command(environment(false));
    command.onEachMachine([&command, when](Machine &machine, const Machine::Parts &) {
        // The command reference stays valid while the machine exists, because the machine is made
        // by that command and ends with it.
        auto interrupt = [&command] { command.command().interrupt(); };
        if (when == QLatin1String("last chunk")) {
            QObject::connect(&machine, &Machine::chunkTaken, &machine, [interrupt](const QByteArray &, qint64 taken) {
                // taken counts the bytes handed over so far, so only the final chunk matches
                // ImageSize.
                if (taken == ImageSize)
                    interrupt();
            });
        } else if (when == QLatin1String("draining")) {
            QObject::connect(machine.engine(), &TransferEngine::loopEnded, &machine, interrupt);
        } else {
            QObject::connect(&machine, &Machine::programmingStarted, &machine, interrupt);
        }
    });
    command.start({QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    const Run r = finish(command);
    QVERIFY2(r.status == 6, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    // The program says the machine has the whole firmware, in the words of
    // Texts::stoppedInProgrammingWait(), and does not report "Finished in".
    QVERIFY2(r.err.contains(Texts::stoppedInProgrammingWait()), qPrintable(r.err));
    QVERIFY2(!r.out.contains(QStringLiteral("Finished in ")), qPrintable(r.out));
    peer.drain();
    QCOMPARE(peer.received, imageBytes(ImageSize));
    // A single history row, with "stopped" as its ending, looked up by the column's name in
    // FlashHistory::Columns.
    const QList<QStringList> rows = historyRecords(m_state);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.constFirst().value(FlashHistory::Columns.indexOf(QStringLiteral("ending"))),
             QStringLiteral("stopped"));
}

void CliTest::listPorts_namesEachPortWithItsDevice()
{
    // slavePath() is the pseudo-terminal device the port's link leads to, which the listing shows
    // beside the link.
    const QString com2 = m_devices->addPort(2).slavePath();
    const QString com5 = m_devices->addPort(5).slavePath();
    // Links that lead round in a loop make no port, as links to nowhere.
    m_devices->addLink(QStringLiteral("com3"), QStringLiteral("com3"));
    // com4 and com6 point at each other, and com3 at itself, so none of the three ever reaches a
    // device.
    m_devices->addLink(QStringLiteral("com4"), QStringLiteral("com6"));
    m_devices->addLink(QStringLiteral("com6"), QStringLiteral("com4"));
    const Run r = run({QStringLiteral("--list-ports")});
    QCOMPARE(r.status, 0);
    // At least COM2, COM5 and one USB line are expected, in that order, with two spaces after the
    // port name.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(r.out));
    for (const QString &line : lines)
        QVERIFY2(!line.startsWith(QLatin1String("COM3")) && !line.startsWith(QLatin1String("COM4"))
                     && !line.startsWith(QLatin1String("COM6")),
                 qPrintable(r.out));
    // The line format: the COM name, two spaces, the device, and the link it was found through.
    QCOMPARE(lines[0], QStringLiteral("COM2  %1 (linked as %2/com2)").arg(com2, m_devices->path()));
    QCOMPARE(lines[1], QStringLiteral("COM5  %1 (linked as %2/com5)").arg(com5, m_devices->path()));
    QVERIFY(lines[2].startsWith(QStringLiteral("USB  ")));
}

// FTSIM_DEVICES holds one chip per ';'-separated entry, with its serial number before the comma
// and its description after it, as the listing lines of the tests show them. USB paths 1-1, 1-2
// follow the order of the entries.
const QByteArray TwoChips = "A1B2C3D4,FT232R USB UART;B5C6D7E8,FT230X Basic UART";

// A missing file and an empty file both give an empty QByteArray. The callers take either one as
// "nothing opened" or "nothing received".
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CliTest::usbChips_plainUsbTakesOnlyASingleChip_data()
{
    // Each row sends a 1000-byte image with --yes, so a run that opens a chip ends as soon as the
    // bytes are out.
    QTest::addColumn<QByteArray>("devices");  // FTSIM_DEVICES
    QTest::addColumn<QString>("port");        // empty: no --port
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("opened");      // the chip that got the image; empty: none
    QTest::addColumn<QStringList>("says");    // on standard error

    const QByteArray oneChip = "A1B2C3D4,FT232R USB UART";
    // With two chips and no chip named, the program refuses and lists each chip with the --port
    // name that picks it: usb: and the chip's serial number.
    const QStringList refused{
        "2 FTDI USB chips are attached, and it is not known which one is the machine, so nothing was sent.",
        "--port usb:SERIAL",
        "\n  usb:A1B2C3D4  FT232R USB UART, serial number A1B2C3D4, USB path 1-1 (0403:6001)",
        "\n  usb:B5C6D7E8  FT230X Basic UART, serial number B5C6D7E8, USB path 1-2 (0403:6001)"};
    // Both chips carry the same serial number, so it names neither of them. They are listed by
    // their USB paths (usb@1-1, usb@1-2) instead.
    const QByteArray sharedSerial = "DUP001,FT232R USB UART;DUP001,FT230X Basic UART";
    const QStringList byPlace{
        "\n  usb@1-1  FT232R USB UART, serial number DUP001, USB path 1-1 (0403:6001)",
        "\n  usb@1-2  FT230X Basic UART, serial number DUP001, USB path 1-2 (0403:6001)"};
    QTest::newRow("one chip, plain usb") << oneChip << QString() << 0 << "A1B2C3D4" << QStringList();
    QTest::newRow("one chip, named") << oneChip << "usb:A1B2C3D4" << 0 << "A1B2C3D4" << QStringList();
    QTest::newRow("two chips, no --port") << TwoChips << QString() << 4 << QString() << refused;
    QTest::newRow("two chips, --port usb") << TwoChips << "usb" << 4 << QString() << refused;
    QTest::newRow("two chips, the second named") << TwoChips << "usb:B5C6D7E8" << 0 << "B5C6D7E8" << QStringList();
    // The "USB:" prefix is taken whatever its case.
    QTest::newRow("two chips, the first named") << TwoChips << "USB:A1B2C3D4" << 0 << "A1B2C3D4" << QStringList();
    QTest::newRow("a chip that is not attached")
        << TwoChips << "usb:ZZ99" << 4 << QString()
        << QStringList{"No FTDI USB chip with the serial number ZZ99 is attached (FT_OpenEx returned 2, "
                       "FT_DEVICE_NOT_FOUND)"};
    // "usb:" with nothing after it is a usage error, status 2, and no chip is opened.
    QTest::newRow("usb: without a serial number")
        << TwoChips << "usb:" << 2 << QString() << QStringList{"--port usb: takes the serial number of an FTDI chip"};
    // A serial number two chips share names neither: nothing is opened, and
    // the chips it fits are listed by their places.
    QTest::newRow("a serial number two chips share")
        << sharedSerial << "usb:DUP001" << 4 << QString()
        << QStringList{"2 FTDI USB chips carry the serial number DUP001, so it does not tell which one is the "
                       "machine, and nothing was sent. Name the machine's chip by its USB path with --port usb@PATH:"}
               + byPlace;
    QTest::newRow("plain usb, two chips sharing a serial number")
        << sharedSerial << "usb" << 4 << QString() << QStringList{"2 FTDI USB chips are attached"} + byPlace;
    // Chips without serial numbers are listed with "(none)" and by their places.
    QTest::newRow("plain usb, two chips without serial numbers")
        << QByteArray(",FT232R USB UART;,FT232R USB UART") << "usb" << 4 << QString()
        << QStringList{"\n  usb@1-2  FT232R USB UART, serial number (none), USB path 1-2 (0403:6001)"};
    QTest::newRow("a place where no chip is")
        << sharedSerial << "usb@1-5" << 4 << QString()
        << QStringList{"No FTDI USB chip is plugged in at USB path 1-5."};
    // "1.2" is no USB path in the form the program takes, so this is a usage error rather than a
    // chip that is not found.
    QTest::newRow("usb@ with no USB path") << sharedSerial << "usb@1.2" << 2 << QString()
                                           << QStringList{"--port usb@ takes the USB path of an FTDI chip"};
    // A tab in a serial number makes the name a usage error.
    QTest::newRow("a control character in a serial number")
        << TwoChips << "usb:A1B2\tC3D4" << 2 << QString() << QStringList{"--port usb: takes the serial number"};
}

// Runs the program over the simulated library with the row's chips, then checks the status, what
// standard error says, which chip's serial number the simulated library recorded as opened, and
// the bytes that chip received.
void CliTest::usbChips_plainUsbTakesOnlyASingleChip()
{
    QFETCH(QByteArray, devices);
    QFETCH(QString, port);
    QFETCH(int, status);
    QFETCH(QString, opened);
    QFETCH(QStringList, says);
    // Of another size, so that no programming wait follows.
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    QStringList arguments{QStringLiteral("--yes"), small};
    // An empty port leaves --port out, so the program chooses by itself.
    if (!port.isEmpty())
        arguments = QStringList{QStringLiteral("--port"), port} + arguments;
    // Set in the test's environment for this one run, from where start() passes it to the usbSim
    // process.
    qputenv("FTSIM_DEVICES", devices);
    const Run r = run(arguments, true);
    qunsetenv("FTSIM_DEVICES");
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    for (const QString &part : says)
        QVERIFY2(r.err.contains(part), qPrintable(QStringLiteral("\"%1\" not in: %2").arg(part, r.err)));
    // opened.txt holds the serial number of the chip the simulated library opened. It is empty or
    // missing when none was opened.
    QCOMPARE(QString::fromLatin1(fileBytes(m_files->filePath(QStringLiteral("opened.txt"))).trimmed()), opened);
    const QByteArray received = fileBytes(m_files->filePath(QStringLiteral("received.bin")));
    if (opened.isEmpty()) {
        QCOMPARE(received.size(), 0);
    } else {
        QVERIFY(received == imageBytes(1000));
        // The history names the chip that got the image, when it was named.
        const QList<QStringList> rows = historyRecords(m_state);
        QCOMPARE(rows.size(), 1);
        // Only a chip named by its serial number has that number in the history's device column
        // (6).
        if (port.contains(QLatin1Char(':')))
            QVERIFY2(rows.constFirst().value(6).contains(QStringLiteral("serial number ") + opened),
                     qPrintable(rows.constFirst().join(QLatin1Char(','))));
    }
}

void CliTest::listPorts_namesEachUsbChipBySerialNumber()
{
    // The third chip has an empty description, which the listing replaces with a generic one.
    qputenv("FTSIM_DEVICES", "A1B2C3D4,FT232R USB UART;B5C6D7E8,FT230X Basic UART;C9D0E1F2,");
    const Run r = run({QStringLiteral("--list-ports")}, true);
    qunsetenv("FTSIM_DEVICES");
    QCOMPARE(r.status, 0);
    // Only the lines for USB, each starting with "USB" and two spaces. The last of them names the
    // driver library.
    const QStringList usbLines = r.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^USB  ")));
    QCOMPARE(usbLines, (QStringList{
        "USB  usb:A1B2C3D4  FT232R USB UART, serial number A1B2C3D4, USB path 1-1 (0403:6001)",
        "USB  usb:B5C6D7E8  FT230X Basic UART, serial number B5C6D7E8, USB path 1-2 (0403:6001)",
        "USB  usb:C9D0E1F2  FTDI chip, serial number C9D0E1F2, USB path 1-3 (0403:6001)",
        QStringLiteral("USB  driver: libftd2xx.so")}));
    // Listing opens no chip: opened.txt stays empty.
    QVERIFY(fileBytes(m_files->filePath(QStringLiteral("opened.txt"))).isEmpty());
}

void CliTest::usbChips_theNameListedIsOneShellWordThatPortTakes_data()
{
    // Each row checks the --port name that --list-ports gives one chip: listed is the text after
    // "USB  " on that chip's line, quoted for a shell where needed. chip is the entry's index in
    // FTSIM_DEVICES, which is also its index among the USB lines.
    QTest::addColumn<QByteArray>("devices");  // FTSIM_DEVICES
    QTest::addColumn<int>("chip");            // the one flashed, by its place in the list
    QTest::addColumn<QString>("listed");      // its name, as --list-ports shows it

    // With a serial number shared, the chip is named by its USB path.
    QTest::newRow("serial numbers shared") << QByteArray("DUP001,FT232R USB UART;DUP001,FT232R USB UART") << 1
                                           << "usb@1-2";
    QTest::newRow("no serial numbers") << QByteArray(",FT232R USB UART;,FT230X Basic UART") << 0 << "usb@1-1";
    // A chip whose serial number is its own keeps the usb: name even beside chips that share one.
    QTest::newRow("a serial number of its own beside shared ones")
        << QByteArray("DUP001,FT232R USB UART;C9D0E1F2,FT232R USB UART;DUP001,FT232R USB UART") << 1
        << "usb:C9D0E1F2";
    QTest::newRow("behind a hub") << QByteArray("DUP001,FT232R USB UART,0x1123;DUP001,FT232R USB UART,0x1124") << 1
                                  << "usb@1-1.2.4";
    // A space makes the name a single-quoted shell word.
    QTest::newRow("a serial number with a space") << QByteArray("A B,FT232R USB UART;C9D0E1F2,FT232R USB UART") << 0
                                                  << "'usb:A B'";
    QTest::newRow("a serial number with an accent")
        << QByteArray("caf\xc3\xa9,FT232R USB UART;C9D0E1F2,FT232R USB UART") << 0 << QString::fromUtf8("usb:café");
    // Listed with the bytes that are not UTF-8 as \xHH, which --port
    // reads back to those bytes.
    QTest::newRow("a serial number that is not UTF-8")
        << QByteArray("caf\xe9,FT232R USB UART;C9D0E1F2,FT232R USB UART") << 0 << "'usb:caf\\xe9'";
    // A single quote inside is written as '\'' within single quotes, the usual way of quoting a
    // quote in a shell word.
    QTest::newRow("a serial number with shell characters")
        << QByteArray("O'K$1;C9D0E1F2,FT232R USB UART;A1B2C3D4,FT232R USB UART") << 0 << "'usb:O'\\''K$1'";
}

// Lists the chips, checks how the row's chip is named, then hands that name to a shell as typed
// text. The image must reach that chip and no other.
void CliTest::usbChips_theNameListedIsOneShellWordThatPortTakes()
{
    QFETCH(QByteArray, devices);
    QFETCH(int, chip);
    QFETCH(QString, listed);
    // With the '#', the simulated library writes each chip's bytes to received-N.bin, where N is
    // the chip's index in FTSIM_DEVICES, as the loop at the end reads them.
    m_receivedName = QStringLiteral("received-#.bin");
    qputenv("FTSIM_DEVICES", devices);
    const Run list = run({QStringLiteral("--list-ports")}, true);
    QCOMPARE(list.status, 0);
    const QStringList usbLines =
        list.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^USB  \\S")));
    QVERIFY2(usbLines.size() > chip, qPrintable(list.out));
    QVERIFY2(usbLines[chip].startsWith(QStringLiteral("USB  %1  ").arg(listed)), qPrintable(usbLines[chip]));

    // The name as listed, typed into a shell after --port.
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    // listed is placed in the script unquoted, so the shell itself undoes its quoting. "$0" is the
    // program and "$1" the image, both passed as separate arguments so that they need no quoting.
    const Run r = finish(start({QStringLiteral("-c"), QStringLiteral("exec \"$0\" --yes --port %1 \"$1\"").arg(listed),
                                QStringLiteral(CLI_PROGRAM), small},
                               true, -1, QStringLiteral("/bin/sh")));
    qunsetenv("FTSIM_DEVICES");
    QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    const QStringList chips = QString::fromUtf8(devices).split(QLatin1Char(';'));
    // Only the row's chip got the 1000 bytes; every other chip's file is missing or empty.
    for (int i = 0; i < chips.size(); ++i) {
        const QByteArray received = fileBytes(m_files->filePath(QStringLiteral("received-%1.bin").arg(i)));
        if (i == chip)
            QVERIFY(received == imageBytes(1000));
        else
            QCOMPARE(received.size(), 0);
    }
}

// The test holds COM5 with an exclusive flock() on its device, so the program finds it in use by
// the test's own process.
void CliTest::busyPort_namesTheProgramThatHoldsIt()
{
    // This test holds the port by flock(), as terminal programs do.
    const QString device = m_devices->addPort(5).slavePath();
    // O_NOCTTY, so opening the pseudo-terminal does not make it the test's controlling terminal.
    const int holder = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const Run r = run({QStringLiteral("--port"), QStringLiteral("COM5"), m_image});
    ::close(holder);
    QCOMPARE(r.status, 4);
    // The holder is named by the first 15 characters of the test's name, because the kernel keeps
    // process names cut to that length, followed by the test's process id.
    const QString held = QStringLiteral("%1 is held by %2 (process %3).")
                             .arg(device, QCoreApplication::applicationName().left(15))
                             .arg(QCoreApplication::applicationPid());
    QVERIFY2(r.err.contains(held), qPrintable(r.err));
}

namespace {
// The sentences `make` gives, in English (the words of the text headers,
// with no catalogue loaded) and in German (with the program's German
// catalogue loaded into this test for the moment).
struct InTwoLanguages
{
    // Index for index, the same texts as english.
    QStringList english;
    QStringList german;
};
// Calls make twice: once with no catalogue, then with the German catalogue installed. The
// catalogue is removed again before returning, so the rest of the test stays in English. german
// stays empty when the catalogue does not load, which the caller checks.
InTwoLanguages inEnglishAndGerman(const std::function<QStringList()> &make)
{
    InTwoLanguages texts;
    texts.english = make();
    QTranslator german;
    if (german.load(QStringLiteral("flash-firmware_de"), Translations::catalogueFolder())) {
        QCoreApplication::installTranslator(&german);
        texts.german = make();
        QCoreApplication::removeTranslator(&german);
    }
    return texts;
}
}  // namespace

// The program run in German on a port that is not there (sending, and a
// dry run, which adds the progress line's words), a port that another
// program holds, and a file of another size without --yes: each message
// it prints is the German one, and none of the English ones shows.
void CliTest::german_noEnglishSentenceFromPortOrFile_data()
{
    // situation chooses both the program's setup and the texts expected from it. "missing" names a
    // port that is not there.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("port not there") << "missing" << QStringList{"--port", "COM4", "@image"} << 4;
    QTest::newRow("port not there, dry run") << "missing" << QStringList{"--dry-run", "--port", "COM4", "@image"} << 4;
    QTest::newRow("port held by another program") << "busy" << QStringList{"--port", "COM5", "@image"} << 4;
    QTest::newRow("file of another size") << "another size" << QStringList{"--port", "COM3", "@small"} << 3;
}

// Runs the program in German and checks its output against the texts made in both languages,
// English and German, for the row's situation.
void CliTest::german_noEnglishSentenceFromPortOrFile()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    // LANGUAGE and LANG ask for German. LC_ALL and LC_MESSAGES are set empty, which counts as
    // unset, so the test's own locale settings cannot override LANG.
    m_environment = QStringList{QStringLiteral("LANGUAGE=de"), QStringLiteral("LANG=de_DE.UTF-8"),
                                QStringLiteral("LC_ALL="), QStringLiteral("LC_MESSAGES=")};
    m_devices->addPort(3);
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    arguments.replaceInStrings(QStringLiteral("@image"), m_image);
    arguments.replaceInStrings(QStringLiteral("@small"), small);
    // A dry run adds the "port not opened" and "dry run over" texts that it prints besides the
    // open error.
    const bool dryRun = arguments.contains(QStringLiteral("--dry-run"));

    // This test holds COM5 by flock(), as terminal programs do.
    int holder = -1;
    // Closes the holder whatever way the test leaves, including a failed check that returns early.
    auto release = qScopeGuard([&holder] {
        if (holder >= 0)
            ::close(holder);
    });
    QString device;
    if (situation == QLatin1String("busy")) {
        device = m_devices->addPort(5).slavePath();
        holder = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }

    // What the program says in this situation, and the shorter texts it is
    // made of that would show on their own if left untranslated.
    const InTwoLanguages said = inEnglishAndGerman([&] {
        QStringList texts;
        if (situation == QLatin1String("missing")) {
            texts << Texts::cannotOpen(QStringLiteral("COM4"), Texts::PortDoesNotExist);
            if (dryRun)
                texts << Texts::portNotOpened(QStringLiteral("COM4")) << CliTexts::DryRunOver;
            texts << Texts::PortDoesNotExist;
        } else if (situation == QLatin1String("busy")) {
            texts << Texts::cannotOpen(QStringLiteral("COM5"), device, Texts::PortInUse)
                  << Texts::portHeldByProcess(device, QCoreApplication::applicationName().left(15),
                                              QCoreApplication::applicationPid())
                  << Texts::PortInUse;
        } else {
            // " 1000", with its leading blank, is the size as the wrong-size message writes it.
            texts << Texts::wrongSize(small, QStringLiteral(" 1000")) << Texts::NothingSent << CliTexts::GiveYes;
        }
        return texts;
    });
    // Without the catalogue, every check below would pass without anything being translated.
    QVERIFY2(!said.german.isEmpty(), "the German catalogue is not there");

    const Run r = run(arguments);
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    const QString output = r.out + r.err;
    // For each text, the German form must differ from the English, and the English form must
    // appear nowhere in the output.
    for (int i = 0; i < said.english.size(); ++i) {
        QVERIFY2(said.german[i] != said.english[i], qPrintable(QStringLiteral("not translated: ") + said.english[i]));
        QVERIFY2(!output.contains(said.english[i]),
                 qPrintable(QStringLiteral("English \"%1\" in:\n%2").arg(said.english[i], output)));
    }
    // The first is the program's own message of the situation, whole.
    QVERIFY2(output.contains(said.german.constFirst()),
             qPrintable(QStringLiteral("no \"%1\" in:\n%2").arg(said.german.constFirst(), output)));
    // Fragments of English sentences that could come from texts not listed above, looked for
    // without regard to case.
    for (const char *english : {"the port", "Cannot open", "does not exist", "could not be opened", "in use",
                                "Nothing was sent", "size than it should", "anyway"})
        QVERIFY2(!output.contains(QLatin1String(english), Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("English \"%1\" in:\n%2").arg(QLatin1String(english), output)));
}

// Defined further down. Declared here for the tests between this line and that definition.
QString lockFileOf(const QString &device);

// Each row writes a lock file naming one holder, or holds the device with flock() when lockNames
// is empty, and runs a process under the name in process. The expected message quotes what came
// from outside with its control characters escaped.
void CliTest::busyPort_outsideTextIsShownHarmless_data()
{
    // What a lock file's line names besides the process id ("": no lock
    // file; the process holds the port by flock()), the name of that
    // process, and the part of standard error that tells of them.
    QTest::addColumn<QByteArray>("lockNames");
    QTest::addColumn<QByteArray>("process");
    QTest::addColumn<QString>("expected");  // %1 the device, %2 the process id, %3 the lock file
    // The same escape sequences in the lock file's names and in the process's name. The message
    // quotes the lock file's names.
    QTest::newRow("OSC title and CSI clear-screen in a lock file")
        << QByteArray("\x1b]0;owned\x07\x1b[2J") << QByteArray("\x1b]0;owned\x07\x1b[2J")
        << "the port is in use by \\x1b]0;owned\\x07\\x1b[2J (process %2, lock file %3).";
    // When the lock names one program and its process runs another, the message tells both, and
    // tells how to get rid of a stale lock file.
    QTest::newRow("a lock naming minicom whose process now runs sleep")
        << QByteArray("minicom") << QByteArray("sleep")
        << "the port is in use by process %2, which now runs sleep, though the lock file %3 names minicom; if "
           "minicom has ended, delete the lock file.";
    QTest::newRow("escape sequences, CR and newline in the holder's name")
        << QByteArray() << QByteArray("\x1b[2J\x1b[H\r\nDone")
        << "%1 is held by \\x1b[2J\\x1b[H\\r\\nDone (process %2).";
}

// Sets up the holder the row describes, runs the program on COM5, and checks that the message is
// exactly as expected and holds no raw control characters.
void CliTest::busyPort_outsideTextIsShownHarmless()
{
    QFETCH(QByteArray, lockNames);
    QFETCH(QByteArray, process);
    QFETCH(QString, expected);
    const QString device = m_devices->addPort(5).slavePath();
    const QString lockFile = lockFileOf(device);
    // Given the device only when no lock file is written, so that the port is found held through
    // the device itself.
    NamedProcess holder(process, lockNames.isEmpty() ? device : QString());
    QVERIFY(holder.pid() > 0);
    if (!lockNames.isEmpty()) {
        QFile lock(lockFile);
        // NewOnly refuses a lock file that already exists. The system's lock folder may also be
        // closed to this user, and either way the test is skipped instead of failing.
        if (!lock.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            QSKIP(qPrintable(QStringLiteral("the lock file %1 cannot be written here").arg(lockFile)));
        // The process id right-justified to ten characters, then the names, then a user name: a
        // lock line as the program reads it.
        lock.write(QByteArray::number(holder.pid()).rightJustified(10, ' ') + ' ' + lockNames + " alice\n");
    }
    const Run r = run({QStringLiteral("--port"), QStringLiteral("COM5"), m_image});
    // Removed before any check, so a failing check leaves no lock file in the system's folder.
    if (!lockNames.isEmpty())
        QFile::remove(lockFile);
    QCOMPARE(r.status, 4);
    // replace() rather than arg(): the expected texts hold their own backslashes and percent-free
    // placeholders, and are filled in one at a time.
    expected.replace(QLatin1String("%1"), device)
        .replace(QLatin1String("%2"), QString::number(holder.pid()))
        .replace(QLatin1String("%3"), lockFile);
    QVERIFY2(r.err.contains(expected), qPrintable(r.err));
    // Once the line ends are removed, no control character remains: the escaped forms are shown
    // instead.
    QVERIFY2(!hasControlCharacters(QString(r.err).remove(QLatin1Char('\n'))), qPrintable(r.err));
}

// A terminal for the program's standard output: a pseudo-terminal of a
// given width, whose far end the test reads.
class Terminal
{
public:
    // Opens the near end for the program's output and sets its width before the program starts, so
    // the first size the program reads is already right.
    explicit Terminal(int columns)
    {
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. The copy that
        // dup2() makes in the child carries no close-on-exec, so it still reaches the program.
        m_slave = ::open(QFile::encodeName(m_peer.slavePath()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        resize(columns);
    }
    // The fd is -1 after hangUp(), so nothing is closed twice.
    ~Terminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
    }
    int fd() const { return m_slave; }
    // The height stays at 24 rows, and only the width follows columns. The program is not
    // controlled by this terminal, so after a resize during a run the test sends SIGWINCH itself.
    void resize(int columns)
    {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(m_slave, TIOCSWINSZ, &size);
    }
    // Everything received since the start, not only the newest part: received keeps growing with
    // each drain.
    QString text()
    {
        m_peer.drain();
        return QString::fromLocal8Bit(m_peer.received);
    }
    // The operator's Ctrl+S (true) and Ctrl+Q (false), with flow control
    // on as a terminal has it.
    void pause(bool paused)
    {
        termios t{};
        ::tcgetattr(m_slave, &t);
        // The flag is set on each call, in case the program changed the settings in between.
        t.c_iflag |= IXON;
        ::tcsetattr(m_slave, TCSANOW, &t);
        m_peer.type(paused ? "\x13" : "\x11");
    }
    // The far end goes away, and the near end is closed as well, so that the program's writes meet
    // a terminal that has hung up.
    void hangUp()
    {
        m_peer.hangUp();
        ::close(m_slave);
        m_slave = -1;
    }

private:
    // The far end, read by the test like a machine's line.
    PtyPeer m_peer;
    // The near end that the program writes to.
    int m_slave = -1;
};

// The smallest pipe, filled up, as a reader leaves it that is there but
// does not read; the writer's end blocks, as a shell gives it. Returns the
// number of bytes in it.
qsizetype makeFullPipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return 0;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const QByteArray filler(4096, '\n');
    qsizetype filled = 0;
    ssize_t n = 0;
    // Writes until the pipe takes no more and write() returns -1. filled is then the number of
    // filler newlines that a reader must skip.
    while ((n = ::write(fds[1], filler.constData(), static_cast<size_t>(filler.size()))) > 0)
        filled += n;
    ::fcntl(fds[1], F_SETFL, 0);
    return filled;
}

// Where the program looks for the lock file of a device: the system's lock folder and the name
// PortLock gives the device.
QString lockFileOf(const QString &device)
{
    return PortLock::systemFolder() + QLatin1Char('/') + PortLock::fileName(device);
}

// Sixteen rows: four kinds of object at the lock file's name, each with four ways of running the
// program.
void CliTest::lockName_thatIsNoLockFile_neverHoldsUpTheProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    for (const char *kind : {"FIFO", "link to a FIFO", "folder", "device"}) {
        QTest::addRow("%s: send", kind) << kind << QStringList{"--port", "COM3", "@image"} << 4;
        QTest::addRow("%s: dry run", kind) << kind << QStringList{"--dry-run", "--port", "COM3", "@image"} << 4;
        // Listing ports ends with 0 and still says what stands at the lock name.
        QTest::addRow("%s: list the ports", kind) << kind << QStringList{"--list-ports"} << 0;
        // Ended with Ctrl+C once it has told why the port is not ready.
        QTest::addRow("%s: station", kind) << kind << QStringList{"--wait", "--yes", "--port", "COM3", "@image"} << 0;
    }
}

// Anyone may put a FIFO (or a link, a folder) at a port's name in the
// shared lock folder. No part of the program waits on it: each says what
// stands there and goes on, without Ctrl+C.
void CliTest::lockName_thatIsNoLockFile_neverHoldsUpTheProgram()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    if (!QFileInfo(PortLock::systemFolder()).isWritable())
        QSKIP("the system's lock folder takes no file from this user");
    PtyPeer &peer = m_devices->addPort(3);
    const QString lockFile = lockFileOf(peer.slavePath());
    // made() is false when the kind cannot be made by this user.
    LockNameTaken taken(lockFile, kind);
    if (!taken.made())
        QSKIP("only root makes device nodes");
    arguments.replaceInStrings(QStringLiteral("@image"), m_image);
    const QString says = QStringLiteral("lock file %1 is not a lock file but %2")
                             .arg(lockFile, LockNameTaken::shownAs(kind));
    Run r;
    // --wait keeps the program waiting for a ready port, so the test reads standard error until
    // the sentence shows, or the program ends, and then sends Ctrl+C. A station ended that way
    // exits with 0.
    if (arguments.contains(QStringLiteral("--wait"))) {
        QProcess *p = start(arguments);
        QString err;
        // readAllStandardError() hands each piece over only once, so the pieces are gathered in
        // err and put in front of the rest of the output afterwards.
        QVERIFY2(serveUntil([&] {
            err += QString::fromLocal8Bit(p->readAllStandardError());
            return err.contains(says) || p->state() == QProcess::NotRunning;
        }, 20000), qPrintable(err));
        ::kill(static_cast<pid_t>(p->processId()), SIGINT);
        r = finish(p, 10000);
        r.err.prepend(err);
    } else {
        r = run(arguments);
    }
    // LockNameTaken tells whether anything was waiting on what it put at the name: nothing may
    // have been.
    QVERIFY(!taken.waitedOn());
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2((r.out + r.err).contains(says), qPrintable(r.out + r.err));
    peer.drain();
    QCOMPARE(peer.received, QByteArray());
    // exists() follows links, so a link whose target is gone would not count as being there.
    // isSymLink() finds that case.
    QVERIFY(QFileInfo(lockFile).exists() || QFileInfo(lockFile).isSymLink());
}

void CliTest::lockName_aFifoThatComesAndGoes_neverHoldsUpTheProgram_data()
{
    // Both folders are open to every user. The program's own folder is given to the program
    // through PortLock::FolderVariable.
    QTest::addColumn<bool>("systemFolder");  // the system's lock folder, or the program's own
    QTest::newRow("the system's lock folder") << true;
    QTest::newRow("the program's own lock folder") << false;
}

// Another user makes a FIFO at the port's lock file name and removes it
// again, over and over, while the program opens the port, many times: the
// program never waits on it (each run ends by itself, and Ctrl+C ends one
// at once), and what it says is true: it sent, or it names the FIFO it
// found (or that something kept coming and going there), never a program
// that holds the port.
void CliTest::lockName_aFifoThatComesAndGoes_neverHoldsUpTheProgram()
{
    QFETCH(bool, systemFolder);
    PtyPeer &peer = m_devices->addPort(3);
    QTemporaryDir ownFolder;
    QString folder = PortLock::systemFolder();
    if (!systemFolder) {
        // Shared as the system's is: anyone may make a name there.
        folder = ownFolder.path();
        // Mode 01777: everyone may make a name in the folder, and the sticky bit keeps anyone from
        // removing another's name, as in a system's lock folder.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        m_environment << QStringLiteral("%1=%2").arg(QLatin1String(PortLock::FolderVariable), folder);
    } else if (!QFileInfo(folder).isWritable()) {
        QSKIP("the system's lock folder takes no file from this user");
    }
    const QString lockFile = folder + QLatin1Char('/') + PortLock::fileName(peer.slavePath());
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    // Puts a FIFO at the lock file's name and removes it again, over and over, for as long as the
    // object lives.
    LockNameFlicker flicker(lockFile);
    QVERIFY2(flicker.running(), "no FIFO was made at the lock file's name");
    const QString fifoSaid = QStringLiteral("lock file %1 is not a lock file but a FIFO (named pipe)").arg(lockFile);
    const QString changingSaid = Texts::lockNameKeptChanging(lockFile);
    int refused = 0;
    // Even runs are dry runs with the whole image, which send nothing. Odd runs send the 1000-byte
    // image with --yes. Every fifth run (run 4, 9, 14, ...) gets Ctrl+C after run % 40
    // milliseconds, so the interrupt falls at a different moment each time, from 4 to 39 ms.
    for (int run = 0; run < 200; ++run) {
        const bool dryRun = run % 2 == 0;
        const bool interrupt = run % 5 == 4;
        QProcess *p = start(dryRun ? QStringList{"--dry-run", "--port", "COM3", m_image}
                                   : QStringList{"--yes", "--port", "COM3", small});
        QVERIFY(p->waitForStarted());
        if (interrupt) {
            QTest::qWait(run % 40);
            if (const pid_t pid = static_cast<pid_t>(p->processId()); pid > 0)
                ::kill(pid, SIGINT);
        }
        // Bounds for a loaded machine: a run takes a fraction of a second.
        const bool ended = serveUntil([&] {
            // Keeps the pseudo-terminal empty, so that a run that sends is never held up by a full
            // line.
            peer.drain();
            return p->state() == QProcess::NotRunning;
        }, 20000);
        // A run held up this long gets one Ctrl+C to tell whether that still ends it, then is
        // killed, and the test fails saying which it was.
        if (!ended) {
            if (const pid_t pid = static_cast<pid_t>(p->processId()); pid > 0)
                ::kill(pid, SIGINT);
            const bool ctrlCEnded = serveUntil([&] { return p->state() == QProcess::NotRunning; }, 5000);
            p->kill();
            p->waitForFinished();
            QFAIL(qPrintable(QStringLiteral("run %1 was held up opening the port; %2")
                                 .arg(run)
                                 .arg(ctrlCEnded ? QStringLiteral("Ctrl+C ended it") : QStringLiteral("Ctrl+C did not end it"))));
        }
        // Runs that got Ctrl+C have no ending to judge here: they only had to end.
        if (interrupt)
            continue;
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        const int status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        // A refusal is true only when it names the FIFO, or says that the name kept changing. Any
        // other ending but 0 fails the test.
        if (status == 4 && (err.contains(fifoSaid) || err.contains(changingSaid))) {
            ++refused;
            continue;
        }
        QVERIFY2(status == 0, qPrintable(QStringLiteral("run %1, status %2: %3").arg(run).arg(status).arg(err)));
    }
    // The FIFO was there often enough to be found.
    QVERIFY(refused > 0);
}

// Writes a lock file naming a process that has ended, runs a dry run on the port, and checks that
// the dry run reports the stale lock and leaves the file byte for byte as it was.
void CliTest::dryRun_leavesAStaleLockFileAndSaysSo()
{
    // A dry run looks and touches nothing: the lock file of a program that
    // has ended stays, and the run says that a transfer would remove it.
    if (!QFileInfo(PortLock::systemFolder()).isWritable())
        QSKIP("the system's lock folder takes no file from this user");
    PtyPeer &peer = m_devices->addPort(3);
    const QString lockFile = lockFileOf(peer.slavePath());
    // The child ends at once, and waitpid() collects it, so the lock file names a process id whose
    // process is over.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    QVERIFY(pid > 0 && ::waitpid(pid, nullptr, 0) == pid);
    const QByteArray content = QByteArray::number(pid).rightJustified(10, ' ') + " minicom alice\n";
    {
        QFile file(lockFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        file.write(content);
    }
    // The lock file lies in the system's folder and must go whatever the outcome.
    auto removeLock = qScopeGuard([&] { QFile::remove(lockFile); });
    const Run r = run({QStringLiteral("--dry-run"), QStringLiteral("--port"), QStringLiteral("COM3"), m_image});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Ready: a real run would send")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("The lock file %1 names process %2, which has ended: a transfer would "
                                           "remove it.")
                                .arg(lockFile)
                                .arg(pid)),
             qPrintable(r.out));
    QFile file(lockFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The dry run only reported the stale lock: the file is unchanged byte for byte.
    QCOMPARE(file.readAll(), content);
}

void CliTest::lostOutput_theTransferGoesOnToItsEnd_data()
{
    // The program's standard output goes to a pipe whose reader quits, or to a terminal that hangs
    // up.
    QTest::addColumn<QString>("output");  // "pipe" or "terminal"
    QTest::addColumn<QString>("when");    // "sending" or "programming"
    QTest::newRow("reader of a pipe quits while sending") << "pipe" << "sending";
    QTest::newRow("terminal hangs up while sending") << "terminal" << "sending";
    QTest::newRow("terminal hangs up while programming") << "terminal" << "programming";
}

// For each row, takes away the program's standard output at the named moment, then checks that the
// machine still gets the whole image, that the ending is told on standard error, and that the lock
// file is gone.
void CliTest::lostOutput_theTransferGoesOnToItsEnd()
{
    QFETCH(QString, output);
    QFETCH(QString, when);
    PtyPeer &peer = m_devices->addPort(3);
    // The lock file of COM3's device, which must be gone once the program has ended.
    const QString lock = lockFileOf(m_devices->deviceOf(QStringLiteral("com3")));

    int pipeFds[2] = {-1, -1};
    std::unique_ptr<Terminal> terminal;
    int outFd = -1;
    if (output == QLatin1String("pipe")) {
        // Both ends are non-blocking. The program's standard output shares the open pipe,
        // including this flag, through dup2().
        QVERIFY(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0);
        outFd = pipeFds[1];
    } else {
        terminal = std::make_unique<Terminal>(80);
        outFd = terminal->fd();
    }
    QByteArray piped;
    // Returns everything shown so far. For a pipe it reads until the pipe is empty and keeps what
    // it read in piped. Once the test has closed the read end, it only returns what was kept.
    auto shown = [&]() -> QString {
        if (terminal)
            return terminal->text();
        char buffer[4096];
        ssize_t n = 0;
        while (pipeFds[0] >= 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            piped.append(buffer, n);
        return QString::fromLocal8Bit(piped);
    };

    QProcess *p = start({QStringLiteral("--port"), QStringLiteral("COM3"), m_image}, false, outFd);
    // The test closes its copy of the write end, so the program holds the only one, and the read
    // end is the pipe's only reader.
    if (pipeFds[1] >= 0)
        ::close(pipeFds[1]);
    const QString moment = when == QLatin1String("sending") ? QStringLiteral("Sending ") : QStringLiteral("Programming");
    // The line stalls for a moment while the output goes away, so that
    // the moment is surely the one named.
    if (when == QLatin1String("sending"))
        peer.setReading(false);
    // Waits until the named moment is on the output before taking the output away.
    QVERIFY2(serveUntil([&] { return shown().contains(moment); }, 20000), qPrintable(shown()));
    QVERIFY(p->state() == QProcess::Running);
    // A terminal hangs up on its far end, and the SIGHUP that a controlling terminal would send is
    // sent by hand, since the program is not controlled by this terminal.
    if (terminal) {
        terminal->hangUp();
        ::kill(static_cast<pid_t>(p->processId()), SIGHUP);
    } else {
        ::close(pipeFds[0]);
        pipeFds[0] = -1;
    }
    // The 300 ms let the program meet the lost output while the line still stands still. After
    // that the line takes bytes again.
    QTest::qWait(300);
    peer.setReading(true);

    // A minute, since the whole image still has to go out, with the programming wait after it.
    const Run r = finish(p, 60000);
    QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    peer.drain();
    QCOMPARE(peer.received, imageBytes(ImageSize));
    // Standard output is gone: the ending is told on standard error.
    QVERIFY2(r.err.contains(QStringLiteral("Finished in ")), qPrintable(r.err));
    // Even without standard output the transfer ends normally, and the lock file of COM3 is
    // removed.
    QVERIFY2(!QFile::exists(lock), qPrintable(lock));
}

void CliTest::stalledOutput_holdsUpNoTransfer_data()
{
    // The pipe is full before the program starts; the terminal is stopped with Ctrl+S before the
    // program starts.
    QTest::addColumn<QString>("output");  // "pipe" (full from the start) or "terminal" (stopped with Ctrl+S)
    QTest::addColumn<bool>("json");
    QTest::addColumn<int>("machines");    // COM3, COM4, ... at once
    QTest::addColumn<bool>("readerComesBack");
    // A regular expression for what the reader finds at last. The fourth row leaves it empty,
    // because its reader never comes back.
    QTest::addColumn<QString>("ending");  // what the reader then finds (a pattern)
    QTest::newRow("--json into a pipe nobody reads") << "pipe" << true << 2 << true << "\"event\":\"stopped\"";
    QTest::newRow("plain lines into a pipe nobody reads")
        << "pipe" << false << 2 << true << "\nCOM4 +\\S+ +stopped +262404 ";
    QTest::newRow("a terminal stopped with Ctrl+S") << "terminal" << false << 1 << true << "Aborted by User! ";
    QTest::newRow("--json into a pipe whose reader never comes back") << "pipe" << true << 2 << false << "";
}

// The reader stands still from the start: the machines still get their
// whole images, Ctrl+C still ends the program, and the ending waits for
// the reader.
void CliTest::stalledOutput_holdsUpNoTransfer()
{
    QFETCH(QString, output);
    QFETCH(bool, json);
    QFETCH(int, machines);
    QFETCH(bool, readerComesBack);
    QFETCH(QString, ending);
    QStringList arguments;
    if (json)
        arguments << QStringLiteral("--json");
    QList<PtyPeer *> peers;
    QStringList locks;
    // Ports COM3, COM4, and so on, one per machine, each with its lock file remembered and named
    // on the command line.
    for (int n = 3; n < 3 + machines; ++n) {
        peers << &m_devices->addPort(n);
        locks << lockFileOf(m_devices->deviceOf(QStringLiteral("com%1").arg(n)));
        arguments << QStringLiteral("--port") << QStringLiteral("COM%1").arg(n);
    }
    arguments << m_image;

    int pipeFds[2] = {-1, -1};
    qsizetype filled = 0;
    std::unique_ptr<Terminal> terminal;
    QProcess *p = nullptr;
    if (output == QLatin1String("pipe")) {
        filled = makeFullPipe(pipeFds);
        QVERIFY(filled > 0);
        // The program's standard output is the pipe's write end, which is already full and
        // blocking.
        p = start(arguments, false, pipeFds[1]);
        ::close(pipeFds[1]);
    } else {
        terminal = std::make_unique<Terminal>(80);
        terminal->pause(true);
        // Both standard output and standard error go to the stopped terminal, so neither stream
        // has a reader.
        p = start(arguments, false, terminal->fd(), QStringLiteral(CLI_PROGRAM), terminal->fd());
    }
    QByteArray piped;
    auto shown = [&]() -> QString {
        if (terminal)
            return terminal->text();
        char buffer[4096];
        ssize_t n = 0;
        // Reads until the pipe is empty. Its read end is non-blocking, so the loop never waits.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            piped.append(buffer, n);
        // The first filled bytes are the filler newlines that makeFullPipe() wrote.
        return QString::fromLocal8Bit(piped.mid(filled));
    };
    auto cleanUp = qScopeGuard([&] {
        if (pipeFds[0] >= 0)
            ::close(pipeFds[0]);
    });

    const auto whole = [&] {
        // Every machine must get its whole image even though nobody reads the output.
        return std::all_of(peers.cbegin(), peers.cend(), [](PtyPeer *peer) { return peer->received.size() >= ImageSize; });
    };
    QVERIFY2(serveUntil(whole, 30000), "the transfers stood still while nobody read the output");
    for (PtyPeer *peer : std::as_const(peers))
        QCOMPARE(peer->received, imageBytes(ImageSize));
    // Still running: the machines are in their programming wait.
    QVERIFY(p->state() == QProcess::Running);

    // Ctrl+C in the programming wait, with nobody reading.
    QElapsedTimer sinceInterrupt;
    sinceInterrupt.start();
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    // After 300 ms the reader comes back: the terminal is resumed with Ctrl+Q, and the pipe is
    // read from inside the wait below.
    if (readerComesBack) {
        QTest::qWait(300);
        if (terminal)
            terminal->pause(false);
    }
    const bool ended = serveUntil([&] {
        if (readerComesBack)
            shown();
        return p->state() == QProcess::NotRunning;
    }, 10000);
    const qint64 took = sinceInterrupt.elapsed();
    QVERIFY2(ended, "Ctrl+C did not end the program");
    // Under three seconds from Ctrl+C to the end, whether or not the reader comes back.
    QVERIFY2(took < 3000, qPrintable(QStringLiteral("Ctrl+C took %1 ms").arg(took)));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 6);
    for (const QString &lock : std::as_const(locks))
        QVERIFY2(!QFile::exists(lock), qPrintable(lock));
    if (!readerComesBack)
        return;

    const QString text = shown();
    QVERIFY2(text.contains(QRegularExpression(ending)), qPrintable(text));
    if (json) {
        // Left-out progress leaves no broken line behind.
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            QVERIFY2(QJsonDocument::fromJson(line.toUtf8()).isObject(), qPrintable(line));
        // One ending per machine, each on a line of its own that is a whole JSON object.
        QCOMPARE(text.count(QRegularExpression(ending)), machines);
    }
}

void CliTest::progressLine_fitsTheWidth_data()
{
    // For each terminal width: the bar's width between the brackets, and whether the bytes and the
    // time left still fit.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bar");       // its width between the brackets, 0: none
    QTest::addColumn<bool>("bytes");    // "262404 of 262404 bytes" shown
    QTest::addColumn<bool>("timeLeft");
    // Going down in width, the bar shortens to 10 first (from 30 at 200 columns, 26 at 79, to 10
    // at 63). At 61 the time left goes, which gives the bar room again (22). At 39 the bar itself
    // goes, below that the bytes, and at last even the share does not fit.
    QTest::newRow("wide") << 200 << 30 << true << true;
    QTest::newRow("80 columns") << 79 << 26 << true << true;
    QTest::newRow("bar at its shortest") << 63 << 10 << true << true;
    QTest::newRow("time left goes before the bar") << 61 << 22 << true << false;
    QTest::newRow("40 columns: the bar goes") << 39 << 0 << true << false;
    QTest::newRow("bytes alone") << 28 << 0 << true << false;
    QTest::newRow("the share alone") << 20 << 0 << false << false;
    QTest::newRow("narrower than the share") << 2 << 0 << false << false;
}

void CliTest::progressLine_fitsTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, bar);
    QFETCH(bool, bytes);
    QFETCH(bool, timeLeft);
    // 100%, 262404 of 262404 bytes, 123.4, 56.7 seconds left, and the width the line must fit.
    const QString line = Cli::ProgressLine::make(100, 262404, 262404, 123.4, 56.7, width);
    QVERIFY2(line.size() <= width, qPrintable(line));
    // The bar opens the line: '#' marks inside square brackets, then a space. No match counts as
    // no bar.
    static const QRegularExpression bars(QStringLiteral("^\\[(#*)\\] "));
    const QRegularExpressionMatch m = bars.match(line);
    QCOMPARE(m.hasMatch() ? m.captured(1).size() : 0, bar);
    QCOMPARE(line.contains(QStringLiteral("262404 of 262404 bytes")), bytes);
    QCOMPARE(line.contains(QStringLiteral("56.7 s left")), timeLeft);
    // "100%" takes four columns, so below four only the length is checked.
    if (width >= 4)
        QVERIFY2(line.contains(QStringLiteral("100%")), qPrintable(line));
}

void CliTest::progressLine_fitsTheTerminal_data()
{
    // The terminal's width when the program starts.
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("resizedTo");  // 0: never resized
    QTest::addColumn<int>("machines");   // COM3, COM4, ... at once
    QTest::newRow("80 columns") << 80 << 0 << 1;
    QTest::newRow("40 columns") << 40 << 0 << 1;
    QTest::newRow("80 columns, then 40") << 80 << 40 << 1;
    QTest::newRow("two machines on 80 columns") << 80 << 0 << 2;
    QTest::newRow("two machines on 40 columns") << 40 << 0 << 2;
}

// Sends the whole image to each machine through a terminal of the row's width, resizing it once
// while a line is drawn when the row says so. Each line drawn in place must fit the width in force
// when it was drawn.
void CliTest::progressLine_fitsTheTerminal()
{
    QFETCH(int, columns);
    QFETCH(int, resizedTo);
    QFETCH(int, machines);
    PtyPeer &peer = m_devices->addPort(3);
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("COM3")};
    // COM3 comes first; further machines are COM4 and up.
    for (int n = 4; n < 3 + machines; ++n) {
        m_devices->addPort(n);
        arguments << QStringLiteral("--port") << QStringLiteral("COM%1").arg(n);
    }
    Terminal terminal(columns);
    QProcess *p = start(arguments << m_image, false, terminal.fd());
    qsizetype resizedAt = -1;
    // The line stands still while a progress line is on the terminal, so the resize comes in the
    // middle of the transfer. resizedAt marks how much had been shown before the resize took
    // effect.
    if (resizedTo > 0) {
        peer.setReading(false);
        QVERIFY(serveUntil([&] { return terminal.text().contains(QStringLiteral("% ")); }, 20000));
        terminal.resize(resizedTo);
        ::kill(static_cast<pid_t>(p->processId()), SIGWINCH);
        QTest::qWait(200);
        resizedAt = terminal.text().size();
        peer.setReading(true);
    }
    // Ctrl+C in the programming wait, once every progress line was drawn.
    QVERIFY2(serveUntil([&] { return terminal.text().count(QStringLiteral("Programming: ")) >= machines; }, 30000),
             qPrintable(terminal.text()));
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(p, 10000);
    QCOMPARE(r.status, 6);

    // Without the moves of the cursor that redraw the lines of several
    // machines in place.
    QString shown = terminal.text();
    // Removes the cursor-up and erase-line sequences, which leaves the redrawn lines as plain
    // text.
    shown.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9]*[AK]")));
    QVERIFY2(shown.count(QStringLiteral("100% 262404 of 262404 bytes")) >= machines, qPrintable(shown));
    if (machines > 1) {
        // Several machines get a table at the end, with COM4 stopped after its whole image.
        QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("\nPort +Device +Ending +Bytes +Seconds\n"))),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("\nCOM4 +\\S+ +stopped +262404 "))),
                 qPrintable(shown));
    }
    // The lines drawn in place; messages are whole lines that the
    // terminal may wrap.
    const auto check = [](const QString &text, int width) {
        int progressLines = 0;
        for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
            const bool redrawn = line.contains(QStringLiteral("% ")) || line.contains(QStringLiteral("Programming: "));
            if (redrawn && line.size() > width - 1)
                return QStringLiteral("%1 characters on %2 columns: %3").arg(line.size()).arg(width).arg(line);
            progressLines += line.contains(QStringLiteral("% ")) ? 1 : 0;
        }
        return progressLines > 0 ? QString() : QStringLiteral("no progress line");
    };
    // The text before the resize is judged by the first width, and the text after it by the new
    // one.
    const QString before = check(resizedAt < 0 ? shown : shown.left(resizedAt), columns);
    QVERIFY2(before.isEmpty(), qPrintable(before));
    if (resizedAt >= 0) {
        const QString after = check(shown.mid(resizedAt), resizedTo);
        QVERIFY2(after.isEmpty(), qPrintable(after));
    }
}

void CliTest::fileName_withControlCharacters_isShownHarmless_data()
{
    // A file name holding an OSC title, a CSI clear-screen, a BEL, a CR and
    // a newline; the file is missing, or of another size.
    QTest::addColumn<qint64>("size");  // -1: no such file
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << qint64(-1) << "cannot be read";
    QTest::newRow("of another size") << qint64(1000) << "has diffirent size";
}

// The file name holds the control characters. The program must quote it with them escaped, whether
// the file is missing or of another size, and still end with status 3.
void CliTest::fileName_withControlCharacters_isShownHarmless()
{
    QFETCH(qint64, size);
    QFETCH(QString, said);
    const QString name = QStringLiteral("fw\x1b]0;owned\x07\x1b[2J\r\n.bin");
    // makeImageFile() makes the file under the odd name when the row gives a size.
    const QString path = size < 0 ? m_files->filePath(name) : makeImageFile(*m_files, size, name);
    const Run r = run({QStringLiteral("--port"), QStringLiteral("COM3"), path});
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Every control character shows escaped, and the rest of the name is kept as it was.
    QVERIFY2(r.err.contains(QStringLiteral("fw\\x1b]0;owned\\x07\\x1b[2J\\r\\n.bin")), qPrintable(r.err));
    QVERIFY2(!hasControlCharacters(QString(r.err).remove(QLatin1Char('\n'))), qPrintable(r.err));
}

void CliTest::fileName_thatIsNotText_isSentAsItsBytes_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("terminal") << false;
    QTest::newRow("JSON Lines") << true;
}

// Sends an image whose file name is not valid text. The machine must get the whole image, and the
// history and the JSON stream must give the name's bytes back.
void CliTest::fileName_thatIsNotText_isSentAsItsBytes()
{
    QFETCH(bool, json);
    PtyPeer &peer = m_devices->addPort(3);
    BytesTemporaryDir folder;
    // The name is made from raw bytes and created with open(), so those exact bytes are what lies
    // on disk.
    const QByteArray name = QFile::encodeName(folder.path()) + "/\xff\xfe firmware.bin";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray image = imageBytes(ImageSize);
    QCOMPARE(::write(fd, image.constData(), static_cast<size_t>(image.size())), ssize_t(ImageSize));
    ::close(fd);
    // A shell hands the name over byte for byte, as a user's shell does.
    QProcess *p = start({QStringLiteral("-c"),
                         QStringLiteral("cd \"$1\" && exec \"$2\" --port COM3 %1./*.bin")
                             .arg(json ? QStringLiteral("--json ") : QString()),
                         QStringLiteral("sh"), folder.path(), QStringLiteral(CLI_PROGRAM)},
                        false, -1, QStringLiteral("/bin/sh"));
    QByteArray out;
    // Waits until the programming wait begins, when the whole image has gone out, then stops the
    // run with Ctrl+C (status 6).
    QVERIFY(serveUntil([&] {
        out += p->readAllStandardOutput();
        return out.contains(json ? "\"programming\"" : "programming its flash") || p->state() == QProcess::NotRunning;
    }, 30000));
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const Run r = finish(p, 10000);
    // What was read while waiting, followed by what was left at the end.
    out += r.out.toUtf8();
    QVERIFY2(r.status == 6, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    peer.drain();
    QCOMPARE(peer.received, image);
    // The history names the file by its absolute path, in a form that gives its bytes back.
    const QList<QStringList> records = historyRecords(m_state);
    QCOMPARE(records.size(), 1);
    // The history holds the canonical absolute path, and unescapedFileName() turns the stored
    // field back into the path's bytes.
    const QByteArray path = QFile::encodeName(QDir(folder.path()).canonicalPath()) + "/\xff\xfe firmware.bin";
    QCOMPARE(FlashHistory::unescapedFileName(records.constFirst().at(2)), path);
    if (json) {
        // So does the JSON stream's started event (the path as it was
        // given), read by Python's json.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import codecs, json, sys\n"
                                     "for line in sys.stdin:\n"
                                     "    event = json.loads(line)\n"
                                     "    if event['event'] == 'started':\n"
                                     "        sys.stdout.buffer.write(codecs.escape_decode(event['file'].encode())[0])\n")});
        QVERIFY(python.waitForStarted(30000));
        python.write(out);
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        QCOMPARE(python.readAllStandardOutput(), QByteArray("./\xff\xfe firmware.bin"));
    }
}

void CliTest::history_thatIsHeldOrOdd_neverHoldsUpTheFlash_data()
{
    // "locked": another connection holds the history. "fifo": a FIFO full of bytes stands at its
    // name. "link": a symbolic link leads elsewhere.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("ports");
    QTest::addColumn<bool>("interrupt");  // Ctrl+C in the middle of the transfer
    QTest::addColumn<QString>("reason");
    QTest::newRow("locked, one port") << "locked" << 1 << false << "locked";
    QTest::newRow("locked, two ports") << "locked" << 2 << false << "locked";
    QTest::newRow("locked, Ctrl+C") << "locked" << 1 << true << "locked";
    QTest::newRow("FIFO kept full, one port") << "fifo" << 1 << false << "not a regular file";
    QTest::newRow("FIFO kept full, two ports") << "fifo" << 2 << false << "not a regular file";
    QTest::newRow("symbolic link, two ports") << "link" << 2 << false << "symbolic link";
}

// Makes the history unusable in the row's way, sends, and checks that the flash is not held up,
// that the trouble is told once, and that the rows are written once the history is free.
void CliTest::history_thatIsHeldOrOdd_neverHoldsUpTheFlash()
{
    QFETCH(QString, kind);
    QFETCH(int, ports);
    QFETCH(bool, interrupt);
    QFETCH(QString, reason);
    // COM3 and COM4 are both made. COM4 is only used when ports is 2.
    QList<PtyPeer *> peers{&m_devices->addPort(3), &m_devices->addPort(4)};
    const QString folder = m_state + QStringLiteral("/flash-firmware");
    QVERIFY(QDir().mkpath(folder));
    const QString database = folder + QStringLiteral("/history.sqlite");
    const QByteArray name = QFile::encodeName(database);
    const QString elsewhere = m_files->filePath(QStringLiteral("elsewhere.sqlite"));
    int held = -1;
    std::unique_ptr<SqliteHolder> holder;
    // An earlier row is written first, so once the history is free the new rows have to come after
    // it.
    if (kind == QLatin1String("locked")) {
        HistoryRow earlier;
        earlier.file = QStringLiteral("/fw/earlier.bin");
        QVERIFY(FlashHistory(folder).append(earlier));
        holder = std::make_unique<SqliteHolder>(database);
        QVERIFY(holder->held());
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        // O_RDWR opens a FIFO without waiting for a reader, and O_NONBLOCK lets the loop below
        // stop once it is full: a writer would then block.
        held = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        const QByteArray filler(4096, 'x');
        while (::write(held, filler.constData(), size_t(filler.size())) > 0) {
        }
    } else {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("not the history");
        target.close();
        // The link's target holds other text, which must be there unchanged at the end.
        QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
    }
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("COM3")};
    if (ports == 2)
        arguments << QStringLiteral("--port") << QStringLiteral("COM4");
    // Ctrl+C needs a transfer that lasts, so the whole image is sent then. Otherwise the small
    // file with --yes ends quickly.
    arguments << QStringLiteral("--yes") << (interrupt ? m_image : small);
    QElapsedTimer clock;
    clock.start();
    QProcess *p = start(arguments);
    qint64 interruptedAt = -1;
    if (interrupt) {
        peers.at(0)->setReading(false);
        QVERIFY(serveUntil([p] { return p->readAllStandardOutput().contains("Sending "); }, 10000));
        QTest::qWait(200);
        interruptedAt = clock.elapsed();
        ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    }
    const Run r = finish(p, 30000);
    const qint64 took = clock.elapsed();
    // The FIFO's holder and the test's reading of COM3 are released only after the run has ended.
    if (held >= 0)
        ::close(held);
    peers.at(0)->setReading(true);
    // Once the history is free again, its rows that waited go in with the
    // next program that writes or reads it, after the rows before them.
    if (holder)
        holder->letGo();
    else
        QCOMPARE(::unlink(name.constData()), 0);
    const QList<QStringList> rows = historyRecords(m_state);
    // For example, "locked, two ports" gives three rows: the earlier one and one per port.
    QCOMPARE(rows.size(), (holder ? 1 : 0) + ports);
    if (holder)
        QCOMPARE(rows.at(0).at(2), QStringLiteral("/fw/earlier.bin"));
    // Column 7 is the ending of the run's last row.
    QCOMPARE(rows.constLast().at(7), interrupt ? QStringLiteral("stopped") : QStringLiteral("finished"));
    QCOMPARE(r.status, interrupt ? 6 : 0);
    for (int i = 0; i < ports && !interrupt; ++i) {
        peers.at(i)->drain();
        QCOMPARE(peers.at(i)->received, imageBytes(1000));  // every image whole
    }
    // Said once for the run, however many ports it used.
    QCOMPARE(r.err.count(QStringLiteral("flash history")), 1);
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    // Generous bounds: a program that waited on the history would not end at all.
    if (interrupt)
        QVERIFY2(took - interruptedAt < 5000, qPrintable(QString::number(took - interruptedAt)));
    QVERIFY2(took < 15000, qPrintable(QString::number(took)));
    if (kind == QLatin1String("link")) {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("not the history"));
    }
}

// Fills a history with many rows and checks that --history 3 prints the heading and the last three
// rows, in order.
void CliTest::history_lastRowsOfALongFile()
{
    // 200000 rows: --history 3 prints the last three.
    constexpr int Rows = 200000;
    FlashHistory history(m_state + QStringLiteral("/flash-firmware"));
    HistoryRow row;
    row.started = QStringLiteral("2026-03-01T09:00:00+00:00");
    row.program = QStringLiteral("cli");
    row.port = QStringLiteral("COM3");
    row.ending = QStringLiteral("finished");
    row.file = QStringLiteral("/fw/0.bin");
    QVERIFY(history.append(row));
    // fillDatabaseWithPython() fills the history up to Rows rows. The expected last three are
    // /fw/199997.bin to /fw/199999.bin (Rows - 3 + i, for i from 0 to 2).
    QVERIFY(fillDatabaseWithPython(history.filePath(), Rows, 0));
    const Run r = run({QStringLiteral("--history"), QStringLiteral("3")});
    QCOMPARE(r.status, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(lines.at(1 + i).endsWith(QStringLiteral("/fw/%1.bin").arg(Rows - 3 + i)), qPrintable(lines.at(1 + i)));
}

void CliTest::history_showsTheRealTransferWhateverItsFieldsHold_data()
{
    // The index into HistoryRow::fields(): 1 program, 2 file, 4 fingerprint, 6 device, 7 ending.
    QTest::addColumn<int>("column");   // the field that holds odd text
    QTest::addColumn<QString>("text");
    // After its line break, a whole row of a transfer that never was, with
    // an escape sequence (set the terminal's title) in its ending.
    const QString forged = QStringLiteral("x\n2026-01-01T09:00:00+00:00,cli,GOOD-v9.bin,262404,,COM9,,finished"
                                          "\x1b]2;owned\x07,262404,150.0,");
    // In a field shown last or in the middle, the forged row must not read as a transfer of its
    // own.
    QTest::newRow("a row in the file name") << 2 << QStringLiteral("/fw/") + forged;
    QTest::newRow("a row in the device") << 6 << forged;
    QTest::newRow("an escape sequence in the ending") << 7 << QStringLiteral("finished\x1b]2;owned\x07");
    QTest::newRow("an escape sequence in the program") << 1 << QStringLiteral("cli\x1b[2J");
    QTest::newRow("an escape sequence in the fingerprint") << 4 << QStringLiteral("\x1b[2J");
}

// Puts odd text into one field of a real row, adds a normal row after it, and checks that the text
// listing shows exactly the two rows, with nothing that moves the cursor, while JSON gives the
// field back whole.
void CliTest::history_showsTheRealTransferWhateverItsFieldsHold()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    FlashHistory history(m_state + QStringLiteral("/flash-firmware"));
    HistoryRow row;
    row.started = QStringLiteral("2026-03-01T09:00:00+00:00");
    row.program = QStringLiteral("window");
    row.file = QStringLiteral("/fw/real.bin");
    row.size = 262404;
    row.port = QStringLiteral("COM3");
    row.device = QStringLiteral("/dev/ttyUSB0, serial number A1");
    row.ending = QStringLiteral("stopped");
    row.bytes = 1000;
    row.seconds = 2.5;
    QStringList fields = row.fields();
    fields[column] = text;
    // fromFields() rebuilds the row from its fields with the odd text in place, and must accept
    // it.
    QVERIFY(HistoryRow::fromFields(fields, row));
    QVERIFY(history.append(row));
    HistoryRow after = row;
    after.started = QStringLiteral("2026-03-01T10:00:00+00:00");
    after.file = QStringLiteral("/fw/after.bin");
    QVERIFY(history.append(after));

    const Run r = run({QStringLiteral("--history")});
    QCOMPARE(r.status, 0);
    // Neither ESC nor BEL may reach the listing.
    QVERIFY2(!r.out.contains(QLatin1Char('\x1b')) && !r.out.contains(QLatin1Char('\x07')), qPrintable(r.out));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The forged row's line break must not start a line of its own.
    QCOMPARE(lines.size(), 3);  // the heading and the two transfers
    QVERIFY2(lines.at(1).startsWith(row.started), qPrintable(lines.at(1)));
    // The field as OutsideText::shown() makes it harmless. Only its first 40 characters are
    // checked, because the column may cut the rest.
    QVERIFY2(lines.at(1).contains(OutsideText::shown(text).left(40)), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith(after.started), qPrintable(lines.at(2)));

    // JSON Lines give every field whole.
    const Run json = run({QStringLiteral("--history"), QStringLiteral("--json")});
    QCOMPARE(json.status, 0);
    const QStringList events = json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(events.size(), 2);
    const QJsonObject event = QJsonDocument::fromJson(events.at(0).toUtf8()).object();
    QCOMPARE(event.value(QStringLiteral("started")).toString(), row.started);
    // JSON gives the field whole and unchanged.
    QCOMPARE(event.value(FlashHistory::Columns.at(column)).toString(), text);
}

void CliTest::history_filter_showsOnlyTheRowsThatHoldIt_data()
{
    // Each row's arguments go after --history. files are the rows expected, in order, by their
    // file names.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");  // the rows shown, in order; empty: none
    const QStringList history{QStringLiteral("--history")};
    const QString filter = QStringLiteral("--filter");
    // Matched whatever the case: "com1" finds both COM1 rows.
    QTest::newRow("a port, whatever its case") << history + QStringList{filter, "com1"}
                                               << QStringList{"/fw/a.bin", "/fw/a_b.bin"};
    // The count applies to the rows that match, not to the whole history: of the two COM1 rows,
    // the last.
    QTest::newRow("the last one that holds it") << history + QStringList{"1", filter, "COM1"}
                                                << QStringList{"/fw/a_b.bin"};
    QTest::newRow("a device") << history + QStringList{filter, "serial number q9"} << QStringList{"/fw/it's.bin"};
    QTest::newRow("an ending") << history + QStringList{filter, "failed"} << QStringList{"/fw/50% off.bin"};
    // "%", "_" and "'" match only themselves, never as wildcards or quotes.
    QTest::newRow("a percent sign is itself") << history + QStringList{filter, "%"} << QStringList{"/fw/50% off.bin"};
    QTest::newRow("an underscore is itself") << history + QStringList{filter, "_"} << QStringList{"/fw/a_b.bin"};
    QTest::newRow("a quote is itself") << history + QStringList{filter, "'"} << QStringList{"/fw/it's.bin"};
    QTest::newRow("nothing holds it") << history + QStringList{filter, "nowhere"} << QStringList{};
    QTest::newRow("JSON Lines") << history + QStringList{"--json", filter, "COM1"}
                                << QStringList{"/fw/a.bin", "/fw/a_b.bin"};
    QTest::newRow("CSV") << history + QStringList{"--csv", filter, "COM1"} << QStringList{"/fw/a.bin", "/fw/a_b.bin"};
}

// Writes four rows and checks which of them the command shows. Each shown row is told by its file
// name, found in a JSON event or in a text line after the heading.
void CliTest::history_filter_showsOnlyTheRowsThatHoldIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    FlashHistory history(m_state + QStringLiteral("/flash-firmware"));
    struct Kept
    {
        const char *file, *port, *device, *ending;
    };
    const Kept kept[] = {{"/fw/a.bin", "COM1", "/dev/ttyUSB0, serial number A1", "finished"},
                         {"/fw/50% off.bin", "COM2", "/dev/ttyUSB1", "failed"},
                         {"/fw/it's.bin", "USB", "serial number Q9", "stopped"},
                         {"/fw/a_b.bin", "COM1", "/dev/ttyUSB0", "finished"}};
    int minute = 0;
    for (const Kept &k : kept) {
        HistoryRow row;
        // The rows start a minute apart (09:00 to 09:03), which gives them their order.
        row.started = QStringLiteral("2026-03-01T09:%1:00+00:00").arg(minute++, 2, 10, QLatin1Char('0'));
        row.program = QStringLiteral("cli");
        row.file = QString::fromUtf8(k.file);
        row.size = 262404;
        row.port = QString::fromUtf8(k.port);
        row.device = QString::fromUtf8(k.device);
        row.ending = QString::fromUtf8(k.ending);
        row.bytes = 262404;
        row.seconds = 160.0;
        QVERIFY(history.append(row));
    }
    const Run r = run(arguments);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QStringList shown;
    if (arguments.contains(QStringLiteral("--json"))) {
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            shown << QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("file")).toString();
    } else {
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines.mid(1)) {
            for (const Kept &k : kept)
                if (line.contains(QString::fromUtf8(k.file)))
                    shown << QString::fromUtf8(k.file);
        }
        // The text listing says so when no row matches.
        if (files.isEmpty())
            QVERIFY2(r.out.contains(QStringLiteral("No transfer in")), qPrintable(r.out));
    }
    QCOMPARE(shown, files);
}

void CliTest::history_csv_givesTheOldFileBackByteForByte_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("rows");  // the last rows of the export fixture
    // "rows" counts the last records of the export fixture.
    QTest::newRow("every row") << QStringList{QStringLiteral("--history"), QStringLiteral("--csv")} << 8;
    QTest::newRow("the last two") << QStringList{QStringLiteral("--csv"), QStringLiteral("--history"), QStringLiteral("2")}
                                  << 2;
}

// Places an old CSV history to be imported, runs the export, and checks the bytes against the
// fixture. It then checks that JSON and the text listing show the same rows.
void CliTest::history_csv_givesTheOldFileBackByteForByte()
{
    // history-before.csv was written by the CSV writer of earlier versions,
    // history-export.csv by the same writer for the same eight rows alone
    // (tests/history/tst_flashhistory.cpp says more): the first start
    // imports the one, --history --csv writes the other.
    QFETCH(QStringList, arguments);
    QFETCH(int, rows);
    const QString folder = m_state + QStringLiteral("/flash-firmware");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QStringLiteral(HISTORY_FIXTURES "/history-before.csv"), folder + QStringLiteral("/history.csv")));
    QFile fixture(QStringLiteral(HISTORY_FIXTURES "/history-export.csv"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray whole = fixture.readAll();
    // The header, then the last `rows` records (python's csv finds where they begin).
    const std::optional<QList<QStringList>> records = readCsvWithPython(fixture.fileName());
    // The header and eight records.
    QVERIFY(records && records->size() == 9);
    QByteArray expected = FlashHistory::csvHeader();
    // Builds the expected export from the header and the last rows records, with the writer the
    // program uses. For all eight rows it must be the fixture byte for byte.
    for (qsizetype i = records->size() - rows; i < records->size(); ++i) {
        QStringList fields = records->at(i);
        expected += FlashHistory::csvRecord(fields);
    }
    if (rows == 8)
        QCOMPARE(expected, whole);
    const Run r = run(arguments);
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.toUtf8(), expected);
    // The first start imports history.csv and keeps it under the .imported suffix.
    QVERIFY(QFile::exists(folder + QStringLiteral("/history.csv.imported")));
    // The other forms show the same rows.
    const Run json = run({QStringLiteral("--history"), QStringLiteral("--json")});
    QCOMPARE(json.out.count(QLatin1Char('\n')), 8);
    const QStringList events = json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < events.size(); ++i) {
        const QJsonObject event = QJsonDocument::fromJson(events.at(i).toUtf8()).object();
        // plainField() turns the CSV field back into the plain text that JSON carries.
        QCOMPARE(event.value(QStringLiteral("file")).toString(), FlashHistory::plainField(records->at(1 + i).at(2)));
        QCOMPARE(event.value(QStringLiteral("device")).toString(), FlashHistory::plainField(records->at(1 + i).at(6)));
    }
    const Run text = run({QStringLiteral("--history")});
    // Text that is not ASCII comes through the import into the text listing.
    QVERIFY2(text.out.contains(QStringLiteral("Prüfgerät Ωμ")), qPrintable(text.out));
    // Only with --history, and not with --json.
    QCOMPARE(run({QStringLiteral("--csv")}).status, 2);
    QCOMPARE(run({QStringLiteral("--history"), QStringLiteral("--csv"), QStringLiteral("--json")}).status, 2);
}

// Reads the rows back from the history in the program's state folder, as the export gives them.
QList<QStringList> CliTest::historyRecords(const QString &stateFolder) const
{
    return exportedHistoryRows(stateFolder + QStringLiteral("/flash-firmware"));
}

void CliTest::fingerprint_decidesWhetherToSend_data()
{
    // Every row sends with --yes, so a 1000-byte file is not refused for its size.
    QTest::addColumn<bool>("fullSize");     // else 1000 bytes, sent with --yes
    // "right", "RIGHT", "wrong", or text that is not a fingerprint.
    QTest::addColumn<QString>("expect");    // --expect-sha256: "", "right", "wrong"
    QTest::addColumn<QString>("published"); // FILE.sha256: "", "right", "wrong", "garbage", "folder"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("nothing to compare") << false << "" << "" << 0 << "";
    QTest::newRow("as expected") << false << "right" << "" << 0 << "";
    QTest::newRow("expected in upper case") << false << "RIGHT" << "" << 0 << "";
    QTest::newRow("as published") << false << "" << "right" << 0 << "";
    QTest::newRow("not as expected") << false << "wrong" << "" << 3 << "@both";
    QTest::newRow("whole image not as expected") << true << "wrong" << "" << 3 << "@both";
    QTest::newRow("not as published") << false << "" << "wrong" << 3 << "@both";
    QTest::newRow("whole image not as published") << true << "" << "wrong" << 3 << "@both";
    QTest::newRow("as expected, not as published") << false << "right" << "wrong" << 3 << "@both";
    QTest::newRow("checksum file not understood") << false << "" << "garbage" << 3
                                                 << "cannot be used: line 1 is not a SHA-256 line";
    QTest::newRow("checksum file cannot be read") << false << "" << "folder" << 3 << "cannot be used: it is a folder";
    QTest::newRow("expected is no fingerprint") << false << "abc" << "" << 2 << "--expect-sha256 takes 64";
}

// Passes --expect-sha256 and writes FILE.sha256 as the row says, then checks the outcome. Any
// refusal shows the computed fingerprint first, sends nothing and writes no history row.
void CliTest::fingerprint_decidesWhetherToSend()
{
    QFETCH(bool, fullSize);
    QFETCH(QString, expect);
    QFETCH(QString, published);
    QFETCH(int, status);
    QFETCH(QString, says);
    PtyPeer &peer = m_devices->addPort(3);
    const QString file = fullSize ? m_image : makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    const QString actual = sha256Hex(imageBytes(fullSize ? ImageSize : 1000));
    const QString wrong = sha256Hex("another image");
    // "right" in any case gives the real fingerprint, upper case when written upper case. "wrong"
    // gives the fingerprint of other bytes. Anything else, such as "abc", is passed as it is.
    auto valueOf = [&](const QString &which) {
        return which.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0
            ? (which == QLatin1String("RIGHT") ? actual.toUpper() : actual)
            : which == QLatin1String("wrong") ? wrong : which;
    };
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--yes")};
    if (!expect.isEmpty())
        arguments << QStringLiteral("--expect-sha256") << valueOf(expect);
    const QString sums = file + QStringLiteral(".sha256");
    // "folder" makes a directory where the checksum file would be.
    if (published == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(sums));
    } else if (!published.isEmpty()) {
        QFile f(sums);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A checksum line as sha256sum writes one in binary mode: the fingerprint, a space, '*'
        // and the file's name.
        f.write(published == QLatin1String("garbage") ? QByteArray("not a checksum\n")
                                                      : (valueOf(published) + QStringLiteral(" *")
                                                         + QFileInfo(file).fileName() + QLatin1Char('\n')).toLatin1());
    }
    const Run r = run(arguments << file);
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    // A usage error ends before the file is read.
    if (status == 2)
        return;
    // The fingerprint is said before anything is sent, from the bytes that would go out.
    QVERIFY2(r.out.startsWith(QStringLiteral("SHA-256: %1\n").arg(actual)), qPrintable(r.out));
    peer.drain();
    if (status == 0) {
        QCOMPARE(peer.received, imageBytes(1000));
        // The matching sentence shows only when a published checksum was checked.
        QCOMPARE(r.out.contains(QStringLiteral("The SHA-256 matches ")), published == QLatin1String("right"));
        return;
    }
    QVERIFY(peer.received.isEmpty());
    QVERIFY2(r.err.contains(QStringLiteral("Nothing was sent.")), qPrintable(r.err));
    if (says == QLatin1String("@both")) {
        QVERIFY2(r.err.contains(actual) && r.err.contains(wrong), qPrintable(r.err));
        // The refusal names where the other fingerprint came from: the option, or the checksum
        // file.
        QVERIFY(r.err.contains(expect == QLatin1String("wrong") ? QStringLiteral("--expect-sha256") : sums));
    } else {
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
    }
    QVERIFY(historyRecords(m_state).isEmpty());
}

void CliTest::fileRewrittenWhileSent_onlyTheFingerprintedBytesGoOut_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("whole image") << ImageSize;
    QTest::newRow("another size, sent with --yes") << qint64(262000);
}

// The image is rewritten while it is sent, with its times put back as cp -p
// and rsync -t leave them. The machine gets the bytes whose fingerprint was
// checked, or a part of them and a failure; never a byte of the new ones.
void CliTest::fileRewrittenWhileSent_onlyTheFingerprintedBytesGoOut()
{
    QFETCH(qint64, size);
    PtyPeer &peer = m_devices->addPort(3);
    const QString file = makeImageFile(*m_files, size, QStringLiteral("fw.bin"));
    const QByteArray original = imageBytes(size);
    const QString checked = sha256Hex(original);
    QByteArray rewritten = original;
    // The same bytes reversed: of the same size, but different almost everywhere.
    std::reverse(rewritten.begin(), rewritten.end());
    // The machine takes nothing for a while, so the rewrite surely comes in
    // the middle of the transfer.
    peer.setReading(false);
    CommandInProcess command(environment(false));
    command.start({QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--yes"),
                   QStringLiteral("--expect-sha256"), checked, file});
    // Waits until the transfer has begun, then lets 200 ms pass with the line still stalled before
    // the rewrite.
    QVERIFY(serveUntil([&] { return command.out().contains(QStringLiteral("Sending ")); }, 10000));
    QTest::qWait(200);
    QVERIFY(rewriteKeepingTimes(file, rewritten));
    peer.setReading(true);
    const Run r = finish(command);
    peer.drain();

    const QList<QStringList> records = historyRecords(m_state);
    QCOMPARE(records.size(), 1);
    // Either way the history carries the fingerprint of the bytes checked, not of the new ones.
    QCOMPARE(records.constFirst().at(4), checked);
    if (size == ImageSize) {
        // The whole image goes out as it was checked.
        QVERIFY2(r.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
        QVERIFY(peer.received == original);
        return;
    }
    // Of another size, the run fails, says the file changed, and the machine holds only a leading
    // part of the original.
    QVERIFY2(r.status != 0, qPrintable(r.out));
    QVERIFY2(r.err.contains(QStringLiteral("changed while it was sent")), qPrintable(r.err));
    QCOMPARE(records.constFirst().at(7), QStringLiteral("failed"));
    QVERIFY(peer.received.size() < size);
    QVERIFY(peer.received == original.left(peer.received.size()));
}

void CliTest::history_recordsEachEnding_data()
{
    // ending is the history row expected, with "" for no row at all. port is what its port column
    // holds.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("usbSim");
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<bool>("interrupt");
    QTest::addColumn<QString>("ending");  // empty: no row
    QTest::addColumn<QString>("port");
    QTest::newRow("finished on COM3") << QStringList{"--port", "COM3", "--yes", "@small"} << false << QByteArray()
                                      << false << "finished" << "COM3";
    QTest::newRow("finished over USB") << QStringList{"--yes", "@small"} << true << QByteArray() << false
                                       << "finished" << "USB";
    QTest::newRow("stopped on COM3") << QStringList{"--port", "COM3", "@image"} << false << QByteArray() << true
                                     << "stopped" << "COM3";
    QTest::newRow("failed over USB") << QStringList{"@image"} << true << QByteArray("FT_Write@3") << false << "failed"
                                     << "USB";
    // A port that never opened leaves no row.
    QTest::newRow("port not there") << QStringList{"--port", "COM4", "@image"} << false << QByteArray() << false
                                    << "" << "";
    QTest::newRow("USB device not found") << QStringList{"@image"} << true << QByteArray("FT_Open") << false << ""
                                          << "";
}

// Runs the row's transfer and checks the one history row, field by field: program, file, size,
// fingerprint, port, device, ending, bytes, seconds and message.
void CliTest::history_recordsEachEnding()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, usbSim);
    QFETCH(QByteArray, fail);
    QFETCH(bool, interrupt);
    QFETCH(QString, ending);
    QFETCH(QString, port);
    PtyPeer &peer = m_devices->addPort(3);
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    arguments.replaceInStrings(QStringLiteral("@image"), m_image);
    arguments.replaceInStrings(QStringLiteral("@small"), small);
    // The file is the last argument once the placeholders are replaced.
    const QString file = arguments.constLast();
    if (!fail.isEmpty())
        qputenv("FTSIM_FAIL", fail);
    QProcess *p = start(arguments, usbSim);
    // For the stopped row, COM3 stops reading and Ctrl+C comes 200 ms after "Sending ".
    if (interrupt) {
        peer.setReading(false);
        QVERIFY(serveUntil([p] { return p->readAllStandardOutput().contains("Sending "); }, 10000));
        QTest::qWait(200);
        ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    }
    const Run r = finish(p);
    qunsetenv("FTSIM_FAIL");
    peer.setReading(true);
    peer.drain();
    QVERIFY2(r.status >= 0, qPrintable(r.err));

    const QList<QStringList> records = historyRecords(m_state);
    if (ending.isEmpty()) {
        QVERIFY2(records.isEmpty(), qPrintable(r.err));
        return;
    }
    QCOMPARE(records.size(), 1);
    const QStringList &row = records.constFirst();
    // Eleven fields: started, program, file, size, fingerprint, port, device, ending, bytes,
    // seconds, message.
    QCOMPARE(row.size(), 11);
    QCOMPARE(row.at(1), QStringLiteral("cli"));
    QCOMPARE(row.at(2), file);
    QCOMPARE(row.at(3).toLongLong(), QFileInfo(file).size());
    QCOMPARE(row.at(4), sha256Hex(imageBytes(QFileInfo(file).size())));
    QCOMPARE(row.at(5), port);
    if (port == QLatin1String("COM3"))
        QCOMPARE(row.at(6), m_devices->deviceOf(QStringLiteral("com3")));
    QCOMPARE(row.at(7), ending);
    // A finished row counts every byte. Any other counts fewer than a whole image.
    if (ending == QLatin1String("finished"))
        QCOMPARE(row.at(8).toLongLong(), QFileInfo(file).size());
    else
        QVERIFY(row.at(8).toLongLong() < ImageSize);
    if (ending == QLatin1String("stopped")) {
        // What the program said went out (a pseudo-terminal keeps some of it when it is closed).
        QVERIFY2(r.err.contains(QStringLiteral(" %1 of 262404 bytes went out").arg(row.at(8))), qPrintable(r.err));
        // The row's count is at least what the peer got, since the pseudo-terminal loses some of
        // what it held when closed.
        QVERIFY(row.at(8).toLongLong() >= peer.received.size());
    }
    bool secondsOk = false;
    QVERIFY(row.at(9).toDouble(&secondsOk) >= 0 && secondsOk);
    // Only a failed row has a message, and over USB it holds the USB error.
    QCOMPARE(row.at(10).isEmpty(), ending != QLatin1String("failed"));
    if (ending == QLatin1String("failed"))
        QVERIFY2(row.at(10).contains(QStringLiteral("USB Error!")), qPrintable(row.at(10)));
}

// Two processes on two ports at once, with 150000-byte images sent with --yes: each writes one
// whole row.
void CliTest::history_twoTransfersAtOnceLeaveTwoWholeRows()
{
    m_devices->addPort(3);
    m_devices->addPort(5);
    const QString a = makeImageFile(*m_files, 150000, QStringLiteral("a.bin"));
    const QString b = makeImageFile(*m_files, 150000, QStringLiteral("b.bin"));
    QProcess *first = start({QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--yes"), a});
    // start() would replace m_process and so destroy the first QProcess, killing its run. Moving
    // it out keeps it until the test ends.
    std::unique_ptr<QProcess> keep = std::move(m_process);
    QProcess *second = start({QStringLiteral("--port"), QStringLiteral("COM5"), QStringLiteral("--yes"), b});
    const Run r1 = finish(first);
    const Run r2 = finish(second);
    QVERIFY2(r1.status == 0, qPrintable(r1.err));
    QVERIFY2(r2.status == 0, qPrintable(r2.err));
    const QList<QStringList> records = historyRecords(m_state);
    QCOMPARE(records.size(), 2);
    QStringList files;
    for (const QStringList &row : records) {
        QCOMPARE(row.size(), 11);
        QCOMPARE(row.at(7), QStringLiteral("finished"));
        files << row.at(2);
    }
    // The two rows may come in either order.
    files.sort();
    QCOMPARE(files, (QStringList{a, b}));
}

void CliTest::history_thatCannotBeWritten_isSaidOnceAndTheFlashFinishes()
{
    PtyPeer &peer = m_devices->addPort(3);
    // A state folder under a file cannot be made, whoever runs the test.
    QFile blocker(m_files->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_state = blocker.fileName() + QStringLiteral("/state");
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    const Run r = run({QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--yes"), small});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    peer.drain();
    QCOMPARE(peer.received, imageBytes(1000));
    QVERIFY(r.out.contains(QStringLiteral("Finished in ")));
    QCOMPARE(r.err.count(QStringLiteral("flash history")), 1);
    QVERIFY2(r.err.contains(QStringLiteral("cannot be written")), qPrintable(r.err));
}

// Checks the text form of the history: the last rows, oldest first, columns that line up, and
// every row delivered through a pipe that is slow to be read.
void CliTest::history_isPrintedAsAlignedText()
{
    FlashHistory history(m_state + QStringLiteral("/flash-firmware"));
    for (int i = 0; i < 4; ++i) {
        HistoryRow row;
        row.started = QStringLiteral("2026-01-0%1T10:00:00+01:00").arg(i + 1);
        // The odd rows use the window program and USB, the even ones the command line and COM3.
        // Only the third row (i == 2) failed, with 400 bytes and a two-line message.
        row.program = i % 2 ? QStringLiteral("window") : QStringLiteral("cli");
        row.file = QStringLiteral("/fw/image-%1,final.bin").arg(i);
        row.size = 262404;
        row.sha256 = sha256Hex(QByteArray::number(i));
        row.port = i % 2 ? QStringLiteral("USB") : QStringLiteral("COM3");
        row.ending = i == 2 ? QStringLiteral("failed") : QStringLiteral("finished");
        row.bytes = i == 2 ? 400 : 262404;
        row.seconds = 10.5 * (i + 1);
        row.message = i == 2 ? QStringLiteral("USB Error!\nthe cable") : QString();
        QVERIFY(history.append(row));
    }
    const Run r = run({QStringLiteral("--history"), QStringLiteral("3")});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Rows 2 to 4 of the four written.
    QCOMPARE(lines.size(), 4);  // the heading and the last three rows, oldest first
    QVERIFY(lines.at(0).startsWith(QStringLiteral("STARTED")));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("2026-01-02T10:00:00+01:00")));
    QVERIFY(lines.at(3).startsWith(QStringLiteral("2026-01-04T10:00:00+01:00")));
    // The message's line break shows as a space.
    QVERIFY(lines.at(2).contains(QStringLiteral("USB Error! the cable")));
    QVERIFY(lines.at(2).contains(QStringLiteral("/fw/image-2,final.bin")));
    // Aligned: each column starts at the same place on every line.
    for (const QString &column : {QStringLiteral("ENDING"), QStringLiteral("FILE")}) {
        const int at = lines.at(0).indexOf(column);
        QVERIFY(at > 0);
        const QString first = column == QLatin1String("FILE") ? QStringLiteral("/fw/") : QStringLiteral("f");
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).mid(at).startsWith(first), qPrintable(lines.at(i)));
    }
    // The bytes column is right-aligned under its heading.
    const int bytesEnd = lines.at(0).indexOf(QStringLiteral("BYTES")) + 5;
    QCOMPARE(lines.at(2).mid(bytesEnd - 3, 3), QStringLiteral("400"));
    QCOMPARE(lines.at(1).mid(bytesEnd - 6, 6), QStringLiteral("262404"));

    const Run all = run({QStringLiteral("--history")});
    // The heading and all four rows.
    QCOMPARE(all.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 5);

    // A pager that takes its time still gets every row: no transfer runs
    // beside a list, so the program waits for its reader.
    int pipeFds[2] = {-1, -1};
    // The pipe is already full when the program starts, and the test reads it only after waiting
    // three seconds.
    const qsizetype filled = makeFullPipe(pipeFds);
    QVERIFY(filled > 0);
    QProcess *p = start({QStringLiteral("--history")}, false, pipeFds[1]);
    ::close(pipeFds[1]);
    QTest::qWait(3000);
    QByteArray paged;
    QVERIFY(serveUntil([&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            paged.append(buffer, n);
        return p->state() == QProcess::NotRunning;
    }));
    ::close(pipeFds[0]);
    QCOMPARE(p->exitCode(), 0);
    // Five lines, and the empty part after the last newline.
    QCOMPARE(paged.mid(filled).split('\n').size(), 6);  // five lines and the end
    // The row count must be a number.
    QCOMPARE(run({QStringLiteral("--history"), QStringLiteral("none")}).status, 2);
}
// Reads the arguments as the program does, with what it writes to standard
// error caught in `errors`.
bool parseCaught(const QStringList &arguments, Cli::Options &options, int &status, QString &errors)
{
    // Runs the front end's own argument parser in the test's process, with file descriptor 2
    // pointing at a temporary file for the duration, and returns what it wrote there.
    QTemporaryFile caught;
    if (!caught.open())
        qFatal("no temporary file for standard error");
    // stderr is flushed before and after the redirect, so that nothing buffered earlier lands in
    // the file and nothing written now stays behind.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(caught.handle(), STDERR_FILENO);
    const bool parsed = Cli::parseArguments(arguments, options, status);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The handle is the same file that fd 2 wrote to, so reading starts from its beginning.
    caught.seek(0);
    errors = QString::fromLocal8Bit(caught.readAll());
    return parsed;
}

void CliTest::portVariable_isTheDefaultForPort_data()
{
    // Each row checks what FLASH_FIRMWARE_PORT gives --port: ports is the list the parser must
    // arrive at, and an empty list means a usage error.
    QTest::addColumn<QByteArray>("variable");   // FLASH_FIRMWARE_PORT; null: unset
    QTest::addColumn<QStringList>("arguments");  // before the file
    QTest::addColumn<QStringList>("ports");      // empty: a usage error
    QTest::addColumn<QString>("says");           // on standard error

    const QStringList none;
    const QStringList port5{"--port", "COM5"};
    QTest::newRow("unset") << QByteArray() << none << QStringList{"usb"} << QString();
    QTest::newRow("empty") << QByteArray("") << none << QStringList{"usb"} << QString();
    QTest::newRow("one port") << QByteArray("COM3") << none << QStringList{"COM3"} << QString();
    // Split at commas, with blanks trimmed and COM names put in upper case.
    QTest::newRow("several, with blanks")
        << QByteArray("com3, COM4 ,usb:A1B2C3D4") << none << QStringList{"COM3", "COM4", "usb:A1B2C3D4"} << QString();
    // A --port on the command line wins, and then the variable is not even checked.
    QTest::newRow("--port wins") << QByteArray("COM3,COM4") << port5 << QStringList{"COM5"} << QString();
    QTest::newRow("--port wins over a wrong value") << QByteArray("bogus") << port5 << QStringList{"COM5"} << QString();
    QTest::newRow("not a port")
        << QByteArray("COM3,bogus") << none << none
        << "FLASH_FIRMWARE_PORT is \"COM3,bogus\": --port takes usb, usb:SERIAL, usb@PATH, COM1 to COM9 or a device path (as /dev/ttyUSB0), not \"bogus\"";
    QTest::newRow("an empty place")
        << QByteArray("COM3,,COM4") << none << none
        << "FLASH_FIRMWARE_PORT is \"COM3,,COM4\": --port takes usb, usb:SERIAL, usb@PATH, COM1 to COM9 or a device path (as /dev/ttyUSB0), not \"\"";
    QTest::newRow("a port twice")
        << QByteArray("COM3,com3") << none << none
        << "FLASH_FIRMWARE_PORT is \"COM3,com3\": --port COM3 is named twice";
    QTest::newRow("usb beside a named chip")
        << QByteArray("usb,usb:A1B2C3D4") << none << none
        << "FLASH_FIRMWARE_PORT is \"usb,usb:A1B2C3D4\": --port usb cannot go with another USB port";
    // A wrong --port is named as an argument error, not as one from the variable.
    QTest::newRow("a wrong port on the command line is named as such")
        << QByteArray("COM3") << QStringList{"--port", "COM0"} << none
        << "flash-firmware-cli: --port takes usb, usb:SERIAL, usb@PATH, COM1 to COM9 or a device path (as /dev/ttyUSB0), not \"COM0\"";
}

// Parses in-process with the variable set for the row, and compares the ports or the usage error.
void CliTest::portVariable_isTheDefaultForPort()
{
    QFETCH(QByteArray, variable);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, ports);
    QFETCH(QString, says);

    if (variable.isNull())
        qunsetenv(Cli::PortVariable);
    else
        qputenv(Cli::PortVariable, variable);
    Cli::Options options;
    int status = -1;
    QString errors;
    const bool parsed = parseCaught(QStringList{"flash-firmware-cli"} + arguments + QStringList{m_image}, options,
                                    status, errors);
    qunsetenv(Cli::PortVariable);
    QCOMPARE(parsed, !ports.isEmpty());
    if (parsed) {
        QCOMPARE(options.portNames(), ports);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    } else {
        QCOMPARE(status, int(Cli::UsageError));
        // Each error begins with the program's name.
        QVERIFY2(errors.startsWith(QStringLiteral("flash-firmware-cli: ")) && errors.contains(says), qPrintable(errors));
    }
    // Where no port is used, the variable is not looked at.
    if (!variable.isEmpty()) {
        qputenv(Cli::PortVariable, variable);
        Cli::Options listing;
        const bool listed = parseCaught({"flash-firmware-cli", "--list-ports"}, listing, status, errors);
        qunsetenv(Cli::PortVariable);
        QVERIFY2(listed && listing.listPorts, qPrintable(errors));
    }
}

void CliTest::usageError_showsWhatWasGivenHarmless_data()
{
    // What the operator gave, with a terminal's title sequence in it, and how
    // the error quotes it.
    QTest::addColumn<QByteArray>("variable");  // FLASH_FIRMWARE_PORT
    QTest::addColumn<QStringList>("arguments");
    const QString title = QStringLiteral("\x1b]2;owned\x07");
    QTest::newRow("--port") << QByteArray() << QStringList{"--port", "COM3" + title, "@image"};
    QTest::newRow("the port variable") << QByteArray("COM3\x1b]2;owned\x07") << QStringList{"@image"};
    // The same usb: name twice, each holding the sequence.
    QTest::newRow("usb:") << QByteArray() << QStringList{"--port", "usb:" + title + ":x", "--port", "usb:" + title + ":x", "@image"};
    QTest::newRow("--settle") << QByteArray() << QStringList{"--wait", "--settle", "1" + title, "--port", "COM3", "@image"};
    QTest::newRow("--history") << QByteArray() << QStringList{"--history", "5" + title};
    QTest::newRow("--expect-sha256") << QByteArray() << QStringList{"--expect-sha256", "ab" + title, "--port", "COM3", "@image"};
}

// The first line of the error must hold no control character, and must show the sequence escaped.
void CliTest::usageError_showsWhatWasGivenHarmless()
{
    QFETCH(QByteArray, variable);
    QFETCH(QStringList, arguments);
    arguments.replaceInStrings(QStringLiteral("@image"), m_image);
    if (!variable.isNull())
        qputenv(Cli::PortVariable, variable);
    Cli::Options options;
    int status = -1;
    QString errors;
    const bool parsed = parseCaught(QStringList{"flash-firmware-cli"} + arguments, options, status, errors);
    qunsetenv(Cli::PortVariable);
    QVERIFY(!parsed);
    QCOMPARE(status, int(Cli::UsageError));
    QVERIFY2(!hasControlCharacters(errors.section(QLatin1Char('\n'), 0, 0)), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("\\x1b]2;owned\\x07")), qPrintable(errors));
}

// Both programs answer --version and -V; the command line answers -v too.
void CliTest::version_nameAndVersionInOneForm_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("says");

    const QString cli = QStringLiteral(CLI_PROGRAM);
    const QString window = QStringLiteral(WINDOW_PROGRAM);
    const QString version = QStringLiteral(FLASH_FIRMWARE_VERSION);
    for (const QString &option : {QStringLiteral("--version"), QStringLiteral("-V")}) {
        QTest::addRow("command line, %s", qPrintable(option)) << cli << option << "flash-firmware-cli " + version;
        QTest::addRow("window, %s", qPrintable(option)) << window << option << "flash-firmware " + version;
    }
    QTest::newRow("command line, -v") << cli << "-v" << "flash-firmware-cli " + version;
}

// Exactly one line: the program's name, a space, and the version.
void CliTest::version_nameAndVersionInOneForm()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, says);

    const Run r = finish(start({option}, false, -1, program));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, says + QLatin1Char('\n'));
}

void CliTest::help_fitsEightyColumns_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("command line") << QStringLiteral(CLI_PROGRAM) << "flash-firmware-cli";
    QTest::newRow("window") << QStringLiteral(WINDOW_PROGRAM) << "flash-firmware";
}

// Usage names the program by its name, not by the path it was started with. Every line must fit 80
// columns.
void CliTest::help_fitsEightyColumns()
{
    QFETCH(QString, program);
    QFETCH(QString, name);

    const Run r = finish(start({QStringLiteral("--help")}, false, -1, program));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // Named as the program, not by the path it was started with.
    QVERIFY2(r.out.startsWith(QStringLiteral("Usage: %1 ").arg(name)), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("--device-dir")), qPrintable(r.out));
    for (const QString &line : r.out.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(QStringLiteral("%1 columns: %2").arg(line.size()).arg(line)));
}
// Placeholders stand for the paths the test makes: "@device" a device node, "@byId" a link to
// another, "@byIdTarget" that link's target, "@file", "@folder", and "@gone", which is nothing at
// all.
void CliTest::port_aDevicePathNamesThePort_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("a device, a by-id link and COMn at once") << QStringList{"@device", "@byId", "COM3"} << 0 << "";
    QTest::newRow("a regular file") << QStringList{"@file"} << 2 << "is not a serial device (not a character device)";
    QTest::newRow("a folder") << QStringList{"@folder"} << 2 << "is not a serial device (a folder)";
    // A link and the device it leads to are the same port named twice.
    QTest::newRow("a link and its device") << QStringList{"@byId", "@byIdTarget"} << 2 << "are the same device";
    QTest::newRow("nothing there") << QStringList{"@gone"} << 4 << "no such device (is the adapter plugged in?)";
}

// Sends the small image with --json and --yes to the ports as given, and checks the status, the
// machines' bytes, and that the JSON events and the history name each port as it was given.
void CliTest::port_aDevicePathNamesThePort()
{
    QFETCH(QStringList, ports);
    QFETCH(int, status);
    QFETCH(QString, says);
    // Two adapters by device name, and COM3.
    QList<PtyPeer *> peers{&m_devices->addDevice(QStringLiteral("ttyUSB0")),
                           &m_devices->addDevice(QStringLiteral("ttyUSB1")), &m_devices->addPort(3)};
    const QString byId = QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0");
    m_devices->addLink(byId, QStringLiteral("ttyUSB1"));
    const QString small = makeImageFile(*m_files, 1000, QStringLiteral("small.bin"));
    const QHash<QString, QString> values{
        {QStringLiteral("@device"), m_devices->deviceOf(QStringLiteral("ttyUSB0"))},
        {QStringLiteral("@byId"), m_devices->path() + QLatin1Char('/') + byId},
        {QStringLiteral("@byIdTarget"), m_devices->deviceOf(QStringLiteral("ttyUSB1"))},
        {QStringLiteral("@file"), small},
        {QStringLiteral("@folder"), m_files->path()},
        {QStringLiteral("@gone"), m_devices->path() + QStringLiteral("/serial/by-id/usb-FTDI_unplugged-if00-port0")}};
    QStringList arguments{QStringLiteral("--json"), QStringLiteral("--yes")};
    for (QString &port : ports) {
        // Placeholders become paths; COM3 stays as it is.
        port = values.value(port, port);
        arguments << QStringLiteral("--port") << port;
    }
    const Run r = run(arguments << small);
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    for (PtyPeer *peer : std::as_const(peers)) {
        peer->drain();
        QCOMPARE(peer->received, status == 0 ? imageBytes(1000) : QByteArray());
    }
    // Each port is named as it was given: in the events and in the history.
    QStringList finishedPorts;
    for (const QByteArray &line : r.out.toUtf8().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")) == QLatin1String("finished"))
            finishedPorts << event.value(QStringLiteral("port")).toString();
    }
    QStringList recordedPorts;
    for (const QStringList &row : historyRecords(m_state))
        recordedPorts << row.value(5);
    const QStringList sent = status == 0 ? ports : QStringList();
    // Compared as sets, since the machines end in any order. With a refusal, no port may show.
    QCOMPARE(QSet<QString>(finishedPorts.cbegin(), finishedPorts.cend()), QSet<QString>(sent.cbegin(), sent.cend()));
    QCOMPARE(QSet<QString>(recordedPorts.cbegin(), recordedPorts.cend()), QSet<QString>(sent.cbegin(), sent.cend()));
}

void CliTest::listPorts_showsTheStablePath()
{
    // Six adapters: the first is COM5 and has a stable path; the sixth has
    // no COM name and is listed by its stable path.
    for (int i = 0; i < 6; ++i)
        m_devices->addDevice(QStringLiteral("ttyUSB%1").arg(i));
    const QString byId = m_devices->path() + QStringLiteral("/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    const QString beyond = m_devices->path() + QStringLiteral("/serial/by-id/usb-FTDI_FT232R_B2-if00-port0");
    m_devices->addLink(QStringLiteral("serial/by-id/usb-FTDI_FT232R_A1-if00-port0"), QStringLiteral("ttyUSB0"));
    m_devices->addLink(QStringLiteral("serial/by-id/usb-FTDI_FT232R_B2-if00-port0"), QStringLiteral("ttyUSB5"));
    const Run text = run({QStringLiteral("--list-ports")});
    QCOMPARE(text.status, 0);
    // The stable path is given on a line of its own beneath COM5's entry.
    QVERIFY2(text.out.contains(QStringLiteral("\n      Stable path: %1\n").arg(byId)), qPrintable(text.out));
    // The sixth adapter, with no COM name, is listed by its stable path followed by its device.
    QVERIFY2(text.out.contains(QStringLiteral("\n%1  %2").arg(beyond, m_devices->deviceOf(QStringLiteral("ttyUSB5")))),
             qPrintable(text.out));

    // JSON gives each port's stable path, and the path is the port's own name when it has no COM
    // name.
    const Run json = run({QStringLiteral("--list-ports"), QStringLiteral("--json")});
    QHash<QString, QString> stablePathOf;
    for (const QByteArray &line : json.out.toUtf8().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")) == QLatin1String("port"))
            stablePathOf.insert(event.value(QStringLiteral("port")).toString(),
                                event.value(QStringLiteral("stable_path")).toString());
    }
    QCOMPARE(stablePathOf.value(QStringLiteral("COM5")), byId);
    QCOMPARE(stablePathOf.value(beyond), beyond);
}

void CliTest::terminal_withoutCursorMovesForADumbOne_data()
{
    // Each row sets TERM and says whether the program should redraw lines in place.
    QTest::addColumn<QString>("term");  // null: unset
    QTest::addColumn<int>("machines");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("dumb, one machine") << "dumb" << 1 << false;
    QTest::newRow("dumb, two machines") << "dumb" << 2 << false;
    QTest::newRow("unset, two machines") << QString() << 2 << false;
    QTest::newRow("xterm, two machines") << "xterm" << 2 << true;
}

// Sends to the row's machines through a terminal under the row's TERM, and checks whether cursor
// moves appear.
void CliTest::terminal_withoutCursorMovesForADumbOne()
{
    QFETCH(QString, term);
    QFETCH(int, machines);
    QFETCH(bool, inPlace);
    m_term = term;
    const QString small = makeImageFile(*m_files, 20000, QStringLiteral("small.bin"));
    QStringList arguments{QStringLiteral("--yes")};
    for (int n = 3; n < 3 + machines; ++n) {
        m_devices->addPort(n);
        arguments << QStringLiteral("--port") << QStringLiteral("COM%1").arg(n);
    }
    Terminal terminal(80);
    // 20000 bytes with --yes end without a programming wait.
    const Run r = finish(start(arguments << small, false, terminal.fd()));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The terminal turns each line's end into CR LF; any other CR or an
    // escape sequence moves the cursor.
    const QString shown = terminal.text();
    // Any escape character, or a CR not followed by a line feed, moves the cursor.
    const bool movesCursor = shown.contains(QLatin1Char('\x1b')) || shown.contains(QRegularExpression(QStringLiteral("\r[^\n]")));
    QVERIFY2(movesCursor == inPlace, qPrintable(shown));
    if (!inPlace)
        QCOMPARE(shown.count(QStringLiteral("100% 20000 of 20000 bytes")), machines);
}

// Checks the share shown in a pipe for two machines: 100% appears once per machine, at the whole
// image, and 90% appears before it.
void CliTest::pipe_onlyTheWholeImageIsAHundredPercent()
{
    // 261000 of 262000 bytes rounds to 100%, yet only the whole image is.
    const QString file = makeImageFile(*m_files, 262000, QStringLiteral("almost.bin"));
    m_devices->addPort(3);
    m_devices->addPort(4);
    const Run r = run({QStringLiteral("--yes"), QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--port"),
                       QStringLiteral("COM4"), file});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    for (const QString &port : {QStringLiteral("COM3"), QStringLiteral("COM4")}) {
        // One "100%" line per machine, for the whole image only. For example, 261000 of 262000
        // bytes is 99.6%, which would round to 100 yet must not show as 100.
        QCOMPARE(r.out.count(port + QStringLiteral(": 100% ")), 1);
        QVERIFY2(r.out.contains(port + QStringLiteral(": 100% 262000 of 262000 bytes")), qPrintable(r.out));
        // Earlier shares show as plain lines too.
        QVERIFY2(r.out.contains(port + QStringLiteral(": 90% ")), qPrintable(r.out));
    }
}

void CliTest::history_fitsTheTerminal_data()
{
    QTest::addColumn<QString>("output");  // "terminal", "pipe" or "json"
    QTest::newRow("a terminal of 80 columns") << "terminal";
    QTest::newRow("a pipe") << "pipe";
    QTest::newRow("JSON Lines") << "json";
}

// Writes a failed row with a long message and a finished row, then lists them: on an 80-column
// terminal, into a pipe, and as JSON.
void CliTest::history_fitsTheTerminal()
{
    QFETCH(QString, output);
    // Three copies of the sentence, joined by a space, well over 80 columns.
    const QString message = QStringLiteral("Cannot open COM3 (/dev/ttyUSB0): the port is in use by minicom "
                                           "(process 4242, lock file /var/lock/LCK..ttyUSB0). ")
                                .repeated(3)
                                .trimmed();
    FlashHistory history(m_state + QStringLiteral("/flash-firmware"));
    for (int i = 0; i < 2; ++i) {
        HistoryRow row;
        row.started = QStringLiteral("2026-01-0%1T10:00:00+01:00").arg(i + 1);
        row.program = QStringLiteral("cli");
        row.file = QStringLiteral("/fw/image.bin");
        row.size = ImageSize;
        row.port = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0");
        row.ending = i == 0 ? QStringLiteral("failed") : QStringLiteral("finished");
        row.bytes = i == 0 ? 400 : ImageSize;
        row.seconds = 21.5;
        row.message = i == 0 ? message : QString();
        QVERIFY(history.append(row));
    }
    QStringList arguments{QStringLiteral("--history")};
    if (output == QLatin1String("json"))
        arguments << QStringLiteral("--json");
    QString shown;
    if (output == QLatin1String("terminal")) {
        Terminal terminal(80);
        const Run r = finish(start(arguments, false, terminal.fd()));
        QCOMPARE(r.status, 0);
        // The terminal turns each line end into CR LF. The CRs are removed so that lines split on
        // LF alone.
        shown = terminal.text().remove(QLatin1Char('\r'));
    } else {
        const Run r = run(arguments);
        QCOMPARE(r.status, 0);
        shown = r.out;
    }
    const QStringList lines = shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (output == QLatin1String("json")) {
        QCOMPARE(lines.size(), 2);
        const QJsonObject failed = QJsonDocument::fromJson(lines.at(0).toUtf8()).object();
        // Each JSON event is "history", with the message and the port whole, and a null message
        // for a finished row.
        QCOMPARE(failed.value(QStringLiteral("event")).toString(), QStringLiteral("history"));
        QCOMPARE(failed.value(QStringLiteral("message")).toString(), message);
        QCOMPARE(failed.value(QStringLiteral("port")).toString(), QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0"));
        QCOMPARE(failed.value(QStringLiteral("bytes")).toInt(), 400);
        QVERIFY(QJsonDocument::fromJson(lines.at(1).toUtf8()).object().value(QStringLiteral("message")).isNull());
        return;
    }
    QCOMPARE(lines.size(), 3);
    if (output == QLatin1String("pipe")) {
        // In a pipe the long message is printed whole.
        QVERIFY2(lines.at(1).endsWith(message), qPrintable(lines.at(1)));
        return;
    }
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 80, qPrintable(QStringLiteral("%1 columns: %2").arg(line.size()).arg(line)));
    // On the terminal the line is cut to fit, and ends with an ellipsis.
    QVERIFY2(lines.at(1).endsWith(QStringLiteral("…")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(1).contains(QStringLiteral("finished")) || lines.at(1).contains(QStringLiteral("failed  ")),
             qPrintable(lines.at(1)));
}

void CliTest::dryRun_checksEverythingAndSendsNothing_data()
{
    // busy holds COM3 with flock() during the run. On success says is looked for on standard
    // output, otherwise on standard error.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("usbSim");
    QTest::addColumn<bool>("busy");  // COM3 held by another program
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");  // on standard output when 0, else on standard error
    QTest::newRow("a ready port") << QStringList{"--port", "COM3", "@image"} << false << false << 0
                                  << "Ready: a real run would send @image (262404 bytes) to COM3";
    QTest::newRow("a ready port by its path") << QStringList{"--port", "@device", "@image"} << false << false << 0
                                              << "Ready: a real run would send @image (262404 bytes) to @device";
    QTest::newRow("a busy port") << QStringList{"--port", "COM3", "@image"} << false << true << 4
                                 << "COM3 could not be opened! Nothing was sent.";
    QTest::newRow("a missing port") << QStringList{"--port", "COM4", "@image"} << false << false << 4
                                    << "Cannot open COM4";
    QTest::newRow("a ready port and a missing one") << QStringList{"--port", "COM3", "--port", "COM4", "@image"}
                                                    << false << false << 4 << "COM4: Cannot open COM4";
    // A fingerprint of 64 zeros does not match: status 3, and the run stops before any dry-run
    // ending.
    QTest::newRow("a wrong checksum") << QStringList{"--port", "COM3", "--expect-sha256", QString(64, '0'), "@image"}
                                      << false << false << 3 << "Nothing was sent.";
    QTest::newRow("the USB chip") << QStringList{"@image"} << true << false << 0
                                  << "Ready: a real run would send @image (262404 bytes) to the USB device";
    QTest::newRow("the USB chip by its serial number")
        << QStringList{"--port", "usb:FTSIM001", "@image"} << true << false << 0
        << "Ready: a real run would send @image (262404 bytes) to the USB chip FTSIM001";
}

// Dry-runs the row's arguments and checks the status and the message, that nothing was sent, that
// no history database exists afterwards, which USB calls were made, and that the port is free at
// the end.
void CliTest::dryRun_checksEverythingAndSendsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, usbSim);
    QFETCH(bool, busy);
    QFETCH(int, status);
    QFETCH(QString, says);
    PtyPeer &peer = m_devices->addPort(3);
    const QString device = m_devices->deviceOf(QStringLiteral("com3"));
    // Replaces the placeholders in the expected text, then in the arguments.
    for (QString *text : {&says}) {
        text->replace(QStringLiteral("@image"), m_image);
        text->replace(QStringLiteral("@device"), device);
    }
    arguments.replaceInStrings(QStringLiteral("@image"), m_image);
    arguments.replaceInStrings(QStringLiteral("@device"), device);
    const int holder = busy ? ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY) : -1;
    if (busy)
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const Run r = run(QStringList{QStringLiteral("--dry-run")} + arguments, usbSim);
    if (holder >= 0)
        ::close(holder);
    QVERIFY2(r.status == status, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2((status == 0 ? r.out : r.err).contains(says), qPrintable(r.out + r.err));
    // Every dry run that gets past the checks ends with that sentence. The checksum refusal ends
    // before it.
    if (status != 3)
        QVERIFY2(r.err.contains(QStringLiteral("Dry run: nothing was sent.")), qPrintable(r.err));
    // Nothing reached a machine, and nothing is in the history.
    peer.drain();
    QCOMPARE(peer.received, QByteArray());
    QVERIFY(!QFile::exists(m_state + QStringLiteral("/flash-firmware/history.sqlite")));
    if (usbSim) {
        // The simulated library's log of the calls it got: the dry run opens and closes the chip.
        const QByteArray calls = fileBytes(m_files->filePath(QStringLiteral("calls.log")));
        QVERIFY2(calls.contains("FT_Open") && calls.contains("FT_Close"), calls.constData());
        // Looked at, not touched: neither reset nor purged nor written to.
        for (const char *touching : {"FT_ResetDevice", "FT_Purge", "FT_SetTimeouts", "FT_Write"})
            QVERIFY2(!calls.contains(touching), calls.constData());
    }
    // The port was closed and its lock released: it opens at once.
    QtSerialControl after(m_devices->path());
    after.setCommPort(3);
    after.setPortOpen(true);
    QVERIFY(after.portOpen());
}

void CliTest::quietAndVerbose_leaveOutOrAddLines_data()
{
    // A flag whose effect is checked by comparing a run with it against one without it.
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("usbSim");
    QTest::addColumn<QByteArray>("fail");  // a USB library call that fails
    QTest::addColumn<bool>("busy");        // COM3 is held by another program
    QTest::addColumn<int>("status");
    // --quiet: the lines left on standard output (standard error unchanged).
    // --verbose: the step lines added to standard error (standard output unchanged).
    QTest::addColumn<int>("lines");
    // A file of another size is sent at once, without the programming wait.
    const QStringList serial{QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--yes"),
                             QStringLiteral("@small")};
    const QStringList usb{QStringLiteral("--yes"), QStringLiteral("@small")};
    // Finished, --quiet keeps one line of standard output; failed, it keeps none.
    QTest::newRow("serial finished, quiet") << "--quiet" << serial << false << QByteArray() << false << 0 << 1;
    QTest::newRow("serial failed, quiet") << "-q" << serial << false << QByteArray() << true << 4 << 0;
    QTest::newRow("usb finished, quiet") << "-q" << usb << true << QByteArray() << false << 0 << 1;
    QTest::newRow("usb failed, quiet") << "-q" << usb << true << QByteArray("FT_Write") << false << 5 << 0;
    // Opened, lock taken, line settings applied, drained, closed, lock released.
    QTest::newRow("serial finished, verbose") << "--verbose" << serial << false << QByteArray() << false << 0 << 6;
    // Opened, and closed again: another program holds the device.
    QTest::newRow("serial failed, verbose") << "--verbose" << serial << false << QByteArray() << true << 4 << 2;
    // Over USB, two step lines when the run finishes.
    QTest::newRow("usb finished, verbose") << "--verbose" << usb << true << QByteArray() << false << 0 << 2;
    // Opened, the write that failed, closed.
    QTest::newRow("usb failed, verbose") << "--verbose" << usb << true << QByteArray("FT_Write") << false << 5 << 3;
}

// Runs the same arguments with and without the flag and compares what changed.
void CliTest::quietAndVerbose_leaveOutOrAddLines()
{
    QFETCH(QString, flag);
    QFETCH(QStringList, arguments);
    QFETCH(bool, usbSim);
    QFETCH(QByteArray, fail);
    QFETCH(bool, busy);
    QFETCH(int, status);
    QFETCH(int, lines);
    m_devices->addPort(3);
    const QString device = m_devices->deviceOf(QStringLiteral("com3"));
    arguments.replaceInStrings(QStringLiteral("@small"), makeImageFile(*m_files, 1000, QStringLiteral("small.bin")));
    const int holder = busy ? ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY) : -1;
    if (busy)
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const auto closeHolder = qScopeGuard([holder] {
        if (holder >= 0)
            ::close(holder);
    });
    if (!fail.isEmpty())
        qputenv("FTSIM_FAIL", fail);
    const auto unsetFail = qScopeGuard([] { qunsetenv("FTSIM_FAIL"); });
    // The same settings, a port held or a call failing, hold for both runs.
    const Run plain = run(arguments, usbSim);
    const Run flagged = run(QStringList{flag} + arguments, usbSim);
    QCOMPARE(plain.status, status);
    QVERIFY2(flagged.status == status, qPrintable(QStringLiteral("status %1: %2").arg(flagged.status).arg(flagged.err)));
    const auto linesOf = [](const QString &text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
    const QString both = QStringLiteral("%1\n---\n%2").arg(flagged.out, flagged.err);
    if (flag != QLatin1String("--verbose")) {
        QVERIFY2(linesOf(flagged.out).size() == lines, qPrintable(both));
        QVERIFY2(flagged.err == plain.err, qPrintable(both));
        return;
    }
    // Each step after the seconds since the start; everything else as without --verbose.
    static const QRegularExpression step(QStringLiteral("^\\d+\\.\\d{3} s  \\S"));
    QStringList steps;
    QStringList rest;
    for (const QString &line : linesOf(flagged.err))
        (step.match(line).hasMatch() ? steps : rest) << line;
    QVERIFY2(steps.size() == lines, qPrintable(both));
    QCOMPARE(rest, linesOf(plain.err));
    QCOMPARE(linesOf(flagged.out).size(), linesOf(plain.out).size());
}

void CliTest::hungUsbCall_ctrlCOrSigtermEndsTheProgram_data()
{
    // The simulated call that never returns, given to the library through FTSIM_HANG.
    QTest::addColumn<QByteArray>("hang");  // FTSIM_HANG: the driver call that never returns
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("told");     // the USB machine's ending on standard error
    QTest::addColumn<bool>("usbRow");      // the USB transfer opened: it has a history row
    // The USB machine's ending as standard error tells it: stopped with nothing sent, stopped in
    // the programming wait, or stopped in a dry run.
    const QString stopped = QStringLiteral("usb: Aborted by User! 0 of 262404 bytes went out");
    const QString inWait = QStringLiteral("usb: Aborted by User! The machine has the whole firmware");
    const QString dry = QStringLiteral("usb: Stopped before the USB driver answered.");
    for (const int signal : {SIGINT, SIGTERM}) {
        const char *name = signal == SIGINT ? "Ctrl+C" : "SIGTERM";
        // The device list hangs before any byte goes out, so there is no USB row in the history.
        QTest::addRow("device list, %s", name) << QByteArray("FT_CreateDeviceInfoList") << false << signal
                                               << stopped << false;
        QTest::addRow("close after the whole image, %s", name) << QByteArray("FT_Close") << false << signal
                                                               << inWait << true;
        QTest::addRow("dry run's open, %s", name) << QByteArray("FT_Open") << true << signal << dry << false;
    }
}

// A driver call that never returns: Ctrl+C and SIGTERM still end the
// program, with each machine's ending told and its history row written,
// and a serial machine beside it is served meanwhile.
void CliTest::hungUsbCall_ctrlCOrSigtermEndsTheProgram()
{
    QFETCH(QByteArray, hang);
    QFETCH(bool, dryRun);
    QFETCH(int, signal);
    QFETCH(QString, told);
    QFETCH(bool, usbRow);
    qputenv("FTSIM_HANG", hang);
    const auto unsetHang = qScopeGuard([] { qunsetenv("FTSIM_HANG"); });
    PtyPeer &com3 = m_devices->addPort(3);
    const QString logPath = m_files->filePath(QStringLiteral("calls.log"));
    // COM3 and the USB chip at once, with the whole image.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--port"),
                          QStringLiteral("usb"), m_image};
    if (dryRun)
        arguments.prepend(QStringLiteral("--dry-run"));
    QProcess *p = start(arguments, true);
    QVERIFY(p->waitForStarted());
    if (dryRun) {
        // The open hangs: the simulated library empties its log as an open
        // begins, after the list has written to it.
        QVERIFY(serveUntil([&] { return QFile::exists(logPath) && fileBytes(logPath).isEmpty(); }, 20000));
        QTest::qWait(300);
    } else if (hang == "FT_CreateDeviceInfoList") {
        // COM3 gets its whole image while the USB list hangs.
        QVERIFY(serveUntil([&] {
            com3.drain();
            return com3.received.size() == ImageSize;
        }, 30000));
        // COM3 finishes its transfer while the list call hangs, and that call is not in the log.
        QVERIFY(!fileBytes(logPath).contains("FT_CreateDeviceInfoList"));
    } else {
        // The last chunk is written; the close hangs. (Stopped before the
        // close limit or after it, the machine has the whole image.)
        QVERIFY(serveUntil([&] { return fileBytes(logPath).contains("FT_Write 4\n"); }, 30000));
        QTest::qWait(300);
    }
    // Still running: the hung call has kept the program from ending.
    QCOMPARE(p->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(p->processId()), signal);
    // Ends within seconds; the limit here is generous for a loaded machine.
    const Run r = finish(p, 15000);
    // Either signal gives status 6.
    QVERIFY2(r.status == 6, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(told), qPrintable(r.err));
    if (dryRun) {
        // A dry run still reports COM3 as ready, and writes no history.
        QVERIFY2(r.out.contains(QStringLiteral("COM3: Ready: a real run would send")), qPrintable(r.out));
        QVERIFY(!QFile::exists(m_state + QStringLiteral("/flash-firmware/history.sqlite")));
        return;
    }
    // COM3 stopped too: in its programming wait, or after its chunk.
    com3.drain();
    QVERIFY(!com3.received.isEmpty());
    // COM3 received a leading part of the image.
    QCOMPARE(com3.received, imageBytes(ImageSize).left(com3.received.size()));
    QVERIFY2(r.err.contains(QStringLiteral("COM3: Aborted by User! ")), qPrintable(r.err));
    const QList<QStringList> rows = historyRecords(m_state);
    const qsizetype port = FlashHistory::Columns.indexOf(QStringLiteral("port"));
    const qsizetype ending = FlashHistory::Columns.indexOf(QStringLiteral("ending"));
    QStringList endings;
    for (const QStringList &row : rows)
        endings << row.value(port) + QLatin1Char(' ') + row.value(ending);
    endings.sort();
    QStringList expected{QStringLiteral("COM3 stopped")};
    if (usbRow)
        expected << QStringLiteral("USB stopped");
    QCOMPARE(endings, expected);
}

void CliTest::usbWriteFails_thenTheCloseHangs_theFailureIsTheEnding_data()
{
    // The signal sent, or 0 for none.
    QTest::addColumn<int>("signal");  // 0: none
    QTest::addColumn<bool>("whileClosing");  // sent as soon as the write has failed, not once that is told
    QTest::newRow("ends by itself") << 0 << false;
    QTest::newRow("Ctrl+C while the close hangs") << int(SIGINT) << true;
    QTest::newRow("Ctrl+C after the failure is told") << int(SIGINT) << false;
    QTest::newRow("SIGTERM after the failure is told") << int(SIGTERM) << false;
}

// A USB write fails and the close after it never returns: the failure is
// told at once and is the ending (status 5, a "failed" row with the
// driver's status); the close is not waited for beyond its limit, and a
// Ctrl+C that comes meanwhile does not make it a Stop.
void CliTest::usbWriteFails_thenTheCloseHangs_theFailureIsTheEnding()
{
    QFETCH(int, signal);
    QFETCH(bool, whileClosing);
    // The failure is given to FT_Write, and the hang to FT_Close, the call after it.
    qputenv("FTSIM_FAIL", "FT_Write@5");
    qputenv("FTSIM_HANG", "FT_Close");
    const auto unset = qScopeGuard([] {
        qunsetenv("FTSIM_FAIL");
        qunsetenv("FTSIM_HANG");
    });
    QProcess *p = start({QStringLiteral("--port"), QStringLiteral("usb"), m_image}, true);
    QVERIFY(p->waitForStarted());
    if (whileClosing) {
        // The failing write is in the driver's log: the close comes next.
        const QString logPath = m_files->filePath(QStringLiteral("calls.log"));
        // Waits for the failing write's line in the log, then sends the signal while the close
        // hangs.
        QVERIFY(serveUntil([&] { return fileBytes(logPath).contains("FT_Write 200 -> 4"); }, 10000));
        if (const pid_t pid = static_cast<pid_t>(p->processId()); pid > 0)
            ::kill(pid, signal);
    }
    QString err;
    // Told within seconds, not once the close returns (never).
    const bool told = serveUntil([&] {
        err += QString::fromLocal8Bit(p->readAllStandardError());
        return err.contains(QStringLiteral("USB Error!")) || p->state() == QProcess::NotRunning;
    }, 10000);
    if (!told) {
        p->kill();
        p->waitForFinished();
    }
    QVERIFY2(told, qPrintable(err));
    // For the rows sent after the failure is told, the signal comes here instead.
    if (const pid_t pid = static_cast<pid_t>(p->processId()); signal != 0 && !whileClosing && pid > 0)
        ::kill(pid, signal);
    Run r = finish(p, 15000);
    // What was read while waiting comes first.
    r.err.prepend(err);
    // Still 5, not 6: the signal does not turn the failure into a stop.
    QVERIFY2(r.status == 5, qPrintable(QStringLiteral("status %1: %2").arg(r.status).arg(r.err)));
    QVERIFY2(r.err.contains(QStringLiteral("USB Error! Please check the USB cable again!")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("Aborted by User!")), qPrintable(r.err));
    const QList<QStringList> rows = historyRecords(m_state);
    QCOMPARE(rows.size(), 1);
    const QStringList &row = rows.constFirst();
    // The one row is failed, with the driver's call named in its message.
    QCOMPARE(row.value(FlashHistory::Columns.indexOf(QStringLiteral("ending"))), QStringLiteral("failed"));
    const QString message = row.value(FlashHistory::Columns.indexOf(QStringLiteral("message")));
    QVERIFY2(message.contains(QStringLiteral("USB Error!")) && message.contains(QStringLiteral("FT_Write")),
             qPrintable(message));
}

}  // namespace

// Runs the tests under a QCoreApplication, which has no GUI. The .moc include provides the
// Q_OBJECT code for this class, defined in this source file.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
