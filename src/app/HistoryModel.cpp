#include "HistoryModel.h"

#include "common/OutsideText.h"
#include "widgets/WindowTexts.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The SHA-256 as shown: enough to tell images apart at a glance.
constexpr int ShortSha256 = 12;

QString endingWord(const QString &ending)
{
    switch (Endings::fromHistoryWord(ending).value_or(EndingKind::NotOpened)) {
    case EndingKind::Finished:
        return WindowTexts::HistoryFinished;
    case EndingKind::Stopped:
        return WindowTexts::HistoryStopped;
    case EndingKind::Failed:
        return WindowTexts::HistoryFailed;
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

// A message the program wrote, on one line.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
}

// Each row's place in the order of `keys` (one a row), rows of equal keys
// alike. Keys that come in order already (the times, as the file holds
// them) need no sort; otherwise only the distinct keys are sorted (a column
// holds few, the times apart). A hundred thousand rows take milliseconds.
template <typename Key> QList<int> ranksOf(const QList<Key> &keys)
{
    if (std::is_sorted(keys.cbegin(), keys.cend())) {
        QList<int> ranks(keys.size());
        for (qsizetype i = 1; i < keys.size(); ++i)
            ranks[i] = ranks[i - 1] + (keys[i - 1] < keys[i] ? 1 : 0);
        return ranks;
    }
    QHash<Key, int> seen;  // a key's place in `distinct`
    QList<Key> distinct;
    QList<int> distinctOf(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        auto at = seen.constFind(keys[i]);
        if (at == seen.cend()) {
            at = seen.insert(keys[i], int(distinct.size()));
            distinct << keys[i];
        }
        distinctOf[i] = *at;
    }
    QList<int> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    if (!std::is_sorted(distinct.cbegin(), distinct.cend()))
        std::sort(order.begin(), order.end(), [&distinct](int a, int b) { return distinct[a] < distinct[b]; });
    QList<int> rankOfDistinct(distinct.size());
    for (int rank = 0; rank < order.size(); ++rank)
        rankOfDistinct[order[rank]] = rank;
    QList<int> ranks(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        ranks[i] = rankOfDistinct[distinctOf[i]];
    return ranks;
}

}  // namespace

void HistoryModel::SearchText::addRow(const HistoryRow &row)
{
    for (const QString &words : {row.file, row.port, row.ending, endingWord(row.ending), row.device})
        text += words.toCaseFolded().toUtf8() + '\n';
    ends << text.size();
}

void HistoryModel::setRows(QList<HistoryRow> rows, SearchText search)
{
    if (search.ends.size() != rows.size()) {
        search = {};
        for (const HistoryRow &row : std::as_const(rows))
            search.addRow(row);
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_search = std::move(search);
    m_ranks = {};
    endResetModel();
}

void HistoryModel::add(const HistoryRow &row)
{
    beginInsertRows({}, 0, 0);
    m_rows << row;
    m_search.addRow(row);
    m_ranks = {};
    endInsertRows();
}

QString HistoryModel::machineOf(const HistoryRow &row)
{
    return machineIn(row.device).toString();
}

QStringView HistoryModel::machineIn(QStringView device)
{
    // What follows "serial number " up to a comma (the first such that is
    // not empty), without copying it: sorting by this column takes it from
    // every row.
    static const QString label = QStringLiteral("serial number ");
    for (qsizetype at = device.indexOf(label); at >= 0; at = device.indexOf(label, at + 1)) {
        const qsizetype from = at + label.size();
        const qsizetype comma = device.indexOf(QLatin1Char(','), from);
        const QStringView serial = device.mid(from, comma < 0 ? -1 : comma - from);
        if (!serial.isEmpty())
            return serial.trimmed();
    }
    return {};
}

bool HistoryModel::holds(int index, const QByteArrayMatcher &words) const
{
    const qsizetype stored = m_rows.size() - 1 - index;
    const qsizetype begin = stored == 0 ? 0 : m_search.ends.at(stored - 1);
    return words.indexIn(m_search.text.constData() + begin, m_search.ends.at(stored) - begin) >= 0;
}

bool HistoryModel::lessThan(int left, int right, int column) const
{
    const QList<int> &ranks = ranksIn(column);
    const qsizetype last = m_rows.size() - 1;
    return ranks.at(last - left) < ranks.at(last - right);
}

const QList<int> &HistoryModel::ranksIn(int column) const
{
    QList<int> &ranks = m_ranks.at(std::size_t(column));
    if (ranks.size() == m_rows.size())
        return ranks;
    // The values Copy takes, as they are stored where they are.
    auto by = [this](auto key) {
        QList<decltype(key(HistoryRow()))> keys;
        keys.reserve(m_rows.size());
        for (const HistoryRow &r : m_rows)
            keys << key(r);
        return ranksOf(keys);
    };
    switch (column) {
    case When:
        ranks = by([](const HistoryRow &r) { return QStringView(r.started); });
        break;
    case Ending: {
        // Translated once for each word recorded, not for every row.
        QHash<QString, QString> shown;
        ranks = by([&shown](const HistoryRow &r) {
            auto at = shown.constFind(r.ending);
            if (at == shown.cend())
                at = shown.insert(r.ending, endingWord(r.ending));
            return *at;
        });
        break;
    }
    case Port:
        ranks = by([](const HistoryRow &r) { return QStringView(r.port); });
        break;
    case Machine:
        ranks = by([](const HistoryRow &r) { return machineIn(r.device); });
        break;
    case File:
        ranks = by([](const HistoryRow &r) { return QStringView(r.file); });
        break;
    case Bytes:
        ranks = by([](const HistoryRow &r) { return r.bytes; });
        break;
    case Seconds:
        // A hand-edited "nan" goes first rather than break the order.
        ranks = by([](const HistoryRow &r) {
            return std::isnan(r.seconds) ? -std::numeric_limits<double>::infinity() : r.seconds;
        });
        break;
    case Sha256:
        ranks = by([](const HistoryRow &r) { return QStringView(r.sha256); });
        break;
    case Program:
        ranks = by([](const HistoryRow &r) { return QStringView(r.program); });
        break;
    case Device:
        ranks = by([](const HistoryRow &r) { return QStringView(r.device); });
        break;
    case Message:
        ranks = by([](const HistoryRow &r) { return QStringView(r.message); });
        break;
    }
    return ranks;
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
    if (role == Qt::TextAlignmentRole && (column == Bytes || column == Seconds))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && column == Ending)
        return endingIcon(r.ending);
    const bool whole = role == CopyRole || role == Qt::ToolTipRole;
    if (role != Qt::DisplayRole && !whole)
        return {};
    switch (column) {
    case When:
        return whole ? r.started : whenShown(r.started);
    case Ending:
        return endingWord(r.ending);
    case Port:
        return whole ? r.port : OutsideText::shown(r.port);
    case Machine:
        return whole ? machineOf(r) : OutsideText::shown(machineOf(r));
    case File:
        return whole ? r.file : OutsideText::shown(r.file);
    case Bytes:
        return whole && role == Qt::ToolTipRole ? WindowTexts::historyBytesOf(r.bytes, r.size) : QString::number(r.bytes);
    case Seconds:
        return QString::number(r.seconds, 'f', 1);
    case Sha256:
        return whole || r.sha256.size() <= ShortSha256 ? r.sha256 : r.sha256.left(ShortSha256) + QChar(0x2026);
    case Program:
        return r.program;
    case Device:
        return whole ? r.device : OutsideText::shown(r.device);
    case Message:
        return whole ? r.message : OutsideText::shown(oneLine(r.message));
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Translated as they are asked for, in the language of the moment.
    static constexpr std::array<Texts::Text, ColumnCount> headers{
        WindowTexts::HistoryColumnWhen,    WindowTexts::HistoryColumnEnding, WindowTexts::HistoryColumnPort,
        WindowTexts::HistoryColumnMachine, WindowTexts::HistoryColumnFile,   WindowTexts::HistoryColumnBytes,
        WindowTexts::HistoryColumnSeconds, WindowTexts::HistoryColumnSha256, WindowTexts::HistoryColumnProgram,
        WindowTexts::HistoryColumnDevice,  WindowTexts::HistoryColumnMessage};
    if (section < 0 || section >= ColumnCount)
        return {};
    return headers[std::size_t(section)].toString();
}

HistoryFilter::HistoryFilter(HistoryModel *model, QObject *parent)
    : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(model);
}

void HistoryFilter::setWords(const QString &words)
{
    if (words == m_words)
        return;
    m_words = words;
    m_folded.setPattern(words.toCaseFolded().toUtf8());
    // The whole table at once: told row by row, a word that leaves out
    // every seventh row of a hundred thousand would have the table rework
    // itself thousands of times.
    invalidate();
}

bool HistoryFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return m_words.isEmpty() || m_model->holds(sourceRow, m_folded);
}

bool HistoryFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return m_model->lessThan(left.row(), right.row(), left.column());
}
