// flash-bench: drives the real main window offscreen, with the real serial
// control on pseudo-terminals and the simulated USB machine, and prints one
// table of figures with their goals.
//
//   flash-bench [--fast] [--only=N]
//
// --fast lets the line-pace reader take bytes ten times faster than a
// 19200 baud 8N2 line, for a quick run; --only=N measures one figure.

#include "FleetBench.h"
#include "app/HistoryDialog.h"
#include "app/HistoryModel.h"
#include "app/MainWindow.h"
#include "cli/FlashCommand.h"
#include "history/FlashHistory.h"

#include <sqlite3.h>
#include "transfer/Links.h"
#include "transfer/TransferEngine.h"
#include "firmware/ChunkReader.h"
#include "app/SelectedFile.h"
#include "firmware/ImageCheck.h"
#include "ports/QtSerialControl.h"
#include "transfer/D2xx.h"
#include "transfer/DeclareDLL.h"
#include "transfer/Machine.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 ImageSize = 262404;
constexpr double LineBytesPerSecond = 19200.0 / 11.0;  // 8N2: 11 bits a byte
constexpr double LineSeconds = ImageSize / LineBytesPerSecond;

double monotonicSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// CPU seconds of the calling thread: the window's work all runs on it.
double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The calling thread's time on a CPU and waiting in the run queue for one,
// in seconds, as the scheduler counts them; zero when it does not.
struct SchedulerTimes
{
    double onCpu = 0;
    double waitingForCpu = 0;
};

SchedulerTimes threadSchedulerTimes(int statFd)
{
    char text[128] = {};
    const ssize_t n = ::pread(statFd, text, sizeof text - 1, 0);
    unsigned long long cpuNs = 0, waitNs = 0;
    if (n <= 0 || std::sscanf(text, "%llu %llu", &cpuNs, &waitNs) != 2)
        return {};
    return {static_cast<double>(cpuNs) / 1e9, static_cast<double>(waitNs) / 1e9};
}

QByteArray makeImage()
{
    QByteArray bytes(static_cast<int>(ImageSize), Qt::Uninitialized);
    quint32 x = 88172645u;
    for (int i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

// The machine's end of a serial line: a pseudo-terminal master read by a
// thread of its own, at once or at a given pace.
class LineReader
{
public:
    explicit LineReader(double bytesPerSecond) : m_rate(bytesPerSecond)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::grantpt(m_master);
        ::unlockpt(m_master);
        m_slave = QString::fromLocal8Bit(::ptsname(m_master));
        termios t{};
        ::tcgetattr(m_master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
        m_thread = std::thread([this] { run(); });
    }
    ~LineReader()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
    }
    QString slavePath() const { return m_slave; }
    qint64 received() const { return m_count.load(); }
    double lastByteAt() const { return m_last.load(); }
    double firstByteAt() const { return m_first.load(); }
    QByteArray data() const { return QByteArray(m_data.data(), static_cast<int>(m_count.load())); }
    bool waitFor(qint64 bytes, double timeoutSeconds) const
    {
        const double end = monotonicSeconds() + timeoutSeconds;
        while (received() < bytes && monotonicSeconds() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return received() >= bytes;
    }

private:
    void run()
    {
        m_data.resize(static_cast<size_t>(ImageSize) * 2);
        char buffer[65536];
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            size_t allowed = sizeof buffer;
            if (m_rate > 0 && m_first > 0) {
                const double due = (monotonicSeconds() - m_first) * m_rate - static_cast<double>(m_count);
                if (due < 1) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                allowed = std::min(allowed, static_cast<size_t>(due));
            } else if (m_rate > 0) {
                allowed = 1;  // the clock of the line starts with its first byte
            }
            const ssize_t n = ::read(m_master, buffer, allowed);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const double now = monotonicSeconds();
            if (m_first == 0)
                m_first = now;
            const size_t at = static_cast<size_t>(m_count.load());
            if (at + static_cast<size_t>(n) <= m_data.size())
                std::copy(buffer, buffer + n, m_data.begin() + static_cast<long>(at));
            m_count += n;
            m_last = now;
        }
    }

    double m_rate;
    int m_master = -1;
    QString m_slave;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_count{0};
    std::atomic<double> m_first{0};
    std::atomic<double> m_last{0};
    std::vector<char> m_data;
};

class SilentPrompts : public Prompts
{
public:
    QStringList shown;
    void critical(const QString &, const QString &text) override { shown << text; }
    bool askYesNo(const QString &, const QString &text) override
    {
        shown << text;
        return true;
    }
    // The benchmark's machine is the only chip: never asked.
    int chooseOne(const QString &, const QString &text, const QStringList &) override
    {
        shown << text;
        return -1;
    }

    bool warnYesNo(const QString &, const QString &text) override
    {
        shown << text;
        return true;
    }
};

struct Row
{
    QString what;
    QString value;
    QString goal;
    QString verdict;
};

QString ms(double seconds) { return QString::number(seconds * 1000.0, 'f', 1) + QStringLiteral(" ms"); }
QString us(double seconds) { return QString::number(seconds * 1e6, 'f', 1) + QStringLiteral(" µs"); }
QString pct(double share) { return QString::number(share * 100.0, 'f', 3) + QStringLiteral(" %"); }
QString yes(bool ok) { return ok ? QStringLiteral("met") : QStringLiteral("NOT met"); }

struct WindowRun
{
    double sendPressedAt = 0;
    double sendToLoopEnd = 0;   // Send pressed .. send loop over, port closed
    double loopCpu = 0;
    double waitWall = 0;        // programming wait
    double waitCpu = 0;
    QStringList messages;
    QString finalLine;
};

// One transfer through the real window. With `realWait` false the
// programming wait is cut short once the send loop is over.
WindowRun runWindow(Platform platform, bool serial, const QString &image, bool realWait)
{
    auto prompts = std::make_unique<SilentPrompts>();
    SilentPrompts *promptsSeen = prompts.get();
    platform.prompts = std::move(prompts);
    platform.endProgram = [] {};
    // The flash history and the settings are written as always, but not
    // into the user's own folders.
    QTemporaryDir state;
    platform.historyFolder = state.filePath(QStringLiteral("flash-firmware"));
    platform.settingsFile = state.filePath(QStringLiteral("settings.conf"));
    frmMicroPrj w(std::move(platform));
    w.show();
    while (w.Timer1.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (serial)
        w.optSelectPorts[1]->click();
    FileProcess::FilePath = image;
    w.txtFilePath->setText(image);

    WindowRun run;
    double t0 = 0, cpu0 = 0, tLoop = 0, cpuLoop = 0;
    QObject::connect(&w, &frmMicroPrj::sendingEnded, &w, [&] {
        tLoop = monotonicSeconds();
        cpuLoop = threadCpuSeconds();
        if (!realWait) {
            // The programming wait is not measured here: the transfer is
            // let go of once the send loop has ended, rather than the 21 s
            // waited out (the engine would not end it earlier).
            QTimer::singleShot(0, &w, [&w] {
                w.Timer5.stop();
                w.ProgramTicks = 0;
                w.ProgramDone = true;
                w.engine().abandon();
            });
        }
    });
    t0 = monotonicSeconds();
    cpu0 = threadCpuSeconds();
    run.sendPressedAt = t0;
    w.cmdSend_Click();
    while (w.transferRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double tEnd = monotonicSeconds();
    const double cpuEnd = threadCpuSeconds();
    run.sendToLoopEnd = tLoop - t0;
    run.loopCpu = cpuLoop - cpu0;
    run.waitWall = tEnd - tLoop;
    run.waitCpu = cpuEnd - cpuLoop;
    run.messages = promptsSeen->shown;
    run.finalLine = w.Label2->text();
    return run;
}

Platform serialPlatform(const QString &deviceFolder)
{
    Platform p;
    p.comm = std::make_unique<QtSerialControl>(deviceFolder);
    return p;
}

// Reads the file front to back in the program's chunks, with its reader.
template <typename Use> void forEachChunk(const QString &image, Use use)
{
    ChunkReader reader;
    reader.open(image);
    QByteArray chunk;
    while (!reader.atEnd() && reader.read(chunk) && !chunk.isEmpty())
        use(chunk);
    reader.close();
}

// The same file written in 200-byte writes to a pseudo-terminal by a plain loop.
// One transfer on the engine alone, as the command-line program runs it:
// seconds from the start to the end of the send loop (port or device closed).
double runEngine(SerialControl &serial, d2xx::Library &library, const PortSpec &port, const QString &image)
{
    DeclareDLL usb(library);
    MonotonicClock clock;
    TransferEngine engine(clock);
    const std::unique_ptr<Link> link = Links::make(port, Links::Parts{serial, usb, serial.places(), nullptr, {}, false});
    double ended = 0;
    QObject::connect(&engine, &TransferEngine::sendingEnded, [&] {
        ended = monotonicSeconds();
        // The programming wait is not measured here. Abandoned after the
        // report: the engine goes on into the wait once its listeners return.
        QTimer::singleShot(0, &engine, [&engine] { engine.abandon(); });
    });
    QObject::connect(&engine, &TransferEngine::failed, [](const TransferFailure &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message));
    });
    // The check reads the image into memory, as the program does before it
    // starts: part of the measured time.
    const double started = monotonicSeconds();
    engine.start(TransferJob::checked(image, checkImage(image)), *link);
    while (engine.running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return ended > 0 ? ended - started : -1;
}

double plainSerialLoop(const QString &slave, const QString &image)
{
    const double t0 = monotonicSeconds();
    const int fd = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B19200);
    t.c_cflag |= CSTOPB;
    ::tcsetattr(fd, TCSANOW, &t);
    forEachChunk(image, [fd](const QByteArray &chunk) {
        qint64 done = 0;
        while (done < chunk.size()) {
            const ssize_t w = ::write(fd, chunk.constData() + done, static_cast<size_t>(chunk.size() - done));
            if (w > 0)
                done += w;
        }
    });
    ::tcdrain(fd);
    ::close(fd);
    return monotonicSeconds() - t0;
}

// The calls the window makes for a whole image, made by a plain loop.
double plainUsbLoop(const QString &library, const QString &image, int &calls)
{
    d2xx::Library lib(library);
    const d2xx::Functions *ft = lib.functions();
    if (!ft)
        return -1;
    const double t0 = monotonicSeconds();
    d2xx::FT_HANDLE h = nullptr;
    d2xx::DWORD rx = 0, tx = 0, ev = 0, written = 0;
    calls = 0;
    ft->FT_Open(0, &h);
    ft->FT_ResetDevice(h);
    ft->FT_Purge(h, 0);
    ft->FT_SetTimeouts(h, 1000, 1000);
    ft->FT_GetQueueStatus(h, &rx);
    calls += 5;
    forEachChunk(image, [&](QByteArray chunk) {
        for (int i = 0; i < 20; ++i)
            ft->FT_GetStatus(h, &rx, &tx, &ev);
        ft->FT_Write(h, chunk.data(), static_cast<d2xx::DWORD>(chunk.size()), &written);
        calls += 21;
    });
    ft->FT_Close(h);
    ++calls;
    return monotonicSeconds() - t0;
}

// The process's resident memory now and at its peak, in MB, from
// /proc/self/status; resetPeakMemory() makes the peak the present.
std::pair<double, double> residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double now = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 2 && words.at(0) == "VmRSS:")
                now = words.at(1).toDouble() / 1024.0;
            else if (words.size() >= 2 && words.at(0) == "VmHWM:")
                peak = words.at(1).toDouble() / 1024.0;
        }
    }
    return {now, peak};
}

