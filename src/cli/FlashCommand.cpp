#include "FlashCommand.h"

#include "common/Texts.h"
#include "desktop/DesktopSession.h"
#include "firmware/Fingerprint.h"
#include "firmware/ImageCheck.h"
#include "firmware/PublishedChecksum.h"
#include "history/FlashHistory.h"
#include "history/HistoryRecorder.h"
#include "ports/DeviceFolderOption.h"
#include "ports/PortNames.h"
#include "ports/QtSerialControl.h"
#include "transfer/Clock.h"
#include "transfer/D2xx.h"
#include "transfer/DeclareDLL.h"
#include "transfer/Formats.h"
#include "transfer/TransferEngine.h"
#include "transfer/UsbDevices.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace Cli {

namespace {
constexpr int BarWidth = 30;

// Breaks a long text into lines of at most 80 characters.
QString wrapped(const QString &text)
{
    QString out;
    int lineLength = 0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (lineLength > 0 && lineLength + 1 + word.size() > 80) {
            out += QLatin1Char('\n');
            lineLength = 0;
        } else if (lineLength > 0) {
            out += QLatin1Char(' ');
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
    }
    return out;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: flash-firmware-cli [--port usb|COM1..COM9] [--yes] [--expect-sha256 HEX]\n"
        "                          [--device-dir DIR] FILE\n"
        "       flash-firmware-cli --list-ports [--device-dir DIR]\n"
        "       flash-firmware-cli --history [N]\n"
        "\n"
        "Writes the firmware image FILE (262404 bytes) into the plotter's flash memory,\n"
        "over its USB chip (the default) or a serial port at 19200 baud 8N2, then waits\n"
        "21 seconds while the machine programs its flash. Do not turn the machine off\n"
        "until the program says \"Finished\".\n"
        "\n"
        "Options:\n"
        "  --port usb|COMn     where the machine is attached (default: usb)\n"
        "  --yes               send a file of another size without asking\n"
        "  --expect-sha256 HEX send FILE only if its SHA-256 is HEX (as its maker\n"
        "                      published it)\n"
        "  --list-ports        list the COM ports that can be opened and the USB device\n"
        "  --history [N]       print the last N transfers of the flash history (20)\n"
        "  --device-dir DIR    look for serial devices in DIR instead of /dev (also the\n"
        "                      environment variable FLASH_FIRMWARE_DEVICE_DIR), for\n"
        "                      example a folder of links to pseudo-terminals\n"
        "  -h, --help          show this help\n"
        "  -v, --version       show the version\n"
        "\n"
        "%1\n"
        "\n"
        "The SHA-256 of FILE is printed before it is sent. A file FILE.sha256 beside it\n"
        "(as sha256sum writes it) is checked too: a file that differs, or a checksum\n"
        "file that cannot be read, is refused. Every transfer that opens a port or the\n"
        "USB device is recorded in $XDG_STATE_HOME/flash-firmware/history.csv\n"
        "(~/.local/state/flash-firmware/history.csv by default).\n"
        "\n"
        "Ctrl+C stops a transfer: the chunk under way is finished, the port is released\n"
        "and the number of bytes that went out is said.\n"
        "\n"
        "Exit status: 0 finished, 2 usage error, 3 file refused (missing, unreadable,\n"
        "of another size without --yes, or not the SHA-256 expected), 4 port, USB\n"
        "device or driver library could not be opened, 5 failure during the transfer,\n"
        "6 stopped.\n")
        .arg(wrapped(Texts::ComNamingRule));
}
}  // namespace

