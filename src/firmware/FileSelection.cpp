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
    CommonDialog1.setInitDir(FileProcess::GetAppPath());
    const bool chosen = CommonDialog1.ShowOpen(this);
    FileProcess::FilePath = CommonDialog1.fileName();
    // While a transfer runs the field keeps naming the file being sent; the
    // new choice is the file of the next Send.
    if (!transferRunning() || m_starting)
        txtFilePath->setText(FileProcess::FilePath);
    return chosen;
}

void frmMicroPrj::cmdSelectFile_Click()
{
    mnuOpenFile_Click();
}
