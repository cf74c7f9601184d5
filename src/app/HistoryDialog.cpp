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
constexpr int FittedRows = HistoryModel::PageRows;
}  // namespace

HistoryDialog::HistoryDialog(FlashHistory &history, QWidget *parent, QSettings *settings)
    : QDialog(parent), m_history(history), m_settings(settings)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(WindowTexts::HistoryTitle);
    model = new HistoryModel(history.folder(), this);
    connect(model, &HistoryModel::read, this, &HistoryDialog::showRows);

    filter = new QLineEdit(this);
    filter->setObjectName(QStringLiteral("historyFilter"));
    filter->setPlaceholderText(WindowTexts::HistoryFilter);
    filter->setAccessibleName(WindowTexts::HistoryFilter);
    filter->setClearButtonEnabled(true);
    connect(filter, &QLineEdit::textChanged, model, &HistoryModel::setWords);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("historyTable"));
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The columns are fitted to the rows in sight (those fetched), not to
    // Qt's thousand.
    table->horizontalHeader()->setResizeContentsPrecision(FittedRows);
    table->horizontalHeader()->setSectionsMovable(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSortingEnabled(true);  // newest first until a column is chosen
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
        table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    note->setText(WindowTexts::HistoryReading);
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
    note->setText(WindowTexts::HistoryReading);
    model->reload();
}

bool HistoryDialog::isReading() const
{
    return model->isReading();
}

bool HistoryDialog::isSettled() const
{
    return model->isSettled();
}

void HistoryDialog::showRows()
{
    if (!m_widthsSet && model->rowCount() > 0) {
        // Fitted once the first rows are in.
        connect(model, &QAbstractItemModel::dataChanged, this, [this] {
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
    model->reload();
}

void HistoryDialog::showNote()
{
    if (!model->error().isEmpty())
        note->setText(Texts::historyUnreadable(m_history.filePath(), model->error()));
    else if (model->rowCount() == 0 && model->words().isEmpty())
        note->setText(Texts::historyEmpty(m_history.filePath()));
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
            QString text = model->index(row.row(), column).data(HistoryModel::CopyRole).toString();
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
