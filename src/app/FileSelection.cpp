// Choosing the firmware file: in the open-file dialog, on the command line
// or by dropping it on the window.

#include "app/MainWindow.h"
#include "app/SelectedFile.h"
#include "common/Texts.h"
#include "firmware/FileProcess.h"
#include "firmware/Fingerprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>

NativePath FileProcess::FilePath;

namespace {
const QString LastFolderKey = QStringLiteral("files/lastFolder");
}

void frmMicroPrj::mnuOpenFile_Click()
{
    chooseFile();
}

QString frmMicroPrj::dialogFolder() const
{
    // The folder of the last file picked, while it is there; else the
    // user's download folder, where a firmware image just fetched lies (the
    // program's own folder holds none), or the home folder without one.
    QString folder = m_settingsStore->value(LastFolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return FileProcess::withTrailingSeparator(folder, QLatin1Char('/'));
}

bool frmMicroPrj::chooseFile()
{
    // A file chosen while a transfer runs is for the next Send: the field
    // keeps naming the file that was sent, beside its report.
    const bool forNextSend = transferRunning() && !m_starting;
    CommonDialog1.setInitDir(dialogFolder());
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
    const QByteArray path = FileProcess::FilePath.bytes();
    const qsizetype slash = path.lastIndexOf('/');
    if (slash >= 0) {
        m_settingsStore->setValue(LastFolderKey, QFile::decodeName(slash == 0 ? QByteArray("/") : path.left(slash)));
        m_settingsStore->sync();
    }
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
