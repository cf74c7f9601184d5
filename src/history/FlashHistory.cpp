#include "FlashHistory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const QStringList FlashHistory::Columns = {
    QStringLiteral("started"), QStringLiteral("program"), QStringLiteral("file"),   QStringLiteral("size"),
    QStringLiteral("sha256"),  QStringLiteral("port"),    QStringLiteral("device"), QStringLiteral("ending"),
    QStringLiteral("bytes"),   QStringLiteral("seconds"), QStringLiteral("message"),
};

QStringList HistoryRow::fields() const
{
    return {started,
            program,
            file,
            QString::number(size),
            sha256,
            port,
            device,
            ending,
            QString::number(bytes),
            QString::number(seconds, 'f', 1),
            message};
}

bool HistoryRow::fromFields(const QStringList &f, HistoryRow &row)
{
    if (f.size() < FlashHistory::Columns.size())
        return false;
    bool sizeOk = false, bytesOk = false, secondsOk = false;
    row.started = f.at(0);
    row.program = f.at(1);
    row.file = f.at(2);
    row.size = f.at(3).toLongLong(&sizeOk);
    row.sha256 = f.at(4);
    row.port = f.at(5);
    row.device = f.at(6);
    row.ending = f.at(7);
    row.bytes = f.at(8).toLongLong(&bytesOk);
    row.seconds = f.at(9).toDouble(&secondsOk);
    row.message = f.at(10);
    return sizeOk && bytesOk && secondsOk;
}

QString FlashHistory::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/flash-firmware");
}

FlashHistory::FlashHistory(const QString &folder) : m_folder(folder) {}

QString FlashHistory::filePath() const
{
    return m_folder + QStringLiteral("/history.csv");
}

QString FlashHistory::timestampNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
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

QList<QStringList> FlashHistory::parseCsv(const QByteArray &text)
{
    QList<QStringList> records;
    QStringList record;
    QByteArray field;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the field began with a quote
    auto endField = [&] {
        record << QString::fromUtf8(field);
        field.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text.at(i + 1) == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            continue;  // the LF ends the record
        } else if (c == '\n') {
            endField();
            records << record;
            record.clear();
        } else {
            field += c;
        }
    }
    // A record without its line end was cut short (or is being written by
    // another program); it is not taken.
    return records;
}

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool makeFolder(const QString &folder, QString *error)
{
    if (QDir().mkpath(folder))
        return true;
    if (error)
        *error = QStringLiteral("the folder %1 cannot be made").arg(folder);
    return false;
}

// Puts the file in place with its header, whole, unless it is there
// already: the header goes into a file of its own, which is then linked to
// the history's name. A program that finds the name taken uses that file.
bool createWithHeader(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) == 0)
        return true;
    QByteArray temporary = name + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    const QByteArray header = FlashHistory::csvRecord(FlashHistory::Columns);
    bool ok = ::fchmod(fd, 0644) == 0 && ::write(fd, header.constData(), header.size()) == header.size()
        && ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    if (ok && ::link(temporary.constData(), name.constData()) != 0 && errno != EEXIST) {
        ok = false;
        saved = errno;
    }
    ::unlink(temporary.constData());
    if (!ok && error)
        *error = systemError(saved);
    return ok;
}

}  // namespace

bool FlashHistory::append(const HistoryRow &row, QString *error)
{
    if (!makeFolder(m_folder, error) || !createWithHeader(filePath(), error))
        return false;
    QByteArray line = csvRecord(row.fields());
    const int fd = ::open(QFile::encodeName(filePath()).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    // Programs of ours that append take turns, so that the end of the file
    // seen here is not the middle of another one's row. Where the system
    // has no such lock the write alone keeps rows whole.
    const bool locked = ::flock(fd, LOCK_EX) == 0;
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    // A file that does not end with a line end (cut short by hand or by a
    // disk that filled up) gets one first, so that this row stays whole.
    char last = '\n';
    if (locked && sized && before.st_size > 0 && ::pread(fd, &last, 1, before.st_size - 1) == 1 && last != '\n')
        line.prepend("\r\n");
    const ssize_t written = ::write(fd, line.constData(), line.size());
    const int writeError = errno;
    bool ok = written == line.size();
    if (!ok && written > 0 && sized && locked) {
        // A full disk took part of the row: it is taken back.
        struct stat after;
        if (::fstat(fd, &after) == 0 && after.st_size == before.st_size + written) {
            [[maybe_unused]] const int r = ::ftruncate(fd, after.st_size - written);
        }
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        if (error)
            *error = systemError(errno);
    } else if (!ok && error) {
        *error = written < 0 ? systemError(writeError) : QStringLiteral("the disk took only part of the row");
    }
    ::close(fd);
    return ok;
}

QList<HistoryRow> FlashHistory::rows(QString *error) const
{
    QList<HistoryRow> rows;
    QFile file(filePath());
    if (!file.exists())
        return rows;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return rows;
    }
    const QList<QStringList> records = parseCsv(file.readAll());
    for (const QStringList &record : records) {
        HistoryRow row;
        if (record == Columns || !HistoryRow::fromFields(record, row))
            continue;
        rows << row;
    }
    return rows;
}
