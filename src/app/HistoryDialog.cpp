/*
 * Builds the history window: a filter field and this computer's table fed by HistoryModel, and,
 * when a fleet target is named, a chooser and a stacked second table fed by a FleetModel made on
 * first showing. Filter edits go to both models; their read signals land in showRows and
 * showFleetRows, which fit column widths once and refresh the note through showNote. Window
 * geometry and the local table's header state are restored from QSettings on construction and
 * saved on each hide. Copy in either table puts the selected rows on the clipboard as
 * tab-separated lines, in the columns' on-screen order.
 */
#include "HistoryDialog.h"

#include "app/FleetModel.h"
#include "app/HistoryModel.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
const QString GeometryKey = QStringLiteral("historyWindow/geometry");
const QString ColumnsKey = QStringLiteral("historyWindow/columns");
// The file name column may take this much before its text is shortened in the middle.
constexpr int WidestFileColumn = 320;
constexpr int FittedRows = HistoryModel::PageRows;
}  // namespace

HistoryDialog::HistoryDialog(FlashHistory &history, QWidget *parent, QSettings *settings, const FleetTarget &fleet)
    : QDialog(parent), m_history(history), m_settings(settings), m_fleet(fleet)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(WindowTexts::HistoryTitle);
    // Parented to the dialog, which deletes it.
    model = new HistoryModel(history.folder(), this);
    connect(model, &HistoryModel::read, this, &HistoryDialog::showRows);

    filter = new QLineEdit(this);
    filter->setObjectName(QStringLiteral("historyFilter"));
    filter->setPlaceholderText(WindowTexts::HistoryFilter);
    filter->setAccessibleName(WindowTexts::HistoryFilter);
    filter->setClearButtonEnabled(true);
    // Each edit of the field passes its text on to the local model.
    connect(filter, &QLineEdit::textChanged, model, &HistoryModel::setWords);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("historyTable"));
    table->setModel(model);
    setUpTable(table);

    note = new QLabel(this);
    note->setTextFormat(Qt::PlainText);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long reason (a database's, a path's) takes lines, not the window's width.
    note->setWordWrap(true);
    openFolder = new QPushButton(WindowTexts::HistoryOpenFolder, this);
    openFolder->setObjectName(QStringLiteral("openFolder"));
    close = new QPushButton(WindowTexts::HistoryClose, this);
    // Neither button is the default: Return in the filter or the table
    // would otherwise open the file manager.
    openFolder->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(openFolder, &QPushButton::clicked, this, &HistoryDialog::openHistoryFolder);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(openFolder);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    // Without a named fleet there is no chooser and no second table; fleetTable and view stay null
    // and showView does nothing.
    if (m_fleet.named()) {
        // This computer's rows or every station's, each in a table of its own.
        view = new QComboBox(this);
        view->setObjectName(QStringLiteral("historyView"));
        view->setAccessibleName(WindowTexts::HistoryViewName);
        view->addItem(WindowTexts::HistoryThisComputer);
        view->addItem(WindowTexts::HistoryAllStations);
        fleetTable = new QTableView(this);
        fleetTable->setObjectName(QStringLiteral("fleetTable"));
        m_tables = new QStackedWidget(this);
        // The stack's order matches the chooser's items, so int(View) indexes both.
        m_tables->addWidget(table);
        m_tables->addWidget(fleetTable);
        connect(view, &QComboBox::currentIndexChanged, this, [this](int index) { showView(View(index)); });
        auto *top = new QHBoxLayout;
        top->addWidget(view);
        top->addWidget(filter, 1);
        layout->addLayout(top);
        layout->addWidget(m_tables);
    } else {
        layout->addWidget(filter);
        layout->addWidget(table);
    }
    layout->addLayout(buttons);
    // A default size that a saved geometry then replaces.
    resize(900, 360);
    if (m_settings) {
        restoreGeometry(m_settings->value(GeometryKey).toByteArray());
        QHeaderView *header = table->horizontalHeader();
        // False when nothing was saved or the state is unreadable; the widths are then fitted when
        // the first rows arrive.
        m_widthsSet = header->restoreState(m_settings->value(ColumnsKey).toByteArray());
        // Widths saved in another language may be too narrow for this one's
        // headers (German ones are longer): no header is cut.
        for (int column = 0; m_widthsSet && column < header->count(); ++column)
            header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
        // The restored state carries a sort indicator; resetting it matches the model's default,
        // newest-first order.
        table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    note->setText(WindowTexts::HistoryReading);
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::setUpTable(QTableView *shown)
{
    shown->setEditTriggers(QAbstractItemView::NoEditTriggers);
    shown->setSelectionBehavior(QAbstractItemView::SelectRows);
    shown->setSelectionMode(QAbstractItemView::ExtendedSelection);
    shown->setWordWrap(false);
    // Middle elision keeps both the start and the end of long paths and names visible.
    shown->setTextElideMode(Qt::ElideMiddle);
    shown->verticalHeader()->setVisible(false);
    shown->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The columns are fitted to the rows in sight (those fetched), not to
    // Qt's thousand.
    shown->horizontalHeader()->setResizeContentsPrecision(FittedRows);
    shown->horizontalHeader()->setSectionsMovable(true);
    shown->horizontalHeader()->setSortIndicatorShown(true);
    shown->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting with the -1 indicator asks the model for sort(-1, Ascending) at once;
    // FleetModel already has exactly that and returns without a query.
    shown->setSortingEnabled(true);  // newest first until a column is chosen
    // For the Copy shortcut, handled in eventFilter.
    shown->installEventFilter(this);
}

void HistoryDialog::showView(View shown)
{
    if (!fleetTable)
        return;
    if (view->currentIndex() != int(shown)) {
        // The index change signal calls showView again with the same view, which then does the
        // work; returning here keeps it from being done twice.
        view->setCurrentIndex(int(shown));  // comes back here
        return;
    }
    if (shown == AllStations && !fleetModel) {
        // Read first when first shown, in the background.
        fleetModel = new FleetModel(m_fleet, this);
        // Seeded with the current text, since the connection below only carries later edits.
        fleetModel->setWords(filter->text());
        connect(filter, &QLineEdit::textChanged, fleetModel, &FleetModel::setWords);
        connect(fleetModel, &FleetModel::read, this, &HistoryDialog::showFleetRows);
        fleetTable->setModel(fleetModel);
        // Set up after its model is attached, so the sort call made by setUpTable reaches the
        // fleet model.
        setUpTable(fleetTable);
    }
    if (shown == AllStations) {
        // The stations ship while the window is open: asked again each time.
        fleetModel->reload();
    }
    m_tables->setCurrentIndex(int(shown));
    showNote();
}

HistoryDialog::View HistoryDialog::shownView() const
{
    // Without a chooser the local view is the only one.
    return view && view->currentIndex() == int(AllStations) ? AllStations : ThisComputer;
}

void HistoryDialog::showFleetRows()
{
    // Fitted only once, on the first answer that has rows; later answers keep whatever widths the
    // user set.
    if (!m_fleetWidthsSet && fleetModel->rowCount() > 0) {
        m_fleetWidthsSet = true;
        fleetTable->resizeColumnsToContents();
        const int file = FleetModel::File;
        // A file column fitted at 500 pixels is cut to 320; a narrower one keeps its width.
        fleetTable->setColumnWidth(file, std::min(fleetTable->columnWidth(file), WidestFileColumn));
    }
    showNote();
    // Re-emitted for both tables' answers, so a listener learns of either.
    emit read();
}

void HistoryDialog::hideEvent(QHideEvent *event)
{
    // Kept when the window is closed (the settings may be gone by the time
    // the window is destroyed with the main window).
    QDialog::hideEvent(event);
    if (m_settings) {
        m_settings->setValue(GeometryKey, saveGeometry());
        m_settings->setValue(ColumnsKey, table->horizontalHeader()->saveState());
    }
}

void HistoryDialog::reload()
{
    // With the fleet table in sight its note is left alone; only the local note says it is
    // reading.
    if (shownView() == ThisComputer)
        note->setText(WindowTexts::HistoryReading);
    model->reload();
}

bool HistoryDialog::isReading() const
{
    // Only the local model is asked, whichever table is shown.
    return model->isReading();
}

bool HistoryDialog::isSettled() const
{
    return model->isSettled();
}

void HistoryDialog::showRows()
{
    // The fitting waits for the model's next dataChanged, once rows exist; the single-shot
    // connection removes itself after running.
    if (!m_widthsSet && model->rowCount() > 0) {
        // Fitted once the first rows are in.
        connect(model, &QAbstractItemModel::dataChanged, this, [this] {
            // An earlier connection may already have fitted the widths.
            if (m_widthsSet)
                return;
            m_widthsSet = true;
            table->resizeColumnsToContents();
            const int file = HistoryModel::File;
            table->setColumnWidth(file, std::min(table->columnWidth(file), WidestFileColumn));
        }, Qt::SingleShotConnection);
    }
    showNote();
    emit read();
}

void HistoryDialog::add(const HistoryRow &)
{
    // The row itself is not used; the whole local model is read again.
    model->reload();
}

void HistoryDialog::showNote()
{
    // Order matters: reading with no rows and no error shows the reading text; an error wins over
    // any rows; no rows reads as empty or no-match depending on the filter; a capped answer says
    // only the first rows are shown.
    if (shownView() == AllStations) {
        const QString database = fleetModel->database();
        if (fleetModel->isReading() && fleetModel->rowCount() == 0 && fleetModel->error().isEmpty())
            note->setText(WindowTexts::fleetReading(database));
        else if (!fleetModel->error().isEmpty())
            note->setText(fleetModel->error());
        else if (fleetModel->rowCount() == 0)
            note->setText(fleetModel->words().isEmpty() ? WindowTexts::fleetEmpty(database)
                                                        : WindowTexts::fleetNoMatch(database));
        else if (fleetModel->more())
            note->setText(WindowTexts::fleetFirstShown(database, fleetModel->rowCount()));
        else
            note->setText(WindowTexts::fleetShown(database, fleetModel->rowCount()));
        return;
    }
    // An error comes first; with no rows and no filter the history counts as empty; otherwise the
    // note names the history file.
    if (!model->error().isEmpty())
        note->setText(Texts::historyUnreadable(m_history.filePath(), model->error()));
    else if (model->rowCount() == 0 && model->words().isEmpty())
        note->setText(Texts::historyEmpty(m_history.filePath()));
    else
        note->setText(m_history.filePath());
}

QString HistoryDialog::selectedText() const
{
    // Copies from the table in sight.
    const QTableView *table = shownView() == AllStations ? fleetTable : this->table;
    const QAbstractItemModel *model = table->model();
    QModelIndexList rows = table->selectionModel()->selectedRows();
    // selectedRows comes in selection order; sorting gives the table's top-to-bottom order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    const QHeaderView *header = table->horizontalHeader();
    QStringList lines;
    for (const QModelIndex &row : std::as_const(rows)) {
        QStringList fields;
        // Walked in visual order, so columns moved by the user copy as they are seen, and hidden
        // ones are left out.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            // CopyRole gives a cell's full text; for the station column that is the raw host, not
            // its shown form.
            QString text = model->index(row.row(), column).data(HistoryModel::CopyRole).toString();
            // Tabs and line breaks inside a cell become spaces, so each row stays one line of
            // tab-separated fields.
            fields << text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

bool HistoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting ShortcutOverride keeps another shortcut from taking Copy, so the key press reaches
    // this filter; the clipboard is set only on the press itself, once per copy.
    if ((watched == table || (fleetTable && watched == fleetTable)) && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        if (event->type() == QEvent::KeyPress)
            QApplication::clipboard()->setText(selectedText());
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void HistoryDialog::openHistoryFolder()
{
    // The folder is made, so that the file manager has something to show
    // before the first transfer.
    QDir().mkpath(m_history.folder());
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_history.folder()));
}
