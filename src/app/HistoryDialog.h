#pragma once
// The flash history in a window: every recorded transfer, newest first, in
// a table that reads like a record (when, ending, port, machine, file,
// bytes, seconds first), can be filtered and sorted by any column and
// copied from, with a button that opens the history's folder in the file
// manager. The file is read in the background, from its end; a transfer
// recorded while the window is open is added without reading it again.

#include "history/FlashHistory.h"

#include <QDialog>
#include <QList>

class HistoryFilter;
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
    // At most this many of the latest transfers are read into the window.
    static constexpr int MostRows = 100000;

    // `settings` (may be null) keeps the window's size and column widths.
    HistoryDialog(FlashHistory &history, QWidget *parent = nullptr, QSettings *settings = nullptr);
    ~HistoryDialog() override;

    // Reads the file again, in the background; read() tells when it is in.
    void reload();
    bool isReading() const { return m_reading; }
    // A transfer just recorded, shown at the top.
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
    HistoryFilter *sorted = nullptr;

signals:
    void read();

protected:
    // Ctrl+C on the table copies the whole selection.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Keeps the window's size and column widths.
    void hideEvent(QHideEvent *event) override;

private:
    struct Reading;
    void showRows(Reading &reading);
    void showNote();
    void openHistoryFolder();

    FlashHistory &m_history;
    QSettings *m_settings = nullptr;
    bool m_reading = false;
    bool m_more = false;           // the file holds older rows than shown
    QString m_error;
    int m_generation = 0;          // the latest reload
    QList<HistoryRow> m_recordedWhileReading;
    bool m_widthsSet = false;
};
