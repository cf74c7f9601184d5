#include "FileDialog.h"

#include "common/Texts.h"
#include "widgets/WindowTexts.h"

#include <QFile>
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QUrl>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#endif

bool QtFileDialog::ShowOpen(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, false);
    dialog.setDirectory(m_initDir);
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName.text());
    // As URLs, which keep more of a name than selectedFiles() does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return false;
    const NativePath chosen = pathFromDialogUrl(dialog.selectedUrls().constFirst());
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

#ifndef Q_OS_WIN
namespace {

const QByteArray Replacement = QByteArrayLiteral("\xEF\xBF\xBD");  // U+FFFD in UTF-8

// The only name in `folder` that reads as `text`, or empty.
QByteArray onlyNameReadingAs(const QByteArray &folder, const QString &text)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return {};
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == text)
            names << name;
    }
    ::closedir(dir);
    return names.size() == 1 ? names.constFirst() : QByteArray();
}

NativePath withLostBytesFound(const QByteArray &path)
{
    struct stat info;
    if (!path.contains(Replacement) || ::lstat(path.constData(), &info) == 0)
        return NativePath::fromBytes(path);
    const QList<QByteArray> parts = path.split('/');
    QByteArray found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            found += '/';
        const QByteArray &part = parts.at(i);
        if (!part.contains(Replacement)) {
            found += part;
            continue;
        }
        const QByteArray name = onlyNameReadingAs(found.isEmpty() ? QByteArrayLiteral(".") : found,
                                                  QFile::decodeName(part));
        if (name.isEmpty())
            return NativePath::fromBytes(path);
        found += name;
    }
    return NativePath::fromBytes(found);
}

}  // namespace

NativePath pathFromDialogUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return NativePath(url.toLocalFile());
    return withLostBytesFound(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

#else

NativePath pathFromDialogUrl(const QUrl &url)
{
    return NativePath(url.toLocalFile());
}

#endif
