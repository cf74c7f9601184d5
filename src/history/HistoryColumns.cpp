// The history's columns and their CSV form: the one table of columns that
// the header, the export and the import follow; a row as fields and back;
// one record written as RFC 4180 has it, and read back into a record kept
// small.

#include "HistoryColumns.h"

#include "FlashHistory.h"

#include <QDateTime>

#include <cstdlib>
#include <cstring>

namespace {

// The history's columns, in the file's order: each one's name in the header
// row and the member of a row it holds (text, a count, or seconds written
// with one decimal). Writing, reading and the header all follow this table.
struct ColumnForm
{
    QString name;
    // Each entry sets exactly one of these three pointers; code tests text, then count, and takes
    // seconds when neither is set.
    QString HistoryRow::*text = nullptr;
    qint64 HistoryRow::*count = nullptr;
    double HistoryRow::*seconds = nullptr;
};

// Must match HistoryRecord's Column enum: rows are written through this table but read back by
// enum index.
const ColumnForm ColumnForms[] = {
    {QStringLiteral("started"), &HistoryRow::started},
    {QStringLiteral("program"), &HistoryRow::program},
    {QStringLiteral("file"), &HistoryRow::file},
    {QStringLiteral("size"), nullptr, &HistoryRow::size},
    {QStringLiteral("sha256"), &HistoryRow::sha256},
    {QStringLiteral("port"), &HistoryRow::port},
    {QStringLiteral("device"), &HistoryRow::device},
    {QStringLiteral("ending"), &HistoryRow::ending},
    {QStringLiteral("bytes"), nullptr, &HistoryRow::bytes},
    {QStringLiteral("seconds"), nullptr, nullptr, &HistoryRow::seconds},
    {QStringLiteral("message"), &HistoryRow::message},
};

QStringList columnNames()
{
    QStringList names;
    for (const ColumnForm &column : ColumnForms)
        names << column.name;
    return names;
}

}  // namespace

const QStringList FlashHistory::Columns = columnNames();

QStringList HistoryRow::fields() const
{
    QStringList fields;
    // Seconds keep one decimal, so 2.46 is written as "2.5" and reads back as 2.5.
    for (const ColumnForm &column : ColumnForms) {
        if (column.text)
            fields << this->*column.text;
        else if (column.count)
            fields << QString::number(this->*column.count);
        else
            fields << QString::number(this->*column.seconds, 'f', 1);
    }
    return fields;
}

bool HistoryRow::fromFields(const QStringList &fields, HistoryRow &row)
{
    if (fields.size() < FlashHistory::Columns.size())
        return false;
    bool numbersOk = true;
    int index = 0;
    for (const ColumnForm &column : ColumnForms) {
        // The apostrophe harmlessField added is taken off first, so a message written as '=x reads
        // back as =x.
        const QString field = FlashHistory::plainField(fields.at(index++));
        bool ok = true;
        if (column.text)
            row.*column.text = field;
        else if (column.count)
            row.*column.count = field.toLongLong(&ok);
        else
            row.*column.seconds = field.toDouble(&ok);
        // A bad number does not stop the loop; every column is still assigned, and only the result
        // reports it.
        numbersOk = numbersOk && ok;
    }
    return numbersOk;
}

QString FlashHistory::timestampNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    // The offset is written by hand as ±HH:MM after the sign: -12600 s gives 210 minutes and
    // "-03:30"; no milliseconds are written.
    const int minutes = std::abs(offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QStringLiteral("%1%2:%3")
              .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray FlashHistory::csvRecord(const QStringList &fields)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        const QByteArray field = fields.at(i).toUtf8();
        // Quotes inside are doubled and the whole field wrapped, so say "hi" is written as "say
        // ""hi""".
        const bool quote = field.contains(',') || field.contains('"') || field.contains('\n')
            || field.contains('\r') || field.startsWith(' ') || field.endsWith(' ');
        if (quote) {
            QByteArray doubled = field;
            doubled.replace('"', "\"\"");
            out += '"' + doubled + '"';
        } else {
            out += field;
        }
    }
    out += "\r\n";
    return out;
}

QByteArray HistoryColumns::recordOf(const HistoryRow &row)
{
    // The apostrophe guard goes on before quoting, so it sits inside the quotes when a field needs
    // them.
    QStringList fields = row.fields();
    for (QString &field : fields)
        field = FlashHistory::harmlessField(field);
    return FlashHistory::csvRecord(fields);
}

HistoryRecord::HistoryRecord(const HistoryRow &row)
{
    for (const QString &field : row.fields()) {
        QByteArray text = field.toUtf8();
        // field() splits on zero bytes, so a zero inside a field would end it early; each becomes
        // U+FFFD's UTF-8 bytes instead.
        m_fields += text.replace('\0', "\xef\xbf\xbd");
        m_fields += '\0';
    }
}

