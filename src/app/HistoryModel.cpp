#include "HistoryModel.h"

#include "common/Texts.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStyle>

namespace {

// The SHA-256 as shown: enough to tell images apart at a glance.
constexpr int ShortSha256 = 12;

QString endingWord(const QString &ending)
{
    switch (Endings::fromHistoryWord(ending).value_or(EndingKind::NotOpened)) {
    case EndingKind::Finished:
        return Texts::HistoryFinished;
    case EndingKind::Stopped:
        return Texts::HistoryStopped;
    case EndingKind::Failed:
        return Texts::HistoryFailed;
    case EndingKind::NotOpened:
        break;  // a word of another program's version, shown as it is
    }
    return ending;
}

QIcon endingIcon(const QString &ending)
{
    QStyle *style = QApplication::style();
    switch (Endings::fromHistoryWord(ending).value_or(EndingKind::NotOpened)) {
    case EndingKind::Finished:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case EndingKind::Stopped:
        return style->standardIcon(QStyle::SP_MediaStop);
    case EndingKind::Failed:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case EndingKind::NotOpened:
        break;
    }
    return {};
}

// "2026-03-02T09:00:00+01:00" as "2026-03-02 09:00:00"; the offset is in the tooltip.
QString whenShown(const QString &started)
{
    return started.size() >= 19 ? started.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')) : started;
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
}

}  // namespace

void HistoryModel::setRows(QList<HistoryRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void HistoryModel::add(const HistoryRow &row)
{
    beginInsertRows({}, 0, 0);
    m_rows << row;
    endInsertRows();
}

QString HistoryModel::machineOf(const HistoryRow &row)
{
    static const QRegularExpression serial(QStringLiteral("serial number ([^,]+)"));
    return serial.match(row.device).captured(1).trimmed();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const HistoryRow &r = row(index.row());
    const int column = index.column();
    if (role == FilterRole) {
        return QStringList{r.file, r.port, r.ending, endingWord(r.ending), machineOf(r), r.device}.join(
            QLatin1Char('\n'));
    }
    if (role == Qt::TextAlignmentRole && (column == Bytes || column == Seconds))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && column == Ending)
        return endingIcon(r.ending);
    if (role == SortRole) {
        switch (column) {
        case Bytes:
            return r.bytes;
        case Seconds:
            return r.seconds;
        case When:
            return r.started;
        default:
            return data(index, Qt::DisplayRole);
        }
    }
    const bool whole = role == CopyRole || role == Qt::ToolTipRole;
    if (role != Qt::DisplayRole && !whole)
        return {};
    switch (column) {
    case When:
        return whole ? r.started : whenShown(r.started);
    case Ending:
        return endingWord(r.ending);
    case Port:
        return r.port;
    case Machine:
        return machineOf(r);
    case File:
        return whole ? r.file : oneLine(r.file);
    case Bytes:
        return whole && role == Qt::ToolTipRole ? Texts::historyBytesOf(r.bytes, r.size) : QString::number(r.bytes);
    case Seconds:
        return QString::number(r.seconds, 'f', 1);
    case Sha256:
        return whole || r.sha256.size() <= ShortSha256 ? r.sha256 : r.sha256.left(ShortSha256) + QChar(0x2026);
    case Program:
        return r.program;
    case Device:
        return whole ? r.device : oneLine(r.device);
    case Message:
        return whole ? r.message : oneLine(r.message);
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList headers{Texts::HistoryColumnWhen,   Texts::HistoryColumnEnding,
                                     Texts::HistoryColumnPort,   Texts::HistoryColumnMachine,
                                     Texts::HistoryColumnFile,   Texts::HistoryColumnBytes,
                                     Texts::HistoryColumnSeconds, Texts::HistoryColumnSha256,
                                     Texts::HistoryColumnProgram, Texts::HistoryColumnDevice,
                                     Texts::HistoryColumnMessage};
    return headers.value(section);
}
