#include "FlashHistory.h"

#include "common/Texts.h"
#include "common/NativePath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The history's columns, in the file's order: each one's name in the header
// row and the member of a row it holds (text, a count, or seconds written
// with one decimal). Writing, reading and the header all follow this table.
struct ColumnForm
{
    QString name;
    QString HistoryRow::*text = nullptr;
    qint64 HistoryRow::*count = nullptr;
    double HistoryRow::*seconds = nullptr;
};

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
        const QString field = FlashHistory::plainField(fields.at(index++));
        bool ok = true;
        if (column.text)
            row.*column.text = field;
        else if (column.count)
            row.*column.count = field.toLongLong(&ok);
        else
            row.*column.seconds = field.toDouble(&ok);
        numbersOk = numbersOk && ok;
    }
    return numbersOk;
}

QString FlashHistory::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/flash-firmware");
}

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

namespace {

bool runsAsFormula(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

}  // namespace

QString FlashHistory::harmlessField(const QString &field)
{
    if (!field.isEmpty() && (runsAsFormula(field.front()) || field.front() == QLatin1Char('\'')))
        return QLatin1Char('\'') + field;
    return field;
}

QString FlashHistory::plainField(const QString &field)
{
    return field.startsWith(QLatin1Char('\'')) ? field.mid(1) : field;
}

QString FlashHistory::escapedFileName(const QByteArray &name)
{
    // Valid UTF-8 runs go through as they are; a byte that starts no valid
    // sequence becomes \xHH.
    QString out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(name.constData());
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = bytes[i];
        int length = 0;
        char32_t least = 0;
        if (b < 0x80)
            length = 1;
        else if (b >= 0xc2 && b <= 0xdf)
            length = 2, least = 0x80;
        else if (b >= 0xe0 && b <= 0xef)
            length = 3, least = 0x800;
        else if (b >= 0xf0 && b <= 0xf4)
            length = 4, least = 0x10000;
        bool valid = length > 0 && i + length <= n;
        char32_t code = length == 1 ? b : (b & (0xff >> (length + 1)));
        for (int k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        valid = valid && code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
        if (!valid) {
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
            ++i;
        } else if (b == '\\') {
            out += QStringLiteral("\\\\");
            ++i;
        } else {
            out += QString::fromUtf8(name.constData() + i, length);
            i += length;
        }
    }
    return out;
}

QByteArray FlashHistory::unescapedFileName(const QString &escaped)
{
    const QByteArray text = escaped.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\\' && i + 1 < text.size() && text.at(i + 1) == '\\') {
            out += '\\';
            ++i;
        } else if (text.at(i) == '\\' && i + 3 < text.size() && text.at(i + 1) == 'x'
                   && std::isxdigit(static_cast<unsigned char>(text.at(i + 2)))
                   && std::isxdigit(static_cast<unsigned char>(text.at(i + 3)))) {
            out += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QString FlashHistory::recordedFileName(const NativePath &path)
{
    QByteArray bytes = path.bytes();
    if (!bytes.startsWith('/')) {
        QByteArray folder(4096, '\0');
        if (::getcwd(folder.data(), size_t(folder.size())) != nullptr) {
            folder.truncate(qsizetype(std::strlen(folder.constData())));
            while (bytes.startsWith("./"))
                bytes.remove(0, 2);
            bytes = (folder.endsWith('/') ? folder : folder + '/') + bytes;
        }
    }
    return escapedFileName(bytes);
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

namespace {

// Whether a row of ours starts at `at`: "YYYY-MM-DDTHH:MM:SS+HH:MM," and
// then "window," or "cli,". Only meaningful at a line start.
bool rowStartsAt(const char *text, qsizetype size, qsizetype at)
{
    static const char pattern[] = "dddd-dd-ddTdd:dd:dd?dd:dd,";
    constexpr qsizetype stampLength = sizeof pattern - 1;
    if (size - at < stampLength)
        return false;
    for (qsizetype k = 0; k < stampLength; ++k) {
        const char c = text[at + k];
        const char p = pattern[k];
        const bool ok = p == 'd' ? (c >= '0' && c <= '9') : p == '?' ? (c == '+' || c == '-') : c == p;
        if (!ok)
            return false;
    }
    const char *rest = text + at + stampLength;
    const qsizetype left = size - at - stampLength;
    return (left >= 7 && std::memcmp(rest, "window,", 7) == 0) || (left >= 4 && std::memcmp(rest, "cli,", 4) == 0);
}

// The file is read in blocks of this size, from its end back or forward.
constexpr qsizetype ReadBlock = 256 * 1024;
// A record longer than this is no row of ours: a file damaged there, or no
// history. Reading back stops at it, with the rows after it read.
constexpr qsizetype LongestRecord = 1024 * 1024;

// Bytes [from, to) of the file; 0, or the errno of a failed read. Fewer
// bytes when the file became shorter.
int readRange(int fd, off_t from, off_t to, QByteArray &bytes)
{
    bytes.resize(qsizetype(to - from));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), from + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;  // the file became shorter
        done += n;
    }
    bytes.truncate(done);
    return 0;
}

// How the file ends: where, whether inside a quoted field, and whether its
// last record is cut short (inside quotes, or without its line end).
struct FileEnd
{
    off_t size = 0;
    bool quoted = false;
    bool cut = false;
};

// Whether the end of the first `size` bytes is inside a quoted field:
// quotes inside a quoted field are doubled, so an odd count of them from
// the start of the file is a field left open.
int quotedAtEnd(int fd, off_t size, bool &quoted)
{
    quoted = false;
    QByteArray block;
    for (off_t from = 0; from < size; from += ReadBlock) {
        if (const int failed = readRange(fd, from, std::min<off_t>(size, from + ReadBlock), block))
            return failed;
        if (block.isEmpty())
            break;
        quoted ^= (std::count(block.cbegin(), block.cend(), '"') % 2) == 1;
    }
    return 0;
}

// How the first `size` bytes of the file end. Where the file ends with a
// line end and the record before it, read as if that line end were outside
// quotes, is a row of ours (its timestamp and program first, every field
// good), the last row is whole: the usual case, which reads one block. Any
// other end (a row cut by a crash, a last record that is not a row) has
// the quotes of the whole file counted.
int fileEndOf(int fd, off_t size, FileEnd &end)
{
    end = FileEnd{size};
    if (size == 0)
        return 0;
    const off_t from = std::max<off_t>(0, size - ReadBlock);
    QByteArray last;
    if (const int failed = readRange(fd, from, size, last))
        return failed;
    const bool lineEnd = last.endsWith('\n');
    if (lineEnd) {
        bool quoted = false;
        qsizetype start = -1;
        for (qsizetype i = last.size() - 2; i >= 0 && start < 0; --i) {
            if (last.at(i) == '"')
                quoted = !quoted;
            else if (last.at(i) == '\n' && !quoted)
                start = i + 1;
        }
        if (start < 0 && from == 0 && !quoted)
            start = 0;
        HistoryRecord record;
        if (start >= 0 && rowStartsAt(last.constData(), last.size(), start)
            && HistoryRecord::fromCsv(QByteArrayView(last).sliced(start), record))
            return 0;
    }
    if (const int failed = quotedAtEnd(fd, size, end.quoted))
        return failed;
    end.cut = end.quoted || !lineEnd;
    return 0;
}

// Hands each record of the file before `end` to `take`, newest first, with
// where it starts, until `take` returns false. A line end is a record's
// end only outside quotes, known from the end back: a quote goes in or
// out of a quoted field, and doubled quotes inside one cancel out. The cut
// record at a cut end is left out. `whole` tells whether reading went back
// to the start of the file. 0, or the errno of a failed read.
int readBack(int fd, const FileEnd &end, const std::function<bool(QByteArrayView, off_t)> &take, bool *whole = nullptr)
{
    if (whole)
        *whole = false;
    bool quoted = end.quoted;
    bool skipCut = end.cut;
    QByteArray carry;  // the start of the record read last, not yet whole
    for (off_t blockEnd = end.size; blockEnd > 0;) {
        const off_t from = std::max<off_t>(0, blockEnd - ReadBlock);
        QByteArray buffer;
        if (const int failed = readRange(fd, from, blockEnd, buffer))
            return failed;
        if (buffer.size() != blockEnd - from)
            return 0;  // the file was made shorter meanwhile: what was read stands
        const qsizetype fresh = buffer.size();
        buffer += carry;
        const char *text = buffer.constData();
        qsizetype recordEnd = buffer.size();
        for (qsizetype i = fresh - 1; i >= 0; --i) {
            const char c = text[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\n' && !quoted && i + 1 < recordEnd) {
                if (skipCut)
                    skipCut = false;
                else if (!take(QByteArrayView(text + i + 1, recordEnd - i - 1), from + i + 1))
                    return 0;
                recordEnd = i + 1;
            } else if (c == '\n' && !quoted) {
                recordEnd = i + 1;  // the line end of the file's last record
            }
        }
        buffer.truncate(recordEnd);
        carry = std::move(buffer);
        if (carry.size() > LongestRecord)
            return 0;
        blockEnd = from;
    }
    // The first record of the file; inside quotes, the file was damaged there.
    if (!carry.isEmpty() && !quoted && !skipCut && !take(carry, 0))
        return 0;
    if (whole)
        *whole = true;
    return 0;
}

}  // namespace

// What became of a row, in terms the writer thread can give without
// touching anything but its own bytes; put into words on the caller's side.
struct HistoryOutcome
{
    enum class Problem { None, Folder, File, Link, NotRegular, OtherOwner, Locked, Partial, GivenUp };
    Problem problem = Problem::None;
    int error = 0;       // errno, where one tells why
    uid_t owner = 0;     // OtherOwner: whose the file is
};

namespace {

using Outcome = HistoryOutcome;
using Clock = std::chrono::steady_clock;

Outcome failure(Outcome::Problem problem, int error = 0)
{
    Outcome outcome;
    outcome.problem = problem;
    outcome.error = error;
    return outcome;
}

// Makes each missing folder of `folder` with mode 0700, as the state of one
// user should be kept.
Outcome makeFolder(const QByteArray &folder)
{
    for (qsizetype slash = folder.indexOf('/', 1); ; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return failure(Outcome::Problem::Folder, errno);
        if (slash < 0)
            break;
    }
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return failure(Outcome::Problem::Folder, errno);
    if (!S_ISDIR(info.st_mode))
        return failure(Outcome::Problem::Folder, ENOTDIR);
    return {};
}

// Puts the file in place with its header, whole, unless something is at its
// name already: the header goes into a file of its own (0600), which is then
// linked to the history's name. A program that finds the name taken uses
// that file (or refuses it when opening).
Outcome createWithHeader(const QByteArray &name, const QByteArray &header)
{
    struct stat info;
    if (::lstat(name.constData(), &info) == 0)
        return {};
    QByteArray temporary = name + QByteArrayLiteral(".XXXXXX");
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(Outcome::Problem::File, errno);
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, header.constData(), size_t(header.size())) == header.size()
        && ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    if (ok && ::link(temporary.constData(), name.constData()) != 0 && errno != EEXIST) {
        ok = false;
        saved = errno;
    }
    ::unlink(temporary.constData());
    return ok ? Outcome() : failure(Outcome::Problem::File, saved);
}

// Opens the history without following a link and without waiting on what
// may be at its name, and keeps it only when it is a regular file of this
// user's own. -1 with `outcome` set otherwise.
int openOwnFile(const QByteArray &name, int flags, Outcome &outcome, struct stat &info)
{
    const int fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        outcome = failure(errno == ELOOP ? Outcome::Problem::Link : Outcome::Problem::File, errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        outcome = failure(Outcome::Problem::File, errno);
    } else if (!S_ISREG(info.st_mode)) {
        outcome = failure(Outcome::Problem::NotRegular);
    } else if (info.st_uid != ::geteuid()) {
        outcome = failure(Outcome::Problem::OtherOwner);
        outcome.owner = info.st_uid;
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// What must go before a new row so that it starts a record of its own: a
// line end when the file does not end with one, and a closing quote first
// when its last row was cut inside a quoted field (which would otherwise
// take the new row into it, for us and for any CSV reader). A whole last
// row gets nothing.
QByteArray closingOfLastRow(int fd, off_t size)
{
    FileEnd end;
    if (fileEndOf(fd, size, end) != 0 || !end.cut)
        return {};
    return end.quoted ? QByteArrayLiteral("\"\r\n") : QByteArrayLiteral("\r\n");
}

}  // namespace

namespace {

// Appends `record` to the history `name` in `folder`, making them as needed.
// Runs on the writer thread (or a test's): it may wait for the lock, up to
// LockWaitMs, and for the disk, and touches nothing but its own bytes.
Outcome writeRecord(const QByteArray &folder, const QByteArray &name, const QByteArray &header, QByteArray record,
                    const std::atomic<bool> *givenUp, std::atomic<bool> *waitingForLock = nullptr)
{
    auto gaveUp = [givenUp] { return givenUp && givenUp->load(); };
    if (gaveUp())
        return failure(Outcome::Problem::GivenUp);
    Outcome outcome = makeFolder(folder);
    if (outcome.problem != Outcome::Problem::None)
        return outcome;
    outcome = createWithHeader(name, header);
    if (outcome.problem != Outcome::Problem::None)
        return outcome;
    struct stat info;
    const int fd = openOwnFile(name, O_RDWR | O_APPEND, outcome, info);
    if (fd < 0)
        return outcome;
    // A history made readable to others (as earlier versions made it) is
    // made the user's alone.
    if ((info.st_mode & 077) != 0)
        [[maybe_unused]] const int r = ::fchmod(fd, info.st_mode & 0700);

    // Programs of ours that append take turns, so that the end of the file
    // seen here is not the middle of another one's row. The lock is tried
    // without waiting, again and again for a while: a program that holds
    // it for longer costs this row, never the writer for good. Where the
    // system has no such lock the write alone keeps rows whole.
    const auto deadline = Clock::now() + std::chrono::milliseconds(FlashHistory::LockWaitMs);
    bool locked = false;
    if (waitingForLock)
        *waitingForLock = true;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            locked = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (Clock::now() >= deadline || gaveUp()) {
            if (waitingForLock)
                *waitingForLock = false;
            ::close(fd);
            return failure(Outcome::Problem::Locked);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (waitingForLock)
        *waitingForLock = false;
    struct stat before;
    const bool sized = ::fstat(fd, &before) == 0;
    if (locked && sized && before.st_size > 0)
        record.prepend(closingOfLastRow(fd, before.st_size));
    const ssize_t written = ::write(fd, record.constData(), size_t(record.size()));
    const int writeError = errno;
    if (written == record.size()) {
        const bool synced = ::fsync(fd) == 0;
        outcome = synced ? Outcome() : failure(Outcome::Problem::File, errno);
    } else {
        if (written > 0 && sized && locked) {
            // A full disk took part of the row: it is taken back.
            struct stat after;
            if (::fstat(fd, &after) == 0 && after.st_size == before.st_size + written)
                [[maybe_unused]] const int r = ::ftruncate(fd, after.st_size - written);
        }
        outcome = written < 0 ? failure(Outcome::Problem::File, writeError) : failure(Outcome::Problem::Partial);
    }
    ::close(fd);
    return outcome;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString describe(const Outcome &outcome, const QString &folder)
{
    switch (outcome.problem) {
    case Outcome::Problem::None:
        return {};
    case Outcome::Problem::Folder:
        return Texts::historyFolderNotMade(folder, systemError(outcome.error));
    case Outcome::Problem::File:
        return systemError(outcome.error);
    case Outcome::Problem::Link:
        return Texts::HistoryIsLink;
    case Outcome::Problem::NotRegular:
        return Texts::HistoryNotRegularFile;
    case Outcome::Problem::OtherOwner:
        return Texts::historyOfAnotherUser(outcome.owner);
    case Outcome::Problem::Locked:
        return Texts::historyLocked(FlashHistory::LockWaitMs / 1000);
    case Outcome::Problem::Partial:
        return Texts::HistoryPartlyWritten;
    case Outcome::Problem::GivenUp:
        return Texts::historyTooSlow(FlashHistory::ExitWaitMs / 1000);
    }
    return {};
}

QByteArray recordOf(const HistoryRow &row)
{
    QStringList fields = row.fields();
    for (QString &field : fields)
        field = FlashHistory::harmlessField(field);
    return FlashHistory::csvRecord(fields);
}

}  // namespace

struct FlashHistory::Writer
{
    QByteArray folder;
    QByteArray file;
    QByteArray header;
    std::mutex mutex;
    std::condition_variable wake;  // a row to write, or the history is gone
    std::condition_variable idle;  // the rows posted so far are done
    std::deque<std::pair<quint64, QByteArray>> rows;
    bool busy = false;
    bool closed = false;  // the history is gone: nothing more is written or said
    std::atomic<bool> givenUp{false};
    std::atomic<bool> waitingForLock{false};  // another program holds the file's lock
    std::function<void(quint64, const Outcome &)> report;  // called with the mutex held
    std::thread thread;

    // The thread holds the writer itself, so that a thread left behind in a
    // slow fsync() at the end of the program still has what it works on.
    static void run(std::shared_ptr<Writer> writer)
    {
        std::unique_lock<std::mutex> lock(writer->mutex);
        for (;;) {
            writer->wake.wait(lock, [&] { return writer->closed || !writer->rows.empty(); });
            if (writer->closed)
                return;
            const auto [ticket, record] = std::move(writer->rows.front());
            writer->rows.pop_front();
            writer->busy = true;
            lock.unlock();
            const Outcome outcome = writeRecord(writer->folder, writer->file, writer->header, record, &writer->givenUp,
                                                &writer->waitingForLock);
            lock.lock();
            writer->busy = false;
            if (writer->report)
                writer->report(ticket, outcome);
            writer->idle.notify_all();
        }
    }
};

FlashHistory::FlashHistory(const QString &folder) : m_folder(folder) {}

FlashHistory::~FlashHistory()
{
    if (!m_writer)
        return;
    finish(ExitWaitMs);
    std::unique_lock<std::mutex> lock(m_writer->mutex);
    m_writer->closed = true;
    m_writer->givenUp = true;
    m_writer->report = nullptr;
    const bool stuck = m_writer->busy;
    lock.unlock();
    m_writer->wake.notify_all();
    // A writer stuck in the system (a disk that does not answer) is left
    // behind; it holds only its own share of the writer and ends when the
    // call returns, or with the program.
    if (stuck)
        m_writer->thread.detach();
    else
        m_writer->thread.join();
}

void FlashHistory::post(const HistoryRow &row, std::function<void(bool, const QString &)> done)
{
    if (!m_writer) {
        m_writer = std::make_shared<Writer>();
        m_writer->folder = QFile::encodeName(m_folder);
        m_writer->file = QFile::encodeName(filePath());
        m_writer->header = csvRecord(Columns);
        m_writer->report = [this](quint64 ticket, const Outcome &outcome) {
            QMetaObject::invokeMethod(this, [this, ticket, outcome] { delivered(ticket, outcome); },
                                      Qt::QueuedConnection);
        };
        m_writer->thread = std::thread(&Writer::run, m_writer);
    }
    const quint64 ticket = ++m_lastTicket;
    m_waiting.insert(ticket, std::move(done));
    {
        std::lock_guard<std::mutex> lock(m_writer->mutex);
        m_writer->rows.emplace_back(ticket, recordOf(row));
    }
    m_writer->wake.notify_one();
}

void FlashHistory::delivered(quint64 ticket, const Outcome &outcome)
{
    const std::function<void(bool, const QString &)> done = m_waiting.take(ticket);
    if (done)
        done(outcome.problem == Outcome::Problem::None, describe(outcome, m_folder));
}

bool FlashHistory::finish(int msecs)
{
    if (!m_writer)
        return true;
    if (m_gaveUp)
        return false;
    std::unique_lock<std::mutex> lock(m_writer->mutex);
    const bool done = m_writer->idle.wait_for(lock, std::chrono::milliseconds(msecs),
                                              [this] { return m_writer->rows.empty() && !m_writer->busy; });
    if (!done) {
        m_gaveUp = true;
        m_givenUpReason = m_writer->waitingForLock ? Texts::historyLocked(msecs / 1000)
                                                   : Texts::historyTooSlow(msecs / 1000);
        m_writer->givenUp = true;
    }
    lock.unlock();
    // What the writer answered is told now: the loop may not run again.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return done;
}

bool FlashHistory::append(const HistoryRow &row, QString *error) const
{
    const Outcome outcome = writeRecord(QFile::encodeName(m_folder), QFile::encodeName(filePath()),
                                        csvRecord(Columns), recordOf(row), nullptr);
    if (outcome.problem != Outcome::Problem::None && error)
        *error = describe(outcome, m_folder);
    return outcome.problem == Outcome::Problem::None;
}

QList<HistoryRow> FlashHistory::rows(QString *error) const
{
    return lastRows(std::numeric_limits<int>::max(), error);
}

QList<HistoryRow> FlashHistory::lastRows(int count, QString *error, bool *more) const
{
    QList<HistoryRow> rows;
    const QList<HistoryRecord> records = lastRecords(count, error, more);
    rows.reserve(records.size());
    for (const HistoryRecord &record : records)
        rows << record.row();
    return rows;
}

namespace {

// The history opened for reading and how it ends; -1 with `error` set
// (when it is more than missing) otherwise.
int openForReading(const FlashHistory &history, FileEnd &end, QString *error)
{
    Outcome outcome;
    struct stat info;
    const int fd = openOwnFile(QFile::encodeName(history.filePath()), O_RDONLY, outcome, info);
    if (fd < 0) {
        const bool missing = outcome.problem == Outcome::Problem::File && outcome.error == ENOENT;
        if (!missing && error)
            *error = describe(outcome, history.folder());
        return -1;
    }
    if (const int failed = fileEndOf(fd, info.st_size, end)) {
        if (error)
            *error = systemError(failed);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

QList<HistoryRecord> FlashHistory::lastRecords(int count, QString *error, bool *more) const
{
    QList<HistoryRecord> records;
    if (more)
        *more = false;
    FileEnd end;
    const int fd = openForReading(*this, end, error);
    if (fd < 0)
        return records;
    bool older = false;
    bool whole = false;
    const int failed = readBack(fd, end, [&](QByteArrayView csv, off_t) {
        HistoryRecord record;
        if (!HistoryRecord::fromCsv(csv, record))
            return true;
        if (records.size() >= count) {
            older = true;
            return false;
        }
        records << std::move(record);
        return true;
    }, &whole);
    ::close(fd);
    if (failed && error)
        *error = systemError(failed);
    if (more)
        *more = older || !whole;
    std::reverse(records.begin(), records.end());
    return records;
}

HistorySpan FlashHistory::lastRowsSpan(int count, QString *error) const
{
    HistorySpan span;
    FileEnd end;
    const int fd = openForReading(*this, end, error);
    if (fd < 0)
        return span;
    bool whole = false;
    const int failed = readBack(fd, end, [&](QByteArrayView csv, off_t at) {
        HistoryRecord record;
        if (!HistoryRecord::fromCsv(csv, record))
            return true;
        if (span.rows >= count) {
            span.more = true;
            return false;
        }
        if (span.rows++ == 0)
            span.to = at + csv.size();
        span.from = at;
        return true;
    }, &whole);
    ::close(fd);
    if (failed && error)
        *error = systemError(failed);
    span.more = span.more || !whole;
    if (span.rows == 0)
        span.from = span.to = 0;
    return span;
}

bool FlashHistory::readSpan(const HistorySpan &span, const std::function<void(const HistoryRecord &)> &take,
                            QString *error) const
{
    if (span.rows == 0)
        return true;
    Outcome outcome;
    struct stat info;
    const int fd = openOwnFile(QFile::encodeName(filePath()), O_RDONLY, outcome, info);
    if (fd < 0) {
        if (error)
            *error = describe(outcome, m_folder);
        return false;
    }
    // Forward from the start of a record: a line end outside quotes ends one.
    bool quoted = false;
    QByteArray carry;
    int failed = 0;
    for (off_t from = span.from; from < span.to && failed == 0;) {
        const off_t to = std::min<off_t>(span.to, from + ReadBlock);
        QByteArray block;
        failed = readRange(fd, from, to, block);
        if (failed == 0 && block.size() != to - from)
            failed = EIO;  // the file was made shorter meanwhile
        if (failed)
            break;
        qsizetype scanned = carry.size();
        carry += block;
        const char *text = carry.constData();
        qsizetype recordStart = 0;
        for (qsizetype i = scanned; i < carry.size(); ++i) {
            if (text[i] == '"') {
                quoted = !quoted;
            } else if (text[i] == '\n' && !quoted) {
                HistoryRecord record;
                if (HistoryRecord::fromCsv(QByteArrayView(text + recordStart, i + 1 - recordStart), record))
                    take(record);
                recordStart = i + 1;
            }
        }
        carry.remove(0, recordStart);
        from = to;
    }
    ::close(fd);
    if (failed && error)
        *error = systemError(failed);
    return failed == 0;
}

HistoryRecord::HistoryRecord(const HistoryRow &row)
{
    for (const QString &field : row.fields()) {
        QByteArray text = field.toUtf8();
        m_fields += text.replace('\0', "\xef\xbf\xbd");
        m_fields += '\0';
    }
}

bool HistoryRecord::fromCsv(QByteArrayView csv, HistoryRecord &record)
{
    if (csv.endsWith('\n'))
        csv.chop(1);
    if (csv.endsWith('\r'))
        csv.chop(1);
    QByteArray zeroless;
    if (std::memchr(csv.data(), '\0', size_t(csv.size())) != nullptr) {
        zeroless = csv.toByteArray().replace('\0', "\xef\xbf\xbd");
        csv = zeroless;
    }
    const char *text = csv.data();
    const qsizetype n = csv.size();
    QByteArray fields;
    fields.reserve(n + ColumnCount);
    qsizetype i = 0;
    int count = 0;
    while (count < ColumnCount) {
        const qsizetype start = fields.size();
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
        const qsizetype fieldEnd = comma ? comma - text : n;
        if (fieldEnd > i)
            fields.append(text + i, fieldEnd - i);
        if (fields.size() > start && fields.at(start) == '\'')
            fields.remove(start, 1);  // as FlashHistory::plainField()
        fields += '\0';
        ++count;
        if (fieldEnd >= n)
            break;
        i = fieldEnd + 1;
    }
    if (count < ColumnCount)
        return false;
    HistoryRecord read;
    read.m_fields = std::move(fields);
    bool sizeOk = false, bytesOk = false, secondsOk = false;
    [[maybe_unused]] const qint64 size = read.field(Size).toLongLong(&sizeOk);
    [[maybe_unused]] const qint64 bytes = read.field(Bytes).toLongLong(&bytesOk);
    [[maybe_unused]] const double seconds = read.field(Seconds).toDouble(&secondsOk);
    if (!sizeOk || !bytesOk || !secondsOk)
        return false;
    read.m_fields.squeeze();
    record = std::move(read);
    return true;
}

QByteArrayView HistoryRecord::field(Column column) const
{
    if (m_fields.isEmpty())
        return {};
    const char *text = m_fields.constData();
    const char *end = text + m_fields.size();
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
