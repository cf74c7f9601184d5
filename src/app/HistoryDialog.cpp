#include "HistoryDialog.h"

#include "app/HistoryModel.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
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
constexpr int FittedRows = 200;
}  // namespace

struct HistoryDialog::Reading
{
    QList<HistoryRecord> rows;
    HistoryModel::SearchText search;
    QString error;
    bool more = false;
};

HistoryDialog::HistoryDialog(FlashHistory &history, QWidget *parent, QSettings *settings)
    : QDialog(parent), m_history(history), m_settings(settings)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(WindowTexts::HistoryTitle);
    model = new HistoryModel(this);
    sorted = new HistoryFilter(model, this);

    filter = new QLineEdit(this);
    filter->setObjectName(QStringLiteral("historyFilter"));
    filter->setPlaceholderText(WindowTexts::HistoryFilter);
    filter->setAccessibleName(WindowTexts::HistoryFilter);
    filter->setClearButtonEnabled(true);
    connect(filter, &QLineEdit::textChanged, sorted, &HistoryFilter::setWords);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("historyTable"));
    table->setModel(sorted);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The columns are fitted to this many rows (those in sight first, the
    // newest), not to Qt's thousand: measuring a cell's text takes long
    // enough that eleven thousand of them would hold up the window as it fills.
    table->horizontalHeader()->setResizeContentsPrecision(FittedRows);
    table->horizontalHeader()->setSectionsMovable(true);
    table->setSortingEnabled(true);
    table->sortByColumn(-1, Qt::AscendingOrder);  // newest first, as the model gives them
    table->installEventFilter(this);

    note = new QLabel(this);
    note->setTextFormat(Qt::PlainText);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    layout->addWidget(filter);
    layout->addWidget(table);
    layout->addLayout(buttons);
    resize(900, 360);
    if (m_settings) {
        restoreGeometry(m_settings->value(GeometryKey).toByteArray());
        QHeaderView *header = table->horizontalHeader();
        m_widthsSet = header->restoreState(m_settings->value(ColumnsKey).toByteArray());
        // Widths saved in another language may be too narrow for this one's
        // headers (German ones are longer): no header is cut.
        for (int column = 0; m_widthsSet && column < header->count(); ++column)
            header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
        table->sortByColumn(-1, Qt::AscendingOrder);
    }
    reload();
}

HistoryDialog::~HistoryDialog() = default;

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
    const int generation = ++m_generation;
    m_reading = true;
    m_recordedWhileReading.clear();
    note->setText(WindowTexts::HistoryReading);
    // The file is read from its end in a thread of its own, so that a long
    // history never holds up the window or a transfer.
    auto reading = std::make_shared<Reading>();
    const QString folder = m_history.folder();
    QThread *thread = QThread::create([reading, folder] {
        const FlashHistory history(folder);
        for (const HistoryRow &row : history.lastRows(MostRows, &reading->error, &reading->more))
            reading->rows << HistoryRecord(row);
        for (const HistoryRecord &row : std::as_const(reading->rows))
            reading->search.addRow(row);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, reading, generation] {
        if (generation == m_generation)
            showRows(*reading);
    });
    thread->start();
}

void HistoryDialog::showRows(Reading &reading)
{
    QList<HistoryRecord> rows = std::move(reading.rows);
    HistoryModel::SearchText search = std::move(reading.search);
    // A transfer recorded while the file was read may be in it already.
    for (const HistoryRow &row : std::as_const(m_recordedWhileReading)) {
        const HistoryRecord recorded(row);
        const auto from = rows.size() > 16 ? rows.cend() - 16 : rows.cbegin();
        if (std::find(from, rows.cend(), recorded) == rows.cend()) {
            rows << recorded;
            search.addRow(recorded);
        }
    }
    m_recordedWhileReading.clear();
    m_reading = false;
    m_error = reading.error;
    m_more = reading.more;
    model->setRows(std::move(rows), std::move(search));
    if (!m_widthsSet && model->rowCount() > 0) {
        table->resizeColumnsToContents();
        const int file = HistoryModel::File;
        table->setColumnWidth(file, std::min(table->columnWidth(file), WidestFileColumn));
        m_widthsSet = true;
    }
    showNote();
    emit read();
}

void HistoryDialog::add(const HistoryRow &row)
{
    if (m_reading) {
        m_recordedWhileReading << row;
        return;
    }
    model->add(row);
    showNote();
}

void HistoryDialog::showNote()
{
    if (!m_error.isEmpty())
        note->setText(Texts::historyUnreadable(m_history.filePath(), m_error));
    else if (model->rowCount() == 0)
        note->setText(Texts::historyEmpty(m_history.filePath()));
    else if (m_more)
        note->setText(WindowTexts::historyLatestOnly(model->rowCount(), m_history.filePath()));
    else
        note->setText(m_history.filePath());
}

QString HistoryDialog::selectedText() const
{
    QModelIndexList rows = table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    const QHeaderView *header = table->horizontalHeader();
    QStringList lines;
    for (const QModelIndex &row : std::as_const(rows)) {
        QStringList fields;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            QString text = sorted->index(row.row(), column).data(HistoryModel::CopyRole).toString();
            fields << text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

bool HistoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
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
