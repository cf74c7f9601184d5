// Choosing the firmware file in the open-file dialog.

#include "app/MainWindow.h"
#include "firmware/FileProcess.h"

#include <QLineEdit>

void frmMicroPrj::mnuOpenFile_Click()
{
    CommonDialog1.setInitDir(FileProcess::GetAppPath());
    CommonDialog1.ShowOpen(this);
    FileProcess::FilePath = CommonDialog1.fileName();
    txtFilePath->setText(FileProcess::FilePath.text());
}

void frmMicroPrj::cmdSelectFile_Click()
{
    mnuOpenFile_Click();
}
