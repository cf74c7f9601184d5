#pragma once
// The flash history: one row for every transfer that opened a port or a
// device, in either program, in a SQLite database under the user's state
// folder:
//
//   $XDG_STATE_HOME/flash-firmware/history.sqlite   (~/.local/state/... by default)
//   %LOCALAPPDATA%\FlashFirmware\history.sqlite      (on Windows)
//
// The folder is made 0700 and the file 0600. The file is only ever a
// regular file of the user's own: a symbolic link, a FIFO or a file of
// another owner at its name (or at its -wal or -shm side file's) is
// refused, never followed, never waited on (HistoryStore). Each row gets a
// local id that never changes and the station's identity
// (StationIdentity), so that rows can be shipped elsewhere by (station,
// local id).
//
// Programs post their rows to a writer thread of the history's own: the
// database, another program's lock on it and the disk can take as long as
// they like without holding up the event loop that carries the transfers.
// A row the database does not take now (another program holds it, it is
// refused) waits as a file of its own in the folder and goes in, in order,
// with the next row written or when the writer tries again; the caller is
// told once and goes on. An old history.csv is imported once.
//
// CSV is the export for spreadsheets (RFC 4180, UTF-8, a header row, each
// field that a spreadsheet would run as a formula made harmless), as the
// history file of earlier versions was written.

#include "common/Ending.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class NativePath;
struct HistoryOutcome;

struct HistoryRow
{
    QString started;  // ISO 8601 with the offset from UTC
    QString program;  // "window" or "cli"
    QString file;     // the absolute path, in the history's escape (see escapedFileName)
    qint64 size = 0;
    QString sha256;   // empty where it was not known
    QString port;     // "USB" or "COMn"
    QString device;   // the device behind the port, as far as the system tells
    QString ending;   // Endings::historyWord() of how it ended
    qint64 bytes = 0; // delivered
    double seconds = 0;
    QString message;  // why it failed; empty otherwise

    QStringList fields() const;
    // A row read back; false when the fields do not make one.
    static bool fromFields(const QStringList &fields, HistoryRow &row);
};

// A row as read back, kept small for a long history (a hundred thousand
// rows in the window, a million on the command line): its fields as the
// file holds them, less the apostrophe that kept a spreadsheet from
// running them, UTF-8, one after another, each ended by a zero byte (a
// zero byte in the file's text, which no row of ours holds, is read as
// U+FFFD). A field is taken out when it is wanted.
class HistoryRecord
{
public:
    // The history's columns, in the file's order.
    enum Column { Started, Program, File, Size, Sha256, Port, Device, Ending, Bytes, Seconds, Message, ColumnCount };

    HistoryRecord() = default;
    explicit HistoryRecord(const HistoryRow &row);
    // One record of the file as it is there (its quotes, its line end);
    // false when it makes no row (too few fields, a number that is none,
    // the header).
    static bool fromCsv(QByteArrayView csv, HistoryRecord &record);
    // A record of the fields as the database holds them, in the columns' order.
    static HistoryRecord fromFields(const std::array<QByteArray, ColumnCount> &fields);

    QByteArrayView field(Column column) const;
    QString text(Column column) const { return QString::fromUtf8(field(column)); }
    qint64 size() const { return field(Size).toLongLong(); }
    qint64 bytes() const { return field(Bytes).toLongLong(); }
    double seconds() const { return field(Seconds).toDouble(); }
    HistoryRow row() const;
    // The memory the record's text takes.
    qsizetype textBytes() const { return m_fields.size(); }

    friend bool operator==(const HistoryRecord &a, const HistoryRecord &b) { return a.m_fields == b.m_fields; }

private:
    QByteArray m_fields;
};

// Where the last rows of the history are, for reading them oldest first
// without holding them all (see FlashHistory::lastRowsSpan).
struct HistorySpan
{
    qint64 from = 0;  // the local id of the first of the rows
    qint64 to = 0;    // the local id of the last of them
    int rows = 0;     // how many rows there are in between
    bool more = false;  // the history holds older rows
};

// What became of a posted row.
struct HistoryAnswer
{
    enum State {
        Written,  // it is in the database
        Waiting,  // it waits in the folder and goes in later (why: why not now)
        Lost,     // it could not be kept at all (why)
    };
    State state = Written;
    QString why;
};

class FlashHistory : public QObject
{
    Q_OBJECT

public:
    static const QStringList Columns;
    // How long rows still on their way get when the program ends.
    static constexpr int ExitWaitMs = 2000;
    // How often the writer tries again while rows wait.
    static constexpr int RetryMs = 1000;