// The window started in a process of its own (flash-bench --startup-probe):
// the time to the window shown and to the first scan finished, and the
// process's own peak resident memory in MB. The peak is VmHWM, which
// starts afresh with exec(); ru_maxrss would also hold the benchmark's
// own peak, which the fork before the exec carried over.
int startupProbe(int argc, char **argv, double spawnedAt)
{
    QApplication app(argc, argv);
    QTemporaryDir devices;
    Platform p;
    p.comm = std::make_unique<QtSerialControl>(devices.path());
    p.endProgram = [] {};
    frmMicroPrj w(std::move(p));
    w.show();
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double shown = monotonicSeconds();
    while (w.Timer1.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double scanned = monotonicSeconds();
    std::printf("%.6f %.6f %.1f\n", shown - spawnedAt, scanned - spawnedAt, residentMemory().second);
    return 0;
}

// A reader of a pipe that takes `bytesPerSecond` in small bites, slower
// than four machines write their JSON events, so that the pipe stays full.
// Once told to stop, it takes everything at once.
class SlowPipeReader
{
public:
    explicit SlowPipeReader(double bytesPerSecond)
    {
        if (::pipe2(m_fds, O_CLOEXEC) != 0)
            std::perror("flash-bench: pipe");
        ::fcntl(m_fds[1], F_SETPIPE_SZ, 4096);
        m_thread = std::thread([this, bytesPerSecond] {
            constexpr int Bite = 64;
            char buffer[65536];
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::duration<double>(Bite / bytesPerSecond));
                pollfd p{m_fds[0], POLLIN, 0};
                if (::poll(&p, 1, 0) > 0 && ::read(m_fds[0], buffer, Bite) < 0)
                    break;
            }
            ::fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
            for (int idle = 0; idle < 100;) {
                if (::read(m_fds[0], buffer, sizeof buffer) > 0)
                    idle = 0;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(++idle));
            }
        });
    }
    ~SlowPipeReader()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    int writeEnd() const { return m_fds[1]; }
    void stop() { m_stop = true; }

