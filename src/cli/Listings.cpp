#include "Listings.h"

#include "cli/Arguments.h"
#include "cli/CliTexts.h"
#include "cli/JsonLinesReporter.h"
#include "common/Formats.h"
#include "common/OutsideText.h"
#include "common/Texts.h"
#include "history/FlashHistory.h"
#include "history/HistoryQuery.h"
#include "ports/PortSpec.h"
#include "ports/PortNames.h"
#include "transfer/Machine.h"
#include "transfer/Links.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace Cli {

int listPorts(const Options &options, Output &out, Output &)
{
    SerialPlaces places;
    places.deviceFolder = options.deviceFolder;
    // Only the names (the bash completion asks on every Tab): nothing is
    // opened, so nothing is said of whether it opens.
    for (const Links::Listed &entry : Links::listAll(places, !options.namesOnly)) {
        if (options.json) {
            if (!entry.jsonType.isEmpty())
                out.writeBytes(JsonLinesReporter::line(entry.jsonPort, entry.jsonType, entry.fields));
        } else if (options.namesOnly) {
            if (!entry.word.isEmpty())
                out.write(entry.word + QLatin1Char('\n'));
        } else {
            for (const QString &line : entry.lines)
                out.write(line + QLatin1Char('\n'));
        }
    }
    return Finished;
}

