#pragma once
// The whole course of one transfer, without any window: open the port or the
// USB device, hand the image over chunk by chunk, wait until the line has
// taken every byte, close, then wait while the machine programs its flash.
//
// The engine is driven by the event loop (zero-time steps between chunks,
// port notifications, timers and the reports of the USB driver's calls,
// which run in a thread of their own) and never runs an event loop of its own:
// whatever its owner does meanwhile (a modal dialog, a message box) does not
// pause it, and it never runs anything of its owner in the middle of a step.
// It reports what happens through its signals; the window and the
// command-line program turn those into texts.

#include "firmware/ChunkReader.h"
#include "firmware/ImageCheck.h"
#include "common/NativePath.h"
#include "ports/SerialControl.h"
#include "ports/PortNames.h"
#include "common/Formats.h"
#include "transfer/DeclareDLL.h"
#include "transfer/UsbCalls.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class Clock;
class SerialControl;

struct TransferJob
{
    enum class Port { Usb, Serial };
    Port port = Port::Usb;
    NativePath path;        // the checked image
    qint64 totalBytes = 0;  // its length at the check
    bool sizeOk = false;    // the image has the firmware size: the machine programs it
    // What the check read: the image itself when it has the firmware size
    // (sent from memory), else the file's identity, which it must keep.
    QByteArray image;
    FileIdentity identity;
    // Over USB: the serial number of the chip to send to, or the USB path
    // where it is plugged in (as 1-1.2) for a chip whose serial number is
    // missing or shared; both empty while a single chip is attached (the
    // driver's device 0).
    QString usbSerial;
    QString usbPath;
    QString sha256;         // the image's fingerprint, when known at the start
    // Over a serial port named by its device path: that path, which names
    // the port in messages and the history; empty for COMn.
    QString portName;

    // The job for a file that passed the check.
    static TransferJob checked(const NativePath &path, const ImageCheckResult &check, Port port)
    {
        TransferJob job;
        job.port = port;
        job.path = path;
        job.totalBytes = check.length;
        job.sizeOk = check.sizeOk();
        job.image = check.image;
        job.identity = check.identity;
        return job;
    }
};

struct TransferFailure
{
    enum class Kind {
        PortNotOpened,   // nothing was sent
        UsbDriverMissing,
        UsbNotOpened,    // the USB device could not be opened (the first poll tells)
        UsbChipNotNamed, // several chips answer to the name given: none is opened
        UsbError,        // a poll or a write of the USB device failed
        PortFailed,      // the serial port failed during the transfer
        LineStalled,     // the serial line took nothing for too long
        FileUnreadable,
        FileChanged,
    };
    Kind kind = Kind::PortFailed;
    QString message;     // the whole story, for a message box or standard error
    QString statusLine;  // the short form for the progress line
    qint64 delivered = 0;  // bytes that left the program, as far as it can tell
    // PortNotOpened: why, on which device, and the group that owns it.
    CommError::Kind portError = CommError::Kind::Other;
    QString device;
    QString group;
    bool usb() const
    {
        return kind == Kind::UsbDriverMissing || kind == Kind::UsbNotOpened || kind == Kind::UsbChipNotNamed
            || kind == Kind::UsbError;
    }
    // The port or device never opened: nothing was sent.
    bool nothingOpened() const
    {
        return kind == Kind::PortNotOpened || kind == Kind::UsbDriverMissing || kind == Kind::UsbNotOpened
            || kind == Kind::UsbChipNotNamed;
    }
};

class TransferEngine : public QObject
{
    Q_OBJECT

public:
    static constexpr int ProgrammingSeconds = 21;
    // A serial line that takes no byte for this long while bytes wait has
    // failed; at 19200 baud the whole output buffer leaves in 0.3 s.
    static constexpr int StallLimitMs = 5000;
    // After Stop, a line that takes nothing for this long is not waited for.
    static constexpr int StoppedStallLimitMs = 500;
    // A USB close after the whole image that has not returned in this long
    // is not waited for: the programming wait starts, and the chip is
    // closed in the driver's thread when the call returns.
    static constexpr int UsbCloseLimitMs = 2000;

