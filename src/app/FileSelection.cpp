// Choosing the firmware file: in the open-file dialog, on the command line
// or by dropping it on the window.

#include "app/MainWindow.h"
#include "app/SelectedFile.h"
#include "common/Texts.h"
#include "firmware/FileProcess.h"
#include "firmware/Fingerprint.h"

#include <QLineEdit>

NativePath FileProcess::FilePath;

void frmMicroPrj::mnuOpenFile_Click()
{
    chooseFile();
}

bool frmMicroPrj::chooseFile()
{
    // A file chosen while a transfer runs is for the next Send: the field
    // keeps naming the file that was sent, beside its report.
    const bool forNextSend = transferRunning() && !m_starting;
    // The program's folder, every time. Once a file was picked the dialog
    // is handed that file's full path too, and Qt's dialog opens in its
    // folder; the first selection of a run starts in the program's folder.
    CommonDialog1.setInitDir(FileProcess::GetAppPath());
    const bool chosen = CommonDialog1.ShowOpen(this);
    FileProcess::FilePath = CommonDialog1.fileName();
    if (!forNextSend)
        txtFilePath->setText(FileProcess::FilePath.text());
    if (chosen)
        fileChosen(!forNextSend);
    return chosen;
}

bool frmMicroPrj::takeFile(const NativePath &path)
{
    if (transferRunning() || path.isEmpty())
        return false;
    // Absolute, as the dialog gives it.
    FileProcess::FilePath = path.absolute();
    txtFilePath->setText(FileProcess::FilePath.text());
    fileChosen(true);
    return true;
}

void frmMicroPrj::fileChosen(bool showInField)
{
    if (showInField) {
        m_fingerprinter->request(FileProcess::FilePath);
        showFingerprint();
    }
}

void frmMicroPrj::showFingerprint()
{
    // The field's tooltip tells the fingerprint of the file it names.
    QString tip;
    if (m_fingerprinter->path() == FileProcess::FilePath && !m_fingerprinter->pending())
        tip = m_fingerprinter->fingerprint().isEmpty() ? m_fingerprinter->error()
                                                       : Texts::fingerprintLine(m_fingerprinter->fingerprint());
    txtFilePath->setToolTip(tip);
}

QString frmMicroPrj::chosenFingerprint() const
{
    return m_fingerprinter->path() == FileProcess::FilePath ? m_fingerprinter->fingerprint() : QString();
}

void frmMicroPrj::cmdSelectFile_Click()
{
    mnuOpenFile_Click();
}
