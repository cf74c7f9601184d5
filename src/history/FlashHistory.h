#pragma once
// The flash history: one row for every transfer that opened a port or a
// device, in either program, in a CSV file (RFC 4180, UTF-8, a header row)
// under the user's state folder:
//
//   $XDG_STATE_HOME/flash-firmware/history.csv   (~/.local/state/... by default)
//
// A row goes to the file in one write() with O_APPEND, then fsync(), so that
// two programs flashing at once never mix their rows and a crash never
// leaves half a row; writers take turns with an flock() on the file, so
// that a row cut short earlier is closed before the next one. A history that cannot be written never stops a flash:
// the caller is told once and goes on.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct HistoryRow
{
    QString started;  // ISO 8601 with the offset from UTC
    QString program;  // "window" or "cli"
    QString file;     // the path as given
    qint64 size = 0;
    QString sha256;   // empty where it was not known
    QString port;     // "USB" or "COMn"
    QString device;   // the device behind the port, as far as the system tells
    QString ending;   // "finished", "stopped" or "failed"
    qint64 bytes = 0; // delivered
    double seconds = 0;
    QString message;  // why it failed; empty otherwise

    QStringList fields() const;
    // A row read back; false when the fields do not make one.
    static bool fromFields(const QStringList &fields, HistoryRow &row);
};

namespace HistoryEnding {
inline const QString Finished = QStringLiteral("finished");
inline const QString Stopped = QStringLiteral("stopped");
inline const QString Failed = QStringLiteral("failed");
}

class FlashHistory
{
public:
    static const QStringList Columns;

    // $XDG_STATE_HOME/flash-firmware, or ~/.local/state/flash-firmware when
    // that is unset or not an absolute path.
    static QString defaultFolder();
    explicit FlashHistory(const QString &folder = defaultFolder());

    QString folder() const { return m_folder; }
    QString filePath() const;

    // Appends `row`, making the folder and the file (with its header) when
    // they are missing. False with `error` set when it could not be written
    // whole; then nothing of it is in the file.
    bool append(const HistoryRow &row, QString *error = nullptr);
    // Every row, oldest first. A missing file has none; rows that cannot be
    // read (a file edited by hand) are skipped.
    QList<HistoryRow> rows(QString *error = nullptr) const;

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
    // The records of CSV text; a last record cut short is dropped.
    static QList<QStringList> parseCsv(const QByteArray &text);
    // Now, as the `started` column writes it.
    static QString timestampNow();

private:
    QString m_folder;
    bool m_failureSaid = false;
};