bool parseArguments(const QStringList &arguments, Options &options, int &exitStatus)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption list(QStringLiteral("list-ports"), QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption yes(QStringLiteral("yes"), QString());
    const QCommandLineOption expect(QStringLiteral("expect-sha256"), QString(), QStringLiteral("hex"));
    const QCommandLineOption history(QStringLiteral("history"), QString());
    parser.addOptions({help, version, list, port, yes, DeviceFolderOption::option(), expect, history});

    auto usage = [&](const QString &why) {
        std::fprintf(stderr, "flash-firmware-cli: %s\nTry 'flash-firmware-cli --help'.\n", qPrintable(why));
        exitStatus = UsageError;
        return false;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(helpText()), stdout);
        exitStatus = Finished;
        return false;
    }
    if (parser.isSet(version)) {
        std::printf("flash-firmware-cli %s\n", qPrintable(QCoreApplication::applicationVersion()));
        exitStatus = Finished;
        return false;
    }
    options.listPorts = parser.isSet(list);
    options.yes = parser.isSet(yes);
    const DeviceFolderOption::Choice devices = DeviceFolderOption::choose(parser);
    if (!devices.error.isEmpty())
        return usage(devices.error);
    options.deviceFolder = devices.folder;
    if (parser.isSet(port)) {
        const QString given = parser.value(port).trimmed();
        static const QRegularExpression com(QStringLiteral("^COM[1-9]$"), QRegularExpression::CaseInsensitiveOption);
        if (given.compare(QLatin1String("usb"), Qt::CaseInsensitive) == 0)
            options.port = QStringLiteral("usb");
        else if (com.match(given).hasMatch())
            options.port = given.toUpper();
        else
            return usage(QStringLiteral("--port takes usb or COM1 to COM9, not \"%1\"").arg(given));
    }
    if (parser.isSet(expect)) {
        options.expectSha256 = normalizedSha256(parser.value(expect));
        if (options.expectSha256.isEmpty())
            return usage(QStringLiteral("--expect-sha256 takes 64 hexadecimal digits, not \"%1\"")
                             .arg(parser.value(expect)));
    }
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(history)) {
        options.history = 20;
        if (files.size() > 1 || options.listPorts)
            return usage(QStringLiteral("--history takes at most one number"));
        if (files.size() == 1) {
            bool ok = false;
            options.history = files.constFirst().toInt(&ok);
            if (!ok || options.history < 1)
                return usage(QStringLiteral("--history takes a number of rows, not \"%1\"").arg(files.constFirst()));
        }
        return true;
    }
    if (options.listPorts) {
        if (!files.isEmpty())
            return usage(QStringLiteral("--list-ports takes no file"));
        return true;
    }
    if (files.size() != 1)
        return usage(files.isEmpty() ? QStringLiteral("no firmware file given")
                                     : QStringLiteral("one firmware file at a time"));
    options.file = files.constFirst();
    return true;
}

FlashCommand::FlashCommand(Options options, std::FILE *out, std::FILE *err)
    : m_options(std::move(options))
    , m_out(out)
    , m_err(err)
    , m_terminal(::isatty(::fileno(out)) == 1)
{
}

FlashCommand::~FlashCommand() = default;

