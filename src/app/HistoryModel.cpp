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

void HistoryModel::SearchText::addRow(const HistoryRecord &row)
{
    const QString ending = row.text(HistoryRecord::Ending);
    for (const QString &words : {row.text(HistoryRecord::File), row.text(HistoryRecord::Port), ending,
                                 endingWord(ending), row.text(HistoryRecord::Device)})
        text += words.toCaseFolded().toUtf8() + '\n';
    ends << text.size();
}

void HistoryModel::setRows(QList<HistoryRecord> rows, SearchText search)
{
    if (search.ends.size() != rows.size()) {
        search = {};
        for (const HistoryRecord &row : std::as_const(rows))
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
    m_rows << HistoryRecord(row);
    m_search.addRow(m_rows.constLast());
    m_ranks = {};
    endInsertRows();
}

QString HistoryModel::machineOf(const HistoryRecord &row)
{
    return QString::fromUtf8(machineIn(row.field(HistoryRecord::Device)));
}

QByteArrayView HistoryModel::machineIn(QByteArrayView device)
{
    // What follows "serial number " up to a comma (the first such that is
    // not empty), without copying it: sorting by this column takes it from
    // every row.
    static const QByteArray label = QByteArrayLiteral("serial number ");
    for (qsizetype at = device.indexOf(label); at >= 0; at = device.indexOf(label, at + 1)) {
        const qsizetype from = at + label.size();
        const qsizetype comma = device.indexOf(',', from);
        const QByteArrayView serial = device.sliced(from, (comma < 0 ? device.size() : comma) - from);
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
    // The values Copy takes, as they are stored where they are (text as
    // UTF-8, whose order is that of the characters).
    auto by = [this](auto key) {
        QList<decltype(key(HistoryRecord()))> keys;
        keys.reserve(m_rows.size());
        for (const HistoryRecord &r : m_rows)
            keys << key(r);
        return ranksOf(keys);
    };
    auto text = [&by](HistoryRecord::Column field) {
        return by([field](const HistoryRecord &r) { return r.field(field); });
    };
    switch (column) {
    case When:
        ranks = text(HistoryRecord::Started);
        break;
    case Ending: {
        // Translated once for each word recorded, not for every row.
        QHash<QByteArrayView, QString> shown;
        ranks = by([&shown](const HistoryRecord &r) {
            const QByteArrayView ending = r.field(HistoryRecord::Ending);
            auto at = shown.constFind(ending);
            if (at == shown.cend())
                at = shown.insert(ending, endingWord(QString::fromUtf8(ending)));
            return *at;
        });
        break;
    }
    case Port:
        ranks = text(HistoryRecord::Port);
        break;
    case Machine:
        ranks = by([](const HistoryRecord &r) { return machineIn(r.field(HistoryRecord::Device)); });
        break;
    case File:
        ranks = text(HistoryRecord::File);
        break;
    case Bytes:
        ranks = by([](const HistoryRecord &r) { return r.bytes(); });
        break;
    case Seconds:
        // A hand-edited "nan" goes first rather than break the order.
        ranks = by([](const HistoryRecord &r) {
            const double seconds = r.seconds();
            return std::isnan(seconds) ? -std::numeric_limits<double>::infinity() : seconds;
        });
        break;
    case Sha256:
        ranks = text(HistoryRecord::Sha256);
        break;
    case Program:
        ranks = text(HistoryRecord::Program);
        break;
    case Device:
        ranks = text(HistoryRecord::Device);
        break;
    case Message:
        ranks = text(HistoryRecord::Message);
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
    const HistoryRecord &r = row(index.row());
    const int column = index.column();
    if (role == Qt::TextAlignmentRole && (column == Bytes || column == Seconds))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && column == Ending)
        return endingIcon(r.text(HistoryRecord::Ending));
    const bool whole = role == CopyRole || role == Qt::ToolTipRole;
    if (role != Qt::DisplayRole && !whole)
        return {};
    // Text as the row holds it, whole, or as shown: control characters as escapes.
    auto text = [&r, whole](HistoryRecord::Column field) {
        const QString value = r.text(field);
        return whole ? value : OutsideText::shown(value);
    };
    switch (column) {
    case When:
        return whole ? r.text(HistoryRecord::Started) : whenShown(text(HistoryRecord::Started));
    case Ending:
        return OutsideText::shown(endingWord(r.text(HistoryRecord::Ending)));
    case Port:
        return text(HistoryRecord::Port);
    case Machine:
        return whole ? machineOf(r) : OutsideText::shown(machineOf(r));
    case File:
        return text(HistoryRecord::File);
    case Bytes:
        return whole && role == Qt::ToolTipRole ? WindowTexts::historyBytesOf(r.bytes(), r.size())
                                                : QString::number(r.bytes());
    case Seconds:
        return QString::number(r.seconds(), 'f', 1);
    case Sha256: {
        const QString sha256 = text(HistoryRecord::Sha256);
        return whole || sha256.size() <= ShortSha256 ? sha256 : sha256.left(ShortSha256) + QChar(0x2026);
    }
    case Program:
        return text(HistoryRecord::Program);
    case Device:
        return text(HistoryRecord::Device);
    case Message:
        return whole ? r.text(HistoryRecord::Message) : OutsideText::shown(oneLine(r.text(HistoryRecord::Message)));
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
