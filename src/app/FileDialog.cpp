/*
 * QtFileDialog shows Qt's open-file dialog modally, starting in m_initDir with the previous choice
 * preselected, and turns the selected URL into a NativePath through pathFromDialogUrl. A path
 * longer than MaxFileSize is refused with an error box and m_fileName stays as it was.
 */
#include "FileDialog.h"

#include "common/Texts.h"
#include "widgets/WindowTexts.h"

#include <QFile>
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QUrl>

bool QtFileDialog::ShowOpen(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The platform's native dialog is allowed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, false);
    dialog.setDirectory(m_initDir);
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName.text());
    // As URLs, which keep more of a name than selectedFiles() does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return false;
    const NativePath chosen = pathFromDialogUrl(dialog.selectedUrls().constFirst());
    // Counted in QString's UTF-16 units: a 261-unit path is refused, a 260-unit one taken.
    if (chosen.text().size() > MaxFileSize) {
        QMessageBox box(QMessageBox::Critical, Texts::AppTitle,
                        WindowTexts::fileNameTooLong(MaxFileSize, chosen.text()),
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return false;
    }
    m_fileName = chosen;
    return true;
}
