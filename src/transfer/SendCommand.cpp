// The Send/Stop and Exit commands: the whole course of a transfer.

#include "app/Look.h"
#include "app/MainWindow.h"
#include "app/Prompts.h"
#include "app/Texts.h"
#include "firmware/ChunkReader.h"
#include "firmware/FileProcess.h"
#include "firmware/ImageCheck.h"
#include "transfer/Animation.h"
#include "transfer/Formats.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using FileProcess::FilePath;

namespace {
// Clears a flag when the scope ends, however it ends.
struct FlagGuard
{
    // The caller's flag, which must live longer than the guard.
    bool &flag;
    explicit FlagGuard(bool &f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

}  // namespace

void frmMicroPrj::cmdSend_Click()
{
    // After Exit, the button does nothing.
    if (m_ended)
        return;
    if (optSelectPorts[1]->isChecked() && Combo1->currentText().isEmpty()) {
        m_prompts->critical(Texts::AppTitle, Texts::SelectPortFirst);
        return;
    }
    // One button serves as Send and as Stop, told apart by its caption. Stop only clears Status;
    // the send loop checks it before each chunk, and Timer3 resumes.
    if (cmdSend->text() == Texts::Stop) {
        Status = false;
        cmdSend->setText(Texts::Send);
        Timer3.start();
        return;
    }
    // A press while a transfer is still closing its port or waiting for the
    // machine to program its flash is ignored.
    if (m_transferRunning)
        return;
    // Set for the whole of startTransfer, including the event processing nested inside it, and
    // cleared on every return path.
    FlagGuard running(m_transferRunning);
    startTransfer();
}

double frmMicroPrj::elapsed() const
{
    // Seconds on m_clock since StartTime, which startTransfer sets.
    return m_clock->seconds() - StartTime;
}

void frmMicroPrj::startTransfer()
{
    Status = true;
    // With no path, the file dialog is offered; if the box is still empty, nothing starts.
    if (txtFilePath->text().isEmpty()) {
        cmdSelectFile_Click();
        if (txtFilePath->text().isEmpty())
            return;
    } else {
        txtFilePath->setText(FilePath.text());
    }

    const ImageCheckResult check = checkImage(FilePath);
    if (!check.readable) {
        m_prompts->critical(Texts::AppTitle, check.error);
        return;
    }
    // A wrong size can still be sent if the operator agrees; SizeOK false later skips the
    // programming wait.
    SizeOK = check.sizeOk();
    if (!SizeOK && !m_prompts->askYesNo(Texts::SizeErrorTitle, wrongSizeQuestion(FilePath, check.length))) {
        Label2->setText(Texts::FileIncorrect);
        return;
    }

    TotalBytes = check.length;
    SentBytes = 0;
    StartTime = m_clock->seconds();
    Percent = percentSent(SentBytes, TotalBytes);
    Label2->setText(Texts::SendingPrefix + progressLine(Percent, TotalBytes, elapsed()));
    ProgressBar1->setValue(Percent);
    // The port choices stay disabled until sendLoop or one of the endings enables them again.
    optSelectPorts[0]->setEnabled(false);
    optSelectPorts[1]->setEnabled(false);

    bool usbKind = false;
    if (!openTransport(usbKind))
        return;
    cmdSend->setText(Texts::Stop);
    Timer2.start();
    Timer3.stop();
    Timer4.stop();

    if (!sendLoop(usbKind))
        return;

    // Status still true means the whole file was handed over; false means Stop was pressed.
    if (Status)
        programmingWaitAndReport();
    else
        abortedEnding(Texts::AbortedByUser);
    Status = false;
}

bool frmMicroPrj::openTransport(bool &usbKind)
{
    if (optSelectPorts[0]->isChecked()) {
        usbKind = true;
        QString why;
        // Without the driver, nothing is opened.
        if (!usb.driverAvailable(&why)) {
            usbErrorEnding(why, Texts::UsbLibraryMissingLine);
            return false;
        }
        usb.OpenUSBDevice();
        return true;
    }
    usbKind = false;
    // The port chosen now, even if Timer3 has not ticked since it was picked.
    Timer3_Timer();
    try {
        MSComm1.setPortOpen(true);
    } catch (const CommError &error) {
        // The error text is shown with a line naming the port that failed to open.
        failedEnding(QString::fromStdString(error.what()), Texts::portNotOpened(SerialControl::portName(MSComm1.commPort())));
        return false;
    }
    return true;
}

bool frmMicroPrj::yieldToEvents(bool usbKind)
{
    // Clicks on Stop and Exit run here in the middle of the loop; Exit sets m_ended, which ends
    // the loop without a message.
    QCoreApplication::processEvents();
    if (m_ended)
        return false;
    // Serial: go on serving events until the line has room for the next
    // chunk, so no byte waits long in a buffer and none is ever dropped.
    return usbKind || MSComm1.waitForRoom(ChunkSize);
}

bool frmMicroPrj::sendLoop(bool usbKind)
{
    auto closeNow = [&] {
        if (usbKind)
            usb.closeDevice();
        else
            MSComm1.setPortOpen(false);
    };
    auto serialFailed = [&] {
        // A failure with no text of its own is reported as a closed port.
        const QString why = MSComm1.failure().isEmpty() ? Texts::PortClosed : MSComm1.failure();
        closeNow();
        failedEnding(why + QStringLiteral(".\n") + Texts::transferStoppedAt(SentBytes, TotalBytes),
                     Texts::transferFailedAt(SentBytes, TotalBytes));
    };

    // The file checked a moment ago; a file chosen during the transfer does
    // not change what is being sent.
    const NativePath path = FilePath;
    ChunkReader reader;
    if (!reader.open(path)) {
        closeNow();
        failedEnding(Texts::fileCannotBeRead(path.text(), reader.error()), Texts::NothingSentFileUnreadable);
        return false;
    }
    // Ends at the end of the file or when Stop clears Status.
    while (!reader.atEnd() && Status) {
        if (!yieldToEvents(usbKind)) {
            // After Exit, nothing is reported: Exit has already closed the port and the device.
            if (!m_ended)
                serialFailed();
            return false;
        }
        if (!reader.read(Chunk)) {
            closeNow();
            failedEnding(Texts::fileCannotBeRead(path.text(), reader.error()) + QLatin1Char('\n')
                             + Texts::transferStoppedAt(SentBytes, TotalBytes),
                         Texts::transferFailedAt(SentBytes, TotalBytes));
            return false;
        }
        if (Chunk.isEmpty())
            break;  // the file became shorter since the check
        // Counted as soon as the chunk is read, and shown at once in the message area.
        SentBytes += Chunk.size();
        setMessageArea(signedNumber(SentBytes));
        if (usbKind) {
            const DeclareDLL::WriteResult result = usb.pollAndWrite(Chunk);
            // The message is built up from the USB error, a flooded receive queue, the driver's
            // cause, and for a short write the written and intended byte counts.
            if (result != DeclareDLL::WriteResult::Written) {
                QString message = Texts::UsbError;
                if (result == DeclareDLL::WriteResult::ReceiveQueueFlooded)
                    message += QLatin1Char('\n') + Texts::UsbFlooded;
                if (!usb.failureCause().isEmpty())
                    message += QLatin1Char('\n') + usb.failureCause();
                if (result == DeclareDLL::WriteResult::WriteShort)
                    message += QLatin1Char('\n') + Texts::usbShortWrite(usb.BytesWritten, Chunk.size());
                usbErrorEnding(message, Texts::UsbError);
                return false;
            }
        } else {
            MSComm1.output(Chunk);
            if (!MSComm1.failure().isEmpty()) {
                serialFailed();
                return false;
            }
        }
        Percent = percentSent(SentBytes, TotalBytes);
        Label2->setText(progressLine(Percent, TotalBytes, elapsed()));
        ProgressBar1->setValue(Percent);
    }
    reader.close();

    // A Stop pressed while the port is still putting the last bytes on the
    // line comes too late to stop anything: the whole file is on its way.
    const bool handedOverWhole = Status;
    if (usbKind) {
        usb.closeDevice();
    } else if (!MSComm1.drainAndClose()) {
        if (!m_ended)
            serialFailed();
        return false;
    }
    Status = handedOverWhole;
    optSelectPorts[0]->setEnabled(true);
    optSelectPorts[1]->setEnabled(true);
    cmdSend->setText(Texts::Send);
    emit sendingEnded();

    // The file got shorter after the check: 1000 bytes checked but an empty read after 800 ends
    // with the changed-file message instead of the programming wait.
    if (Status && SentBytes != TotalBytes) {
        failedEnding(Texts::fileChanged(path.text(), SentBytes, TotalBytes), Texts::FileChangedLine);
        return false;
    }
    return true;
}

void frmMicroPrj::programmingWaitAndReport()
{
    setTextColour(Label3, QColor(0, 0, 255));
    Label3->setEnabled(true);
    Label3->setText(Texts::DoNotTurnOff);
    Timer2.stop();
    // Only a correct size waits: Timer5 ends the wait, and Timer4 animates it meanwhile.
    if (SizeOK) {
        ProgramDone = false;
        Timer4.start();
        Timer5.start();
    } else {
        ProgramDone = true;
    }
    {
        FlagGuard waiting(m_programmingWait);
        // Blocks in the event loop until Timer5 sets ProgramDone; if Exit sets m_ended, it returns
        // with no report.
        while (!ProgramDone) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (m_ended)
                return;
        }
    }
    Timer4.stop();
    const FinishTime time = finishTime(elapsed());
    // Time keeps only the whole part of the finish value.
    Time = static_cast<int>(time.value);
    Label2->setText(finishReport(time));
    Percent = 0;
    ProgressBar1->setValue(Percent);
    Timer2.stop();
    Timer3.start();
    Label3->setText(Texts::BannerFinished);
    Label3->setEnabled(false);
    ProgressBar1->setValue(Percent);
}

// Leaves the port choices and the button as they are; failedEnding and the Stop path set them
// first.
void frmMicroPrj::abortedEnding(const QString &progressText)
{
    Label2->setText(progressText);
    Percent = 0;
    ProgressBar1->setValue(Percent);
    Timer2.stop();
    Timer3.start();
    Label3->setText(Texts::BannerAborted);
    Label3->setEnabled(false);
}

// Resets the button, the port choices and Status after the message box, then shows the aborted
// banner.
void frmMicroPrj::failedEnding(const QString &message, const QString &progressText)
{
    m_prompts->critical(Texts::AppTitle, message);
    Status = false;
    optSelectPorts[0]->setEnabled(true);
    optSelectPorts[1]->setEnabled(true);
    cmdSend->setText(Texts::Send);
    abortedEnding(progressText);
}

// Unlike failedEnding, this shows the finished banner and leaves Timer3 stopped.
void frmMicroPrj::usbErrorEnding(const QString &message, const QString &progressText)
{
    // Closed now, so that the next Send opens the device afresh (it may have
    // been plugged in again meanwhile).
    usb.closeDevice();
    m_prompts->critical(Texts::AppTitle, message);
    Status = false;
    cmdSend->setText(Texts::Send);
    Label2->setText(progressText);
    optSelectPorts[0]->setEnabled(true);
    optSelectPorts[1]->setEnabled(true);
    Percent = 0;
    ProgressBar1->setValue(Percent);
    Timer2.stop();
    Label3->setText(Texts::BannerFinished);
    Label3->setEnabled(false);
}

void frmMicroPrj::cmdExit_Click()
{
    if (m_ended)
        return;
    if (MSComm1.portOpen())
        MSComm1.setPortOpen(false);
    usb.closeDevice();
    // Set after the port and the device are closed; any send loop or programming wait still on the
    // stack sees it and returns.
    m_ended = true;
    for (QTimer *timer : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5})
        timer->stop();
    m_endProgram();
}

void frmMicroPrj::Timer2_Timer()
{
    // Each tick alternates the banner between sending and do-not-turn-off.
    Label3->setEnabled(true);
    if (Alarm) {
        Alarm = false;
        Label3->setText(Texts::BannerSending);
    } else {
        Alarm = true;
        Label3->setText(Texts::DoNotTurnOff);
    }
}

void frmMicroPrj::Timer4_Timer()
{
    Label2->setEnabled(true);
    // Each tick moves the programming text one step on from what the label shows now.
    Label2->setText(nextProgrammingText(Label2->text()));
}

void frmMicroPrj::Timer5_Timer()
{
    ++ProgramTicks;
    // The wait ends on the 21st tick, since 21 > 20; the count goes back to 0, so the next wait
    // counts from the start.
    if (ProgramTicks > 20) {
        ProgramTicks = 0;
        ProgramDone = true;
        Timer5.stop();
    }
}