namespace {

// Output gathered into pieces of about this size: a million rows written
// one at a time would each wait for the reader.
constexpr qsizetype OutputPiece = 64 * 1024;

// A field of the history on a terminal or in a pipe: its control
// characters as escapes, whatever column it is in.
QString shownField(const QString &text)
{
    return OutsideText::shown(text);
}

// The message, which the program wrote, on one line.
QString shownMessage(QString text)
{
    return OutsideText::shown(text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')));
}

enum HistoryColumn { Started, Program, Port, Ending, Bytes, Seconds, Sha256, Device, File, Message };

// A row in the history's own words and numbers, as its file holds them,
// whatever the operator's language.
QStringList historyLine(const HistoryRecord &r)
{
    using R = HistoryRecord;
    return {shownField(r.text(R::Started)), shownField(r.text(R::Program)), shownField(r.text(R::Port)),
            shownField(r.text(R::Ending)),  QString::number(r.bytes()),     oneDecimalPoint(r.seconds()),
            shownField(r.text(R::Sha256).left(12)), shownField(r.text(R::Device)), shownField(r.text(R::File)),
            shownMessage(r.text(R::Message))};
}

}  // namespace

int printHistory(const Options &options, int count, Output &out, Output &err)
{
    const FlashHistory history;
    QString error;
    // The rows are found by their ids, then read one at a time, as often as
    // the output needs them: never all held at once.
    HistorySpan span = history.lastRowsSpan(count, &error);
    auto unreadable = [&] {
        err.write(Texts::historyUnreadable(history.filePath(), error) + QLatin1Char('\n'));
        return TransferFailed;
    };
    if (!error.isEmpty())
        return unreadable();
    // With --filter: the last `count` rows that match, found by the
    // database, then read a piece at a time.
    QList<qint64> matching;
    const bool filtered = !options.filter.isEmpty();
    if (filtered) {
        HistoryQuery query(history.folder());
        HistoryQuery::Request request;
        request.words = HistoryQuery::folded(options.filter.toUtf8());
        const HistoryOutcome found = query.ids(request, matching);
        if (!found.ok()) {
            error = history.describe(found);
            return unreadable();
        }
        matching = matching.mid(0, count);
        std::reverse(matching.begin(), matching.end());
        span.rows = int(matching.size());
    }
    const auto readRows = [&](const std::function<void(const HistoryRecord &)> &take, QString *why) {
        if (!filtered)
            return history.readSpan(span, take, why);
        constexpr qsizetype Piece = 1000;
        HistoryQuery query(history.folder());
        for (qsizetype at = 0; at < matching.size(); at += Piece) {
            const QList<qint64> ids = matching.mid(at, Piece);
            QHash<qint64, HistoryRecord> records;
            const HistoryOutcome read = query.records(ids, records);
            if (!read.ok()) {
                *why = history.describe(read);
                return false;
            }
            for (const qint64 id : ids) {
                const auto record = records.constFind(id);
                if (record != records.cend())
                    take(*record);
            }
        }
        return true;
    };
    if (options.csv) {
        // The export: the header and each row as the history file of
        // earlier versions held them, for a spreadsheet.
        QByteArray piece = FlashHistory::csvHeader();
        const bool read = readRows([&](const HistoryRecord &r) {
            piece += FlashHistory::csvOf(r);
            if (piece.size() >= OutputPiece) {
                out.writeBytes(piece);
                piece.clear();
            }
        }, &error);
        out.writeBytes(piece);
        return read ? Finished : unreadable();
    }
    if (options.json) {
        // One event per row, every field whole, under the history's own column names.
        QByteArray piece;
        const bool read = readRows([&](const HistoryRecord &r) {
            QJsonObject fields;
            for (int i = 0; i < FlashHistory::Columns.size(); ++i)
                fields.insert(FlashHistory::Columns.at(i), r.text(HistoryRecord::Column(i)));
            const QString sha256 = r.text(HistoryRecord::Sha256);
            const QString message = r.text(HistoryRecord::Message);
            fields.insert(QStringLiteral("size"), r.size());
            fields.insert(QStringLiteral("bytes"), r.bytes());
            fields.insert(QStringLiteral("seconds"), JsonLinesReporter::seconds(r.seconds()));
            fields.insert(QStringLiteral("sha256"), sha256.isEmpty() ? QJsonValue() : QJsonValue(sha256));
            fields.insert(QStringLiteral("message"), message.isEmpty() ? QJsonValue() : QJsonValue(message));
            fields.remove(QStringLiteral("port"));
            piece += JsonLinesReporter::line(r.text(HistoryRecord::Port), QStringLiteral("history"), fields);
            if (piece.size() >= OutputPiece) {
                out.writeBytes(piece);
                piece.clear();
            }
        }, &error);
        out.writeBytes(piece);
        return read ? Finished : unreadable();
    }
    if (span.rows == 0) {
        out.write((filtered ? CliTexts::historyNoMatch(history.filePath(), OutsideText::shown(options.filter))
                            : Texts::historyEmpty(history.filePath()))
                  + QLatin1Char('\n'));
        return Finished;
    }
    // Aligned columns; the fingerprint shortened, the message last: on a
    // terminal all fitted to its width, elsewhere (and in --json) whole.
    // The widths come from a first reading of the rows, the lines from a
    // second.
    const QStringList header = CliTexts::historyHeader();
    QList<int> widths;
    for (const QString &name : header)
        widths << int(name.size());
    if (!readRows([&](const HistoryRecord &r) {
            const QStringList line = historyLine(r);
            for (int i = 0; i < line.size(); ++i)
                widths[i] = std::max(widths[i], int(line.at(i).size()));
        }, &error))
        return unreadable();
    const auto fitted = [&out](const QString &message, int room) {
        if (!out.isTerminal() || message.size() <= room)
            return message;
        return message.left(std::max(room - 1, 0)) + QStringLiteral("…");
    };
    QList<int> shown{Started, Program, Port, Ending, Bytes, Seconds, Sha256, Device, File, Message};
    bool startedToTheMinute = false;
    if (out.isTerminal()) {
        // Too wide for the terminal: the columns a reader can best do
        // without are left out, the start is shown to the minute, then the
        // file and the port keep their ends (down to MinimumWidth), and the
        // message gets the rest, which is some room at least.
        constexpr int MinimumWidth = 12;
        const int messageRoom = std::min(widths.at(Message), 20);
        const auto width = [&] {
            int sum = messageRoom;
            for (const int i : std::as_const(shown))
                sum += (i == Message ? 0 : widths.at(i)) + 2;
            return sum - 2;
        };
        for (const int column : {Sha256, Device, Program, Seconds, Bytes})
            if (width() > out.columns())
                shown.removeOne(column);
        if (width() > out.columns()) {
            startedToTheMinute = true;
            widths[Started] = 16;
        }
        while (width() > out.columns()) {
            const int widest = widths.at(File) >= widths.at(Port) ? File : Port;
            if (widths.at(widest) <= MinimumWidth)
                break;
            --widths[widest];
        }
    }
    const auto cut = [](const QString &text, int width) {
        return text.size() <= width ? text : QStringLiteral("…") + text.right(std::max(width - 1, 0));
    };
    QString piece;
    const auto write = [&](const QStringList &line) {
        QString text;
        for (const int i : std::as_const(shown)) {
            if (i != Started)
                text += QStringLiteral("  ");
            if (i == Bytes || i == Seconds)
                text += line.at(i).rightJustified(widths.at(i));
            else if (i != Message)
                text += cut(line.at(i), widths.at(i)).leftJustified(widths.at(i));
            else
                text += fitted(line.at(i), out.columns() - static_cast<int>(text.size()));
        }
        piece += text.trimmed() + QLatin1Char('\n');
        if (piece.size() >= OutputPiece) {
            out.write(piece);
            piece.clear();
        }
    };
    write(header);
    const bool read = readRows([&](const HistoryRecord &r) {
        QStringList line = historyLine(r);
        if (startedToTheMinute)
            line[Started] = line.at(Started).left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
        write(line);
    }, &error);
    out.write(piece);
    return read ? Finished : unreadable();
}

}  // namespace Cli
