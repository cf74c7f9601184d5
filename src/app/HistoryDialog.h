#pragma once
// The flash history in a window: every recorded transfer, newest first, in
// a table that reads like a record (when, ending, port, machine, file,
// bytes, seconds first), can be filtered and sorted by any column and
// copied from, with a button that opens the history's folder in the file
// manager. The database filters and sorts in the background (HistoryModel);
// a transfer recorded while the window is open is shown as it comes in.
//
// When a fleet database is named, the window offers "This computer" and
// "All stations": the latter is every station's rows from the fleet
// database (FleetModel), read off the event loop with a time limit; a
// database that cannot be read is named in the note with the reason, and
// the window stays as usable as before. The filter and the sort apply to
// both, each in its own table.

#include "fleet/FleetTarget.h"
#include "history/FlashHistory.h"

#include <QDialog>
#include <QList>

class FleetModel;
class HistoryModel;
class QComboBox;
class QStackedWidget;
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
    // `fleet`: the fleet database, when one is named (see FleetTarget).
    HistoryDialog(FlashHistory &history, QWidget *parent = nullptr, QSettings *settings = nullptr,
                  const FleetTarget &fleet = {});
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

    // Whose rows are shown: this computer's, or (when a fleet is named)
    // every station's.
    enum View { ThisComputer, AllStations };
    void showView(View shown);
    View shownView() const;

    QTableView *table = nullptr;
    QLineEdit *filter = nullptr;
    QLabel *note = nullptr;
    QPushButton *openFolder = nullptr;
    QPushButton *close = nullptr;
    HistoryModel *model = nullptr;
    // When a fleet database is named: the choice of the view, and the
    // fleet's table (its model made when first shown).
    QComboBox *view = nullptr;
    QTableView *fleetTable = nullptr;
    FleetModel *fleetModel = nullptr;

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
    void showFleetRows();
    void setUpTable(QTableView *shown);
    void openHistoryFolder();

    FlashHistory &m_history;
    QSettings *m_settings = nullptr;
    bool m_widthsSet = false;
    FleetTarget m_fleet;
    QStackedWidget *m_tables = nullptr;
    bool m_fleetWidthsSet = false;
};