    // $XDG_STATE_HOME/flash-firmware, or ~/.local/state/flash-firmware when
    // that is unset or not an absolute path; on Windows
    // %LOCALAPPDATA%\FlashFirmware.
    static QString defaultFolder();
    explicit FlashHistory(const QString &folder = defaultFolder());
    // Gives rows still on their way ExitWaitMs, then leaves them to a writer
    // that no longer holds anything of this object.
    ~FlashHistory() override;

    QString folder() const { return m_folder; }
    // The database in the folder, in the system's own form (backslashes on Windows).
    QString filePath() const;

    // Hands `row` to the writer thread; `done` is called later on this
    // object's thread with what became of it. Nothing here waits.
    void post(const HistoryRow &row, std::function<void(const HistoryAnswer &)> done);
    // Rows posted whose answer has not been told yet.
    bool rowsOnTheirWay() const { return !m_waiting.isEmpty(); }
    // Waits up to `msecs` for the rows posted so far, then calls what is
    // waiting for their answers; true when none is left. For the end of a
    // program, never on a loop that carries transfers.
    bool finish(int msecs);
    // Why finish() gave up the rows still on their way.
    QString givenUpReason() const { return m_givenUpReason; }

    // Writes `row` now (with the rows that wait before it), making the
    // folder, the database and its table when missing. False with `error`
    // set when it could not be written; then nothing of it is in the
    // database. This waits for the database and the disk: the writer
    // thread's work, and the tests'.
    bool append(const HistoryRow &row, QString *error = nullptr) const;
    // How many rows wait to go in.
    int waitingRows() const;

    // Every row, oldest first.
    QList<HistoryRow> rows(QString *error = nullptr) const;
    // The last `count` rows, oldest first; `more` tells whether the
    // history holds older rows.
    QList<HistoryRow> lastRows(int count, QString *error = nullptr, bool *more = nullptr) const;
    // Where the last `count` rows are, found without reading them;
    // readSpan() then hands them over one at a time, oldest first, as often
    // as wanted (rows written meanwhile are after the span). For the
    // command line, whose output takes two passes and a million rows. Rows
    // that wait go in first, where they can.
    HistorySpan lastRowsSpan(int count, QString *error = nullptr) const;
    bool readSpan(const HistorySpan &span, const std::function<void(const HistoryRecord &)> &take,
                  QString *error = nullptr) const;

    // The CSV export: the header, then one record a row (csvOf).
    static QByteArray csvHeader() { return csvRecord(Columns); }
    static QByteArray csvOf(const HistoryRecord &record);

    // `outcome` in the operator's words; empty when all went well.
    QString describe(const HistoryOutcome &outcome) const;

    // Whether the trouble with writing has been said already (it is said
    // once, however many transfers or machines meet it).
    bool takeFirstFailure()
    {
        const bool first = !m_failureSaid;
        m_failureSaid = true;
        return first;
    }

    // One CSV record, ending in CR LF; fields are quoted when they hold a
    // comma, a quote, a line break or blanks at an end.
    static QByteArray csvRecord(const QStringList &fields);
    // Now, as the `started` column writes it.
    static QString timestampNow();

    // A field as the CSV export writes it: text a spreadsheet would run as a
    // formula (a leading =, +, -, @, tab or carriage return) gets a leading
    // apostrophe, and so does text that begins with one; harmlessField()
    // and plainField() undo each other.
    static QString harmlessField(const QString &field);
    static QString plainField(const QString &field);

    // A file name as the history and the command line's JSON events write
    // it: UTF-8 text, with each byte that is not part of valid UTF-8 as
    // \xHH (two lower-case hex digits) and each backslash doubled, so that
    // every name, text or not, can be found again (Python:
    // codecs.escape_decode(name.encode())[0] gives its bytes).
    static QString escapedFileName(const QByteArray &name);
    static QByteArray unescapedFileName(const QString &escaped);
    // `path` as an absolute path (relative ones are taken from the current
    // folder), in the escape above.
    static QString recordedFileName(const NativePath &path);

private:
    struct Writer;

    void delivered(quint64 ticket, const HistoryAnswer &answer);

    QString m_folder;
    std::shared_ptr<Writer> m_writer;  // shared with the writer thread
    QHash<quint64, std::function<void(const HistoryAnswer &)>> m_waiting;  // posted rows by ticket
    quint64 m_lastTicket = 0;
    bool m_gaveUp = false;
    QString m_givenUpReason;
    bool m_failureSaid = false;
};
