/*
 * Reads the fleet database's recent rows through FleetReader and prints them in one of three
 * forms, then, for JSON and the text table, says how much of this computer's outbox still waits to
 * be sent. printFleet tries JSON Lines first, then CSV, then the aligned table, so --json wins
 * when both flags are given. The table is built in two passes: every cell is formatted, the widest
 * cell of each column is found, and then the rows are padded and joined by two spaces.
 * printFleetBacklog reads the local outbox in the history folder and writes nothing when no fleet
 * database is named or CSV is chosen.
 */
#include "cli/FleetListing.h"

#include "cli/Arguments.h"
#include "cli/CliTexts.h"
#include "cli/ExitStatus.h"
#include "cli/JsonLinesReporter.h"
#include "common/Formats.h"
#include "common/OutsideText.h"
#include "fleet/FleetReader.h"
#include "fleet/FleetTexts.h"
#include "fleet/Outbox.h"
#include "history/FlashHistory.h"

#include <QJsonObject>

#include <algorithm>

namespace Cli {

namespace {

// Folds a message into one table cell: newlines become spaces and carriage returns are dropped
// before OutsideText::shown, so "a\r\nb" ends as "a b" and a message never breaks the table's
// rows.
QString oneLine(QString text)
{
    return OutsideText::shown(text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')));
}

// The station as a person tells it: its host name and the start of its UUID.
QString stationShown(const OutboxRow &r)
{
    // The host goes through OutsideText::shown; the station part is only cut to its first eight
    // characters.
    return OutsideText::shown(r.host) + QStringLiteral(" (") + r.station.left(8) + QLatin1Char(')');
}

}  // namespace

int printFleet(const Options &options, int count, Output &out, Output &err)
{
    // target.shown is what the empty-fleet line names.
    const FleetTarget target = FleetTarget::parse(options.fleetConninfo);
    FleetQuery query;
    query.count = count;
    query.sha256 = options.imageSha256;
    query.words = options.filter;
    QList<FleetRow> rows;
    bool more = false;
    QString error;
    // On a failed read, the reader's error goes to err, nothing goes to out, and the exit status
    // is TransferFailed.
    if (!FleetReader::read(target, query, rows, more, error)) {
        err.write(error + QLatin1Char('\n'));
        return TransferFailed;
    }
    // JSON: one "history" line per row, with an empty sha256 or message written as null; the whole
    // text is built first and written with a single writeBytes.
    if (options.json) {
        QByteArray text;
        for (const FleetRow &f : std::as_const(rows)) {
            const OutboxRow &r = f.row;
            QJsonObject fields{{QStringLiteral("station"), r.station},
                               {QStringLiteral("host"), r.host},
                               {QStringLiteral("local_id"), r.localId},
                               {QStringLiteral("started"), r.started},
                               {QStringLiteral("program"), r.program},
                               {QStringLiteral("file"), r.file},
                               {QStringLiteral("size"), r.size},
                               {QStringLiteral("sha256"), r.sha256.isEmpty() ? QJsonValue() : QJsonValue(r.sha256)},
                               {QStringLiteral("device"), r.device},
                               {QStringLiteral("ending"), r.ending},
                               {QStringLiteral("bytes"), r.bytes},
                               {QStringLiteral("seconds"), JsonLinesReporter::seconds(r.seconds)},
                               {QStringLiteral("message"), r.message.isEmpty() ? QJsonValue() : QJsonValue(r.message)},
                               {QStringLiteral("received_at"), f.receivedAt}};
            // The row's port becomes the line's port, and line() turns an empty one into null.
            text += JsonLinesReporter::line(r.port, QStringLiteral("history"), fields);
        }
        out.writeBytes(text);
        printFleetBacklog(options, out);
        return Finished;
    }
    // CSV: a header record, then one record per row, each field first passed through
    // harmlessField; seconds keep three decimals, so 2.5 becomes "2.500". No backlog line follows,
    // so the output holds only CSV records.
    if (options.csv) {
        QByteArray text = FlashHistory::csvRecord(
            {QStringLiteral("station"), QStringLiteral("host"), QStringLiteral("local_id"), QStringLiteral("started"),
             QStringLiteral("program"), QStringLiteral("file"), QStringLiteral("size"), QStringLiteral("sha256"),
             QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("ending"), QStringLiteral("bytes"),
             QStringLiteral("seconds"), QStringLiteral("message"), QStringLiteral("received_at")});
        for (const FleetRow &f : std::as_const(rows)) {
            const OutboxRow &r = f.row;
            QStringList fields{r.station, r.host, QString::number(r.localId), r.started, r.program, r.file,
                               QString::number(r.size), r.sha256, r.port, r.device, r.ending,
                               QString::number(r.bytes), QString::number(r.seconds, 'f', 3), r.message, f.receivedAt};
            for (QString &field : fields)
                field = FlashHistory::harmlessField(field);
            text += FlashHistory::csvRecord(fields);
        }
        out.writeBytes(text);
        return Finished;
    }
    // An empty fleet in text form gets one line naming the target, then the backlog line.
    if (rows.isEmpty()) {
        out.write(CliTexts::fleetEmpty(target.shown) + QLatin1Char('\n'));
        printFleetBacklog(options, out);
        return Finished;
    }
    QList<QStringList> lines{CliTexts::FleetHeader};
    for (const FleetRow &f : std::as_const(rows)) {
        const OutboxRow &r = f.row;
        // The cells must keep the order of CliTexts::FleetHeader, which is the table's first line;
        // the fingerprint is cut to 12 characters.
        lines << QStringList{OutsideText::shown(r.started), stationShown(r), OutsideText::shown(r.port),
                             OutsideText::shown(r.ending), QString::number(r.bytes), oneDecimalPoint(r.seconds),
                             OutsideText::shown(r.sha256.left(12)), OutsideText::shown(r.device),
                             OutsideText::shown(r.file), oneLine(r.message)};
    }
    // One width per header column, each the longest cell in that column, the header included.
    QList<int> widths(CliTexts::FleetHeader.size(), 0);
    for (const QStringList &line : std::as_const(lines))
        for (int i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], int(line.at(i).size()));
    QString text;
    for (const QStringList &line : std::as_const(lines)) {
        QString row;
        for (int i = 0; i < line.size(); ++i) {
            if (i)
                row += QStringLiteral("  ");
            // Columns 4 and 5 (bytes and seconds) are right-justified so their digits line up, for
            // example "42" in a width of 5 becomes "   42"; the last cell is not padded and all
            // others are left-justified.
            row += (i == 4 || i == 5) ? line.at(i).rightJustified(widths.at(i))
                                      : (i + 1 == line.size() ? line.at(i) : line.at(i).leftJustified(widths.at(i)));
        }
        // trimmed() drops the spaces padding left behind when the last cells are empty.
        text += row.trimmed() + QLatin1Char('\n');
    }
    out.write(text);
    printFleetBacklog(options, out);
    return Finished;
}

void printFleetBacklog(const Options &options, Output &out)
{
    // A blank or whitespace-only conninfo means no fleet, so there is no backlog to tell.
    if (options.fleetConninfo.trimmed().isEmpty() || options.csv)
        return;
    Outbox outbox(FlashHistory::defaultFolder());
    OutboxBacklog backlog;
    QString error;
    // When the outbox cannot be opened its backlog is not read: the error holds the reason and the
    // backlog keeps its default values.
    if (outbox.open(error))
        outbox.backlog(backlog, error);
    // JSON: one "fleet" event with no port, the waiting count and the oldest start (null when
    // empty), plus a message when the outbox could not be read.
    if (options.json) {
        QJsonObject fields{{QStringLiteral("waiting"), backlog.rows},
                           {QStringLiteral("since"), backlog.oldestStarted.isEmpty() ? QJsonValue()
                                                                                      : QJsonValue(backlog.oldestStarted)}};
        if (!error.isEmpty())
            fields.insert(QStringLiteral("message"), FleetTexts::localUnreadable(outbox.path(), error));
        out.writeBytes(JsonLinesReporter::line(QString(), QStringLiteral("fleet"), fields));
        return;
    }
    // In text, an unreadable outbox is reported instead of the count, and a backlog of zero rows
    // prints nothing.
    if (!error.isEmpty())
        out.write(FleetTexts::localUnreadable(outbox.path(), error) + QLatin1Char('\n'));
    else if (backlog.rows > 0)
        out.write(FleetTexts::rowsWaiting(backlog.rows, backlog.oldestStarted) + QLatin1Char('\n'));
}

}  // namespace Cli
