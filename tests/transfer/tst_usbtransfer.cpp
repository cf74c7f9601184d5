// Transfers over USB to the simulated machine (tools/usb-sim), loaded by its
// plain name through LD_LIBRARY_PATH: the calls made, in order, and what the
// machine received; failures at each step; Stop and Exit; a missing or
// incomplete driver library.

#include "TestSupport.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "app/SelectedFile.h"
#include "transfer/Machine.h"
#include "transfer/UsbCalls.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A plain name, so the dynamic loader finds it through LD_LIBRARY_PATH; initTestCase fails at once
// unless FTSIM_DIR is on that path, so the calls land in the simulated machine and not in another
// copy of the library.
const QString SimLibrary = QStringLiteral("libftd2xx.so");
// The build that lacks FT_Purge, as the row in unusableDriverLibrary_sendsNothing_data expects, so
// the window must refuse to use it at all.
const QString PartialSimLibrary = QStringLiteral(FTSIM_DIR "/partial/libftd2xx.so");
// Without a device list or FT_OpenEx.
const QString SingleChipSimLibrary = QStringLiteral(FTSIM_DIR "/single/libftd2xx.so");
// Not a multiple of ChunkBytes, so a transfer ends on a short chunk and cases can check the size
// of the last write.
constexpr qint64 ImageSize = 262404;
constexpr int ChunkBytes = 200;
// Rounds up: (262404 + 199) / 200 = 1313; the first 1312 chunks carry 262400 bytes and the last
// one carries the remaining 4.
constexpr int ChunkCount = (ImageSize + ChunkBytes - 1) / ChunkBytes;  // 1313, the last of 4 bytes

// The calls the simulated machine logs while the window opens device 0 and sets it up, in the
// order they must come; a step that fails shows as the same line followed by " -> status", and the
// rest of the set-up is then missing.
const QStringList OpenSequence = {
    QStringLiteral("FT_Open 0"),
    QStringLiteral("FT_ResetDevice"),
    QStringLiteral("FT_Purge 0"),
    QStringLiteral("FT_SetTimeouts 1000 1000"),
    QStringLiteral("FT_GetQueueStatus"),
};

// One FT_GetStatus line per poll; chunkCalls puts exactly 20 of them before each write, and the
// failure cases add the good polls of the failing chunk with it.
QStringList polls(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("FT_GetStatus");
    return lines;
}

// The calls that send the first `chunks` chunks of the image.
QStringList chunkCalls(int chunks)
{
    QStringList lines;
    for (int c = 0; c < chunks; ++c) {
        // Whatever is left of the image, capped at a chunk: for c = 1312 this gives 262404 -
        // 262400 = 4, so the last expected line is "FT_Write 4".
        const qint64 size = qMin<qint64>(ChunkBytes, ImageSize - qint64(c) * ChunkBytes);
        lines << polls(20) << QStringLiteral("FT_Write %1").arg(size);
    }
    return lines;
}

// The full log of a transfer that reaches its end: the open part, every chunk's polls and write,
// then one FT_Close. Cases whose set-up step failed pass their own shorter open part, since
// sending goes on after it.
QStringList wholeTransfer(const QStringList &openPart = OpenSequence)
{
    return openPart + chunkCalls(ChunkCount) + QStringList{QStringLiteral("FT_Close")};
}

// Empty when equal, otherwise where the two first differ.
QString difference(const QStringList &actual, const QStringList &expected)
{
    // Only the shorter length is walked, so when one list is a prefix of the other the loop stops
    // at its end.
    const int common = qMin(actual.size(), expected.size());
    int i = 0;
    while (i < common && actual[i] == expected[i])
        ++i;
    // Equal only when no line differed and neither list has lines left over.
    if (i == common && actual.size() == expected.size())
        return {};
    // Quotes the line at k, or says "(end)" where that list has run out, so a missing or extra
    // trailing call shows plainly.
    auto at = [](const QStringList &l, int k) {
        return k < l.size() ? QStringLiteral("\"%1\"").arg(l[k]) : QStringLiteral("(end)");
    };
    return QStringLiteral("line %1 of %2 (expected %3): got %4, expected %5")
        .arg(i + 1)
        .arg(actual.size())
        .arg(expected.size())
        .arg(at(actual, i), at(expected, i));
}

// Every variable the simulated library reads; init and cleanup unset all of them, so one case's
// failures, stalls or device lists never reach the next case.
const char *const SimVariables[] = {"FTSIM_LOG", "FTSIM_RECEIVED", "FTSIM_FAIL",
                                    "FTSIM_STATUS", "FTSIM_RXQUEUE", "FTSIM_NODEVICE",
                                    "FTSIM_SHORTWRITE", "FTSIM_DEVICES", "FTSIM_OPENED",
                                    "FTSIM_STALL_0", "FTSIM_HANG"};

// Each chip is "serial,description" and chips are split by semicolons; the order sets the driver's
// device indices, so answering 1 to the question picks B5C6D7E8.
const QByteArray TwoChips = "A1B2C3D4,FT232R USB UART;B5C6D7E8,FT230X Basic UART";

}  // namespace

// Each case gets a fresh temporary folder, a fresh view of the USB system folders and environment
// from init, then a window from openWindow; the simulated machine reports what it saw through
// three files whose paths init passes in environment variables.
class UsbTransferTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all cases; init and cleanup run around each case.
    void initTestCase();
    void init();
    void cleanup();

    void wholeImage_arrivesWithEveryCallInOrder_data();
    void wholeImage_arrivesWithEveryCallInOrder();
    void openSequence_stopsAtTheFirstFailingStep_data();
    void openSequence_stopsAtTheFirstFailingStep();
    void failingPollOrWrite_endsWithTheUsbError_data();
    void failingPollOrWrite_endsWithTheUsbError();
    void failingCallAfterAFailedSetUp_isNamedItself_data();
    void failingCallAfterAFailedSetUp_isNamedItself();
    void shortWrite_endsWithTheUsbErrorInsteadOfFinishing();
    void floodedReceiveQueue_endsWithTheUsbErrorInsteadOfHanging_data();
    void floodedReceiveQueue_endsWithTheUsbErrorInsteadOfHanging();
    void openFailure_saysItsCause_data();
    void openFailure_saysItsCause();
    void noPermission_namesTheNodeAndTheUdevRule();
    void sendAgainAfterUsbError_sendsTheWholeImage();
    void unusableDriverLibrary_sendsNothing_data();
    void unusableDriverLibrary_sendsNothing();
    void stopOrExitDuringTransfer_data();
    void stopOrExitDuringTransfer();
    void exit_closesTheDevice_data();
    void exit_closesTheDevice();
    void vendorLibrary_comesBeforeTheLibftdiStandIn();
    void severalChips_theWindowAsksAndSendsOnlyToTheChosenOne_data();
    void severalChips_theWindowAsksAndSendsOnlyToTheChosenOne();
    void chosenChip_isKeptWhileItStaysAttached();
    void chosenChipGone_theWindowAsksAgain_data();
    void chosenChipGone_theWindowAsksAgain();
    void libraryWithoutDeviceList_data();
    void libraryWithoutDeviceList();
    void stalledChip_holdsUpNeitherAnotherMachineNorTheLoop();
    void callOutlivingItsMachine_endsWithinTheLimitAndClosesTheChipLater();
    void callReport_comesAfterWhatTheCallToldTheLoopBeforeIt();
    void slowDeviceList_theWindowGoesOnUntilTheAnswerComes();

private:
    TestWindow &openWindow(const QString &library = SimLibrary);
    // Returns only after finishTransfer reports that the transfer ended; a transfer that does not
    // end fails the case here.
    void send();
    QStringList log() const;
    QByteArray received() const;
    void verifyFinished();
    // The serial number of the chip the last open opened; empty if none.
    QString openedChip() const;
    void verifyUsbErrorEnding(const QString &progressText);

    // Lives for the whole run, so the image file is made once in initTestCase and shared by every
    // case.
    QTemporaryDir m_images;
    QString m_imagePath;
    // The bytes the image file holds; received() is compared with this or with a prefix of it.
    QByteArray m_image;
    // Made anew by init, so calls.log, received.bin and opened.txt start absent in each case,
    // which unusableDriverLibrary_sendsNothing and exit_closesTheDevice rely on.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UsbSysfs> m_sysfs;
    QString m_logPath;
    QString m_receivedPath;
    QString m_openedPath;
    // The window under test; cleanup presses Exit on it, then drops it.
    std::unique_ptr<TestWindow> m_t;
};

void UsbTransferTest::initTestCase()
{
    // The library with the plain name must be built in FTSIM_DIR, or every case would load nothing
    // or something else.
    QVERIFY2(QFile::exists(QStringLiteral(FTSIM_DIR "/libftd2xx.so")), "the simulated machine is not built");
    QVERIFY2(QFile::exists(PartialSimLibrary), "the incomplete library is not built");
    // The split path must name FTSIM_DIR exactly, since SimLibrary is found only through it.
    QVERIFY(qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':')).contains(QStringLiteral(FTSIM_DIR)));
    QVERIFY(m_images.isValid());
    m_imagePath = makeImageFile(m_images, ImageSize);
    // Only the size is checked here; the later byte comparisons take these bytes as the file's
    // content.
    m_image = imageBytes(ImageSize);
    QCOMPARE(QFileInfo(m_imagePath).size(), ImageSize);
}

void UsbTransferTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_sysfs = std::make_unique<UsbSysfs>();
    // Clears whatever a previous case or the shell set, before the three file paths are put back
    // below.
    for (const char *variable : SimVariables)
        qunsetenv(variable);
    m_logPath = m_dir->filePath(QStringLiteral("calls.log"));
    m_receivedPath = m_dir->filePath(QStringLiteral("received.bin"));
    // The simulator writes one line per call to this file; log() reads it back.
    qputenv("FTSIM_LOG", QFile::encodeName(m_logPath));
    // Where the bytes the machine took are written; received() reads them.
    qputenv("FTSIM_RECEIVED", QFile::encodeName(m_receivedPath));
    m_openedPath = m_dir->filePath(QStringLiteral("opened.txt"));
    // Where the simulator notes the serial number of the chip it opened; openedChip() reads it.
    qputenv("FTSIM_OPENED", QFile::encodeName(m_openedPath));
}

void UsbTransferTest::cleanup()
{
    // The machine takes only one opener: end the window, which closes the
    // device should a case leave it open.
    if (m_t)
        m_t->window->cmdExit_Click();
    // Dropped after Exit, so the next case's openWindow builds a new window and prompt recorder.
    m_t.reset();
    // The same list as in init, so a case that set variables by hand leaves none behind.
    for (const char *variable : SimVariables)
        qunsetenv(variable);
}

TestWindow &UsbTransferTest::openWindow(const QString &library)
{
    // Only the driver library differs between cases; makeWindow supplies every other option.
    WindowOptions options;
    options.usbLibrary = library;
    m_t = makeWindow(options);
    // What the system shows of USB devices comes from this test alone.
    m_t->window->usb.setSystemFolders(m_sysfs->sysRoot(), m_sysfs->devRoot());
    finishScan(*m_t->window);
    return *m_t;
}

void UsbTransferTest::send()
{
    // Both the static FileProcess::FilePath and the path box are set before Send, so the window
    // has the image from either place.
    FileProcess::FilePath = m_imagePath;
    m_t->window->txtFilePath->setText(m_imagePath);
    m_t->window->cmdSend_Click();
    QVERIFY(finishTransfer(*m_t->window));
}