    TransferEngine(SerialControl &serial, DeclareDLL &usb, Clock &clock, QObject *parent = nullptr);
    ~TransferEngine() override;

    // Tests shorten the programming wait.
    void setTimeScale(double scale) { m_timeScale = scale; }
    // Tests shorten the time after which a serial line counts as stalled.
    void setStallLimits(int runningMs, int stoppedMs)
    {
        m_stallLimitMs = runningMs;
        m_stoppedStallLimitMs = stoppedMs;
    }
    // The owner counts the programming wait itself and calls
    // programmingDone() when it is over; otherwise the engine counts down
    // the ProgrammingSeconds itself. Either way the wait ends only once
    // ProgrammingSeconds have passed on the monotonic clock: a count of
    // timer ticks can be short.
    void setOwnerCountsProgrammingWait(bool on) { m_ownerCountsWait = on; }
    // Tests shorten the time a close after the whole image is waited for.
    void setUsbCloseLimit(int ms) { m_usbCloseLimitMs = ms; }

    // Over USB, the chips attached are first listed in the driver's thread
    // and handed to `check`, which returns an empty failure message to go
    // on and open the chip, or a failure (of kind UsbChipNotNamed) that
    // ends the transfer before anything is opened. None: no list is asked.
    using UsbChipCheck = std::function<TransferFailure(const QList<d2xx::FtdiDevice> &chips)>;
    void setUsbChipCheck(UsbChipCheck check) { m_usbChipCheck = std::move(check); }
    // Lists the chips attached in the driver's thread, after the calls
    // handed over before, and hands them to `answer` on the event loop
    // (never once the engine is gone). For an owner that asks the operator
    // which chip is the machine before it starts a transfer.
    void listUsbChips(std::function<void(const QList<d2xx::FtdiDevice> &chips)> answer);

    // Starts a transfer: reads the clock, reports started(), opens the port
    // or device and, when that worked, reports opened() and goes on from the
    // event loop. A USB device is opened in the driver's thread: opened()
    // follows from the event loop. False when the transfer ended at once (failed() has been
    // reported) or one is already running.
    bool start(const TransferJob &job);

    // Stop: the chunk that follows the current pause is still handed over,
    // then the transfer ends. A whole image already handed over is not
    // stopped. A line that takes nothing is not waited for, nor a USB
    // driver call that has not returned after the stopped-stall limit.
    void stop();
    // Ends everything at once without a report and without touching the
    // port or the device; the owner closes them (the program ends).
    void abandon();
    // The owner's count of the programming wait is over: the transfer
    // finishes now, or when the wait has lasted ProgrammingSeconds.
    void programmingDone();

    bool running() const { return m_state != State::Idle; }
    bool sending() const { return m_state != State::Idle && m_state != State::Programming; }
    bool stopRequested() const { return m_stopRequested; }
    // The whole image is handed over: the machine has it, whether the
    // device is still being closed or the machine programs its flash.
    bool wholeImageHandedOver() const
    {
        return m_state == State::Programming || (m_state == State::Closing && m_reachedEnd);
    }
    double startTime() const { return m_startTime; }
    double elapsed() const;
    qint64 takenBytes() const { return m_taken; }
    qint64 totalBytes() const { return m_job.totalBytes; }
    // The transfer under way, or the last one.
    const TransferJob &job() const { return m_job; }
    // "USB", or the COM name of the serial port.
    QString portName() const;
    // The serial port as the system names it now: its device (the one the
    // port was opened on) and what the system tells of the adapter. Empty
    // over USB.
    PortInfo serialPort() const;
    // Where the system's devices are looked at (/dev, /sys, or a test's
    // stand-ins).
    SerialPlaces places() const { return m_serial.places(); }

signals:
    // The clock runs; nothing is open yet.
    void started(qint64 totalBytes, double elapsed);
    // The port or device is open; chunks follow.
    void opened();
    // A chunk was read from the file; `takenBytes` counts it already.
    void chunkTaken(const QByteArray &chunk, qint64 takenBytes);
    // A chunk was handed over.
    void progress(qint64 takenBytes, qint64 totalBytes, double elapsed);
    // The last chunk is handed over (`reachedEnd`) or Stop ended the loop;
    // a serial port still puts out what it holds.
    void loopEnded(bool reachedEnd);
    // The loop is over and the port or device is closed. `reachedEnd`: the
    // whole file was handed over and has left the program.
    void sendingEnded(bool reachedEnd);
    // The machine programs its flash; `waiting` is false for an image of
    // another size, which the machine does not program (finished follows).
    void programmingStarted(bool waiting);
    void programmingTick(int secondsDone, int secondsInAll);
    void finished(FinishTime time, double elapsed);
    void stopped(qint64 delivered);
    void failed(const TransferFailure &failure);
    // abandon() ended a running transfer.
    void abandoned(qint64 delivered);

private:
    // Listing, Opening, Writing and Closing: a USB driver call runs in its thread.
    enum class State { Idle, Listing, Opening, Pausing, Writing, WaitingForRoom, Draining, Closing, Programming };

