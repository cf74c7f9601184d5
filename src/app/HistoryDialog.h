#pragma once
// The flash history in a window: every recorded transfer, newest first, in
// a table that reads like a record (when, ending, port, machine, file,
// bytes, seconds first), can be filtered and sorted by any column and
// copied from, with a button that opens the history's folder in the file
// manager. The database filters and sorts in the background (HistoryModel);
// a transfer recorded while the window is open is shown as it comes in.

#include "history/FlashHistory.h"

#include <QDialog>
#include <QList>

class HistoryModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTableView;

class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    // `settings` (may be null) keeps the window's size and column widths.
    HistoryDialog(FlashHistory &history, QWidget *parent = nullptr, QSettings *settings = nullptr);
    ~HistoryDialog() override;

    // Asks the database again, in the background; read() tells when it is in.
    void reload();
    bool isReading() const;
    // Whether every row asked for so far is in (for tests and the benchmark).
    bool isSettled() const;
    // A transfer just recorded (in the database now) takes its place.
    void add(const HistoryRow &row);
    // The selected rows as tab-separated lines of whole values, as Ctrl+C
    // copies them.
    QString selectedText() const;

    QTableView *table = nullptr;
    QLineEdit *filter = nullptr;
    QLabel *note = nullptr;
    QPushButton *openFolder = nullptr;
    QPushButton *close = nullptr;
    HistoryModel *model = nullptr;

signals:
    void read();

protected:
    // Ctrl+C on the table copies the whole selection.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Keeps the window's size and column widths.
    void hideEvent(QHideEvent *event) override;

private:
    void showRows();
    void showNote();
    void openHistoryFolder();

    FlashHistory &m_history;
    QSettings *m_settings = nullptr;
    bool m_widthsSet = false;
};
