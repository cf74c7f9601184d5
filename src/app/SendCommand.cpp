// The Send/Stop and Exit commands. The course of a transfer is the engine's
// and its ending the Machine's, as on the command line; these handlers check
// what the operator chose, point the machine at the port, start and stop it
// and show what it reports.

#include "widgets/Look.h"
#include "app/MainWindow.h"
#include "app/Prompts.h"
#include "common/OutsideText.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "app/SelectedFile.h"
#include "firmware/Fingerprint.h"
#include "firmware/ImageCheck.h"
#include "firmware/ImageVerdict.h"
#include "firmware/PublishedChecksum.h"
#include "app/Animation.h"
#include "common/Formats.h"
#include "transfer/Machine.h"
#include "ports/DeviceMonitor.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleHints>

#include <algorithm>
#include <cstring>

using FileProcess::FilePath;

namespace {
// A file of another size up to this length gets its fingerprint at once
// when it is sent; a larger one in the background unless a checksum file
// beside it must be checked first.
constexpr qint64 SmallFileLimit = 4 * 1024 * 1024;

// Clears a flag when the scope ends, however it ends.
struct FlagGuard
{
    bool &flag;
    explicit FlagGuard(bool &f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};
}  // namespace

void frmMicroPrj::connectEngine()
{
    Machine *m = m_machine.get();
    // The window counts the programming wait with Timer5.
    m->setOwnerCountsProgrammingWait(true);
    // A refused open of a device that has just appeared may clear by
    // itself: the machine tries it again a second later, quietly.
    m->retryRefusedOpens([this](const QString &device) { return m_monitor->msSinceAppeared(device); });
    connect(m, &Machine::started, this, [this](qint64 total, double elapsed) {
        TotalBytes = total;
        SentBytes = 0;
        StartTime = m_machine->startTime();
        Percent = percentSent(SentBytes, TotalBytes);
        Label2->setText(firstProgressLine(Percent, TotalBytes, elapsed));
        showPercent(Percent);
        optSelectPorts[0]->setEnabled(false);
        optSelectPorts[1]->setEnabled(false);
    });
    connect(m, &Machine::sendingBegan, this, [this] {
        cmdSend->setText(WindowTexts::Stop);
        Timer2.start();
        Timer3.stop();
        Timer4.stop();
    });
    connect(m, &Machine::chunkTaken, this, [this](const QByteArray &chunk, qint64 taken) {
        // Copied into the window's own buffer rather than shared: the engine
        // then reads the next chunk into its buffer without making a new one.
        Chunk.resize(chunk.size());
        std::memcpy(Chunk.data(), chunk.constData(), static_cast<size_t>(chunk.size()));
        SentBytes = taken;
        setMessageArea(signedNumber(SentBytes));
    });
    connect(m, &Machine::progress, this, [this](qint64 taken, qint64 total, double elapsed) {
        Percent = percentSent(taken, total);
        // The line changes with the percent and the tenth of a second, not
        // with every chunk: it is put together (and translated) only then.
        const QString seconds = oneDecimal(elapsed);
        if (Percent != m_progressShown.percent || total != m_progressShown.total
            || seconds != m_progressShown.seconds || Label2->text() != m_progressShown.line) {
            m_progressShown = {Percent, total, seconds,
                               Texts::progressLine(signedNumber(Percent), signedNumber(total), seconds)};
            Label2->setText(m_progressShown.line);
        }
        showPercent(Percent);
        m_desktop->progress(Percent);
    });
    connect(m, &Machine::sendingEnded, this, [this](bool reachedEnd) {
        Status = reachedEnd;
        optSelectPorts[0]->setEnabled(true);
        optSelectPorts[1]->setEnabled(true);
        cmdSend->setText(WindowTexts::Send);
        emit sendingEnded();
    });
    connect(m, &Machine::programmingStarted, this, &frmMicroPrj::programmingStarted);
    connect(m_machine.get(), &Machine::ended, this, [this](const Machine::Ending &ending) {
        switch (ending.kind) {
        case EndingKind::Finished:
            finishReport(ending.finishTime);
            m_desktop->transferEnded(ending.kind, Label2->text(), !isActiveWindow());
            break;
        case EndingKind::Stopped:
            Status = false;
            abortedEnding(Texts::AbortedByUser);
            // The progress line says "Aborted by User!" alone; the message
            // says what the machine lacks now, in the command line's words.
            setMessageArea(ending.message);
            tellOperator(ending.message);
            m_desktop->transferEnded(ending.kind, Texts::AbortedByUser, false);
            break;
        case EndingKind::Failed:
        case EndingKind::NotOpened:
            transferFailed(ending);
            break;
        }
    });
}

void frmMicroPrj::showPercent(int percent)
{
    if (ProgressBar1->value() == percent)
        return;
    // QProgressBar::setValue() paints the bar (and whatever else waits to be
    // painted) at once, before the next chunk can go out. With its updates
    // held for the call, the bar is painted with the rest of the window in
    // Qt's next paint instead.
    ProgressBar1->setUpdatesEnabled(false);
    ProgressBar1->setValue(percent);
    ProgressBar1->setUpdatesEnabled(true);
}

void frmMicroPrj::transferFailed(const Machine::Ending &ending)
{
    const TransferFailure &failure = ending.failure;
    m_desktop->transferEnded(ending.kind, ending.message, !isActiveWindow());
    if (failure.usb())
        usbErrorEnding(ending.message, failure.statusLine);
    else
        failedEnding(ending.message, failure.statusLine);
}

void frmMicroPrj::sendButtonClicked()
{
    // The second click of a double click on Send is not a Stop.
    const double doubleClickSeconds = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    if (cmdSend->text() == WindowTexts::Stop && m_sendClickedAt >= 0
        && m_clock->seconds() - m_sendClickedAt < doubleClickSeconds)
        return;
    m_sendClickedAt = cmdSend->text() == WindowTexts::Send ? m_clock->seconds() : -1;
    cmdSend_Click();
}

void frmMicroPrj::cmdSend_Click()
{
    if (m_ended)
        return;
    // A Stop always stops, whatever the port list shows by now.
    if (cmdSend->text() == WindowTexts::Stop) {
        Status = false;
        cmdSend->setText(WindowTexts::Send);
        Timer3.start();
        // Only sending has a Stop: the programming wait is never given up here.
        m_machine->stopSending();
        return;
    }
    if (optSelectPorts[1]->isChecked() && Combo1->currentText().isEmpty()) {
        m_prompts->critical(Texts::AppTitle, WindowTexts::SelectPortFirst);
        return;
    }
    // A press while a transfer is still closing its port or waiting for the
    // machine to program its flash, or while it is being started, starts
    // nothing; in the programming wait the operator is told why.
    if (transferRunning()) {
        if (Timer5.isActive())
            tellProgrammingWait();
        return;
    }
    FlagGuard starting(m_starting);
    startTransfer();
}

bool frmMicroPrj::transferRunning() const
{
    return m_starting || m_askingUsbChips || m_machine->retryPending() || m_machine->running();
}

void frmMicroPrj::startTransfer()
{
    Status = true;
    // The field is only ever tested for being empty: the file sent is the
    // one chosen (FilePath), never a text typed into the field.
    if (txtFilePath->text().isEmpty()) {
        // A cancelled dialog sends nothing, not even a file chosen before
        // (which the field shows again).
        if (!chooseFile() || txtFilePath->text().isEmpty())
            return;
    } else {
        // Text the operator typed, not a file chosen during the last
        // transfer that the field did not show yet.
        const bool typed = txtFilePath->isModified() && txtFilePath->text() != FilePath.text();
        txtFilePath->setText(FilePath.text());
        if (typed && !FilePath.isEmpty()) {
            const QString said = WindowTexts::typedPathNotTaken(OutsideText::shown(FilePath.text()));
            setMessageArea(said);
            tellOperator(said);
        }
    }

    // The image's verdict; the window asks the size question on the way and
    // says each objection in its own way.
    ImageVerdictAsks asks;
    asks.acceptWrongSize = [this](const ImageVerdict &verdict) {
        return m_prompts->askYesNo(WindowTexts::SizeErrorTitle, wrongSizeQuestion(FilePath, verdict.check.length));
    };
    asks.fingerprintOf = [this](const ImageCheckResult &check, const PublishedChecksum &published) {
        return fingerprintToSend(check, published);
    };
    const ImageVerdict verdict = imageVerdict(FilePath, asks);
    const ImageCheckResult &check = verdict.check;
    switch (verdict.objection) {
    case ImageVerdict::Objection::Unreadable:
        m_prompts->critical(Texts::AppTitle, verdict.message);
        return;
    case ImageVerdict::Objection::WrongSize:
        SizeOK = false;
        Label2->setText(WindowTexts::FileIncorrect);
        setMessageArea(Texts::NothingSent);
        return;
    case ImageVerdict::Objection::None:
    case ImageVerdict::Objection::FingerprintPending:
    case ImageVerdict::Objection::Fingerprint:
        break;
    }
    SizeOK = check.sizeOk();

    // An image of the firmware size goes out from the bytes the check has
    // just read: the field's fingerprint is taken of them, whatever was
    // taken when the file was chosen.
    const QString &sha256 = verdict.sha256;
    if (!check.image.isEmpty()
        && (m_fingerprinter->path() != FilePath || m_fingerprinter->pending()
            || m_fingerprinter->identity() != check.identity))
        m_fingerprinter->request(FilePath, check.image, check.identity);
    if (!sha256.isEmpty() && sha256 != chosenFingerprint())
        txtFilePath->setToolTip(Texts::fingerprintLine(sha256));  // the file changed since it was chosen
    if (verdict.objection == ImageVerdict::Objection::FingerprintPending) {
        m_prompts->critical(Texts::AppTitle, WindowTexts::fingerprintStillComputed(FilePath.text()));
        return;
    }
    if (verdict.objection == ImageVerdict::Objection::Fingerprint
        && !m_prompts->warnYesNo(Texts::AppTitle, verdict.message + QStringLiteral("\n\n") + WindowTexts::SendAnyway))
        return;

    const bool overUsb = optSelectPorts[0]->isChecked();
    TransferJob job = TransferJob::checked(FilePath, check);
    job.sha256 = sha256;
    if (!overUsb) {
        // The port chosen now, even if Timer3 has not ticked since it was picked.
        Timer3_Timer();
        startJob(job, PortSpec::com(MSComm1.commPort()));
        return;
    }
    if (!usb.driverAvailable()) {
        // Without a library the transfer itself says that none can be used.
        startJob(job, PortSpec::anyUsb());
        return;
    }
    // The driver's list can take seconds: it is asked in the driver's
    // thread, and the window goes on meanwhile with Send disabled.
    m_askingUsbChips = true;
    cmdSend->setEnabled(false);
    const QString before = Label2->text();
    Label2->setText(WindowTexts::AskingUsbChips);
    m_machine->listUsbChips([this, job, before](const QList<d2xx::FtdiDevice> &chips) {
        m_askingUsbChips = false;
        cmdSend->setEnabled(!Timer1.isActive());
        Label2->setText(before);
        if (m_ended)
            return;
        FlagGuard starting(m_starting);
        if (chooseUsbChip(chips))
            startJob(job, m_usbChip.isValid() ? m_usbChip : PortSpec::anyUsb());
    });
}

void frmMicroPrj::startJob(const TransferJob &job, const PortSpec &port)
{
    m_machine->setPort(port);
    m_machine->start(job);
}

bool frmMicroPrj::chooseUsbChip(const QList<d2xx::FtdiDevice> &chips)
{
    const bool chosenBefore = m_usbChip.isValid();
    const QList<d2xx::FtdiDevice> named = d2xx::chipsNamedBy(m_usbChip, chips);
    const bool stillAttached =
        chosenBefore && named.size() == 1 && named.constFirst().serialNumber == m_usbChipSerial;
    if (!stillAttached)
        m_usbChip = PortSpec();
    // A single chip is the driver's device 0, unless another was chosen
    // before: then this one may not be the machine either.
    const bool ask = !stillAttached && (chips.size() > 1 || (chosenBefore && !chips.isEmpty()));
    if (ask) {
        QStringList items;
        for (const d2xx::FtdiDevice &chip : chips)
            items << Texts::usbChipLine(chip.description, chip.serialNumber, chip.port);
        const int chosen = m_prompts->chooseOne(WindowTexts::ChooseUsbChipTitle,
                                                chosenBefore ? WindowTexts::ChosenUsbChipGone : WindowTexts::ChooseUsbChip, items);
        if (chosen < 0 || chosen >= chips.size()) {
            Label2->setText(Texts::NothingSent);
            return false;
        }
        m_usbChip = d2xx::usbPortOf(chips[chosen], chips);
        m_usbChipSerial = chips[chosen].serialNumber;
        if (!m_usbChip.namesOneChip() && chips.size() > 1) {
            m_usbChip = PortSpec();
            m_prompts->critical(Texts::AppTitle, WindowTexts::UsbChipCannotBeNamed);
            return false;
        }
    }
    return true;
}

KnownFingerprint frmMicroPrj::fingerprintToSend(const ImageCheckResult &check, const PublishedChecksum &published)
{
    // A file of another size is read as it is sent and must stay the file
    // that was checked: a fingerprint taken of it in that same state stands;
    // else it is taken now when it is small or a checksum file beside it
    // needs it, before any byte goes out, or while the file is sent (it goes
    // into the history when it is known, if it is of that same state).
    KnownFingerprint known;
    if (m_fingerprinter->path() == FilePath && !m_fingerprinter->pending()
        && m_fingerprinter->identity() == check.identity) {
        known.sha256 = m_fingerprinter->fingerprint();
    } else if (check.length <= SmallFileLimit) {
        // Read in a few milliseconds: not worth a wait, and known before the
        // transfer can end, so that its history row has it.
        FileIdentity identity;
        known.sha256 = sha256OfFile(FilePath, nullptr, &identity);
        if (identity != check.identity)
            known.sha256.clear();
    } else if (published.state == PublishedChecksum::State::None) {
        m_fingerprinter->request(FilePath);
        showFingerprint();
    } else if (m_fingerprinter->path() != FilePath || !m_fingerprinter->pending()) {
        m_fingerprinter->request(FilePath);
    }
    known.pending = m_fingerprinter->pending();
    if (m_fingerprinter->path() == FilePath)
        known.error = m_fingerprinter->error();
    return known;
}

void frmMicroPrj::programmingStarted(bool waiting)
{
    setTextColour(Label3, QColor(0, 0, 255));
    Label3->setEnabled(true);
    Label3->setText(Texts::DoNotTurnOff);
    Timer2.stop();
    if (waiting) {
        ProgramDone = false;
        Timer4.start();
        Timer5.start();
    } else {
        ProgramDone = true;
    }
}

void frmMicroPrj::finishReport(FinishTime time)
{
    Timer4.stop();
    Time = static_cast<int>(time.value);
    Label2->setText(::finishReport(time));
    Percent = 0;
    ProgressBar1->setValue(Percent);
    Timer2.stop();
    Timer3.start();
    Label3->setText(WindowTexts::BannerFinished);
    Label3->setEnabled(false);
    ProgressBar1->setValue(Percent);
    Status = false;
}

void frmMicroPrj::abortedEnding(const QString &progressText)
{
    Label2->setText(progressText);
    Percent = 0;
    ProgressBar1->setValue(Percent);
    Timer2.stop();
    Timer3.start();
    Label3->setText(WindowTexts::BannerAborted);
    Label3->setEnabled(false);
}

void frmMicroPrj::failedEnding(const QString &message, const QString &progressText)
{
    Status = false;
    optSelectPorts[0]->setEnabled(true);
    optSelectPorts[1]->setEnabled(true);
    cmdSend->setText(WindowTexts::Send);
    abortedEnding(progressText);
    m_prompts->critical(Texts::AppTitle, message);
}

void frmMicroPrj::usbErrorEnding(const QString &message, const QString &progressText)
{
    Status = false;
    cmdSend->setText(WindowTexts::Send);
    Label2->setText(progressText);
    optSelectPorts[0]->setEnabled(true);
    optSelectPorts[1]->setEnabled(true);
    Percent = 0;
    ProgressBar1->setValue(Percent);
    Timer2.stop();
    Label3->setText(WindowTexts::BannerFinished);
    Label3->setEnabled(false);
    m_prompts->critical(Texts::AppTitle, message);
}

void frmMicroPrj::endBySignal(int number)
{
    Q_UNUSED(number);
    cmdExit_Click();
}

void frmMicroPrj::cmdExit_Click()
{
    if (m_ended)
        return;
    m_machine->abandon();
    m_desktop->release();
    if (MSComm1.portOpen()) {
        MSComm1.discardOutput();
        MSComm1.setPortOpen(false);
    }
    usb.closeDevice();
    m_ended = true;
    for (QTimer *timer : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5})
        timer->stop();
    m_endProgram();
}

void frmMicroPrj::tellProgrammingWait()
{
    // Timer5 counts the wait's 21 seconds; the one under way counts as left.
    constexpr int WaitSeconds = 21;
    const int left = std::max(1, WaitSeconds - ProgramTicks);
    const QString text = WindowTexts::sendInProgrammingWait(left);
    setMessageArea(text);
    tellOperator(text);
}

void frmMicroPrj::Timer2_Timer()
{
    Label3->setEnabled(true);
    if (Alarm) {
        Alarm = false;
        Label3->setText(WindowTexts::BannerSending);
    } else {
        Alarm = true;
        Label3->setText(Texts::DoNotTurnOff);
    }
}

void frmMicroPrj::Timer4_Timer()
{
    Label2->setEnabled(true);
    Label2->setText(nextProgrammingText(Label2->text()));
}

void frmMicroPrj::Timer5_Timer()
{
    ++ProgramTicks;
    if (ProgramTicks > 20) {
        ProgramTicks = 0;
        ProgramDone = true;
        Timer5.stop();
        // The wait ends once this tick has been fully served.
        QMetaObject::invokeMethod(m_machine.get(), &Machine::programmingDone, Qt::QueuedConnection);
    }
}
