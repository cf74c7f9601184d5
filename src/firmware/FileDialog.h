#pragma once
// The open-file dialog: a starting folder, a modal showing, and the chosen
// file's full path, which stays from one showing to the next.

#include <QString>

class QWidget;

class FileDialog
{
public:
    // Longest file name the dialog accepts.
    static constexpr int MaxFileSize = 260;

    virtual ~FileDialog() = default;
    void setInitDir(const QString &dir) { m_initDir = dir; }
    QString initDir() const { return m_initDir; }
    QString fileName() const { return m_fileName; }
    // Shows the dialog and returns when the operator closes it: true when a
    // file was chosen. A cancel leaves fileName() as it was.
    virtual bool ShowOpen(QWidget *parent) = 0;

protected:
    QString m_initDir;
    QString m_fileName;
};

// Qt's own open-file dialog: all files listed, the standard title, the
// chosen file need not exist.
class QtFileDialog : public FileDialog
{
public:
    bool ShowOpen(QWidget *parent) override;
};
