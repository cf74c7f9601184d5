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
#include "ports/SerialControls.h"
#include "ports/UsbDevices.h"
#include "transfer/D2xx.h"
#include "transfer/DeclareDLL.h"
#include "transfer/Machine.h"
#include "transfer/UsbLink.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace Cli {

int listPorts(const Options &options, Output &out, Output &)
{
    const bool asJson = options.json;
    SerialPlaces places;
    places.deviceFolder = options.deviceFolder;
    // The COM ports, then serial devices with a stable path but no COM
    // name (beyond COM9), named by that path.
    QList<PortInfo> ports = PortNames(places).allPorts();
    QStringList stablePaths;
    for (const PortInfo &port : std::as_const(ports))
        stablePaths << PortSpec::stablePath(port.device, places.deviceFolder);
    const QDir byId(places.deviceFolder + QStringLiteral("/serial/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString device = link.canonicalFilePath();
        const bool named = std::any_of(ports.cbegin(), ports.cend(),
                                       [&](const PortInfo &p) { return p.device == device; });
        if (device.isEmpty() || named)
            continue;
        PortInfo unnumbered;
        unnumbered.name = link.absoluteFilePath();
        unnumbered.device = device;
        ports << unnumbered;
        stablePaths << unnumbered.name;
    }
    for (int i = 0; i < ports.size(); ++i) {
        const PortInfo &port = ports.at(i);
        const QString stablePath = stablePaths.at(i);
        // What --port takes for it: a path with control characters it does
        // not take, so such a port goes by its device.
        const bool stablePathTaken = OutsideText::shown(stablePath) == stablePath;
        const QString portName = port.number > 0 ? port.portName() : stablePathTaken ? stablePath : port.device;
        // Where it is plugged in: what a station keeps a COM name for.
        const QString placePath = PortSpec::placePath(port.device, places.deviceFolder);
        const PortInfo described = port.number > 0 ? port : PortNames(places).describeDevice(port.device);
        // Only looking (the bash completion asks on every Tab): nothing is
        // opened, so nothing is said of whether it opens.
        QString error;
        if (!options.namesOnly) {
            const std::unique_ptr<SerialControl> control = makeSerialControl(places);
            if (port.number > 0)
                control->setCommPort(port.number);
            else
                control->setPortName(stablePath);
            control->setPortDevice(port.device);
            try {
                control->setPortOpen(true);
                control->setPortOpen(false);
            } catch (const CommError &e) {
                error = QString::fromStdString(e.what());
            }
        }
        if (asJson) {
            QJsonObject fields{
                {QStringLiteral("device"), port.device},
                {QStringLiteral("stable_path"), stablePath.isEmpty() ? QJsonValue() : QJsonValue(stablePath)},
                {QStringLiteral("place"), placePath.isEmpty() ? QJsonValue() : QJsonValue(placePath)},
                {QStringLiteral("usb_path"), described.usbPath.isEmpty() ? QJsonValue() : QJsonValue(described.usbPath)},
                {QStringLiteral("name"), port.name},
                {QStringLiteral("description"), port.description},
                {QStringLiteral("manufacturer"), port.manufacturer},
                {QStringLiteral("serial_number"), port.serialNumber}};
            if (!options.namesOnly) {
                fields.insert(QStringLiteral("opens"), error.isEmpty());
                fields.insert(QStringLiteral("error"), error.isEmpty() ? QJsonValue() : QJsonValue(error));
            }
            out.writeBytes(JsonLinesReporter::line(portName, QStringLiteral("port"), fields));
            continue;
        }
        if (options.namesOnly) {
            out.write(OutsideText::shown(portName) + QLatin1Char('\n'));
            continue;
        }
        const QString state = error.isEmpty() ? QString() : QStringLiteral("  (%1)").arg(error);
        QStringList details = Texts::portDetails(port.device, port.name, port.description, port.manufacturer,
                                                 port.serialNumber)
                                  .split(QLatin1Char('\n'));
        if (!stablePath.isEmpty() && port.number > 0)
            details << CliTexts::stablePath(OutsideText::shown(stablePath));
        if (!placePath.isEmpty())
            details << CliTexts::placeLine(OutsideText::shown(placePath));
        if (!described.usbPath.isEmpty())
            details << CliTexts::usbPortLine(OutsideText::shown(described.usbPath));
        out.write(QStringLiteral("%1  %2%3\n").arg(OutsideText::shown(portName), details.takeFirst(), state));
        for (const QString &line : details)
            out.write(QStringLiteral("      %1\n").arg(line));
    }
    // The USB device as the system lists it. Opening it here could take a
    // chip from the kernel's serial driver (libftdi does), so it is not opened.
    d2xx::Library library;
    const QString through = library.functions() ? (library.usesLibftdi() ? QStringLiteral("libftdi") : library.fileName())
                                                : QString();
    DeclareDLL usbDriver(library);
    const QList<d2xx::FtdiDevice> chips = usbDriver.attachedChips();
    const QString usb = QStringLiteral("usb");
    for (const d2xx::FtdiDevice &chip : chips) {
        if (options.namesOnly && !asJson) {
            out.write(d2xx::usbPortOf(chip, chips).shellWord() + QLatin1Char('\n'));
            continue;
        }
        if (asJson) {
            out.writeBytes(JsonLinesReporter::line(d2xx::usbPortOf(chip, chips).text(), QStringLiteral("usb-chip"),
                 {{QStringLiteral("product"), QStringLiteral("0403:%1").arg(chip.product)},
                  {QStringLiteral("description"), chip.description},
                  {QStringLiteral("serial_number"), chip.serialNumber},
                  {QStringLiteral("node"), chip.node},
                  {QStringLiteral("usb_port"), chip.port},
                  {QStringLiteral("held_by_serial_driver"), chip.heldBySerialDriver},
                  {QStringLiteral("serial_ports"), QJsonArray::fromStringList(chip.serialPorts)}}));
            continue;
        }
        out.write(QStringLiteral("USB  %1\n").arg(UsbLink::chipEntry(chip, chips)));
    }
    if (options.namesOnly && !asJson) {
        out.write(usb + QLatin1Char('\n'));
        return Finished;
    }
    if (asJson) {
        out.writeBytes(JsonLinesReporter::line(usb, QStringLiteral("usb-driver"),
             {{QStringLiteral("driver"), through.isEmpty() ? QJsonValue() : QJsonValue(through)},
              {QStringLiteral("error"), through.isEmpty() ? QJsonValue(library.errorString()) : QJsonValue()}}));
        return Finished;
    }
    if (chips.isEmpty())
        out.write(CliTexts::NoUsbChip + QLatin1Char('\n'));
    if (through.isEmpty())
        out.write(CliTexts::noUsbDriver(library.errorString()) + QLatin1Char('\n'));
    else
        out.write(CliTexts::usbDriver(through) + QLatin1Char('\n'));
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