bool HistoryRecord::fromCsv(QByteArrayView csv, HistoryRecord &record)
{
    // One LF and then one CR come off, so CR LF and bare LF endings both read.
    if (csv.endsWith('\n'))
        csv.chop(1);
    if (csv.endsWith('\r'))
        csv.chop(1);
    QByteArray zeroless;
    // A copy is made only when a zero byte is present; csv then views it, so zeroless must outlive
    // the parse.
    if (std::memchr(csv.data(), '\0', size_t(csv.size())) != nullptr) {
        zeroless = csv.toByteArray().replace('\0', "\xef\xbf\xbd");
        csv = zeroless;
    }
    const char *text = csv.data();
    const qsizetype n = csv.size();
    QByteArray fields;
    // Each field's output is at most its input bytes plus a terminator, so this reserve covers the
    // whole record.
    fields.reserve(n + ColumnCount);
    qsizetype i = 0;
    int count = 0;
    // Only the first ColumnCount fields are taken; text after the eleventh is ignored.
    while (count < ColumnCount) {
        const qsizetype start = fields.size();
        // A quoted field runs to the first quote not followed by another: "a""b",x yields a"b,
        // then the comma starts x.
        if (i < n && text[i] == '"') {
            // Quoted: up to the quote that is not doubled.
            ++i;
            while (i < n) {
                const char *quote = static_cast<const char *>(std::memchr(text + i, '"', size_t(n - i)));
                const qsizetype at = quote ? quote - text : n;
                fields.append(text + i, at - i);
                i = at + 1;
                if (i < n && text[i] == '"') {
                    fields += '"';
                    ++i;
                } else {
                    break;
                }
            }
        }
        // Unquoted, or what follows a closing quote (as CSV readers take it).
        const char *comma = i < n ? static_cast<const char *>(std::memchr(text + i, ',', size_t(n - i))) : nullptr;
        // Bytes between a closing quote and the comma are kept, so "a"b, gives ab.
        const qsizetype fieldEnd = comma ? comma - text : n;
        if (fieldEnd > i)
            fields.append(text + i, fieldEnd - i);
        if (fields.size() > start && fields.at(start) == '\'')
            fields.remove(start, 1);  // as FlashHistory::plainField()
        fields += '\0';
        ++count;
        // The line ran out: a short line leaves count below ColumnCount and is refused below.
        if (fieldEnd >= n)
            break;
        i = fieldEnd + 1;
    }
    if (count < ColumnCount)
        return false;
    HistoryRecord read;
    read.m_fields = std::move(fields);
    // The header row fails here, as "size" is no number; an empty numeric field fails too.
    bool sizeOk = false, bytesOk = false, secondsOk = false;
    [[maybe_unused]] const qint64 size = read.field(Size).toLongLong(&sizeOk);
    [[maybe_unused]] const qint64 bytes = read.field(Bytes).toLongLong(&bytesOk);
    [[maybe_unused]] const double seconds = read.field(Seconds).toDouble(&secondsOk);
    if (!sizeOk || !bytesOk || !secondsOk)
        return false;
    // Drops the spare room left by the reserve, which counts for a long history held in memory.
    read.m_fields.squeeze();
    record = std::move(read);
    return true;
}

HistoryRecord HistoryRecord::fromFields(const std::array<QByteArray, ColumnCount> &fields)
{
    HistoryRecord record;
    qsizetype length = 0;
    for (const QByteArray &field : fields)
        length += field.size() + 1;
    record.m_fields.reserve(length);
    // Taken by value, so the zero replacement never touches the caller's array.
    for (QByteArray field : fields) {
        if (field.contains('\0'))
            field.replace('\0', "\xef\xbf\xbd");
        record.m_fields += field;
        record.m_fields += '\0';
    }
    return record;
}

QByteArrayView HistoryRecord::field(Column column) const
{
    if (m_fields.isEmpty())
        return {};
    const char *text = m_fields.constData();
    const char *end = text + m_fields.size();
    // Each access skips earlier fields' terminators, so Message scans ten fields; a default record
    // gives an empty view.
    for (int k = 0; k < column && text < end; ++k)
        text = static_cast<const char *>(std::memchr(text, '\0', size_t(end - text))) + 1;
    if (text >= end)
        return {};
    const char *stop = static_cast<const char *>(std::memchr(text, '\0', size_t(end - text)));
    return QByteArrayView(text, stop - text);
}

HistoryRow HistoryRecord::row() const
{
    HistoryRow row;
    row.started = text(Started);
    row.program = text(Program);
    row.file = text(File);
    // The numeric accessors convert without a check, so a field that is no number comes back as 0.
    row.size = size();
    row.sha256 = text(Sha256);
    row.port = text(Port);
    row.device = text(Device);
    row.ending = text(Ending);
    row.bytes = bytes();
    row.seconds = seconds();
    row.message = text(Message);
    return row;
}