QStringList UsbTransferTest::log() const
{
    // A missing log gives an empty list, which cases read as "no call reached a machine".
    QFile file(m_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 keeps every byte as one character; SkipEmptyParts drops the empty entry after the
    // final newline.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray UsbTransferTest::received() const
{
    QFile file(m_receivedPath);
    // Empty both when the file is absent and when it is empty; cases that must tell these apart
    // use QFile::exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString UsbTransferTest::openedChip() const
{
    QFile file(m_openedPath);
    // trimmed drops the line end after the serial number; an absent file gives a null string,
    // which compares equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
}

void UsbTransferTest::verifyFinished()
{
    frmMicroPrj &w = *m_t->window;
    // Matches, for example, "Finished in 12.3 seconds!": one digit after the point and nothing
    // else on the line.
    QVERIFY2(QRegularExpression(QStringLiteral("^Finished in \\d+\\.\\d seconds!$")).match(w.Label2->text()).hasMatch(),
             qPrintable(w.Label2->text()));
    QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
    QVERIFY(w.optSelectPorts[0]->isEnabled());
    QVERIFY(w.optSelectPorts[1]->isEnabled());
    // After a finished transfer Timer3 runs again and Timer2 is off; verifyUsbErrorEnding wants
    // both off.
    QVERIFY(w.Timer3.isActive());
    QVERIFY(!w.Timer2.isActive());
    QCOMPARE(w.ProgressBar1->value(), 0);
    QCOMPARE(w.Label3->text(), WindowTexts::BannerFinished);
    QVERIFY(!w.Label3->isEnabled());
    QVERIFY(!w.transferRunning());
    // A transfer that finished shows no message.
    QVERIFY(m_t->prompts->shown.isEmpty());
}

// The common ending of a failed transfer: the given text in Label2, the window back on Send with
// both ports selectable, every checked timer off, Status false, and exactly one message under the
// app title that is not a question; callers then check that message's text.
void UsbTransferTest::verifyUsbErrorEnding(const QString &progressText)
{
    frmMicroPrj &w = *m_t->window;
    QCOMPARE(w.Label2->text(), progressText);
    QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
    QVERIFY(w.optSelectPorts[0]->isEnabled());
    QVERIFY(w.optSelectPorts[1]->isEnabled());
    QCOMPARE(w.ProgressBar1->value(), 0);
    QVERIFY(!w.Timer2.isActive());
    QVERIFY(!w.Timer3.isActive());
    QCOMPARE(w.Label3->text(), WindowTexts::BannerFinished);
    QVERIFY(!w.Label3->isEnabled());
    QVERIFY(!w.Status);
    QVERIFY(!w.transferRunning());
    // Exactly one, so callers may read shown[0] safely after this returns.
    QCOMPARE(m_t->prompts->shown.size(), 1);
    QCOMPARE(m_t->prompts->shown[0].title, Texts::AppTitle);
    QVERIFY(!m_t->prompts->shown[0].question);
}

void UsbTransferTest::wholeImage_arrivesWithEveryCallInOrder_data()
{
    QTest::addColumn<QByteArray>("rxQueue");
    // An empty value leaves FTSIM_RXQUEUE unset; "19" is one below the 20 at which
    // floodedReceiveQueue ends the transfer, so this one must still send everything.
    QTest::newRow("receive queue empty") << QByteArray();
    QTest::newRow("receive queue just below the threshold") << QByteArray("19");
}

void UsbTransferTest::wholeImage_arrivesWithEveryCallInOrder()
{
    QFETCH(QByteArray, rxQueue);
    if (!rxQueue.isEmpty())
        qputenv("FTSIM_RXQUEUE", rxQueue);
    openWindow();
    send();
    QVERIFY(finishTransfer(*m_t->window));

    // Call for call, including the 20 polls before each chunk and the 4-byte last write.
    const QString diff = difference(log(), wholeTransfer());
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(received() == m_image);
    verifyFinished();
    // SentBytes counts every byte, including the last short chunk.
    QCOMPARE(m_t->window->SentBytes, ImageSize);
}

void UsbTransferTest::openSequence_stopsAtTheFirstFailingStep_data()
{
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<bool>("noDevice");
    QTest::addColumn<QStringList>("openPart");
    QTest::addColumn<bool>("sent");

    // Without an open device the first poll is refused and the transfer ends.
    QTest::newRow("FT_Open fails") << QByteArray("FT_Open") << false
                                   << QStringList{"FT_Open 0 -> 4", "FT_GetStatus -> 1"} << false;
    // FTSIM_NODEVICE alone makes FT_Open return 2, FT_DEVICE_NOT_FOUND, as the text in
    // openFailure_saysItsCause_data names it; no FTSIM_FAIL is set.
    QTest::newRow("no machine attached") << QByteArray() << true
                                         << QStringList{"FT_Open 0 -> 2", "FT_GetStatus -> 1"} << false;
    // With the device open, the rest of the set-up is skipped and sending goes on.
    QTest::newRow("FT_ResetDevice fails") << QByteArray("FT_ResetDevice") << false
                                          << QStringList{"FT_Open 0", "FT_ResetDevice -> 4"} << true;
    // Each later set-up step fails in turn; its failed line ends the open part, and wholeTransfer
    // then expects every chunk after it.
    QTest::newRow("FT_Purge fails") << QByteArray("FT_Purge") << false
                                    << QStringList{"FT_Open 0", "FT_ResetDevice", "FT_Purge 0 -> 4"} << true;
    QTest::newRow("FT_SetTimeouts fails")
        << QByteArray("FT_SetTimeouts") << false
        << QStringList{"FT_Open 0", "FT_ResetDevice", "FT_Purge 0", "FT_SetTimeouts 1000 1000 -> 4"} << true;
    QTest::newRow("FT_GetQueueStatus fails")
        << QByteArray("FT_GetQueueStatus") << false
        << QStringList{"FT_Open 0", "FT_ResetDevice", "FT_Purge 0", "FT_SetTimeouts 1000 1000",
                       "FT_GetQueueStatus -> 4"}
        << true;
}

void UsbTransferTest::openSequence_stopsAtTheFirstFailingStep()
{
    QFETCH(QByteArray, fail);
    QFETCH(bool, noDevice);
    QFETCH(QStringList, openPart);
    QFETCH(bool, sent);
    // Rows with an empty fail set no FTSIM_FAIL.
    if (!fail.isEmpty())
        qputenv("FTSIM_FAIL", fail);
    if (noDevice)
        qputenv("FTSIM_NODEVICE", "1");
    openWindow();
    send();
    QVERIFY(finishTransfer(*m_t->window));

    if (sent) {
        // The failing step's line stands where the rest of the set-up would be, then all 1313
        // chunks and FT_Close follow.
        const QString diff = difference(log(), wholeTransfer(openPart));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(received() == m_image);
        verifyFinished();
    } else {
        // FT_Open failed: nothing was opened, so nothing is closed.
        QCOMPARE(log(), openPart);
        // The received file is expected to exist but hold no bytes, as the refused poll ended the
        // transfer before any write.
        QVERIFY(QFile::exists(m_receivedPath));
        QCOMPARE(received().size(), 0);
        verifyUsbErrorEnding(Texts::UsbError);
        // Only the start is fixed here; openFailure_saysItsCause checks the cause that follows.
        QVERIFY(m_t->prompts->shown[0].text.startsWith(Texts::UsbError));  // the cause follows
    }
}

void UsbTransferTest::failingPollOrWrite_endsWithTheUsbError_data()
{
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<int>("chunksWritten");
    QTest::addColumn<int>("pollsBefore");  // good polls in the failing chunk
    QTest::addColumn<QString>("failingCall");
    QTest::addColumn<QString>("says");  // after the USB error's own line

    // Every row that leaves status empty gets 4, which these texts call FT_IO_ERROR.
    const QString pollFailed = QStringLiteral("Asking the USB device for its status failed (FT_GetStatus returned 4, "
                                              "FT_IO_ERROR).");
    // "FT_GetStatus@3:5" is the 5th poll of chunk 3: two chunks went out with their 40 polls, then
    // 4 good polls came before the failing one.
    QTest::newRow("5th poll of chunk 3") << QByteArray("FT_GetStatus@3:5") << QByteArray() << 2 << 4
                                         << "FT_GetStatus -> 4" << pollFailed;
    // Counted across chunks, 45 = 20 + 20 + 5, the same poll as the row above, so the expected log
    // is identical.
    QTest::newRow("45th poll overall (the same poll)")
        << QByteArray("FT_GetStatus:45") << QByteArray() << 2 << 4 << "FT_GetStatus -> 4" << pollFailed;
    // The very first poll of the transfer: no chunk and no good poll before it, and no byte
    // arrives.
    QTest::newRow("first poll") << QByteArray("FT_GetStatus:1") << QByteArray() << 0 << 0 << "FT_GetStatus -> 4"
                                << pollFailed;
    // 19 good polls, then the 20th fails, so chunk 1 is never written.
    QTest::newRow("last poll of chunk 1") << QByteArray("FT_GetStatus@1:20") << QByteArray() << 0 << 19
                                          << "FT_GetStatus -> 4" << pollFailed;
    // All 20 polls of chunk 3 pass and its write fails, so only chunks 1 and 2, 400 bytes, arrive.
    QTest::newRow("write of chunk 3") << QByteArray("FT_Write@3") << QByteArray() << 2 << 20
                                      << "FT_Write 200 -> 4"
                                      << "Writing 200 bytes to the USB device failed (FT_Write returned 4, FT_IO_ERROR).";
    // Chunk 1313 is the 4-byte one, so both the log line and the message say 4 bytes; ChunkCount -
    // 1 = 1312 chunks arrived before it.
    QTest::newRow("write of the last, short chunk")
        << QByteArray("FT_Write@1313") << QByteArray() << ChunkCount - 1 << 20 << "FT_Write 4 -> 4"
        << "Writing 4 bytes to the USB device failed (FT_Write returned 4, FT_IO_ERROR).";
    // FTSIM_STATUS sets the status the failing call returns; the message gives the number and its
    // D2XX name.
    QTest::newRow("write refused with FT_INVALID_HANDLE")
        << QByteArray("FT_Write@1") << QByteArray("1") << 0 << 20 << "FT_Write 200 -> 1"
        << "Writing 200 bytes to the USB device failed (FT_Write returned 1, FT_INVALID_HANDLE).";
    // The first poll of chunk 7 fails with 18: six chunks went out and no poll came before it in
    // that chunk.
    QTest::newRow("poll refused with FT_OTHER_ERROR")
        << QByteArray("FT_GetStatus@7:1") << QByteArray("18") << 6 << 0 << "FT_GetStatus -> 18"
        << "Asking the USB device for its status failed (FT_GetStatus returned 18, FT_OTHER_ERROR).";
}

void UsbTransferTest::failingPollOrWrite_endsWithTheUsbError()
{
    QFETCH(QByteArray, fail);
    QFETCH(QByteArray, status);
    QFETCH(int, chunksWritten);
    QFETCH(int, pollsBefore);
    QFETCH(QString, failingCall);
    QFETCH(QString, says);
    qputenv("FTSIM_FAIL", fail);
    if (!status.isEmpty())
        qputenv("FTSIM_STATUS", status);
    openWindow();
    send();
    QVERIFY(finishTransfer(*m_t->window));

    // No further chunk after the failing call; the device is closed.
    const QStringList expected = OpenSequence + chunkCalls(chunksWritten) + polls(pollsBefore)
        + QStringList{failingCall, QStringLiteral("FT_Close")};
    // A single list check covers the open part, every chunk, the good polls, the failing call and
    // the FT_Close after it.
    const QString diff = difference(log(), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Example: chunksWritten 2 gives the first 400 bytes; for 1312 it gives 262400 bytes, every
    // full chunk before the short one.
    QVERIFY(received() == m_image.left(chunksWritten * ChunkBytes));
    verifyUsbErrorEnding(Texts::UsbError);
    // The whole message is fixed: the USB error's line, a newline, then the failing call's own
    // explanation.
    QCOMPARE(m_t->prompts->shown[0].text, Texts::UsbError + QLatin1Char('\n') + says);
}

void UsbTransferTest::failingCallAfterAFailedSetUp_isNamedItself_data()
{
    QTest::addColumn<QByteArray>("fail");
    QTest::addColumn<QStringList>("openPart");  // the calls of the open sequence
    QTest::addColumn<int>("chunksWritten");
    QTest::addColumn<int>("pollsBefore");       // good polls in the failing chunk
    QTest::addColumn<QString>("failingCall");
    QTest::addColumn<QString>("says");          // after the USB error's own line

    // The text holds no chunk number, so the row that fails chunk 1 uses it too.
    const QString write700 =
        QStringLiteral("Writing 200 bytes to the USB device failed (FT_Write returned 4, FT_IO_ERROR).");
    const QString poll700 =
        QStringLiteral("Asking the USB device for its status failed (FT_GetStatus returned 4, FT_IO_ERROR).");
    // The set-up failure is told after the failing call's line, as a paragraph of its own, naming
    // the step that failed.
    auto earlier = [](const char *call) {
        return QStringLiteral("Earlier, when the transfer began: The USB device was opened but could not be set up "
                              "(%1 returned 4, FT_IO_ERROR). Sending went on all the same.")
            .arg(QLatin1String(call));
    };
    // Each list is the open part up to the set-up step that fails; the steps after it are never
    // made.
    const QStringList upToReset{"FT_Open 0", "FT_ResetDevice -> 4"};
    const QStringList upToPurge{"FT_Open 0", "FT_ResetDevice", "FT_Purge 0 -> 4"};
    const QStringList upToTimeouts{"FT_Open 0", "FT_ResetDevice", "FT_Purge 0", "FT_SetTimeouts 1000 1000 -> 4"};

    // Two failures split by a comma: FT_SetTimeouts during set-up, then the write of chunk 700
    // after 699 good chunks.
    QTest::newRow("FT_SetTimeouts, then the write of chunk 700")
        << QByteArray("FT_SetTimeouts,FT_Write@700") << upToTimeouts << 699 << 20 << "FT_Write 200 -> 4"
        << write700 + QLatin1Char('\n') + earlier("FT_SetTimeouts");
    QTest::newRow("FT_ResetDevice, then the write of chunk 700")
        << QByteArray("FT_ResetDevice,FT_Write@700") << upToReset << 699 << 20 << "FT_Write 200 -> 4"
        << write700 + QLatin1Char('\n') + earlier("FT_ResetDevice");
    QTest::newRow("FT_Purge, then the write of chunk 700")
        << QByteArray("FT_Purge,FT_Write@700") << upToPurge << 699 << 20 << "FT_Write 200 -> 4"
        << write700 + QLatin1Char('\n') + earlier("FT_Purge");
    // Here the later failure is a poll: chunk 700's third poll fails after 2 good ones.
    QTest::newRow("FT_SetTimeouts, then the 3rd poll of chunk 700")
        << QByteArray("FT_SetTimeouts,FT_GetStatus@700:3") << upToTimeouts << 699 << 2 << "FT_GetStatus -> 4"
        << poll700 + QLatin1Char('\n') + earlier("FT_SetTimeouts");
    // The first write fails: no chunk arrives, yet the earlier set-up failure is still named.
    QTest::newRow("FT_Purge, then the write of chunk 1")
        << QByteArray("FT_Purge,FT_Write@1") << upToPurge << 0 << 20 << "FT_Write 200 -> 4"
        << write700 + QLatin1Char('\n') + earlier("FT_Purge");
}

void UsbTransferTest::failingCallAfterAFailedSetUp_isNamedItself()
{
    QFETCH(QByteArray, fail);
    QFETCH(QStringList, openPart);
    QFETCH(int, chunksWritten);
    QFETCH(int, pollsBefore);
    QFETCH(QString, failingCall);
    QFETCH(QString, says);
    qputenv("FTSIM_FAIL", fail);
    openWindow();
    send();
    QVERIFY(finishTransfer(*m_t->window));

    // The set-up failure did not stop the transfer; the failing call did.
    const QStringList expected = openPart + chunkCalls(chunksWritten) + polls(pollsBefore)
        + QStringList{failingCall, QStringLiteral("FT_Close")};
    const QString diff = difference(log(), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // For chunk 700, 699 * 200 = 139800 bytes arrived before it.
    QVERIFY(received() == m_image.left(chunksWritten * ChunkBytes));
    verifyUsbErrorEnding(Texts::UsbError);
    QCOMPARE(m_t->prompts->shown[0].text, Texts::UsbError + QLatin1Char('\n') + says);
}

void UsbTransferTest::shortWrite_endsWithTheUsbErrorInsteadOfFinishing()
{
    // The driver says the write went well but took only half the chunk.
    qputenv("FTSIM_SHORTWRITE", "3");
    openWindow();
    send();
    // The third write is logged without a status, as the driver calls it a success; FT_Close
    // follows and no fourth chunk is sent.
    const QString diff = difference(log(), OpenSequence + chunkCalls(3) + QStringList{QStringLiteral("FT_Close")});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // 2 * 200 + 100 = 500 bytes: two whole chunks and half of the third.
    QVERIFY(received() == m_image.left(2 * ChunkBytes + ChunkBytes / 2));
    verifyUsbErrorEnding(Texts::UsbError);
    QVERIFY2(m_t->prompts->shown[0].text.startsWith(Texts::UsbError), qPrintable(m_t->prompts->shown[0].text));
    // The message gives how much of the chunk the driver took.
    QVERIFY(m_t->prompts->shown[0].text.contains(QStringLiteral("100 of 200 bytes")));
}

void UsbTransferTest::floodedReceiveQueue_endsWithTheUsbErrorInsteadOfHanging_data()
{
    QTest::addColumn<QByteArray>("rxQueue");
    // At 20 and above the window must end with the USB error instead of polling forever; 65536
    // checks a value far past it.
    QTest::newRow("at the threshold") << QByteArray("20");
    QTest::newRow("above it") << QByteArray("25");
    QTest::newRow("far above it") << QByteArray("65536");
}

void UsbTransferTest::floodedReceiveQueue_endsWithTheUsbErrorInsteadOfHanging()
{
    QFETCH(QByteArray, rxQueue);
    qputenv("FTSIM_RXQUEUE", rxQueue);
    openWindow();
    send();
    QVERIFY(finishTransfer(*m_t->window));

    const QStringList calls = log();
    // The open part is logged unchanged, so the flood shows only after set-up.
    QCOMPARE(calls.mid(0, OpenSequence.size()), OpenSequence);
    QCOMPARE(calls.constLast(), QStringLiteral("FT_Close"));
    // The calls between the open part and the closing FT_Close.
    const QStringList rest = calls.mid(OpenSequence.size(), calls.size() - OpenSequence.size() - 1);
    // At least one poll was made before the window gave up.
    QVERIFY(!rest.isEmpty());
    // The window may make at most MaxUncountedPolls + 1 polls before it ends; the count goes into
    // the failure text.
    QVERIFY2(rest.size() <= DeclareDLL::MaxUncountedPolls + 1, qPrintable(QString::number(rest.size())));
    // Every call there is a poll, so not one chunk was written.
    QCOMPARE(rest.count(QStringLiteral("FT_GetStatus")), rest.size());  // no write
    QCOMPARE(received().size(), 0);
    verifyUsbErrorEnding(Texts::UsbError);
    QVERIFY2(m_t->prompts->shown[0].text.startsWith(Texts::UsbError), qPrintable(m_t->prompts->shown[0].text));
}

void UsbTransferTest::openFailure_saysItsCause_data()
{
    QTest::addColumn<QByteArray>("openStatus");  // empty: no machine attached
    QTest::addColumn<QString>("driver");         // of the chip's interface; "-": no chip on the bus
    QTest::addColumn<QStringList>("says");       // <dev> stands for the device folder

    QTest::newRow("no machine attached")
        << QByteArray() << "-"
        << QStringList{"No FTDI USB device was found (FT_Open returned 2, FT_DEVICE_NOT_FOUND). Is the machine "
                       "connected by its USB cable and switched on?"};
    // Status 3 with the chip's interface bound to ftdi_sio and a tty node: the message names the
    // driver, the tty node under this case's device root, and ways round it.
    QTest::newRow("chip held by ftdi_sio")
        << QByteArray("3") << "ftdi_sio"
        << QStringList{"is held by the kernel's serial driver ftdi_sio (it shows as <dev>/ttyUSB0)",
                       "FTDI's D2XX library cannot open it", "libftdi1-2", "sudo rmmod ftdi_sio"};
    // Status 3 with an empty driver gives no tty, so the message names the USB node instead; bus
    // 1, device 2 gives <dev>/bus/usb/001/002.
    QTest::newRow("chip held by another program")
        << QByteArray("3") << ""
        << QStringList{"The USB device <dev>/bus/usb/001/002 is in use by another program",
                       "FT_Open returned 3, FT_DEVICE_NOT_OPENED"};
    // Any other status gets the plain text with its number and name.
    QTest::newRow("another failure") << QByteArray("4") << "-"
                                     << QStringList{"The USB device could not be opened (FT_Open returned 4, FT_IO_ERROR)."};
}

void UsbTransferTest::openFailure_saysItsCause()
{
    QFETCH(QByteArray, openStatus);
    QFETCH(QString, driver);
    QFETCH(QStringList, says);
    // An empty status means no machine; otherwise FT_Open fails with that status.
    if (openStatus.isEmpty()) {
        qputenv("FTSIM_NODEVICE", "1");
    } else {
        qputenv("FTSIM_FAIL", "FT_Open");
        qputenv("FTSIM_STATUS", openStatus);
    }
    // "-" adds no chip; an empty driver adds one with no driver and no tty name.
    if (driver != QLatin1String("-"))
        m_sysfs->addFtdiChip(QStringLiteral("1-1"), 2, driver, driver.isEmpty() ? QString() : QStringLiteral("ttyUSB0"));
    TestWindow &t = openWindow();
    send();
    QVERIFY(finishTransfer(*t.window));

    // The no-machine row expects status 2, the others their own.
    const QString failedOpen = QStringLiteral("FT_Open 0 -> %1").arg(openStatus.isEmpty() ? "2" : openStatus.constData());
    // Only the failed open and the refused poll; nothing was opened, so nothing is closed.
    QCOMPARE(log(), (QStringList{failedOpen, QStringLiteral("FT_GetStatus -> 1")}));
    verifyUsbErrorEnding(Texts::UsbError);
    // The open's own failure, not the refused poll that came after it.
    const QString text = t.prompts->shown[0].text;
    QVERIFY2(text.startsWith(Texts::UsbError + QLatin1Char('\n')), qPrintable(text));
    for (QString part : says) {
        // <dev> becomes this case's device root, so the parts compare with the paths the window
        // saw.
        part.replace(QLatin1String("<dev>"), m_sysfs->devRoot());
        QVERIFY2(text.contains(part), qPrintable(QStringLiteral("\"%1\" not in: %2").arg(part, text)));
    }
}

void UsbTransferTest::noPermission_namesTheNodeAndTheUdevRule()
{
    // The rule the program's package installs.
    QFile ruleFile(QStringLiteral(SOURCE_DIR "/packaging/70-flash-firmware-ftdi.rules"));
    // The rule file from the source tree, whose rule the message must quote word for word.
    QVERIFY(ruleFile.open(QIODevice::ReadOnly));
    QString rule;
    // Keeps the last line that mentions uaccess and is not a comment; that trimmed line is the
    // rule text looked for below.
    for (const QByteArray &line : ruleFile.readAll().split('\n'))
        if (line.contains("uaccess") && !line.startsWith('#'))
            rule = QString::fromUtf8(line.trimmed());
    QVERIFY(!rule.isEmpty());

    // FT_Open fails with status 3, so the window looks at the device node for the cause.
    qputenv("FTSIM_FAIL", "FT_Open");
    qputenv("FTSIM_STATUS", "3");
    // The node of the chip at bus 1, device 2; its mode is changed below.
    const QString node = m_sysfs->addFtdiChip(QStringLiteral("1-1"), 2);
    // Fallback::None: only the simulated library, named by its full path.
    d2xx::Library library(QStringLiteral(FTSIM_DIR "/libftd2xx.so"), d2xx::Library::Fallback::None);
    // A DeclareDLL on its own, without a window, so the same check can run in a child process; it
    // opens once and returns what failureCause says.
    auto openFailure = [&] {
        DeclareDLL usb(library);
        usb.setSystemFolders(m_sysfs->sysRoot(), m_sysfs->devRoot());
        usb.OpenUSBDevice();
        return usb.failureCause();
    };

    QString text;
    // As a normal user, mode 0 on the node is enough to have the open refused.
    if (::geteuid() != 0) {
        QCOMPARE(::chmod(QFile::encodeName(node).constData(), 0), 0);
        text = openFailure();
    } else {
        // Root may open anything: try as the user nobody, who may read the
        // stand-in folders but not the node.
        QCOMPARE(::chmod(QFile::encodeName(QFileInfo(m_sysfs->sysRoot()).path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(node).constData(), 0600), 0);
        // Runs the check as nobody and carries its text back; an empty result means the child
        // could not drop its rights or report.
        const std::optional<QByteArray> report = reportAsNobody([&] { return openFailure().toUtf8(); });
        QVERIFY2(report, "the child could not drop its rights or report");
        text = QString::fromUtf8(*report);
    }
    // The message starts with the node's own path.
    QVERIFY2(text.startsWith(QStringLiteral("Permission denied on the USB device %1").arg(node)), qPrintable(text));
    QVERIFY2(text.contains(rule), qPrintable(text));
    // It also says where the rule belongs on the system.
    QVERIFY2(text.contains(QStringLiteral("/usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules")), qPrintable(text));
}

void UsbTransferTest::sendAgainAfterUsbError_sendsTheWholeImage()
{
    // The write of chunk 3 fails, after two chunks.
    qputenv("FTSIM_FAIL", "FT_Write@3");
    TestWindow &t = openWindow();
    send();
    QVERIFY(finishTransfer(*t.window));
    QCOMPARE(t->Label2->text(), Texts::UsbError);
    // 400 bytes: the two chunks before the failing write.
    QCOMPARE(received().size(), 2 * ChunkBytes);
    // The error ending closed the device.
    QCOMPARE(log().constLast(), QStringLiteral("FT_Close"));

    // With the machine healthy again (plugged in anew, say), the next Send
    // opens it afresh and sends the whole image.
    qunsetenv("FTSIM_FAIL");
    // Removed so the comparison sees only the second Send's calls; the prompts are cleared since
    // verifyFinished wants none.
    QFile::remove(m_logPath);
    t.prompts->shown.clear();
    send();
    const QString diff = difference(log(), wholeTransfer());
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(received() == m_image);
    verifyFinished();
}

void UsbTransferTest::unusableDriverLibrary_sendsNothing_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("reason");
    // A name no loader finds, so the message has no missing function to name.
    QTest::newRow("library not installed") << QStringLiteral("libftd2xx-not-installed.so") << QString();
    // The message must name the function the library lacks.
    QTest::newRow("library without FT_Purge") << PartialSimLibrary << QStringLiteral("FT_Purge");
}

void UsbTransferTest::unusableDriverLibrary_sendsNothing()
{
    QFETCH(QString, library);
    QFETCH(QString, reason);
    TestWindow &t = openWindow(library);
    send();
    QVERIFY(finishTransfer(*m_t->window));

    // The progress line says nothing was sent.
    verifyUsbErrorEnding(QStringLiteral("USB driver library missing! Nothing was sent."));
    const QString text = t.prompts->shown[0].text;
    QVERIFY2(text.contains(library), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("USB driver library")) && text.contains(QStringLiteral("must be installed")),
             qPrintable(text));
    if (!reason.isEmpty())
        QVERIFY2(text.contains(reason), qPrintable(text));
    // Not one byte was counted.
    QCOMPARE(t->SentBytes, 0);
    // Not one call reached a machine.
    QVERIFY(!QFile::exists(m_logPath));
    // No write ever reached a machine, so the simulator made no received file.
    QVERIFY(!QFile::exists(m_receivedPath));

    // Exit after the failure ends the program once, shows no second message and still makes no
    // call.
    t->cmdExit_Click();
    QCOMPARE(t.endProgramCalls, 1);
    QCOMPARE(t.prompts->shown.size(), 1);
    QVERIFY(!QFile::exists(m_logPath));
}

void UsbTransferTest::stopOrExitDuringTransfer_data()
{
    QTest::addColumn<bool>("exit");
    QTest::addColumn<int>("pressAfter");  // chunks written when the button is pressed
    // pressAfter 1 and 100 stop with many chunks left, so the transfer ends as aborted.
    QTest::newRow("Stop after chunk 1") << false << 1;
    QTest::newRow("Stop after chunk 100") << false << 100;
    // The chunk that follows a Stop is the last one: the whole image reaches
    // the machine, so the transfer is complete.
    QTest::newRow("Stop with only the last chunk left") << false << ChunkCount - 1;
    QTest::newRow("Exit after chunk 1") << true << 1;
    QTest::newRow("Exit after chunk 100") << true << 100;
}

void UsbTransferTest::stopOrExitDuringTransfer()
{
    QFETCH(bool, exit);
    QFETCH(int, pressAfter);
    TestWindow &t = openWindow();
    frmMicroPrj &w = *t.window;

    // -1 until the press; then SentBytes at that moment.
    qint64 sentAtPress = -1;
    QTimer presser;
    // Interval 0 checks on every turn of the event loop while send() waits in finishTransfer.
    presser.setInterval(0);
    connect(&presser, &QTimer::timeout, &presser, [&] {
        // Presses once, at the first turn where SentBytes has reached pressAfter chunks;
        // sentAtPress shows later that the press came exactly there.
        if (sentAtPress >= 0 || w.SentBytes < qint64(pressAfter) * ChunkBytes)
            return;
        sentAtPress = w.SentBytes;
        presser.stop();
        // While a transfer runs the Send button reads Stop, and pressing it is how Stop is given.
        QCOMPARE(w.cmdSend->text(), WindowTexts::Stop);
        if (exit)
            w.cmdExit_Click();
        else
            w.cmdSend_Click();
    });
    bool sawProgrammingBanner = false;
    // On each Timer5 tick, notes whether Label3 shows the do-not-turn-off banner; presser as the
    // context ties the connection's life to it.
    connect(&w.Timer5, &QTimer::timeout, &presser,
            [&] { sawProgrammingBanner = w.Label3->text() == Texts::DoNotTurnOff; });
    presser.start();
    send();
    QVERIFY(finishTransfer(*m_t->window));

    // The press came at exactly pressAfter chunks: 200 bytes for 1, 20000 for 100.
    QCOMPARE(sentAtPress, qint64(pressAfter) * ChunkBytes);
    // Neither Stop nor Exit shows a message.
    QVERIFY(t.prompts->shown.isEmpty());
    if (exit) {
        // No chunk after the press; Exit closes the device and ends the program.
        const QString diff = difference(log(), OpenSequence + chunkCalls(pressAfter) + QStringList{"FT_Close"});
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(received() == m_image.left(pressAfter * ChunkBytes));
        QCOMPARE(t.endProgramCalls, 1);
        return;
    }
    // The chunk already read goes out, then the device is closed.
    const QString diff = difference(log(), OpenSequence + chunkCalls(pressAfter + 1) + QStringList{"FT_Close"});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // One chunk more than at the press arrived.
    QVERIFY(received() == m_image.left((pressAfter + 1) * ChunkBytes));
    // With pressAfter 1312 the chunk after Stop is the 4-byte last one; left(1313 * 200) is the
    // whole image, so the window reports it finished.
    if (pressAfter + 1 == ChunkCount) {
        QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
        QCOMPARE(w.Label3->text(), WindowTexts::BannerFinished);
        QVERIFY(sawProgrammingBanner);
        return;
    }
    // Any earlier Stop ends as aborted, with its own banner.
    QCOMPARE(w.Label2->text(), Texts::AbortedByUser);
    QCOMPARE(w.Label3->text(), WindowTexts::BannerAborted);
    QVERIFY(!w.Label3->isEnabled());
    QCOMPARE(w.ProgressBar1->value(), 0);
    QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
    QVERIFY(w.optSelectPorts[0]->isEnabled());
    QVERIFY(w.optSelectPorts[1]->isEnabled());
    QVERIFY(w.Timer3.isActive());
    QVERIFY(!w.Timer2.isActive());
    QVERIFY(!w.Timer5.isActive());
    QVERIFY(!w.transferRunning());
    // Stop keeps the program running; only Exit ends it.
    QCOMPARE(t.endProgramCalls, 0);
}

void UsbTransferTest::exit_closesTheDevice_data()
{
    QTest::addColumn<bool>("transfer");
    QTest::addColumn<QByteArray>("fail");
    // An empty list also matches a missing log file, which is what the case that never sent has.
    QTest::addColumn<QStringList>("expected");  // every call, all made before Exit

    // No device was ever opened: there is nothing to close.
    QTest::newRow("no transfer ever run") << false << QByteArray() << QStringList();
    // The transfer closed the device already; Exit does not close it again.
    QTest::newRow("after a finished transfer") << true << QByteArray() << wholeTransfer();
    // The USB error ending closed the device.
    QTest::newRow("after a USB error")
        << true << QByteArray("FT_Write@3")
        << OpenSequence + chunkCalls(2) + polls(20) + QStringList{"FT_Write 200 -> 4", "FT_Close"};
    // The device never opened.
    QTest::newRow("after FT_Open failed")
        << true << QByteArray("FT_Open") << QStringList{"FT_Open 0 -> 4", "FT_GetStatus -> 1"};
}

void UsbTransferTest::exit_closesTheDevice()
{
    QFETCH(bool, transfer);
    QFETCH(QByteArray, fail);
    QFETCH(QStringList, expected);
    if (!fail.isEmpty())
        qputenv("FTSIM_FAIL", fail);
    TestWindow &t = openWindow();
    if (transfer) {
        send();
        QVERIFY(finishTransfer(*t.window));
    }
    // Counted before Exit so it can be shown that Exit adds no message.
    const qsizetype promptsBefore = t.prompts->shown.size();
    // The log is already complete before Exit.
    QString diff = difference(log(), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // Exit adds no call: the device is closed already.
    t->cmdExit_Click();
    // The same log after Exit: it made no further call.
    diff = difference(log(), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(t.endProgramCalls, 1);
    QCOMPARE(t.prompts->shown.size(), promptsBefore);
    // Every window timer is off after Exit; its objectName tells which one is still running.
    for (QTimer *timer : {&t->Timer1, &t->Timer2, &t->Timer3, &t->Timer4, &t->Timer5})
        QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
}

void UsbTransferTest::vendorLibrary_comesBeforeTheLibftdiStandIn()
{
    // With the stand-in allowed, as in the program, the D2XX library that
    // loads is the one used: the calls reach the simulated machine.
    d2xx::Library library(QStringLiteral("libftd2xx.so"), d2xx::Library::Fallback::Libftdi);
    // Loaded: the plain name resolved through LD_LIBRARY_PATH to the simulated library.
    QVERIFY(library.functions());
    QVERIFY(!library.usesLibftdi());
    d2xx::FT_HANDLE handle = nullptr;
    // FT_OK as in D2XX; the open and close are the only calls logged.
    QCOMPARE(library.functions()->FT_Open(0, &handle), d2xx::FT_OK);
    QCOMPARE(library.functions()->FT_Close(handle), d2xx::FT_OK);
    QCOMPARE(log(), (QStringList{QStringLiteral("FT_Open 0"), QStringLiteral("FT_Close")}));
}

void UsbTransferTest::severalChips_theWindowAsksAndSendsOnlyToTheChosenOne_data()
{
    QTest::addColumn<QByteArray>("devices");    // FTSIM_DEVICES; empty: not given
    QTest::addColumn<QStringList>("inSysfs");   // serial numbers the system shows, at USB path 1-1, 1-2, ...
    QTest::addColumn<int>("answer");            // to the question, if asked; -1: Cancel
    QTest::addColumn<QStringList>("offered");   // empty: not asked
    QTest::addColumn<QString>("openCall");      // empty: nothing opened
    QTest::addColumn<QString>("opened");        // the serial number of the chip opened

    // Without FTSIM_DEVICES the simulator has its own single chip, FTSIM001, opened as device 0
    // with no question.
    QTest::newRow("the simulated machine alone: not asked")
        << QByteArray() << QStringList() << 0 << QStringList() << "FT_Open 0" << "FTSIM001";
    // One chip listed: still FT_Open 0 and no question.
    QTest::newRow("one chip: not asked, the driver's device 0")
        << QByteArray("A1B2C3D4,FT232R USB UART") << QStringList{"A1B2C3D4"} << 0 << QStringList() << "FT_Open 0"
        << "A1B2C3D4";
    // Answer 1 picks the second line; it is opened with FT_OpenEx by serial number, flag 1, which
    // D2XX calls FT_OPEN_BY_SERIAL_NUMBER.
    QTest::newRow("two chips, the second chosen")
        << TwoChips << QStringList{"A1B2C3D4", "B5C6D7E8"} << 1
        << QStringList{"FT232R USB UART, serial number A1B2C3D4, USB path 1-1",
                       "FT230X Basic UART, serial number B5C6D7E8, USB path 1-2"}
        << "FT_OpenEx B5C6D7E8 1" << "B5C6D7E8";
    // Where the system shows nothing of them, the USB path is the driver
    // library's location id.
    QTest::newRow("three chips, the first chosen")
        << QByteArray("A1B2C3D4,FT232R USB UART;B5C6D7E8,FT230X Basic UART;C9D0E1F2,") << QStringList() << 0
        << QStringList{"FT232R USB UART, serial number A1B2C3D4, USB path 1-1",
                       "FT230X Basic UART, serial number B5C6D7E8, USB path 1-2",
                       "FTDI chip, serial number C9D0E1F2, USB path 1-3"}
        << "FT_OpenEx A1B2C3D4 1" << "A1B2C3D4";
    // Cancel, given as -1: nothing is opened.
    QTest::newRow("two chips, Cancel")
        << TwoChips << QStringList() << -1
        << QStringList{"FT232R USB UART, serial number A1B2C3D4, USB path 1-1",
                       "FT230X Basic UART, serial number B5C6D7E8, USB path 1-2"}
        << QString() << QString();
    // A serial number two chips share, or none, tells neither: the chip
    // chosen is opened by its place.
    QTest::newRow("two chips sharing a serial number, the second chosen")
        << QByteArray("DUP001,FT232R USB UART;DUP001,FT232R USB UART") << QStringList() << 1
        << QStringList{"FT232R USB UART, serial number DUP001, USB path 1-1",
                       "FT232R USB UART, serial number DUP001, USB path 1-2"}
        << "FT_OpenEx 0x12 4" << "DUP001";
    // The system shows both chips, and the first is opened by location 0x11.
    QTest::newRow("two chips sharing a serial number the system shows, the first chosen")
        << QByteArray("DUP001,FT232R USB UART;DUP001,FT232R USB UART") << QStringList{"DUP001", "DUP001"} << 0
        << QStringList{"FT232R USB UART, serial number DUP001, USB path 1-1",
                       "FT232R USB UART, serial number DUP001, USB path 1-2"}
        << "FT_OpenEx 0x11 4" << "DUP001";
    // The location ids given as third fields, 0x1123 and 0x1124, are offered as USB paths 1-1.2.3
    // and 1-1.2.4; the second is opened by its id, and with no serial number opened.txt stays
    // empty.
    QTest::newRow("two chips without serial numbers, behind a hub, the second chosen")
        << QByteArray(",FT232R USB UART,0x1123;,FT230X Basic UART,0x1124") << QStringList() << 1
        << QStringList{"FT232R USB UART, serial number (none), USB path 1-1.2.3",
                       "FT230X Basic UART, serial number (none), USB path 1-1.2.4"}
        << "FT_OpenEx 0x1124 4" << QString();
}

void UsbTransferTest::severalChips_theWindowAsksAndSendsOnlyToTheChosenOne()
{
    QFETCH(QByteArray, devices);
    QFETCH(QStringList, inSysfs);
    QFETCH(int, answer);
    QFETCH(QStringList, offered);
    QFETCH(QString, openCall);
    QFETCH(QString, opened);
    // An empty value leaves FTSIM_DEVICES unset.
    if (!devices.isEmpty())
        qputenv("FTSIM_DEVICES", devices);
    // Chip i sits at USB path 1-(i+1) as device 2+i, with no driver and no tty, and carries the
    // given serial number.
    for (int i = 0; i < inSysfs.size(); ++i)
        m_sysfs->addFtdiChip(QStringLiteral("1-%1").arg(i + 1), 2 + i, {}, {}, inSysfs[i]);
    TestWindow &t = openWindow();
    // Queued before Send; an answer the window never asks for stays in the queue.
    t.prompts->choiceAnswers.enqueue(answer);
    // Kept so a case where nothing opens can show that the progress line was left as it was.
    const QString before = t->Label2->text();
    FileProcess::FilePath = m_imagePath;
    t->txtFilePath->setText(m_imagePath);
    t->cmdSend_Click();
    QVERIFY(finishTransfer(*t.window));

    // Empty offered means the window must not ask.
    if (offered.isEmpty()) {
        QCOMPARE(t.prompts->choices.size(), 0);
    } else {
        QCOMPARE(t.prompts->choices.size(), 1);
        QCOMPARE(t.prompts->choices[0].title, WindowTexts::ChooseUsbChipTitle);
        QCOMPARE(t.prompts->choices[0].text, WindowTexts::ChooseUsbChip);
        QCOMPARE(t.prompts->choices[0].items, offered);
    }
    if (openCall.isEmpty()) {
        // Nothing was opened or sent, and the window is ready again.
        for (const QString &call : log())
            QVERIFY2(call == QLatin1String("FT_CreateDeviceInfoList") || call == QLatin1String("FT_GetDeviceInfoList"),
                     qPrintable(call));
        QVERIFY(!QFile::exists(m_receivedPath));
        QCOMPARE(openedChip(), QString());
        // Cancel says so where the progress line stands.
        QCOMPARE(t->Label2->text(), answer < 0 ? QStringLiteral("Nothing was sent.") : before);
        QCOMPARE(t->cmdSend->text(), WindowTexts::Send);
        QVERIFY(t->optSelectPorts[0]->isEnabled());
        QVERIFY(!t->transferRunning());
        QVERIFY(t.prompts->shown.isEmpty());
        return;
    }
    QStringList openPart = OpenSequence;
    // Only the first line of the open part changes; the set-up, chunks and close follow as usual.
    openPart[0] = openCall;
    const QString diff = difference(log(), wholeTransfer(openPart));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(received() == m_image);
    // The serial number of the chip the simulator actually opened.
    QCOMPARE(openedChip(), opened);
    verifyFinished();
}

void UsbTransferTest::chosenChip_isKeptWhileItStaysAttached()
{
    qputenv("FTSIM_DEVICES", TwoChips);
    TestWindow &t = openWindow();
    // Queues an answer only when a question is expected, and removes opened.txt so each Send's
    // chip is read fresh.
    auto sendAnswering = [&](std::optional<int> answer) {
        if (answer)
            t.prompts->choiceAnswers.enqueue(*answer);
        QFile::remove(m_openedPath);
        send();
        return openedChip();
    };

    // The first Send asks, and answer 1 picks B5C6D7E8.
    QCOMPARE(sendAnswering(1), QStringLiteral("B5C6D7E8"));
    QCOMPARE(t.prompts->choices.size(), 1);
    // Again: not asked, the same chip.
    QCOMPARE(sendAnswering(std::nullopt), QStringLiteral("B5C6D7E8"));
    QCOMPARE(t.prompts->choices.size(), 1);
    QCOMPARE(log().constFirst(), QStringLiteral("FT_OpenEx B5C6D7E8 1"));

    // That chip unplugged, another plugged in: asked again.
    qputenv("FTSIM_DEVICES", "A1B2C3D4,FT232R USB UART;C9D0E1F2,FT232R USB UART");
    // B5C6D7E8 is gone: a second question offers the two chips present, and answer 0 picks
    // A1B2C3D4.
    QCOMPARE(sendAnswering(0), QStringLiteral("A1B2C3D4"));
    QCOMPARE(t.prompts->choices.size(), 2);
    QCOMPARE(t.prompts->choices[1].items.size(), 2);

    // A single chip, but A1B2C3D4, chosen before, went away meanwhile: this
    // one may not be the machine either, so the window asks again.
    qputenv("FTSIM_DEVICES", "C9D0E1F2,FT232R USB UART");
    // Only one chip now, yet a third question comes, with the text saying the chosen chip is gone.
    QCOMPARE(sendAnswering(0), QStringLiteral("C9D0E1F2"));
    QCOMPARE(t.prompts->choices.size(), 3);
    QCOMPARE(t.prompts->choices[2].text, WindowTexts::ChosenUsbChipGone);
    QCOMPARE(log().constFirst(), QStringLiteral("FT_OpenEx C9D0E1F2 1"));
    // C9D0E1F2 is gone in turn, so a fourth question comes and answer 0 opens A1B2C3D4.
    qputenv("FTSIM_DEVICES", TwoChips);
    QCOMPARE(sendAnswering(0), QStringLiteral("A1B2C3D4"));
    QCOMPARE(t.prompts->choices.size(), 4);
    // The last Send carried the whole image.
    QVERIFY(received() == m_image);
    QVERIFY(t.prompts->shown.isEmpty());
}

void UsbTransferTest::chosenChipGone_theWindowAsksAgain_data()
{
    QTest::addColumn<QByteArray>("after");   // FTSIM_DEVICES once B5C6D7E8 was chosen
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("answer");         // -1: Cancel
    QTest::addColumn<QString>("opened");     // empty: nothing sent

    // Only A1B2C3D4 is left: the window asks anyway, since the chip chosen before is gone.
    QTest::newRow("the other chip stays alone, Cancel") << QByteArray("A1B2C3D4,FT232R USB UART") << true << -1
                                                        << QString();
    QTest::newRow("the other chip stays alone, chosen") << QByteArray("A1B2C3D4,FT232R USB UART") << true << 0
                                                        << "A1B2C3D4";
    // The chosen serial number now appears twice, so it names no single chip and the window asks.
    QTest::newRow("another chip now shares its serial number, Cancel")
        << QByteArray("B5C6D7E8,FT230X Basic UART;B5C6D7E8,FT232R USB UART") << true << -1 << QString();
    // B5C6D7E8 is still listed beside a new chip, so it is opened again without a question.
    QTest::newRow("still attached, elsewhere in the list: not asked")
        << QByteArray("C9D0E1F2,FT232R USB UART;B5C6D7E8,FT230X Basic UART") << false << 0 << "B5C6D7E8";
}

void UsbTransferTest::chosenChipGone_theWindowAsksAgain()
{
    QFETCH(QByteArray, after);
    QFETCH(bool, asked);
    QFETCH(int, answer);
    QFETCH(QString, opened);
    qputenv("FTSIM_DEVICES", TwoChips);
    TestWindow &t = openWindow();
    // The first Send chooses B5C6D7E8.
    t.prompts->choiceAnswers.enqueue(1);
    send();
    QCOMPARE(openedChip(), QStringLiteral("B5C6D7E8"));

    qputenv("FTSIM_DEVICES", after);
    // Removed so the second Send's results stand alone.
    QFile::remove(m_openedPath);
    QFile::remove(m_receivedPath);
    // The answer is queued only if a question is expected.
    if (asked)
        t.prompts->choiceAnswers.enqueue(answer);
    send();
    // One question from the first Send, plus one if the window asked again.
    QCOMPARE(t.prompts->choices.size(), asked ? 2 : 1);
    if (asked)
        QCOMPARE(t.prompts->choices[1].text, WindowTexts::ChosenUsbChipGone);
    QCOMPARE(openedChip(), opened);
    // Nothing opened means Cancel: no byte arrived and the window is ready for Send again.
    if (opened.isEmpty()) {
        QCOMPARE(received().size(), 0);
        QCOMPARE(t->cmdSend->text(), WindowTexts::Send);
        QVERIFY(!t->transferRunning());
    } else {
        QVERIFY(received() == m_image);
    }
    QVERIFY(t.prompts->shown.isEmpty());
}

void UsbTransferTest::libraryWithoutDeviceList_data()
{
    QTest::addColumn<QStringList>("inSysfs");  // serial numbers of the chips the system shows
    QTest::addColumn<bool>("sent");
    // The one chip: device 0, as ever.
    QTest::newRow("one chip") << QStringList{"A1B2C3D4"} << true;
    // Several, told apart by what the system shows; but this library cannot
    // open one by its serial number, so nothing is sent.
    QTest::newRow("two chips") << QStringList{"A1B2C3D4", "B5C6D7E8"} << false;
}

void UsbTransferTest::libraryWithoutDeviceList()
{
    QFETCH(QStringList, inSysfs);
    QFETCH(bool, sent);
    QVERIFY2(QFile::exists(SingleChipSimLibrary), "the single-chip library is not built");
    qputenv("FTSIM_DEVICES", "A1B2C3D4,FT232R USB UART;B5C6D7E8,FT232R USB UART");
    for (int i = 0; i < inSysfs.size(); ++i)
        m_sysfs->addFtdiChip(QStringLiteral("1-%1").arg(i + 1), 2 + i, {}, {}, inSysfs[i]);
    TestWindow &t = openWindow(SingleChipSimLibrary);
    // Used by the two-chip row; the one-chip row leaves it in the queue.
    t.prompts->choiceAnswers.enqueue(1);
    send();

    // One chip: FT_Open 0 and the whole image, with no question.
    if (sent) {
        QCOMPARE(t.prompts->choices.size(), 0);
        const QString diff = difference(log(), wholeTransfer());
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(received() == m_image);
        verifyFinished();
        return;
    }
    // Two chips: the question is built from what the system shows, at USB paths 1-1 and 1-2, but
    // the chip chosen cannot be opened through this library.
    QCOMPARE(t.prompts->choices.size(), 1);
    QCOMPARE(t.prompts->choices[0].items,
             (QStringList{"FT232R USB UART, serial number A1B2C3D4, USB path 1-1",
                          "FT232R USB UART, serial number B5C6D7E8, USB path 1-2"}));
    QCOMPARE(openedChip(), QString());
    QCOMPARE(received().size(), 0);
    verifyUsbErrorEnding(Texts::UsbError);
    // The message names the library that cannot choose a chip.
    QCOMPARE(t.prompts->shown[0].text,
             Texts::UsbError + QLatin1Char('\n') + Texts::usbCannotChooseChip(SingleChipSimLibrary));
}

void UsbTransferTest::slowDeviceList_theWindowGoesOnUntilTheAnswerComes()
{
    // The driver takes three seconds to list its chips.
    qputenv("FTSIM_HANG", "FT_CreateDeviceInfoList:3");
    TestWindow &t = openWindow();
    int loopTurns = 0;
    QTimer turn;
    turn.setInterval(0);
    // Counts turns of the event loop, to show it keeps running while the driver is asked.
    connect(&turn, &QTimer::timeout, this, [&] { ++loopTurns; });
    turn.start();
    FileProcess::FilePath = m_imagePath;
    t->txtFilePath->setText(m_imagePath);
    // Returns at once, while the device-list call is still under way.
    t->cmdSend_Click();

    // Send came back before the driver answered; the window says it waits
    // for the answer and takes no second Send meanwhile.
    QVERIFY(!log().contains(QStringLiteral("FT_CreateDeviceInfoList")));
    // Send is disabled meanwhile, and the progress line says the chips are being asked for.
    QVERIFY(!t->cmdSend->isEnabled());
    QCOMPARE(t->Label2->text(), WindowTexts::AskingUsbChips.toString());
    QVERIFY(t->transferRunning());
    // A second click during the wait; the final log shows a single transfer.
    t->cmdSend_Click();
    // The loop goes on turning while the driver is asked.
    QTRY_VERIFY(loopTurns > 10);
    // After more than ten loop turns the listing call still has not come back.
    QVERIFY(!log().contains(QStringLiteral("FT_CreateDeviceInfoList")));

    // Then the transfer to the single chip, once.
    QVERIFY(finishTransfer(*t.window));
    // Exactly one whole transfer to the single chip.
    const QString diff = difference(log(), wholeTransfer());
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(received() == m_image);
    verifyFinished();
    // Send is enabled again once the transfer ended.
    QVERIFY(t->cmdSend->isEnabled());
}

void UsbTransferTest::stalledChip_holdsUpNeitherAnotherMachineNorTheLoop()
{
    // Chip A stops taking bytes at its fifth chunk for a few seconds; chip B
    // takes everything.
    qputenv("FTSIM_DEVICES", TwoChips);
    // Each chip gets its own received file; chip B, device 1, writes received-1.bin.
    qputenv("FTSIM_RECEIVED", QFile::encodeName(m_dir->filePath(QStringLiteral("received-#.bin"))));
    // The stall applies to chip 0, A1B2C3D4, as the comment above says.
    qputenv("FTSIM_STALL_0", "5:3");
    // One checked job, sent by both machines.
    const TransferJob job = TransferJob::checked(NativePath(m_imagePath), checkImage(NativePath(m_imagePath)));
    Machine stalled(Machine::ownPartsIn(m_dir->path()));
    Machine other(Machine::ownPartsIn(m_dir->path()));
    // Each machine is bound to one chip by its serial number.
    stalled.setPort(PortSpec::usbSerial(QStringLiteral("A1B2C3D4")));
    other.setPort(PortSpec::usbSerial(QStringLiteral("B5C6D7E8")));
    for (Machine *machine : {&stalled, &other})
        machine->engine()->setTimeScale(0.001);
    int loopTurns = 0;
    QTimer turn;
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, this, [&] { ++loopTurns; });
    turn.start();

    // Both run at once.
    QVERIFY(stalled.start(job));
    QVERIFY(other.start(job));
    // B finishes while A is stalled; up to 60 seconds are allowed.
    QTRY_VERIFY_WITH_TIMEOUT(other.hasEnded(), 60000);
    QCOMPARE(other.ending().kind, Machine::Ending::Kind::Finished);
    QFile received(m_dir->filePath(QStringLiteral("received-1.bin")));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QVERIFY(received.readAll() == m_image);
    // A is still running when B has finished.
    QVERIFY(stalled.running());
    // The engine took five chunks, 1000 bytes; the fifth is the write that hangs.
    QCOMPARE(stalled.engine()->takenBytes(), 5 * ChunkBytes);

    // The loop goes on turning while the call waits in the driver.
    const int turnsBefore = loopTurns;
    // The loop keeps turning while the write waits.
    QTRY_VERIFY(loopTurns > turnsBefore + 10);
    QVERIFY(stalled.running());

    // Stop does not wait for the call: it ends the transfer; the four chunks
    // before it went out.
    stalled.stop();
    // The stopped machine ends without waiting for the hung call.
    QTRY_VERIFY_WITH_TIMEOUT(stalled.hasEnded(), 10000);
    QCOMPARE(stalled.ending().kind, Machine::Ending::Kind::Stopped);
    // Four chunks, 800 bytes, were delivered; the fifth write had not returned when Stop ended the
    // transfer.
    QCOMPARE(stalled.ending().delivered, 4 * ChunkBytes);
    // Once the stalled write returns, the chip is closed in its thread, as
    // chip B was.
    QTRY_COMPARE_WITH_TIMEOUT(log().count(QStringLiteral("FT_Close")), 2, 10000);
}

void UsbTransferTest::callOutlivingItsMachine_endsWithinTheLimitAndClosesTheChipLater()
{
    // The write of the fifth chunk returns long after the machine's end,
    // which waits only UsbCalls::EndWaitMs for a call.
    qputenv("FTSIM_STALL_0", "5:8");
    const TransferJob job = TransferJob::checked(NativePath(m_imagePath), checkImage(NativePath(m_imagePath)));
    // Measures the time from the start of the stalled fifth write to the machine's destruction at
    // the end of the block.
    QElapsedTimer ending;
    {
        // Destroyed at the closing brace; that destruction is what ending times.
        Machine machine(Machine::ownPartsIn(m_dir->path()));
        // Any USB chip: the simulator's single one.
        machine.setPort(PortSpec::anyUsb());
        QVERIFY(machine.start(job));
        // The fifth chunk was taken, so the stalled write is under way.
        QTRY_COMPARE_WITH_TIMEOUT(machine.engine()->takenBytes(), 5 * ChunkBytes, 30000);
        ending.start();
    }
    // Far less than the stall: the end did not wait for the call.
    QVERIFY2(ending.elapsed() < 6000, qPrintable(QString::number(ending.elapsed())));
    // No FT_Close yet: the stalled write still holds the chip.
    QVERIFY(!log().contains(QStringLiteral("FT_Close")));

    // The call returns into state that outlived its owner; the chip is then
    // closed in the call's thread.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("FT_Close")), 20000);
    const QStringList calls = log();
    // The last two calls are the stalled write and then the close, made after the machine was
    // gone.
    QCOMPARE(calls.mid(calls.size() - 2), (QStringList{QStringLiteral("FT_Write 200"), QStringLiteral("FT_Close")}));
    // The stalled write did complete, so five chunks, 1000 bytes, arrived.
    QVERIFY(received() == m_image.left(5 * ChunkBytes));
}

// A call tells the loop its steps by events of their own (the chip's
// "closed" in --verbose), then its report comes. A report that comes while
// the loop tells an earlier one is told after those events, not with it:
// here the second call runs and reports while the first one's report is
// still being told.
void UsbTransferTest::callReport_comesAfterWhatTheCallToldTheLoopBeforeIt()
{
    QObject receiver;
    QStringList told;
    // Set in the second call's thread and read in the first report's loop, so it is atomic.
    std::atomic<bool> secondRan{false};
    // Calls whose reports come to receiver, on the loop.
    UsbCalls calls(&receiver);
    // The first call does nothing; its report runs on the loop and starts the second call.
    calls.run([] {}, [&] {
        told << QStringLiteral("first");
        calls.run(
            [&] {
                // The second call's step: a queued event to receiver, posted before its report.
                QMetaObject::invokeMethod(&receiver, [&] { told << QStringLiteral("step of the second"); },
                                          Qt::QueuedConnection);
                // Set after the step is posted, so the wait below knows the step event is already
                // queued.
                secondRan = true;
            },
            [&] { told << QStringLiteral("second"); });
        // The second call has run and its report waits before this report
        // ends (a loop busy elsewhere or a slow processor does the same).
        QElapsedTimer waited;
        waited.start();
        // Waits at most 10 seconds, holding the first report so the second report cannot be told
        // yet.
        while (!secondRan && waited.elapsed() < 10000)
            QThread::yieldCurrentThread();
        // A little longer, so the second call's report is sent while this report still runs.
        QThread::msleep(20);
    });
    // First report, second step, second report: three entries, within 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 3, 10000);
    // The step comes before the second report, though that report was ready while the first was
    // still being told.
    QCOMPARE(told, (QStringList{"first", "step of the second", "second"}));
}

QTEST_MAIN(UsbTransferTest)
#include "tst_usbtransfer.moc"
