#pragma once
// The flash history in a window: every recorded transfer, newest first, in
// a table that can be sorted by any column and copied from, with a button
// that opens the history's folder in the file manager.

#include <QDialog>

class FlashHistory;
class QLabel;
class QPushButton;
class QTableWidget;

class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(FlashHistory &history, QWidget *parent = nullptr);

    // Reads the file again.
    void reload();
    // The selected cells as tab-separated lines, as Ctrl+C copies them.
    QString selectedText() const;

    QTableWidget *table = nullptr;
    QLabel *note = nullptr;
    QPushButton *openFolder = nullptr;
    QPushButton *close = nullptr;

protected:
    // Ctrl+C on the table copies the whole selection.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openHistoryFolder();

    FlashHistory &m_history;
};
