#pragma once
// One machine flashed on one port, without any window: the port's own
// serial control or USB driver, a transfer engine and a clock, and the
// ending told once in one form. Several machines flash at once in one
// process, each with its own Machine, all on the one event loop.

#include "common/Ending.h"
#include "ports/NamedPort.h"
#include "transfer/TransferEngine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class DeclareDLL;
class MonotonicClock;
class QtSerialControl;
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
    };

    // `port`: "usb" (the only FTDI chip), "usb:SERIAL" (the chip of that
    // serial number), "usb@PATH" (the chip at that USB path) or
    // "COM1".."COM9", as NamedPort reads them; serial devices are found in
    // `deviceFolder`.
    Machine(const QString &port, const QString &deviceFolder, QObject *parent = nullptr);
    ~Machine() override;

    QString port() const { return m_port; }
    bool overUsb() const { return m_named.overUsb(); }
    // The serial number of "usb:SERIAL"; empty otherwise.
    QString usbSerial() const { return m_named.serialNumber(); }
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

    // Starts the transfer. False when it ended at once (ended() was told).
    bool start(const TransferJob &job);
    // Ctrl+C: a transfer under way stops after its chunk; in the programming
    // wait the wait is given up (the machine has the whole image).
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

private:
    void end(Ending ending);

    QString m_port;
    NamedPort m_named;
    QString m_deviceFolder;
    QString m_device;
    const SystemFacts *m_facts = nullptr;
    bool m_ended = false;
    Ending m_ending;
    std::unique_ptr<QtSerialControl> m_serial;
    std::unique_ptr<d2xx::Library> m_library;
    std::unique_ptr<DeclareDLL> m_usb;
    std::unique_ptr<MonotonicClock> m_clock;
    std::unique_ptr<TransferEngine> m_engine;
};
