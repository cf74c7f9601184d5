#pragma once
// One machine flashed on one port: its link, its transfer engine, its
// history row, its hold on the computer's sleep, and each transfer's
// ending told once in one form. Both programs drive their transfers through
// it alone: the command line with a Machine of its own pieces per port
// (several flash at once in one process, all on the one event loop), the
// window with one Machine on the pieces it keeps, pointed at the port of
// each Send.

#include "common/Ending.h"
#include "ports/PortNames.h"
#include "ports/PortSpec.h"
#include "ports/PortStep.h"
#include "transfer/Link.h"
#include "transfer/TransferEngine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class Clock;
class DeclareDLL;
class DeviceMonitor;
class FlashHistory;
class HistoryRecorder;
class SerialControl;
class SerialObstacles;
class SleepBlock;
class UsbLink;
namespace d2xx {
struct FtdiDevice;
}

class Machine : public QObject
{
    Q_OBJECT

public:
    struct Ending
    {
        using Kind = EndingKind;
        Kind kind = Kind::Finished;
        QString message;       // the whole story; for Finished, the finish report
        QString statusLine;    // the short form
        qint64 delivered = 0;  // bytes that went out
        double seconds = 0;    // from the start to the ending
        bool wholeImage = false;  // the machine has every byte (a Stop in the programming wait)
        // NotOpened: refused in a way that a device that has just appeared
        // can be for a moment (see Machine::worthRetrying).
        bool mayOpenSoon = false;
        FinishTime finishTime;     // Finished: as the finish report words it
        TransferFailure failure;   // Failed and NotOpened: what the link or the engine reported
    };

    // What a machine works on. Pieces left out (null) are the machine's
    // own: a serial control and a USB driver on `places`, the monotonic
    // clock. The window hands over the pieces it keeps: its serial control
    // also serves its port scan.
    struct Parts
    {
        SerialControl *serial = nullptr;
        DeclareDLL *usb = nullptr;
        Clock *clock = nullptr;
        // The programming wait and the limits run this much faster (tests).
        double timeScale = 1.0;
        SerialPlaces places;  // where the serial devices are found
        // With a history, every transfer that opens its port is written
        // there, and the row goes out before the ending is told.
        FlashHistory *history = nullptr;
        QString program;  // the history's "program" column
        // Held from the open until the ending: the computer does not sleep.
        SleepBlock *sleep = nullptr;
        // What stands in the way of a serial port that does not open, as
        // the system tells it (none: nothing is said).
        const SerialObstacles *obstacles = nullptr;
        // Describes the serial devices where one follows them.
        const DeviceMonitor *monitor = nullptr;
    };

    // A refused open that may clear by itself (udev has not yet given a new
    // device its permissions, another program let go of the port a moment
    // ago, a USB chip is still being enumerated) is tried once more, this
    // long after it...
    static constexpr int RetryAfterMs = 1000;
    // ...when the device has been there for no longer than this at the
    // retry. `msSinceAppeared` < 0: not known to have just appeared;
    // `retries`: how often this device's open was tried again already.
    static constexpr int RetryWithinMs = 3000;
    static bool worthRetrying(bool mayOpenSoon, qint64 msSinceAppeared, int retries)
    {
        return mayOpenSoon && retries == 0 && msSinceAppeared >= 0
            && msSinceAppeared + RetryAfterMs <= RetryWithinMs;
    }

    explicit Machine(Parts parts, QObject *parent = nullptr);
    // Parts of a machine's own, with its serial devices in `deviceFolder`.
    static Parts ownPartsIn(const QString &deviceFolder)
    {
        Parts parts;
        parts.places.deviceFolder = deviceFolder;
        return parts;
    }
    ~Machine() override;

    // The port of the next start(); only between transfers.
    void setPort(const PortSpec &port);
    // A COM name whose next start() opens `device`, whatever device the
    // name stands for now (a station keeps a COM name for the place its
    // adapter was plugged in at).
    void pinDevice(const QString &device) { m_pinnedDevice = device; }
    // The owner has asked the operator which USB chip is the machine, so
    // start() does not refuse a plain "usb" among several chips itself.
    void setOwnerChoosesChip(bool chooses) { m_ownerChoosesChip = chooses; }
    // A refused open is tried once more by the machine itself, by the rule
    // of worthRetrying(): `msSinceAppeared` tells how long the device the
    // transfer was refused has been there (< 0: not known to have just
    // appeared). Without it nothing is tried again. Each start() counts
    // its tries afresh.
    void retryRefusedOpens(std::function<qint64(const QString &device)> msSinceAppeared)
    {
        m_msSinceAppeared = std::move(msSinceAppeared);
    }
    // The retry is due: nothing runs, and the ending of the refused open
    // went to notReadyTryingAgain(), not to ended().
    bool retryPending() const { return m_retry.isActive(); }
    // The retry that is due is not made; nothing is told.
    void callOffRetry();
    // The owner counts the programming wait and calls programmingDone().
    void setOwnerCountsProgrammingWait(bool on) { m_engine->setOwnerCountsProgrammingWait(on); }
    // The recorder of the history given in Parts; none otherwise.
    HistoryRecorder *recorder() const { return m_recorder; }

