#include "HistoryDialog.h"

#include "common/Texts.h"
#include "history/FlashHistory.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// A cell that sorts by number where the column holds numbers.
class NumberItem : public QTableWidgetItem
{
public:
    NumberItem(const QString &text, double value) : QTableWidgetItem(text) { setData(Qt::UserRole, value); }
    bool operator<(const QTableWidgetItem &other) const override
    {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

}  // namespace

HistoryDialog::HistoryDialog(FlashHistory &history, QWidget *parent) : QDialog(parent), m_history(history)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(Texts::HistoryTitle);
    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("historyTable"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->verticalHeader()->setVisible(false);
    table->installEventFilter(this);
    note = new QLabel(this);
    note->setTextFormat(Qt::PlainText);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    openFolder = new QPushButton(Texts::HistoryOpenFolder, this);
    openFolder->setObjectName(QStringLiteral("openFolder"));
    close = new QPushButton(Texts::HistoryClose, this);
    connect(openFolder, &QPushButton::clicked, this, &HistoryDialog::openHistoryFolder);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(openFolder);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addLayout(buttons);
    resize(900, 360);
    reload();
}

void HistoryDialog::reload()
{
    QString error;
    const QList<HistoryRow> rows = m_history.rows(&error);
    table->setSortingEnabled(false);
    table->clear();
    table->setColumnCount(FlashHistory::Columns.size());
    table->setHorizontalHeaderLabels(FlashHistory::Columns);
    table->setRowCount(rows.size());
    // Newest first: the file holds them oldest first.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const HistoryRow &row = rows.at(rows.size() - 1 - i);
        const QStringList fields = row.fields();
        for (int c = 0; c < fields.size(); ++c) {
            QTableWidgetItem *item = nullptr;
            if (c == 3)
                item = new NumberItem(fields.at(c), double(row.size));
            else if (c == 8)
                item = new NumberItem(fields.at(c), double(row.bytes));
            else if (c == 9)
                item = new NumberItem(fields.at(c), row.seconds);
            else
                item = new QTableWidgetItem(fields.at(c));
            if (c == 3 || c == 8 || c == 9)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(fields.at(c));
            table->setItem(int(i), c, item);
        }
    }
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table->resizeColumnsToContents();
    if (!error.isEmpty())
        note->setText(Texts::historyUnreadable(m_history.filePath(), error));
    else if (rows.isEmpty())
        note->setText(Texts::historyEmpty(m_history.filePath()));
    else
        note->setText(m_history.filePath());
}

QString HistoryDialog::selectedText() const
{
    std::map<int, std::map<int, QString>> cells;
    for (const QTableWidgetItem *item : table->selectedItems())
        cells[item->row()][item->column()] = item->text();
    QStringList lines;
    for (const auto &[row, columns] : cells) {
        QStringList fields;
        for (const auto &[column, text] : columns)
            fields << QString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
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
