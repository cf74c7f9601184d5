#pragma once
// One machine flashed on one port: the port's serial control or USB
// driver, a transfer engine and a clock, and each transfer's ending told
// once in one form. Both programs drive their transfers through it: the
// command line with a Machine of its own pieces per port (several flash at
// once in one process, all on the one event loop), the window with one
// Machine on the pieces it keeps, pointed at the port of each Send.

#include "common/Ending.h"
#include "ports/PortNames.h"
#include "ports/PortSpec.h"
#include "ports/PortStep.h"
#include "transfer/TransferEngine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class Clock;
class DeclareDLL;
class FlashHistory;
class HistoryRecorder;
class SerialControl;
class SystemFacts;
namespace d2xx {
class Library;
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
        // NotOpened: refused for permissions or as busy, which a device that
        // has just appeared can be for a moment.
        bool mayOpenSoon = false;
        FinishTime finishTime;     // Finished: as the finish report words it
        TransferFailure failure;   // Failed and NotOpened: what the engine reported
    };

    // The pieces a transfer runs on, kept by an owner that sets them up
    // itself: the window's serial control also serves its port scan and
    // takes the operator's line settings.
    struct Parts
    {
        SerialControl &serial;
        DeclareDLL &usb;
        Clock &clock;
        SerialPlaces places;  // where the serial devices are found
        // With a history, every transfer that opens its port is written
        // there, and the row goes out before anything else hears of the
        // ending (a message box about it waits for the operator).
        FlashHistory *history = nullptr;
        QString program;  // the history's "program" column
    };

    // `port`: "usb" (the only FTDI chip), "usb:SERIAL" (the chip of that
    // serial number), "usb@PATH" (the chip at that USB path) or
    // "COM1".."COM9", as PortSpec reads them; serial devices are found in
    // `deviceFolder`.
    Machine(const QString &port, const QString &deviceFolder, QObject *parent = nullptr);
    // A machine on the owner's pieces; the owner sets up the serial control
    // (port, line settings) and points the machine with setPort().
    Machine(Parts parts, QObject *parent = nullptr);
    ~Machine() override;

    // The port of the next start(); only between transfers.
    void setPort(const PortSpec &port);
    // A machine on its own pieces, named by a COM name: the next start()
    // opens `device`, whatever device the name stands for now (a station
    // keeps a COM name for the place its adapter was plugged in at).
    void pinDevice(const QString &device);
    // The owner has asked the operator which USB chip is the machine, so
    // start() does not refuse a plain "usb" among several chips itself.
    void setOwnerChoosesChip(bool chooses) { m_ownerChoosesChip = chooses; }
    // The recorder of the history given in Parts; none otherwise.
    HistoryRecorder *recorder() const { return m_recorder; }

    QString port() const { return m_port; }
    bool overUsb() const { return m_portSpec.overUsb(); }
    // The serial number of "usb:SERIAL"; empty otherwise.
    QString usbSerial() const { return m_portSpec.serialNumber(); }
    // What is known of the system, to say what stands in the way of a
    // serial port that does not open (none: nothing is said).
    void setSystemFacts(const SystemFacts *facts) { m_facts = facts; }

    // One chip among those `attached`, as --list-ports and the refusal of
    // plain "usb" show it: "usb:A1B2C3D4  FT232R USB UART, serial number
    // A1B2C3D4, USB path 1-1 (0403:6001 at /dev/bus/usb/001/002)"; named by
    // its place where its serial number is missing or shared, and quoted
    // where a shell needs it, as --port takes it.
    static QString usbChipEntry(const d2xx::FtdiDevice &chip, const QList<d2xx::FtdiDevice> &attached);
    // What the port stands for once it is open: the serial device, or the
    // USB chip's node; empty before.
    QString device() const { return m_device; }

    // Starts a transfer. False when it ended at once (ended() was told).
    // Over plain "usb" or "usb:SERIAL" the driver's list of chips is asked
    // first, in the driver's thread: several chips that answer to the name
    // end the transfer before anything is opened.
    bool start(const TransferJob &job);
    // Ctrl+C: a transfer under way stops after its chunk; once the whole
    // image is handed over (the chip still closing, or the programming
    // wait) the wait is given up at once: the machine has the whole image.
    void stop();
    bool running() const;
    bool hasEnded() const { return m_ended; }
    const Ending &ending() const { return m_ending; }
    qint64 totalBytes() const;
    TransferEngine *engine() const { return m_engine.get(); }

signals:
    void opened();
    void progress(qint64 taken, qint64 total, double elapsed);
    // The whole image is on the machine; `waiting`: it programs its flash.
    void programmingStarted(bool waiting);
    void programmingLeft(int seconds);
    void stopping();
    void ended(const Machine::Ending &ending);
    // A step of using the port or USB device (see PortStep).
    void step(const PortStep &step);

private:
    struct OwnParts;
    void connectEngine();
    void end(Ending ending);

    // The pieces of a machine that has its own (declared first: the
    // engine below works on them).
    std::unique_ptr<OwnParts> m_own;
    Parts m_parts;
    QString m_port;
    PortSpec m_portSpec;
    QString m_device;
    QString m_pinnedDevice;
    const SystemFacts *m_facts = nullptr;
    bool m_ownerChoosesChip = false;
    bool m_ended = false;
    Ending m_ending;
    std::unique_ptr<TransferEngine> m_engine;
    HistoryRecorder *m_recorder = nullptr;
};