private:
    int m_fds[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The longest time the event loop goes without a turn: the largest gap
// between turns of a 1-ms timer, from its first turn (or from restart()).
// On a busy machine part of a gap is the loop's thread waiting for a CPU
// (the scheduler's own counts): longestWorking() takes that out, leaving the
// time the loop spent in its own work and in calls; longestBlocked() also
// takes out its time on a CPU, leaving the time it waited in calls.
class LoopWatch
{
public:
    LoopWatch() : m_schedulerStat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { turn(); });
        m_tick.start();
    }
    ~LoopWatch() { ::close(m_schedulerStat); }
    // Measures anew from now: what the caller does next, before the loop
    // turns again, counts.
    void restart()
    {
        m_longest = m_longestWorking = m_longestBlocked = 0;
        m_last = monotonicSeconds();
        m_lastTimes = threadSchedulerTimes(m_schedulerStat);
    }
    double longest() const { return m_longest; }
    double longestWorking() const { return m_longestWorking; }
    double longestBlocked() const { return m_longestBlocked; }

private:
    void turn()
    {
        const double now = monotonicSeconds();
        const SchedulerTimes times = threadSchedulerTimes(m_schedulerStat);
        if (m_last > 0) {
            m_longest = std::max(m_longest, now - m_last);
            m_longestWorking = std::max(m_longestWorking, now - m_last - (times.waitingForCpu - m_lastTimes.waitingForCpu));
            m_longestBlocked = std::max(m_longestBlocked, now - m_last - (times.onCpu - m_lastTimes.onCpu)
                                                              - (times.waitingForCpu - m_lastTimes.waitingForCpu));
        }
        m_last = now;
        m_lastTimes = times;
    }

    int m_schedulerStat;
    QTimer m_tick;
    double m_last = 0;
    SchedulerTimes m_lastTimes;
    double m_longest = 0;
    double m_longestWorking = 0;
    double m_longestBlocked = 0;
};

// A history as a workshop's builds it up over two years: several product
// lines and versions, a dozen ports and forty machines, mostly finished,
// some stopped or failed. Written oldest first, the first row through the
// history itself (which makes the folder, the database and its table), the
// rest in one transaction. Returns how many rows name COM5.
int writeLongHistory(const FlashHistory &history, int count)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *add = nullptr;
    const QStringList lines{QStringLiteral("pen-plotter"), QStringLiteral("cutter"), QStringLiteral("drum-plotter"),
                            QStringLiteral("engraver")};
    const QStringList ports{QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM5"),
                            QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
                            QStringLiteral("USB")};
    const QDateTime first(QDate(2025, 1, 6), QTime(7, 30), QTimeZone(3600));
    int com5 = 0;
    for (int i = 0; i < count; ++i) {
        HistoryRow row;
        row.started = first.addSecs(qint64(i) * 631).toString(Qt::ISODate);
        row.program = i % 3 == 0 ? QStringLiteral("cli") : QStringLiteral("window");
        const QString line = lines.at(i % lines.size());
        const QString version = QStringLiteral("%1.%2").arg(1 + i / 25000).arg(i / 1000 % 25);
        row.file = QStringLiteral("/home/workshop/firmware/%1/%1-v%2.bin").arg(line, version);
        row.size = ImageSize;
        row.sha256 = QString::fromLatin1(
            QCryptographicHash::hash(row.file.toUtf8(), QCryptographicHash::Sha256).toHex());
        row.port = ports.at(i % ports.size());
        const QString serialNumber = QStringLiteral("A9%1").arg(10417 + i % 40 * 37, 5, 10, QLatin1Char('0'));
        row.device = row.port == QLatin1String("USB")
            ? QStringLiteral("FTDI chip 0403:6001 at USB port 1-1.%1, serial number %2").arg(i % 4 + 1).arg(serialNumber)
            : QStringLiteral("/dev/ttyUSB%1, serial number %2").arg(i % 4).arg(serialNumber);
        const bool usb = row.port == QLatin1String("USB");
        const double fullSeconds = usb ? 4.8 : 150.3;
        if (i % 50 == 7) {
            row.ending = Endings::historyWord(EndingKind::Failed);
            row.bytes = (i * 7919) % ImageSize;
            row.seconds = fullSeconds * double(row.bytes) / double(ImageSize);
            row.message = QStringLiteral("The machine on %1 stopped taking data.").arg(row.port);
        } else if (i % 25 == 3) {
            row.ending = Endings::historyWord(EndingKind::Stopped);
            row.bytes = (i * 104729) % ImageSize;
            row.seconds = fullSeconds * double(row.bytes) / double(ImageSize);
        } else {
            row.ending = Endings::historyWord(EndingKind::Finished);
            row.bytes = ImageSize;
            row.seconds = fullSeconds;
        }
        if (row.port == QLatin1String("COM5"))
            ++com5;
        if (i == 0) {
            history.append(row);
            sqlite3_open(QFile::encodeName(history.filePath()).constData(), &db);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(db,
                               "INSERT INTO flashes (station, host, started, program, file, size, sha256, port, "
                               "device, ending, bytes, seconds, message) SELECT station, host, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?, ? FROM flashes WHERE local_id = 1",
                               -1, &add, nullptr);
            continue;
        }
        const QStringList fields = row.fields();
        for (int f = 0; f < fields.size(); ++f) {
            const QByteArray text = fields.at(f).toUtf8();
            sqlite3_bind_text(add, f + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(add, 4, row.size);
        sqlite3_bind_int64(add, 9, row.bytes);
        sqlite3_bind_double(add, 10, fields.at(9).toDouble());
        sqlite3_step(add);
        sqlite3_reset(add);
    }
    sqlite3_finalize(add);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return com5;
}

bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// How a program run by measuredRun() went.
struct MeasuredRun
{
    int status = -1;
    double seconds = 0;
    double peakMb = 0;
};

// flash-bench --measured-run OUTPUT PROGRAM [ARGUMENT...]: runs PROGRAM with
// its standard output into the file OUTPUT, waits for it and prints its exit
// status, its time in seconds and its peak resident memory in kB. A child's
// ru_maxrss holds, besides its own peak, whatever the process it was
// forked from had resident at the fork; this process has just started, so
// that is little (a few MB) and the program's own peak is what shows.
int measuredRunProbe(char **argv)
{
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        std::perror(argv[2]);
        return 1;
    }
    const double started = monotonicSeconds();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::execv(argv[3], argv + 3);
        ::_exit(127);
    }
    ::close(out);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
        std::perror("flash-bench: measured run");
        return 1;
    }
    std::printf("%d %.6f %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, monotonicSeconds() - started,
                usage.ru_maxrss);
    return 0;
}

