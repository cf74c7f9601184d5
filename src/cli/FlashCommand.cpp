#include "FlashCommand.h"

#include "common/Texts.h"
#include "desktop/DesktopSession.h"
#include "firmware/ImageCheck.h"
#include "cli/ProgressLine.h"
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
#include <QHash>
#include <QRegularExpression>

#include <unistd.h>

namespace Cli {

namespace {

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
        "Usage: flash-firmware-cli [--port usb|COM1..COM9] [--yes] [--device-dir DIR] FILE\n"
        "       flash-firmware-cli --list-ports [--device-dir DIR]\n"
        "\n"
        "Writes the firmware image FILE (262404 bytes) into the plotter's flash memory,\n"
        "over its USB chip (the default) or a serial port at 19200 baud 8N2, then waits\n"
        "21 seconds while the machine programs its flash. Do not turn the machine off\n"
        "until the program says \"Finished\".\n"
        "\n"
        "Options:\n"
        "  --port usb|COMn     where the machine is attached (default: usb)\n"
        "  --yes               send a file of another size without asking\n"
        "  --list-ports        list the COM ports that can be opened and the USB device\n"
        "  --device-dir DIR    look for serial devices in DIR instead of /dev (also the\n"
        "                      environment variable FLASH_FIRMWARE_DEVICE_DIR), for\n"
        "                      example a folder of links to pseudo-terminals\n"
        "  -h, --help          show this help\n"
        "  -v, --version       show the version\n"
        "\n"
        "%1\n"
        "\n"
        "Ctrl+C (or SIGTERM) stops a transfer: the chunk under way is finished, the\n"
        "port is released and the number of bytes that went out is said. A closed\n"
        "terminal (SIGHUP) or a reader of the output that quits does not stop it: the\n"
        "transfer goes on to its end, the ending is written to standard error when\n"
        "standard output is gone, and the exit status is the ending's.\n"
        "\n"
        "Exit status: 0 finished, 2 usage error, 3 file refused (missing, unreadable, or\n"
        "of another size without --yes), 4 port, USB device or driver library could not\n"
        "be opened, 5 failure during the transfer, 6 stopped.\n")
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
    parser.addOptions({help, version, list, port, yes, DeviceFolderOption::option()});

    auto usage = [&](QString why) {
        // An argument that is not text shows as one that was never given.
        static const QRegularExpression mark(QStringLiteral("\uFDD0[0-9]+\uFDD1"));
        why.replace(mark, QStringLiteral("\uFFFD"));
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
    const QStringList files = parser.positionalArguments();
    if (options.listPorts) {
        if (!files.isEmpty())
            return usage(QStringLiteral("--list-ports takes no file"));
        return true;
    }
    if (files.size() != 1)
        return usage(files.isEmpty() ? QStringLiteral("no firmware file given")
                                     : QStringLiteral("one firmware file at a time"));
    options.file = NativePath(files.constFirst());
    return true;
}

bool parseArguments(const QByteArrayList &arguments, Options &options, int &exitStatus)
{
    // An argument that is not valid text stands in the parser as a mark of
    // its own, so that the file name among them can be taken as bytes.
    QStringList texts;
    QHash<QString, QByteArray> marked;
    for (const QByteArray &raw : arguments) {
        const QString text = QString::fromLocal8Bit(raw);
        if (text.toLocal8Bit() == raw) {
            texts << text;
        } else {
            const QString mark = QStringLiteral("\uFDD0%1\uFDD1").arg(marked.size());
            marked.insert(mark, raw);
            texts << mark;
        }
    }
    if (!parseArguments(texts, options, exitStatus))
        return false;
    const QString file = options.file.text();
    if (marked.contains(file))
        options.file = NativePath::fromBytes(marked.value(file));
    for (auto it = marked.cbegin(); it != marked.cend(); ++it)
        options.deviceFolder.replace(it.key(), QString::fromLocal8Bit(it.value()));
    return true;
}

FlashCommand::FlashCommand(Options options, int out, int err)
    : m_options(std::move(options))
    , m_out(out)
    , m_err(err)
    , m_terminal(m_out.isTerminal())
{
}

FlashCommand::~FlashCommand() = default;

void FlashCommand::print(Output &to, const QString &text)
{
    if (&to == &m_err)
        endLine();
    to.write(text);
}

void FlashCommand::report(const QString &text)
{
    endLine();
    if (!m_out.write(text))
        m_err.write(text);
}

void FlashCommand::endLine()
{
    if (m_lineOpen) {
        m_out.write(QStringLiteral("\n"));
        m_lineOpen = false;
        m_line.clear();
    }
}

void FlashCommand::drawLine(const QString &line)
{
    // Over the line drawn before; spaces cover what it had beyond.
    QString text = QLatin1Char('\r') + line;
    if (m_line.size() > line.size())
        text += QString(m_line.size() - line.size(), QLatin1Char(' '));
    m_out.write(text);
    m_line = line;
    m_lineOpen = true;
}

void FlashCommand::terminalLost()
{
    if (m_out.isTerminal())
        m_out.close();
    if (m_err.isTerminal())
        m_err.close();
}

void FlashCommand::terminalResized()
{
    m_out.readWidth();
    if (!m_terminal || !m_lineOpen || !m_engine)
        return;
    // A narrower terminal has wrapped the old line: start afresh below it.
    m_out.write(QStringLiteral("\n"));
    m_line.clear();
    if (m_engine->sending()) {
        m_lastShown = -1;
        showProgress(m_taken, m_engine->totalBytes(), m_elapsed);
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

    m_serial = std::make_unique<QtSerialControl>(m_options.deviceFolder);
    m_library = std::make_unique<d2xx::Library>();
    m_usb = std::make_unique<DeclareDLL>(*m_library);
    m_clock = std::make_unique<MonotonicClock>();
    m_engine = std::make_unique<TransferEngine>(*m_serial, *m_usb, *m_clock);
    // The computer must not sleep while the machine is flashed, as with the window.
    m_desktop = std::make_unique<DesktopSession>();

    const bool overUsb = m_options.port == QLatin1String("usb");
    const TransferJob job = TransferJob::checked(m_options.file, check,
                                                 overUsb ? TransferJob::Port::Usb : TransferJob::Port::Serial);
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
                         .arg(m_options.file.text())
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
        report(finishReport(time) + QLatin1Char('\n'));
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
    m_taken = taken;
    m_elapsed = elapsed;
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
    const double left = taken > 0 ? elapsed * static_cast<double>(total - taken) / static_cast<double>(taken) : 0;
    // One column is left free: a line that reaches the last column makes
    // some terminals start a new row.
    drawLine(ProgressLine::make(percent, taken, total, elapsed, left, m_out.columns() - 1));
}

void FlashCommand::showProgramming(int secondsDone, int secondsInAll)
{
    const int left = secondsInAll - secondsDone;
    if (m_terminal) {
        drawLine(ProgressLine::fit(QStringLiteral("Programming: %1 s left").arg(left, 2), m_out.columns() - 1));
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