    bool usb() const { return m_job.port == TransferJob::Port::Usb; }
    bool beginSending();
    void usbChipsListed(const QList<d2xx::FtdiDevice> &chips);
    void openUsb();
    void usbOpened();
    void usbChunkWritten(DeclareDLL::WriteResult result);
    void chunkHandedOver();
    // Hands `call` to the driver's thread; `report` follows on the loop
    // unless the transfer has ended meanwhile.
    void runUsbCall(State state, std::function<void()> call, std::function<void()> report);
    void giveUpUsbCall();
    // Closes the port or device, then goes on with `next`.
    void closeThen(std::function<void()> next);
    void pauseThenSend();
    void sendNextChunk();
    void serialActivity();
    void checkSerialLine();
    bool lineStalled(int limitMs) const;
    void endOfLoop();
    void finishSending(bool reachedEnd);
    void startProgramming();
    void programmingTimerTick();
    void nextProgrammingTick();
    void waitForTheRestOfTheProgrammingWait();
    qint64 programmingSecondMs() const;
    bool programmingWaitOver() const;
    void finish();
    void stopAtOnce();
    void serialFailed();
    void fail(TransferFailure::Kind kind, const QString &message, const QString &statusLine, qint64 delivered);
    void closeTransport();
    void reset();
    qint64 serialDelivered() const;
    int scaled(int ms) const;

    SerialControl &m_serial;
    DeclareDLL &m_usb;
    Clock &m_clock;
    double m_timeScale = 1.0;
    int m_stallLimitMs = StallLimitMs;
    int m_stoppedStallLimitMs = StoppedStallLimitMs;
    int m_usbCloseLimitMs = UsbCloseLimitMs;
    UsbChipCheck m_usbChipCheck;
    bool m_ownerCountsWait = false;

    TransferJob m_job;
    State m_state = State::Idle;
    // Why the serial port did not open, for the failure that reports it.
    struct OpenError
    {
        CommError::Kind kind = CommError::Kind::Other;
        QString device;
        QString group;
    } m_openError;
    ChunkReader m_reader;
    QByteArray m_chunk;
    double m_startTime = 0;
    qint64 m_taken = 0;       // read from the file
    qint64 m_handedOver = 0;  // given to the port or device
    bool m_stopRequested = false;
    bool m_stopDuringWrite = false;  // Stop came while a chunk was being written
    bool m_transportOpen = false;
    bool m_reachedEnd = false;
    bool m_usbDeviceOpened = false;
    int m_programmingTicks = 0;

    QTimer m_step;         // zero-time pause between chunks
    QTimer m_lineCheck;    // looks at the serial line again
    QTimer m_programming;  // the next whole second of the programming wait
    // After Stop, a USB call that has not returned is not waited for; nor
    // a close after the whole image.
    QTimer m_usbGiveUp;
    quint64 m_transferNumber = 0;  // a report of an earlier transfer's call is not acted on
    UsbCalls m_usbCalls{this};
    QElapsedTimer m_sinceProgrammingStarted;
    QElapsedTimer m_sinceLineMoved;
    qint64 m_lastWaiting = 0;
};