// Runs `program` with `arguments`, its standard output into the file
// `output`, and waits for it: its time and its own peak resident memory.
// The program is started from a fresh process of the benchmark's own
// (measuredRunProbe()), not forked from this one, whose peak would count
// as the program's.
MeasuredRun measuredRun(const QString &program, const QStringList &arguments, const QString &output)
{
    MeasuredRun run;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--measured-run"), output, program} + arguments);
    if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return run;
    const QStringList f = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    run.status = f.value(0).toInt();
    run.seconds = f.value(1).toDouble();
    run.peakMb = f.value(2).toDouble() / 1024.0;
    return run;
}

// Lets the event loop run for `seconds`.
void serveFor(double seconds)
{
    const double end = monotonicSeconds() + seconds;
    while (monotonicSeconds() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

void printTable(const QList<Row> &rows, bool fast)
{
    QTextStream out(stdout);
    out << "flash-bench " << (fast ? "(--fast: line pace x10)" : "") << "\n";
    int w0 = 0, w1 = 0, w2 = 0;
    for (const Row &r : rows) {
        w0 = std::max(w0, static_cast<int>(r.what.size()));
        w1 = std::max(w1, static_cast<int>(r.value.size()));
        w2 = std::max(w2, static_cast<int>(r.goal.size()));
    }
    auto line = [&](const QString &a, const QString &b, const QString &c, const QString &d) {
        out << "| " << a.leftJustified(w0) << " | " << b.leftJustified(w1) << " | " << c.leftJustified(w2) << " | "
            << d << " |\n";
    };
    line(QStringLiteral("figure"), QStringLiteral("measured"), QStringLiteral("goal"), QStringLiteral("verdict"));
    out << "|" << QString(w0 + 2, QLatin1Char('-')) << "|" << QString(w1 + 2, QLatin1Char('-')) << "|"
        << QString(w2 + 2, QLatin1Char('-')) << "|---------|\n";
    for (const Row &r : rows)
        line(r.what, r.value, r.goal, r.verdict);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--measured-run")
        return measuredRunProbe(argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--startup-probe") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return startupProbe(argc, argv, QByteArray(argv[2]).toDouble());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool fast = app.arguments().contains(QStringLiteral("--fast"));
    // --only=N runs one figure (1, 2 (with 3), 4, 5, 6, 7, 8, 9, 10, 11 or 12), for a closer look.
    int only = 0;
    for (const QString &a : app.arguments())
        if (a.startsWith(QLatin1String("--only=")))
            only = a.mid(7).toInt();
    auto wanted = [only](int figure) { return only == 0 || only == figure; };
    const double pace = LineBytesPerSecond * (fast ? 10.0 : 1.0);
    const double paceSeconds = ImageSize / pace;
    QList<Row> rows;

    QTemporaryDir work;
    const QString image = work.filePath(QStringLiteral("image.bin"));
    {
        QFile f(image);
        f.open(QIODevice::WriteOnly);
        f.write(makeImage());
    }
    const QByteArray expected = makeImage();

    // 1. Serial send overhead, reader takes everything at once.
    if (wanted(1)) {
        QTemporaryDir devices;
        LineReader reader(0);
        QFile::link(reader.slavePath(), devices.filePath(QStringLiteral("com3")));
        const WindowRun run = runWindow(serialPlatform(devices.path()), true, image, false);
        reader.waitFor(ImageSize, 10);
        const bool whole = reader.data() == expected;
        LineReader plainReader(0);
        const double plain = plainSerialLoop(plainReader.slavePath(), image);
        plainReader.waitFor(ImageSize, 10);
        const double share = run.sendToLoopEnd / LineSeconds;
        rows << Row{QStringLiteral("1. serial: Send to end of send loop (window)"), ms(run.sendToLoopEnd),
                    QString(), whole ? QStringLiteral("image whole") : QStringLiteral("IMAGE DAMAGED")};
        rows << Row{QStringLiteral("1. serial: plain 200-byte write loop"), ms(plain), QString(), QString()};
        rows << Row{QStringLiteral("1. serial: window / plain"), QString::number(run.sendToLoopEnd / plain, 'f', 2) + "x",
                    QString(), QString()};
        rows << Row{QStringLiteral("1. serial: time per chunk (1313)"), us(run.sendToLoopEnd / 1313.0), QString(), QString()};
        rows << Row{QStringLiteral("1. serial: share of the 150.34 s line time"), pct(share), QStringLiteral("< 0.2 %"),
                    yes(share < 0.002 && whole)};
    }

    // 2 and 3. Serial at line pace, then the real 21 s programming wait.
    if (wanted(2)) {
        QTemporaryDir devices;
        LineReader reader(pace);
        QFile::link(reader.slavePath(), devices.filePath(QStringLiteral("com3")));
        const WindowRun run = runWindow(serialPlatform(devices.path()), true, image, true);
        reader.waitFor(ImageSize, paceSeconds + 60);
        const bool whole = reader.data() == expected;
        const double transfer = reader.lastByteAt() - run.sendPressedAt;
        const double over = transfer / paceSeconds - 1.0;
        rows << Row{QStringLiteral("2. serial at line pace: Send to last byte received"),
                    QString::number(transfer, 'f', 2) + " s", QString::number(paceSeconds, 'f', 2) + " s line time",
                    QString()};
        rows << Row{QStringLiteral("2. serial at line pace: over the line time"), pct(over), QStringLiteral("< 0.5 %"),
                    yes(over < 0.005 && whole)};
        rows << Row{QStringLiteral("2. serial at line pace: image received"), whole ? "whole" : "DAMAGED",
                    QStringLiteral("whole"), yes(whole)};
        const double loopShare = run.loopCpu / run.sendToLoopEnd;
        const double waitShare = run.waitCpu / run.waitWall;
        rows << Row{QStringLiteral("3. CPU during the line-pace send loop"),
                    QStringLiteral("%1 s of %2 s = %3").arg(run.loopCpu, 0, 'f', 3).arg(run.sendToLoopEnd, 0, 'f', 1).arg(pct(loopShare)),
                    QStringLiteral("< 3 % of a core"), yes(loopShare < 0.03)};
        rows << Row{QStringLiteral("3. CPU during the programming wait"),
                    QStringLiteral("%1 s of %2 s = %3").arg(run.waitCpu, 0, 'f', 3).arg(run.waitWall, 0, 'f', 1).arg(pct(waitShare)),
                    QStringLiteral("< 1 % of a core"), yes(waitShare < 0.01)};
    }

    // 4. USB to the simulated machine; a short run, so the median of five.
    if (wanted(4)) {
        const QString sim = QFileInfo(QDir(QCoreApplication::applicationDirPath())
                                          .filePath(QStringLiteral("../usb-sim/libftd2xx.so")))
                                .canonicalFilePath();
        qputenv("FTSIM_LOG", work.filePath(QStringLiteral("calls.log")).toLocal8Bit());
        qputenv("FTSIM_RECEIVED", work.filePath(QStringLiteral("received.bin")).toLocal8Bit());
        auto median = [](QList<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        QList<double> windowTimes, windowCpu, plainTimes;
        int windowCalls = 0, plainCalls = 0;
        bool whole = true;
        for (int i = 0; i < 5; ++i) {
            Platform p;
            QTemporaryDir noPorts;
            p.comm = std::make_unique<QtSerialControl>(noPorts.path());
            p.usbLibrary = std::make_unique<d2xx::Library>(sim);
            const WindowRun run = runWindow(std::move(p), false, image, false);
            windowTimes << run.sendToLoopEnd;
            windowCpu << run.loopCpu;
            QFile log(work.filePath(QStringLiteral("calls.log")));
            log.open(QIODevice::ReadOnly);
            windowCalls = static_cast<int>(log.readAll().count('\n'));
            QFile received(work.filePath(QStringLiteral("received.bin")));
            received.open(QIODevice::ReadOnly);
            whole = whole && received.readAll() == expected;
            plainTimes << plainUsbLoop(sim, image, plainCalls);
        }
        const double window = median(windowTimes);
        const double plain = median(plainTimes);
        const double added = window - plain;
        rows << Row{QStringLiteral("4. USB: Send to end of send loop (window, median of 5)"),
                    QStringLiteral("%1, %2 calls").arg(ms(window)).arg(windowCalls), QString(),
                    whole ? QStringLiteral("image whole") : QStringLiteral("IMAGE DAMAGED")};
        rows << Row{QStringLiteral("4. USB: plain loop, same calls (median of 5)"),
                    QStringLiteral("%1, %2 calls").arg(ms(plain)).arg(plainCalls), QString(), QString()};
        rows << Row{QStringLiteral("4. USB: added by the window"), ms(added), QStringLiteral("< 50 ms"),
                    yes(added < 0.050 && whole && plain > 0)};
        // What the window's thread itself spent (its work per chunk, the
        // engine's, the event loop's), whatever the other threads and
        // programs on the machine did meanwhile.
        rows << Row{QStringLiteral("4. USB: CPU of the window's thread in the send loop (median of 5)"),
                    ms(median(windowCpu)), QString(), QString()};
    }

    // 6. The command-line program's send loop: the engine without a window.
    if (wanted(6)) {
        QTemporaryDir devices;
        LineReader reader(0);
        QFile::link(reader.slavePath(), devices.filePath(QStringLiteral("com3")));
        QtSerialControl serial(devices.path());
        serial.setCommPort(3);
        serial.setSettings(QStringLiteral("19200,n,8,2"));
        d2xx::Library none(QStringLiteral("libftd2xx-not-installed.so"), d2xx::Library::Fallback::None);
        const double engineSerial = runEngine(serial, none, PortSpec::com(serial.commPort()), image);
        reader.waitFor(ImageSize, 10);
        const bool serialWhole = reader.data() == expected;
        LineReader plainReader(0);
        const double plainSerial = plainSerialLoop(plainReader.slavePath(), image);
        plainReader.waitFor(ImageSize, 10);
        rows << Row{QStringLiteral("6. command line, serial: start to end of send loop"), ms(engineSerial), QString(),
                    serialWhole ? QStringLiteral("image whole") : QStringLiteral("IMAGE DAMAGED")};
        rows << Row{QStringLiteral("6. command line, serial: over the plain loop"), ms(engineSerial - plainSerial),
                    QString(), QString()};
        rows << Row{QStringLiteral("6. command line, serial: share of the line time"), pct(engineSerial / LineSeconds),
                    QStringLiteral("< 0.2 %"), yes(engineSerial / LineSeconds < 0.002 && serialWhole)};

        const QString sim = QFileInfo(QDir(QCoreApplication::applicationDirPath())
                                          .filePath(QStringLiteral("../usb-sim/libftd2xx.so")))
                                .canonicalFilePath();
        qputenv("FTSIM_LOG", work.filePath(QStringLiteral("calls.log")).toLocal8Bit());
        qputenv("FTSIM_RECEIVED", work.filePath(QStringLiteral("received.bin")).toLocal8Bit());
        QList<double> engineTimes, plainTimes;
        int calls = 0;
        for (int i = 0; i < 5; ++i) {
            d2xx::Library library(sim, d2xx::Library::Fallback::None);
            engineTimes << runEngine(serial, library, PortSpec::anyUsb(), image);
            plainTimes << plainUsbLoop(sim, image, calls);
        }
        std::sort(engineTimes.begin(), engineTimes.end());
        std::sort(plainTimes.begin(), plainTimes.end());
        QFile received(work.filePath(QStringLiteral("received.bin")));
        received.open(QIODevice::ReadOnly);
        const bool usbWhole = received.readAll() == expected;
        const double added = engineTimes[2] - plainTimes[2];
        rows << Row{QStringLiteral("6. command line, USB: start to end of send loop (median of 5)"),
                    ms(engineTimes[2]), QString(),
                    usbWhole ? QStringLiteral("image whole") : QStringLiteral("IMAGE DAMAGED")};
        rows << Row{QStringLiteral("6. command line, USB: added to the plain loop"), ms(added),
                    QStringLiteral("< 50 ms"), yes(added < 0.050 && usbWhole)};
    }

    // 7. Four machines at once at line pace, as the command-line program
    // flashes them: a Machine each, all on the one event loop.
    if (wanted(7)) {
        constexpr int Machines = 4;
        QTemporaryDir devices;
        std::vector<std::unique_ptr<LineReader>> readers;
        std::vector<std::unique_ptr<Machine>> machines;
        for (int i = 0; i < Machines; ++i) {
            readers.push_back(std::make_unique<LineReader>(pace));
            QFile::link(readers.back()->slavePath(), devices.filePath(QStringLiteral("com%1").arg(3 + i)));
            machines.push_back(std::make_unique<Machine>(Machine::ownPartsIn(devices.path())));
            machines.back()->setPort(PortSpec::com(3 + i));
        }
        const TransferJob job = TransferJob::checked(image, checkImage(image));
        const double t0 = monotonicSeconds();
        const double cpu0 = threadCpuSeconds();
        for (auto &m : machines)
            m->start(job);
        auto anyRunning = [&] {
            return std::any_of(machines.begin(), machines.end(), [](const auto &m) { return m->running(); });
        };
        while (anyRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double loopWall = monotonicSeconds() - t0;
        const double loopCpu = threadCpuSeconds() - cpu0;
        bool whole = true;
        double worst = 0;
        for (auto &r : readers) {
            r->waitFor(ImageSize, 60);
            whole = whole && r->data() == expected;
            worst = std::max(worst, r->lastByteAt() - t0);
        }
        const double over = worst / paceSeconds - 1.0;
        const double cpuShare = loopCpu / loopWall;
        rows << Row{QStringLiteral("7. four machines at line pace: start to the last machine's last byte"),
                    QString::number(worst, 'f', 2) + " s", QString::number(paceSeconds, 'f', 2) + " s line time of one",
                    whole ? QStringLiteral("4 images whole") : QStringLiteral("IMAGE DAMAGED")};
        rows << Row{QStringLiteral("7. four machines at line pace: slowest over the line time of one"), pct(over),
                    QStringLiteral("< 0.5 %"), yes(over < 0.005 && whole)};
        // Every machine runs to its end: the CPU is that of the send loops and
        // the programming waits together.
        rows << Row{QStringLiteral("7. CPU of the event loop for four machines, to their ends"),
                    QStringLiteral("%1 s of %2 s = %3").arg(loopCpu, 0, 'f', 3).arg(loopWall, 0, 'f', 1).arg(pct(cpuShare)),
                    QStringLiteral("< 3 % of a core"), yes(cpuShare < 0.03)};
    }

    // 8. The longest standstill of the event loop while four machines are
    // flashed at line pace as `flash-firmware-cli --json --port COM3 ...
    // --port COM6` does it, in this process: its JSON Lines go into a pipe
    // whose reader takes 256 bytes a second, and the flash history's database
    // is held by another process (BEGIN EXCLUSIVE) until some seconds after
    // the machines are due to end, as `sqlite3` in another terminal would.
    if (wanted(8)) {
        constexpr int Machines = 4;
        constexpr double HistoryHeldAfterEnd = 5;
        QTemporaryDir devices;
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        std::vector<std::unique_ptr<LineReader>> readers;
        Cli::Options options;
        options.json = true;
        options.file = NativePath(image);
        options.deviceFolder = devices.path();
        options.ports.clear();
        for (int i = 0; i < Machines; ++i) {
            readers.push_back(std::make_unique<LineReader>(pace));
            QFile::link(readers.back()->slavePath(), devices.filePath(QStringLiteral("com%1").arg(3 + i)));
            options.ports << PortSpec::com(3 + i);
        }
        // A history with a row in it, as a user has it, then held.
        FlashHistory history;
        HistoryRow earlier;
        earlier.started = FlashHistory::timestampNow();
        earlier.program = QStringLiteral("cli");
        earlier.file = image;
        earlier.size = ImageSize;
        earlier.port = QStringLiteral("COM3");
        earlier.ending = Endings::historyWord(EndingKind::Finished);
        earlier.bytes = ImageSize;
        history.append(earlier);
        QProcess holder;
        holder.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sqlite3, sys, time\n"
                                     "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                     "db.execute('BEGIN EXCLUSIVE')\n"
                                     "time.sleep(float(sys.argv[2]))\n"),
                      history.filePath(), QString::number(paceSeconds + 21 + HistoryHeldAfterEnd, 'f', 0)});
        holder.waitForStarted();
        auto endHolder = qScopeGuard([&holder] {
            holder.kill();
            holder.waitForFinished();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it has the lock

        SlowPipeReader jsonReader(256);
        const int noErrors = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        double longest = 0;
        double longestBlocked = 0;  // the same less the time the loop waited for a CPU
        int status = -1;
        {
            Cli::FlashCommand command(options, jsonReader.writeEnd(), noErrors);
            QObject::connect(&command, &Cli::FlashCommand::done, [&status](int s) { status = s; });
            // Measured from the loop's first turn: the file check and the
            // opening of the ports come before it, as in the program.
            LoopWatch watch;
            int startStatus = 0;
            if (command.start(startStatus)) {
                while (status < 0)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            } else {
                status = startStatus;
            }
            longest = watch.longest();
            longestBlocked = watch.longestBlocked();
        }
        jsonReader.stop();
        bool whole = status == 0;
        for (auto &r : readers) {
            r->waitFor(ImageSize, 10);
            whole = whole && r->data() == expected;
        }
        ::close(noErrors);
        rows << Row{QStringLiteral("8. four machines, --json, slow reader, history held: loop standstill"),
                    ms(longest), QStringLiteral("< 20 ms"),
                    whole ? yes(longest < 0.020) : QStringLiteral("IMAGE DAMAGED or not finished")};
        // On a busy machine the loop also stands while it waits for a CPU;
        // this is the part it spent waiting in a call.
        rows << Row{QStringLiteral("8. the same, less the time the loop waited for a CPU"), ms(longestBlocked),
                    QStringLiteral("< 20 ms"), yes(longestBlocked < 0.020 && whole)};
    }

    // 9. Four USB machines at once, as the command-line program flashes
    // `--port usb:A --port usb:B ...`: an engine each on the one event loop,
    // each chip open on its own handle of the simulated library, its driver
    // calls in a thread of their own.
    if (wanted(9)) {
        constexpr int Machines = 4;
        const QString sim = QFileInfo(QDir(QCoreApplication::applicationDirPath())
                                          .filePath(QStringLiteral("../usb-sim/libftd2xx.so")))
                                .canonicalFilePath();
        qputenv("FTSIM_DEVICES", "BENCH0,FT232R USB UART;BENCH1,FT232R USB UART;BENCH2,FT232R USB UART;"
                                 "BENCH3,FT232R USB UART");
        qputenv("FTSIM_LOG", work.filePath(QStringLiteral("calls-usb.log")).toLocal8Bit());
        qputenv("FTSIM_RECEIVED", work.filePath(QStringLiteral("received-#.bin")).toLocal8Bit());
        // FTDI's library sleeps about 90 us in each status poll; the
        // simulated chip does too, so that a send loop waits on the driver
        // as it does with a real chip, not only computes.
        qputenv("FTSIM_POLL_US", "90");
        QtSerialControl serial;
        // Seconds from the start to the end of each engine's send loop.
        auto sendLoops = [&](int count) {
            std::vector<std::unique_ptr<d2xx::Library>> libraries;
            std::vector<std::unique_ptr<DeclareDLL>> drivers;
            std::vector<std::unique_ptr<MonotonicClock>> clocks;
            std::vector<std::unique_ptr<TransferEngine>> engines;
            std::vector<std::unique_ptr<Link>> links;
            QList<double> ended(count, -1);
            const TransferJob job = TransferJob::checked(image, checkImage(image));
            const double started = monotonicSeconds();
            for (int i = 0; i < count; ++i) {
                libraries.push_back(std::make_unique<d2xx::Library>(sim, d2xx::Library::Fallback::None));
                drivers.push_back(std::make_unique<DeclareDLL>(*libraries.back()));
                clocks.push_back(std::make_unique<MonotonicClock>());
                engines.push_back(std::make_unique<TransferEngine>(*clocks.back()));
                links.push_back(Links::make(PortSpec::usbSerial(QStringLiteral("BENCH%1").arg(i)),
                                            Links::Parts{serial, *drivers.back(), serial.places(), nullptr, {}, false}));
                TransferEngine *engine = engines.back().get();
                QObject::connect(engine, &TransferEngine::sendingEnded, [&ended, engine, i, started] {
                    ended[i] = monotonicSeconds() - started;
                    engine->abandon();
                });
            }
            for (int i = 0; i < count; ++i)
                engines[std::size_t(i)]->start(job, *links[std::size_t(i)]);
            auto anyRunning = [&] {
                return std::any_of(engines.begin(), engines.end(), [](const auto &e) { return e->running(); });
            };
            while (anyRunning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            return ended;
        };
        QList<double> alone;
        QList<double> slowest;
        bool whole = true;
        for (int run = 0; run < 5; ++run) {
            alone << sendLoops(1).constFirst();
            const QList<double> together = sendLoops(Machines);
            slowest << *std::max_element(together.cbegin(), together.cend());
            for (int i = 0; i < Machines; ++i) {
                QFile received(work.filePath(QStringLiteral("received-%1.bin").arg(i)));
                received.open(QIODevice::ReadOnly);
                whole = whole && received.readAll() == expected;
            }
        }
        std::sort(alone.begin(), alone.end());
        std::sort(slowest.begin(), slowest.end());
        const double over = slowest[2] / alone[2] - 1.0;
        rows << Row{QStringLiteral("9. four USB machines: one alone, start to end of send loop (median of 5)"),
                    ms(alone[2]), QString(), QString()};
        rows << Row{QStringLiteral("9. four USB machines at once: the slowest (median of 5)"), ms(slowest[2]),
                    QString(), whole ? QStringLiteral("4 images whole") : QStringLiteral("IMAGE DAMAGED")};
        rows << Row{QStringLiteral("9. four USB machines at once: slowest over one alone"), pct(over),
                    QStringLiteral("< 2 %"), yes(over < 0.02 && whole)};
        qunsetenv("FTSIM_DEVICES");
        qunsetenv("FTSIM_POLL_US");
    }

    // 10. The flash history window over a million rows: the main window's
    // File > Flash History... opens it for the first time (its columns
    // fitted to their contents), then the operator types a filter word one
    // key at a time, deletes it again, and sorts by each column (each
    // answer awaited before the next).
    if (wanted(10)) {
        constexpr int Count = 1000000;
        constexpr double KeyGap = 0.25;  // an operator's typing pace
        QTemporaryDir state;
        QTemporaryDir noPorts;
        const QString folder = state.filePath(QStringLiteral("flash-firmware"));
        const int com5Rows = writeLongHistory(FlashHistory(folder), Count);
        Platform p = serialPlatform(noPorts.path());
        p.prompts = std::make_unique<SilentPrompts>();
        p.endProgram = [] {};
        p.historyFolder = folder;
        p.settingsFile = state.filePath(QStringLiteral("settings.conf"));
        frmMicroPrj w(std::move(p));
        w.show();
        while (w.Timer1.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        LoopWatch watch;
        serveFor(0.1);
        // The memory the window takes: the peak from here on, over what the
        // program held before it was opened.
        const bool peakReset = resetPeakMemory();
        const double memoryBefore = residentMemory().first;
        watch.restart();
        const double opened = monotonicSeconds();
        w.mnuFlashHistory_Click();
        HistoryDialog *dialog = w.historyDialog();
        while (dialog->isReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double allIn = monotonicSeconds() - opened;
        serveFor(0.5);  // the rows drawn
        const double openStill = watch.longest();
        const double openWorking = watch.longestWorking();
        const QAbstractItemModel *shown = dialog->table->model();
        const bool allShown = shown->rowCount() == Count;

        watch.restart();
        QStringList seen;
        auto press = [&](Qt::Key key, const QString &text) {
            QCoreApplication::postEvent(dialog->filter, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(dialog->filter, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
            serveFor(KeyGap);
            seen << QStringLiteral("%1: %2").arg(dialog->filter->text()).arg(shown->rowCount());
        };
        const auto answered = [&] {
            while (!dialog->isSettled())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        };
        const double typed = monotonicSeconds();
        for (const QChar c : QStringLiteral("com5"))
            press(Qt::Key(c.toUpper().unicode()), QString(c));
        answered();
        const double com5In = monotonicSeconds() - typed;
        const int com5Shown = shown->rowCount();
        for (int i = 0; i < 4; ++i)
            press(Qt::Key_Backspace, QString());
        answered();
        const double filterStill = watch.longest();
        const double filterWorking = watch.longestWorking();
        const bool filtered = com5Shown == com5Rows && shown->rowCount() == Count;

        double sortStill = 0, sortWorking = 0, sortAnswer = 0;
        int slowestColumn = 0;
        QStringList sortSeen;
        for (int column = 0; column < HistoryModel::ColumnCount; ++column) {
            watch.restart();
            const double sortedAt = monotonicSeconds();
            dialog->table->sortByColumn(column, Qt::AscendingOrder);
            serveFor(0.2);
            answered();
            sortAnswer = std::max(sortAnswer, monotonicSeconds() - sortedAt);
            sortSeen << QStringLiteral("%1 %2").arg(shown->headerData(column, Qt::Horizontal).toString(),
                                                    ms(watch.longest()));
            if (watch.longest() > sortStill)
                slowestColumn = column;
            sortStill = std::max(sortStill, watch.longest());
            sortWorking = std::max(sortWorking, watch.longestWorking());
        }
        const QString slowestName = shown->headerData(slowestColumn, Qt::Horizontal).toString();
        const double memoryPeak = residentMemory().second;
        dialog->close->click();
        std::printf("flash-bench: figure 10: rows shown as the filter is typed: %s\n",
                    qPrintable(seen.join(QStringLiteral(", "))));
        std::printf("flash-bench: figure 10: standstill sorting by each column: %s\n",
                    qPrintable(sortSeen.join(QStringLiteral(", "))));

        const QString title = QStringLiteral("10. history window, %1 rows: ").arg(Count);
        rows << Row{title + QStringLiteral("opened to all rows in"), ms(allIn), QString(),
                    allShown ? QStringLiteral("all rows") : QStringLiteral("ROWS MISSING")};
        rows << Row{title + QStringLiteral("loop standstill while opening"), ms(openStill), QStringLiteral("< 100 ms"),
                    yes(openStill < 0.100 && allShown)};
        rows << Row{title + QStringLiteral("loop standstill typing and deleting \"com5\""), ms(filterStill),
                    QStringLiteral("< 100 ms"), filtered ? yes(filterStill < 0.100) : QStringLiteral("FILTER WRONG")};
        rows << Row{title + QStringLiteral("loop standstill sorting (slowest: %1)").arg(slowestName), ms(sortStill),
                    QStringLiteral("< 100 ms"), yes(sortStill < 0.100)};
        rows << Row{title + QStringLiteral("\"com5\" typed to its rows shown; slowest sort answered"),
                    QStringLiteral("%1, %2").arg(ms(com5In), ms(sortAnswer)), QString(), QString()};
        rows << Row{title + QStringLiteral("peak resident memory over the %1 MB before opening").arg(memoryBefore, 0, 'f', 1),
                    peakReset ? QString::number(memoryPeak - memoryBefore, 'f', 1) + QStringLiteral(" MB")
                              : QStringLiteral("not measured"),
                    QStringLiteral("< 60 MB"), yes(peakReset && memoryPeak - memoryBefore < 60)};
        rows << Row{QStringLiteral("10. the same three, less the time the loop waited for a CPU"),
                    QStringLiteral("%1, %2, %3").arg(ms(openWorking), ms(filterWorking), ms(sortWorking)),
                    QStringLiteral("< 100 ms"), yes(std::max({openWorking, filterWorking, sortWorking}) < 0.100)};
    }

    // 11. `flash-firmware-cli --history N` over a long history (a million
    // rows, some 220 MB): the program itself, its output into a file; its
    // time and its peak memory, for all rows and for the last 20.
    if (wanted(11)) {
        constexpr int Count = 1000000;
        const QString cli = QFileInfo(QDir(QCoreApplication::applicationDirPath())
                                          .filePath(QStringLiteral("flash-firmware-cli")))
                                .absoluteFilePath();
        QTemporaryDir state;
        writeLongHistory(FlashHistory(state.filePath(QStringLiteral("flash-firmware"))), Count);
        const double fileMb =
            double(QFileInfo(state.filePath(QStringLiteral("flash-firmware/history.sqlite"))).size()) / (1024 * 1024);
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        const QString output = state.filePath(QStringLiteral("shown.txt"));
        const MeasuredRun all = measuredRun(cli, {QStringLiteral("--history"), QString::number(Count)}, output);
        const double shownMb = double(QFileInfo(output).size()) / (1024 * 1024);
        const qsizetype shownLines = [&] {
            QFile shown(output);
            qsizetype lines = 0;
            if (shown.open(QIODevice::ReadOnly)) {
                while (!shown.atEnd()) {
                    const QByteArray block = shown.read(1 << 20);
                    lines += block.count('\n');
                }
            }
            return lines;
        }();
        const MeasuredRun last = measuredRun(cli, {QStringLiteral("--history"), QStringLiteral("20")}, output);
        const MeasuredRun csv = measuredRun(cli, {QStringLiteral("--history"), QStringLiteral("--csv")}, output);
        const double csvMb = double(QFileInfo(output).size()) / (1024 * 1024);
        qputenv("XDG_STATE_HOME", savedState);
        const bool whole = all.status == 0 && shownLines == Count + 1;
        const QString title = QStringLiteral("11. --history over %1 rows (%2 MB): ").arg(Count).arg(fileMb, 0, 'f', 0);
        rows << Row{title + QStringLiteral("all rows, time"), QStringLiteral("%1 s").arg(all.seconds, 0, 'f', 1), QString(),
                    whole ? QStringLiteral("all rows") : QStringLiteral("ROWS MISSING")};
        rows << Row{title + QStringLiteral("all rows, peak memory (%1 MB shown)").arg(shownMb, 0, 'f', 0),
                    QStringLiteral("%1 MB").arg(all.peakMb, 0, 'f', 1), QStringLiteral("<= 2 x the text shown"),
                    yes(whole && all.peakMb <= 2 * shownMb)};
        rows << Row{title + QStringLiteral("--csv, every row (%1 MB): time and peak memory").arg(csvMb, 0, 'f', 0),
                    QStringLiteral("%1 s, %2 MB").arg(csv.seconds, 0, 'f', 1).arg(csv.peakMb, 0, 'f', 1), QString(),
                    csv.status == 0 ? QString() : QStringLiteral("FAILED")};
        rows << Row{title + QStringLiteral("the last 20, time and peak memory"),
                    QStringLiteral("%1 s, %2 MB").arg(last.seconds, 0, 'f', 2).arg(last.peakMb, 0, 'f', 1), QString(),
                    last.status == 0 ? QString() : QStringLiteral("FAILED")};
    }

    // 12. The fleet: stations shipping their rows to one PostgreSQL on this
    // machine through the real sender (batches of 500, every commit on the
    // disk), then one station's backlog of a week offline.
    if (wanted(12)) {
        constexpr int Stations = 20, RowsEach = 5000, Backlog = 100000;
        const FleetBenchResult r = runFleetBench(Stations, RowsEach, Backlog);
        if (!r.error.isEmpty()) {
            rows << Row{QStringLiteral("12. fleet"), QStringLiteral("not measured"), QString(), r.error};
        } else {
            rows << Row{QStringLiteral("12. fleet: %1 stations, %2 rows each, at once: rows/s the server took").arg(Stations).arg(RowsEach),
                        QStringLiteral("%1 rows/s (%2 s)").arg(r.rows / r.seconds, 0, 'f', 0).arg(r.seconds, 0, 'f', 1),
                        QString(), QString()};
            rows << Row{QStringLiteral("12. fleet: one station's backlog of %1 rows drained in").arg(Backlog),
                        QStringLiteral("%1 s (%2 rows/s)").arg(r.backlogSeconds, 0, 'f', 1).arg(r.backlog / r.backlogSeconds, 0, 'f', 0),
                        QString(), QString()};
            rows << Row{QStringLiteral("12. fleet: server bytes per row, table and indexes"),
                        QStringLiteral("%1 + %2").arg(r.bytesPerRow, 0, 'f', 0).arg(r.indexBytesPerRow, 0, 'f', 0), QString(),
                        QString()};
        }
    }

    // 5. Start-up, in a process of its own.
    if (wanted(5)) {
        QProcess probe;
        const double spawned = monotonicSeconds();
        probe.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--startup-probe"), QString::number(spawned, 'f', 6)});
        probe.waitForFinished(30000);
        const QStringList f = QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char(' '));
        const double shown = f.value(0).toDouble();
        const double scanned = f.value(1).toDouble();
        const double rssMb = f.value(2).toDouble();
        rows << Row{QStringLiteral("5. start-up: process start to window shown"), ms(shown), QStringLiteral("< 300 ms"),
                    yes(shown > 0 && shown < 0.3)};
        rows << Row{QStringLiteral("5. start-up: process start to first scan finished"), ms(scanned),
                    QStringLiteral("(10 ticks of 100 ms)"), QString()};
        rows << Row{QStringLiteral("5. start-up: peak resident memory"), QString::number(rssMb, 'f', 1) + " MB",
                    QStringLiteral("< 60 MB"), yes(rssMb > 0 && rssMb < 60)};
    }

    printTable(rows, fast);
    return 0;
}
