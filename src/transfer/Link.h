#pragma once
// A link: how bytes reach a machine on one kind of port. The engine drives
// a transfer through this contract alone, so it knows no port kind; each
// kind is a file pair (SerialLink, UsbLink), chosen in one place from the
// port the operator named (Links::make).
//
// Every step is asked for and answered with a signal: a link may do its
// work at once (a serial port queues a chunk without waiting) and answer
// from inside the call, or in a thread of its own (a USB chip's driver
// calls) and answer later from the event loop. So whoever asks does
// nothing after the call that may already have been answered.
//
//   open()            -> opened()          or failed() (nothing opened)
//   write(chunk)      -> written()         or failed()
//   waitForRoom()     -> ready()           or failed()
//   finish()          -> [draining()] closed()  or failed()
//   stop()            -> gaveUp(delivered) when the link takes nothing more
//
// A failure closes the link; after it, after closed() and after gaveUp()
// the link reports nothing more for this transfer.
//
// What a link tells beyond its transfer (what stands in the way of an open,
// whether a refused open may clear by itself, the history's device, a look
// at the port) has answers here that fit any kind; a kind that knows more
// tells more.

#include "ports/PortNames.h"
#include "ports/PortStep.h"
#include "transfer/TransferFailure.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Link : public QObject
{
    Q_OBJECT

public:
    // How long a link waits for a line or a chip that takes nothing, in
    // milliseconds; tests shorten them.
    struct Limits
    {
        // A line that takes no byte for this long while bytes wait has
        // failed; at 19200 baud the whole output buffer leaves in 0.3 s.
        int stallMs = 5000;
        // After Stop, a line or a driver call that takes nothing for this
        // long is not waited for.
        int stoppedStallMs = 500;
        // A close after the whole image that has not returned in this long
        // is not waited for: the machine has every byte. A close after a
        // failure is given as long, then the failure is told without it.
        int closeMs = 2000;
    };

    using QObject::QObject;
    ~Link() override = default;

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // The name of the port in reports and the history: "COM3", "USB", a
    // device path.
    virtual QString portName() const = 0;

    // Opens the port or the device for a transfer of `totalBytes`.
    virtual void open(qint64 totalBytes) = 0;
    // Hands one chunk over. The link keeps its own count of what it took.
    virtual void write(const QByteArray &chunk) = 0;
    // Reports ready() once the next chunk can be handed over without running
    // far ahead of the line.
    virtual void waitForRoom() = 0;
    // The last chunk is handed over, or Stop ended the loop: everything
    // handed over goes out, then the link closes. `wholeImage`: the machine
    // gets every byte, so a close that hangs is not waited for long.
    virtual void finish(bool wholeImage) = 0;
    // Closes at once, dropping what has not gone out (the file failed); no
    // report follows.
    virtual void closeNow() = 0;
    // Stop was asked: a line or a call that takes nothing is waited for no
    // longer than the stopped-stall limit, then gaveUp() follows.
    virtual void stop() = 0;
    // The program ends: let go of everything at once, without reports; a
    // call under way in a thread closes the device when it returns.
    virtual void abandon() = 0;

    // Bytes handed over that have left the program, as far as it can tell.
    virtual qint64 delivered() const = 0;
    // Open, or a call under way that will leave it open.
    virtual bool isOpen() const = 0;

    // What the port reached once open: the serial device, or the USB chip,
    // as the reports name it ("/dev/ttyUSB0", "USB chip A1B2C3D4").
    virtual QString device() const = 0;
    // The same for the history's device column, with what the system tells
    // of it ("/dev/ttyUSB0, serial number A1B2C3"); device() unless a kind
    // knows more.
    virtual QString historyDevice() const { return device(); }

    // What stands in the way of an open that failed, one sentence each;
    // none unless a kind knows more: the failure itself says why.
    virtual QStringList obstacles(const TransferFailure &failure) const;
    // Whether an open refused as `failure` may succeed a moment later (the
    // machine tries it once more, see Machine::worthRetrying); never unless
    // a kind knows when.
    virtual bool mayOpenSoon(const TransferFailure &failure) const;

    // Looks whether a transfer could open the port now, without sending
    // a byte or changing anything: probed() tells the device and, when it
    // could not, why (empty when it could; with what stands in the way, as
    // obstacles() tells it) and a note worth telling. Unless a kind
    // looks without opening, the port is opened as for a transfer of
    // nothing and closed again at once.
    virtual void probe();

signals:
    void opened();
    void written();
    void ready();
    // finish(): what the port still holds goes out on the line now.
    void draining();
    void closed();
    void gaveUp(qint64 delivered);
    void failed(const TransferFailure &failure);
    void probed(const QString &device, const QString &problem, const QString &note);
    // A step of using the port or the chip, for --verbose.
    void step(const PortStep &step);

private:
    Limits m_limits;
};