    QString port() const { return m_port.text(); }
    // What the port stands for once it is open: the serial device, or the
    // USB chip; empty before.
    QString device() const { return m_device; }

    // Lists the USB chips attached in the driver's thread and hands them
    // to `answer` on the event loop: for an owner that asks the operator
    // which chip is the machine before it starts a transfer.
    void listUsbChips(std::function<void(const QList<d2xx::FtdiDevice> &chips)> answer);

    // Looks whether a transfer could open the port now, as the port's
    // kind looks at it, without sending a byte or changing anything:
    // probed() tells the device and, when it could not, why (with what
    // stands in the way, as far as the system can tell) and a note worth
    // telling. abandon() lets go of a look that has not answered.
    void probe();

    // Starts a transfer. False when it ended at once (ended() was told).
    // Over plain "usb" or "usb:SERIAL" the driver's list of chips is asked
    // first, in the driver's thread: several chips that answer to the name
    // end the transfer before anything is opened.
    bool start(const TransferJob &job);
    // Ctrl+C: a retry that is due is called off; a transfer under way
    // stops after its chunk; once the whole image is handed over (the chip
    // still closing, or the programming wait) the wait is given up at once:
    // the machine has the whole image. When that chunk was the last one, or
    // the last bytes were still on their way to the line, the programming
    // wait is given up as soon as it begins.
    void stop();
    // The window's Stop: only sending stops; the programming wait never.
    void stopSending();
    // The program ends: everything is let go at once; the transfer's row
    // says so, and no ending is told.
    void abandon();
    // The owner's count of the programming wait is over.
    void programmingDone();

    bool running() const;
    bool hasEnded() const { return m_ended; }
    const Ending &ending() const { return m_ending; }
    qint64 totalBytes() const;
    double startTime() const { return m_engine->startTime(); }
    TransferEngine *engine() const { return m_engine.get(); }

signals:
    // The clock runs; nothing is open yet.
    void started(qint64 totalBytes, double elapsed);
    // Sending begins: the link answered its open (a USB chip that did not
    // open shows itself at the first chunk).
    void sendingBegan();
    // The port or device is open.
    void opened();
    void chunkTaken(const QByteArray &chunk, qint64 taken);
    void progress(qint64 taken, qint64 total, double elapsed);
    // The loop is over and the link closed; `reachedEnd`: every byte went out.
    void sendingEnded(bool reachedEnd);
    // The whole image is on the machine; `waiting`: it programs its flash.
    void programmingStarted(bool waiting);
    void programmingLeft(int seconds);
    void stopping();
    void ended(const Machine::Ending &ending);
    // The port did not open, as `ending` tells; it is tried again in a
    // moment (see retryRefusedOpens()).
    void notReadyTryingAgain(const Machine::Ending &ending);
    // The retry starts now.
    void tryingAgain();
    // The answer to probe().
    void probed(const QString &device, const QString &problem, const QString &note);
    // A step of using the port or USB device (see PortStep).
    void step(const PortStep &step);

private:
    struct OwnParts;
    void connectEngine();
    bool begin(const TransferJob &job);
    // The link of the port set, of the parts of this machine.
    std::unique_ptr<Link> makeLink() const;
    // Whether the refused open that ended the transfer is tried again.
    bool retryDue() const;
    Ending failureEnding(const TransferFailure &failure) const;
    // Tells the history, lets the computer sleep, then tells everyone else.
    void end(Ending ending, const QString &historyMessage = {});
    void holdSleep();
    void releaseSleep();

    // The pieces of a machine that has its own (declared first: the link
    // and the engine below work on them).
    std::unique_ptr<OwnParts> m_own;
    Parts m_parts;
    PortSpec m_port;
    QString m_pinnedDevice;
    QString m_device;
    bool m_ownerChoosesChip = false;
    bool m_holdsSleep = false;
    bool m_ended = false;
    Ending m_ending;
    std::function<qint64(const QString &device)> m_msSinceAppeared;
    TransferJob m_job;     // of the last start(), for its retry
    int m_retries = 0;     // since the last start()
    bool m_retryCalledOff = false;
    bool m_stopped = false;  // stop() came during this transfer
    QTimer m_retry;
    std::unique_ptr<Link> m_link;
    std::unique_ptr<Link> m_look;  // the last probe()'s
    std::unique_ptr<UsbLink> m_chipLister;
    std::unique_ptr<TransferEngine> m_engine;
    HistoryRecorder *m_recorder = nullptr;
};
