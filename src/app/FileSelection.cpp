// Choosing the firmware file in the open-file dialog.

#include "app/MainWindow.h"
#include "firmware/FileProcess.h"

#include <QLineEdit>

void frmMicroPrj::mnuOpenFile_Click()
{
    chooseFile();
}

bool frmMicroPrj::chooseFile()
{
    // A file chosen while a transfer runs is for the next Send: the field
    // keeps naming the file that was sent, beside its report.
    const bool forNextSend = transferRunning() && !m_starting;
    CommonDialog1.setInitDir(FileProcess::GetAppPath());
    const bool chosen = CommonDialog1.ShowOpen(this);
    FileProcess::FilePath = CommonDialog1.fileName();
    if (!forNextSend)
        txtFilePath->setText(FileProcess::FilePath.text());
    return chosen;
}

void frmMicroPrj::cmdSelectFile_Click()
{
    mnuOpenFile_Click();
}