void FlashCommand::print(std::FILE *to, const QString &text)
{
    if (to == m_err)
        endLine();
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

void FlashCommand::endLine()
{
    if (m_lineOpen) {
        std::fputc('\n', m_out);
        std::fflush(m_out);
        m_lineOpen = false;
    }
}

int FlashCommand::listPorts()
{
    SerialPlaces places;
    places.deviceFolder = m_options.deviceFolder;
    for (const PortInfo &port : PortNames(places).ports()) {
        QtSerialControl control(places);
        control.setCommPort(port.number);
        control.setPortDevice(port.device);
        QString state;
        try {
            control.setPortOpen(true);
            control.setPortOpen(false);
        } catch (const CommError &error) {
            state = QStringLiteral("  (%1)").arg(QString::fromStdString(error.what()));
        }
        QStringList details = Texts::portDetails(port.device, port.name, port.description, port.manufacturer,
                                                 port.serialNumber)
                                  .split(QLatin1Char('\n'));
        print(m_out, QStringLiteral("%1  %2%3\n").arg(port.portName(), details.takeFirst(), state));
        for (const QString &line : details)
            print(m_out, QStringLiteral("      %1\n").arg(line));
    }
    // The USB device as the system lists it. Opening it here could take a
    // chip from the kernel's serial driver (libftdi does), so it is not opened.
    d2xx::Library library;
    const QString through = library.functions() ? (library.usesLibftdi() ? QStringLiteral("libftdi") : library.fileName())
                                                : QString();
    const QList<d2xx::FtdiDevice> chips = d2xx::attachedFtdiDevices(QStringLiteral("/sys"), QStringLiteral("/dev"));
    for (const d2xx::FtdiDevice &chip : chips) {
        QString line = QStringLiteral("USB  FTDI chip 0403:%1 at %2").arg(chip.product, chip.node);
        if (chip.heldBySerialDriver)
            line += QStringLiteral(", held by ftdi_sio as %1").arg(chip.serialPorts.join(QStringLiteral(", ")));
        print(m_out, line + QLatin1Char('\n'));
    }
    if (chips.isEmpty())
        print(m_out, QStringLiteral("USB  no FTDI chip attached\n"));
    if (through.isEmpty())
        print(m_out, QStringLiteral("USB  no driver library: %1\n").arg(library.errorString()));
    else
        print(m_out, QStringLiteral("USB  driver: %1\n").arg(through));
    return Finished;
}

bool FlashCommand::start(int &exitStatus)
{
    const ImageCheckResult check = checkImage(m_options.file);
    if (!check.readable) {
        print(m_err, check.error + QLatin1Char('\n'));
        exitStatus = FileRefused;
        return false;
    }
    if (!check.sizeOk() && !m_options.yes) {
        QString question = wrongSizeQuestion(m_options.file, check.length);
        question.replace(QChar(13), QLatin1Char('\n'));
        print(m_err, question + QStringLiteral("\nNothing was sent. Give --yes to send it anyway.\n"));
        exitStatus = FileRefused;
        return false;
    }
    QString sha256;
    if (!checkFingerprint(check, sha256)) {
        exitStatus = FileRefused;
        return false;
    }

    m_serial = std::make_unique<QtSerialControl>(m_options.deviceFolder);
    m_library = std::make_unique<d2xx::Library>();
    m_usb = std::make_unique<DeclareDLL>(*m_library);
    m_clock = std::make_unique<MonotonicClock>();
    m_engine = std::make_unique<TransferEngine>(*m_serial, *m_usb, *m_clock);
    // The computer must not sleep while the machine is flashed, as with the window.
    m_desktop = std::make_unique<DesktopSession>();

    const bool overUsb = m_options.port == QLatin1String("usb");
    TransferJob job = TransferJob::checked(m_options.file, check,
                                           overUsb ? TransferJob::Port::Usb : TransferJob::Port::Serial);
    job.sha256 = sha256;
    m_history = std::make_unique<FlashHistory>();
    HistoryRecorder *recorder = HistoryRecorder::attach(*m_engine, *m_history, QStringLiteral("cli"));
    connect(recorder, &HistoryRecorder::unwritable, this, [this](const QString &message) {
        print(m_err, message + QLatin1Char('\n'));
    });

    if (!overUsb) {
        m_serial->setCommPort(m_options.port.mid(3).toInt());
        m_serial->setSettings(Texts::LineSettings);
    }

    connect(m_engine.get(), &TransferEngine::opened, this, [this] {
        m_opened = true;
        if (m_options.port == QLatin1String("usb") && !m_usb->deviceOpen())
            return;  // the failure follows at once
        m_desktop->transferOpened();
        print(m_out, QStringLiteral("Sending %1 (%2 bytes) to %3\n")
                         .arg(m_options.file)
                         .arg(m_engine->totalBytes())
                         .arg(m_options.port == QLatin1String("usb") ? QStringLiteral("the USB device")
                                                                     : m_options.port));
    });
    connect(m_engine.get(), &TransferEngine::progress, this, &FlashCommand::showProgress);
    connect(m_engine.get(), &TransferEngine::programmingStarted, this, [this](bool waiting) {
        endLine();
        if (waiting)
            print(m_out, Texts::DoNotTurnOff + QStringLiteral(" The machine is programming its flash.\n"));
    });
    connect(m_engine.get(), &TransferEngine::programmingTick, this, &FlashCommand::showProgramming);
    connect(m_engine.get(), &TransferEngine::finished, this, [this](FinishTime time) {
        endLine();
        print(m_out, finishReport(time) + QLatin1Char('\n'));
        m_desktop->transferEnded(DesktopSession::Ending::Finished, finishReport(time), false);
        emit done(Finished);
    });
    connect(m_engine.get(), &TransferEngine::stopped, this, [this](qint64 delivered) {
        print(m_err, QStringLiteral("%1 %2 of %3 bytes went out; the machine does not have the whole firmware.\n")
                         .arg(Texts::AbortedByUser)
                         .arg(delivered)
                         .arg(m_engine->totalBytes()));
        m_desktop->transferEnded(DesktopSession::Ending::Stopped, Texts::AbortedByUser, false);
        emit done(Stopped);
    });
    connect(m_engine.get(), &TransferEngine::failed, this, &FlashCommand::failed);

    int status = Finished;
    QMetaObject::Connection early = connect(this, &FlashCommand::done, this, [&status](int s) { status = s; });
    const bool running = m_engine->start(job);
    disconnect(early);
    if (!running) {
        exitStatus = status;
        return false;
    }
    return true;
}

bool FlashCommand::checkFingerprint(const ImageCheckResult &check, QString &sha256)
{
    const NativePath path(m_options.file);
    if (!check.image.isEmpty()) {
        sha256 = sha256Hex(check.image);
    } else {
        // A file of another size is read for its fingerprint now; it must
        // still be the file that was checked.
        QString error;
        FileIdentity identity;
        sha256 = sha256OfFile(path, &error, &identity);
        if (!sha256.isEmpty() && identity != check.identity)
            error = Texts::fileCannotBeRead(path.text(), Texts::FileChangedWhileRead);
        if (!error.isEmpty()) {
            print(m_err, error + QStringLiteral("\nNothing was sent.\n"));
            return false;
        }
    }
    print(m_out, Texts::fingerprintLine(sha256) + QLatin1Char('\n'));

    if (!m_options.expectSha256.isEmpty() && m_options.expectSha256 != sha256) {
        print(m_err, Texts::fingerprintMismatch(path.text(), sha256, Texts::ExpectedOption, m_options.expectSha256)
                         + QStringLiteral("\nNothing was sent.\n"));
        return false;
    }
    const PublishedChecksum published = publishedChecksumFor(path);
    switch (published.state) {
    case PublishedChecksum::State::None:
        return true;
    case PublishedChecksum::State::Found:
        if (published.sha256 == sha256) {
            print(m_out, Texts::fingerprintMatches(published.file.text()) + QLatin1Char('\n'));
            return true;
        }
        print(m_err, Texts::fingerprintMismatch(path.text(), sha256, published.file.text(), published.sha256)
                         + QStringLiteral("\nNothing was sent.\n"));
        return false;
    case PublishedChecksum::State::Unreadable:
    case PublishedChecksum::State::Unparsable:
        break;
    }
    print(m_err, Texts::checksumFileUnusable(published.file.text(), published.problem)
                     + QStringLiteral("\nNothing was sent.\n"));
    return false;
}

int FlashCommand::printHistory(int count)
{
    const FlashHistory history;
    QString error;
    QList<HistoryRow> rows = history.rows(&error);
    if (!error.isEmpty()) {
        print(m_err, Texts::historyUnreadable(history.filePath(), error) + QLatin1Char('\n'));
        return TransferFailed;
    }
    if (rows.isEmpty()) {
        print(m_out, Texts::historyEmpty(history.filePath()) + QLatin1Char('\n'));
        return Finished;
    }
    if (rows.size() > count)
        rows = rows.mid(rows.size() - count);
    // Aligned columns; the fingerprint shortened, the message last and as it is.
    QList<QStringList> table;
    table << QStringList{QStringLiteral("STARTED"), QStringLiteral("PROGRAM"), QStringLiteral("PORT"),
                         QStringLiteral("ENDING"), QStringLiteral("BYTES"), QStringLiteral("SECONDS"),
                         QStringLiteral("SHA256"), QStringLiteral("DEVICE"), QStringLiteral("FILE"),
                         QStringLiteral("MESSAGE")};
    for (const HistoryRow &row : std::as_const(rows)) {
        const QStringList f = row.fields();
        auto oneLine = [](QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r')); };
        table << QStringList{row.started,  row.program, row.port, row.ending, f.at(8), f.at(9),
                             row.sha256.left(12), oneLine(row.device), oneLine(row.file), oneLine(row.message)};
    }
    QList<int> widths(table.constFirst().size(), 0);
    for (const QStringList &line : std::as_const(table))
        for (int i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], int(line.at(i).size()));
    const QList<int> rightAligned = {4, 5};
    for (const QStringList &line : std::as_const(table)) {
        QString text;
        for (int i = 0; i < line.size(); ++i) {
            const bool last = i == line.size() - 1;
            if (i > 0)
                text += QStringLiteral("  ");
            if (rightAligned.contains(i))
                text += line.at(i).rightJustified(widths.at(i));
            else
                text += last ? line.at(i) : line.at(i).leftJustified(widths.at(i));
        }
        print(m_out, text.trimmed() + QLatin1Char('\n'));
    }
    return Finished;
}

void FlashCommand::failed(const TransferFailure &failure)
{
    print(m_err, failure.message + QLatin1Char('\n'));
    m_desktop->transferEnded(DesktopSession::Ending::Failed, failure.message, false);
    const bool nothingOpened = failure.kind == TransferFailure::Kind::PortNotOpened
        || failure.kind == TransferFailure::Kind::UsbDriverMissing
        || failure.kind == TransferFailure::Kind::UsbNotOpened;
    emit done(nothingOpened ? NotOpened : TransferFailed);
}

void FlashCommand::showProgress(qint64 taken, qint64 total, double elapsed)
{
    const int percent = percentSent(taken, total);
    if (!m_terminal) {
        // Piped: a line at every tenth of the image.
        const int tenth = taken == total ? 11 : percent / 10;
        if (tenth == m_lastShown)
            return;
        m_lastShown = tenth;
        print(m_out, QStringLiteral("%1% %2 of %3 bytes in %4 seconds\n")
                         .arg(percent)
                         .arg(taken)
                         .arg(total)
                         .arg(oneDecimal(elapsed)));
        return;
    }
    // A terminal: one line redrawn in place, at most once per percent.
    if (percent == m_lastShown && taken != total)
        return;
    m_lastShown = percent;
    const int filled = percent * BarWidth / 100;
    const double left = taken > 0 ? elapsed * static_cast<double>(total - taken) / static_cast<double>(taken) : 0;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(BarWidth - filled, QLatin1Char('.'));
    std::fprintf(m_out, "\r[%s] %3d%% %lld of %lld bytes, %s s, %s s left ", qPrintable(bar), percent,
                 static_cast<long long>(taken), static_cast<long long>(total), qPrintable(oneDecimal(elapsed)),
                 qPrintable(oneDecimal(left)));
    std::fflush(m_out);
    m_lineOpen = true;
}

void FlashCommand::showProgramming(int secondsDone, int secondsInAll)
{
    const int left = secondsInAll - secondsDone;
    if (m_terminal) {
        std::fprintf(m_out, "\rProgramming: %2d s left ", left);
        std::fflush(m_out);
        m_lineOpen = true;
    } else if (left > 0 && (left % 5 == 0 || left <= 3)) {
        print(m_out, QStringLiteral("Programming: %1 s left\n").arg(left));
    }
}

void FlashCommand::interrupt()
{
    if (!m_engine || !m_engine->running())
        return;
    if (m_engine->sending()) {
        if (!m_engine->stopRequested())
            print(m_err, QStringLiteral("Stopping after the chunk under way...\n"));
        m_engine->stop();
        return;
    }
    // The machine has the whole image and is programming its flash: the
    // wait ends, the warning stays.
    m_engine->abandon();
    m_desktop->release();
    print(m_err, QStringLiteral("%1 The machine has the whole firmware and is programming its flash; wait "
                                "half a minute before turning it off.\n")
                     .arg(Texts::AbortedByUser));
    emit done(Stopped);
}

}  // namespace Cli
