#pragma once
// The command-line flasher: the same image check and transfer as the
// window, with progress on a terminal (or plain lines when piped), Ctrl+C
// as Stop and an exit status for each kind of ending.

#include "cli/Output.h"
#include "firmware/NativePath.h"

#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class DeclareDLL;
class DesktopSession;
class MonotonicClock;
class QtSerialControl;
class TransferEngine;
struct TransferFailure;
namespace d2xx {
class Library;
}

namespace Cli {

enum ExitStatus {
    Finished = 0,
    UsageError = 2,
    FileRefused = 3,
    NotOpened = 4,     // the port, the USB device or its driver library
    TransferFailed = 5,
    Stopped = 6,       // Ctrl+C or SIGTERM
};
// A closed output or a hung-up terminal changes none of these: the transfer
// goes on and the program ends with its ending's status.

struct Options
{
    bool listPorts = false;
    QString port = QStringLiteral("usb");  // "usb" or "COM1".."COM9"
    bool yes = false;
    NativePath file;  // the argument's bytes, whatever their encoding
    QString deviceFolder;
};

// Reads the arguments. Prints help, the version or a usage error itself;
// then `exitStatus` is set and the program ends with it.
bool parseArguments(const QStringList &arguments, Options &options, int &exitStatus);
// The same from the arguments as the system gave them: a file name that is
// not valid text is taken byte for byte.
bool parseArguments(const QByteArrayList &arguments, Options &options, int &exitStatus);

class FlashCommand : public QObject
{
    Q_OBJECT

public:
    // Writes to the file descriptors `out` and `err`.
    FlashCommand(Options options, int out = 1, int err = 2);
    ~FlashCommand() override;

    // Lists the COM ports that can be opened now and the USB device.
    int listPorts();
    // Checks the file and starts the transfer; false with `exitStatus` set
    // when it ended before any byte went out.
    bool start(int &exitStatus);
    // Ctrl+C or SIGTERM.
    void interrupt();
    // SIGHUP: the terminal is gone. Not a Stop: the transfer goes on, and
    // nothing more is written to the terminal.
    void terminalLost();
    // SIGWINCH: the progress line is fitted to the new width.
    void terminalResized();

signals:
    void done(int exitStatus);

private:
    void showProgress(qint64 taken, qint64 total, double elapsed);
    void showProgramming(int secondsDone, int secondsInAll);
    void endLine();
    void failed(const TransferFailure &failure);
    void print(Output &to, const QString &text);
    // The ending's report: on standard output, or on standard error when
    // standard output is gone.
    void report(const QString &text);
    void drawLine(const QString &line);

    Options m_options;
    Output m_out;
    Output m_err;
    bool m_terminal = false;
    bool m_lineOpen = false;  // a progress line waits for its end
    QString m_line;           // the progress line as last drawn
    qint64 m_taken = 0;
    double m_elapsed = 0;
    int m_lastShown = -1;
    bool m_opened = false;
    std::unique_ptr<QtSerialControl> m_serial;
    std::unique_ptr<d2xx::Library> m_library;
    std::unique_ptr<DeclareDLL> m_usb;
    std::unique_ptr<MonotonicClock> m_clock;
    std::unique_ptr<TransferEngine> m_engine;
    std::unique_ptr<DesktopSession> m_desktop;
};

}  // namespace Cli
