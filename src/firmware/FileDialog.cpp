/*
 * Shows Qt's open-file dialog in the stored starting folder, with the previous choice preselected,
 * and keeps the chosen path only when the operator accepts one no longer than MaxFileSize
 * characters.
 */
#include "FileDialog.h"

#include "app/Texts.h"

#include <QFileDialog>
#include <QMessageBox>

bool QtFileDialog::ShowOpen(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, false);
    dialog.setDirectory(m_initDir);
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    // The whole path's length is measured, not only its last part; a longer path is refused with
    // an error box, and fileName() keeps its old value.
    if (chosen.size() > MaxFileSize) {
        QMessageBox box(QMessageBox::Critical, Texts::AppTitle,
                        QStringLiteral("The file name is longer than %1 characters:\n%2")
                            .arg(MaxFileSize)
                            .arg(chosen),
                        QMessageBox::Ok, parent);
        // Plain text, so a path holding markup characters is shown as written.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return false;
    }
    m_fileName = chosen;
    return true;
}
