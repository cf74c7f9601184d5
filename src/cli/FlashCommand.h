#pragma once
// The command-line flasher: the same image check and transfer as the
// window, with progress on a terminal (or plain lines when piped), Ctrl+C
// as Stop and an exit status for each kind of ending.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

class DeclareDLL;
class DesktopSession;
class FlashHistory;
struct ImageCheckResult;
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

struct Options
{
    bool listPorts = false;
    QString port = QStringLiteral("usb");  // "usb" or "COM1".."COM9"
    bool yes = false;
    QString file;
    QString deviceFolder;
    QString expectSha256;  // lower-case hex; empty: not given
    int history = 0;       // --history: the number of rows to print (0: not asked)
};

// Reads the arguments. Prints help, the version or a usage error itself;
// then `exitStatus` is set and the program ends with it.
bool parseArguments(const QStringList &arguments, Options &options, int &exitStatus);

class FlashCommand : public QObject
{
    Q_OBJECT

public:
    FlashCommand(Options options, std::FILE *out = stdout, std::FILE *err = stderr);
    ~FlashCommand() override;

    // Lists the COM ports that can be opened now and the USB device.
    int listPorts();
    // Checks the file and starts the transfer; false with `exitStatus` set
    // when it ended before any byte went out.
    bool start(int &exitStatus);
    // Ctrl+C or SIGTERM.
    void interrupt();
    // Prints the last `count` rows of the flash history as aligned text.
    int printHistory(int count);

signals:
    void done(int exitStatus);

private:
    void showProgress(qint64 taken, qint64 total, double elapsed);
    void showProgramming(int secondsDone, int secondsInAll);
    void endLine();
    void failed(const TransferFailure &failure);
    void print(std::FILE *to, const QString &text);
    // The image's fingerprint, compared with the one given and the one
    // published beside it; false (said why) when it must not be sent.
    bool checkFingerprint(const ImageCheckResult &check, QString &sha256);

    Options m_options;
    std::FILE *m_out;
    std::FILE *m_err;
    bool m_terminal = false;
    bool m_lineOpen = false;  // a progress line waits for its end
    int m_lastShown = -1;
    bool m_opened = false;
    std::unique_ptr<QtSerialControl> m_serial;
    std::unique_ptr<d2xx::Library> m_library;
    std::unique_ptr<DeclareDLL> m_usb;
    std::unique_ptr<MonotonicClock> m_clock;
    std::unique_ptr<TransferEngine> m_engine;
    std::unique_ptr<DesktopSession> m_desktop;
    std::unique_ptr<FlashHistory> m_history;
};

}  // namespace Cli
