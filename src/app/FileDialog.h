#pragma once
// The open-file dialog: a starting folder, a modal showing, and the chosen
// file's full path, which stays from one showing to the next.

#include "common/NativePath.h"

#include <QString>

class QUrl;
class QWidget;

class FileDialog
{
public:
    // Longest file name the dialog accepts.
    static constexpr int MaxFileSize = 260;

    virtual ~FileDialog() = default;
    void setInitDir(const QString &dir) { m_initDir = dir; }
    QString initDir() const { return m_initDir; }
    NativePath fileName() const { return m_fileName; }
    // Shows the dialog and returns when the operator closes it: true when a
    // file was chosen. A cancel leaves fileName() as it was.
    virtual bool ShowOpen(QWidget *parent) = 0;

protected:
    QString m_initDir;
    NativePath m_fileName;
};

// Qt's own open-file dialog: all files listed, the standard title, the
// chosen file need not exist.
class QtFileDialog : public FileDialog
{
public:
    bool ShowOpen(QWidget *parent) override;
};

// The path of the file chosen in a dialog that reports it as `url`. A file
// URL can keep the bytes of a name that is not valid UTF-8 as percent
// escapes (the desktop portal's dialog hands names over so); they are taken
// from there. Qt's GTK dialog has turned such bytes into U+FFFD before the
// URL is made; when the path so named does not exist, each part of it that
// holds U+FFFD is matched with the names in its folder, and the only name
// that reads the same is taken. With no such name, or several, the path
// stays as the dialog named it.
NativePath pathFromDialogUrl(const QUrl &url);
