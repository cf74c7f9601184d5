#pragma once
// The serial communications control: one port, chosen by number, opened
// with a settings string such as "19200,n,8,2".

#include "ports/PortNames.h"
#include "ports/PortStep.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

// Raised by the control when an operation cannot be carried out; what()
// names the port and the reason.
class CommError : public std::runtime_error
{
public:
    // Why a port could not be opened, where the control can tell.
    enum class Kind
    {
        Other,
        Missing,       // no device stands for the port (any more)
        NoPermission,  // the device is there, but the user may not open it
        Busy,          // another program holds the device
    };

    explicit CommError(const std::string &what, Kind kind = Kind::Other, QString device = {}, QString group = {},
                       bool ownRemedy = false)
        : std::runtime_error(what)
        , m_kind(kind)
        , m_device(std::move(device))
        , m_group(std::move(group))
        , m_ownRemedy(ownRemedy)
    {
    }
    Kind kind() const { return m_kind; }
    // The device the port stands for, where known.
    QString device() const { return m_device; }
    // NoPermission: the group that owns the device.
    QString group() const { return m_group; }
    // what() names something in the way that the kind does not tell of, and
    // how to clear it (a lock name taken by something that is no lock
    // file): it is shown whole, not as the kind's usual words.
    bool ownRemedy() const { return m_ownRemedy; }

private:
    Kind m_kind;
    QString m_device;
    QString m_group;
    bool m_ownRemedy = false;
};

class SerialControl
{
public:
    virtual ~SerialControl() = default;

    // Port number n for COMn: COM1..COM9, on Windows up to COM255. Fails
    // while the port is open.
    virtual void setCommPort(int port) = 0;
    virtual int commPort() const = 0;
    // The device the port number stands for, as the port list showed it or
    // the operator chose it: the next open uses this device and no other, and
    // fails when it is gone. Setting the port number forgets it; without one
    // the number is looked up when the port opens. Fails while the port is
    // open.
    virtual void setPortDevice(const QString &device) = 0;
    virtual QString portDevice() const = 0;
    // The name the port goes by in messages when it was named by its device
    // path rather than as COMn.
    virtual void setPortName(const QString &name) { Q_UNUSED(name); }
    // The device set above is known to be gone (its adapter was unplugged):
    // the next open fails as for a missing device without looking, so that
    // another device that has taken its name since is never opened in its
    // place. Setting the device or the port number forgets it.
    virtual void setPortDeviceGone(bool gone) = 0;
    // What the device's node was when the port list showed it
    // (DeviceNode::state()): the next open refuses, as for a device that is
    // gone, a node that is not this one, such as one made anew under its
    // name since. Empty: not known. Setting the device or the port number
    // forgets it.
    virtual void setPortDeviceNode(const QString &node) = 0;
    // "baud,parity,data bits,stop bits", applied at the next open. Fails
    // while the port is open and for a string it cannot understand.
    virtual void setSettings(const QString &settings) = 0;
    virtual QString settings() const = 0;

    // Opening takes the port for exclusive use and fails when it is missing,
    // busy or not permitted; it fails too when the port is already open.
    // A transfer closes only after bytesWaiting() is 0 and drainLine(), or
    // after discardOutput().
    virtual void setPortOpen(bool open) = 0;
    virtual bool portOpen() const = 0;

    // Queues bytes for the line, unchanged and in order. Never waits.
    virtual void output(const QByteArray &bytes) = 0;

    // Bytes handed over that the program or the system still holds.
    virtual qint64 bytesWaiting() const = 0;
    // True when `nextBytes` more can be handed over without running far
    // ahead of the line.
    virtual bool hasRoomFor(int nextBytes) const = 0;
    // Milliseconds the line needs for `bytes` at the applied settings.
    virtual int lineMilliseconds(int bytes) const = 0;
    // Runs `handler` from the event loop whenever bytes moved on towards the
    // line or the port failed; whoever waits for the line looks again then.
    virtual void setActivityHandler(std::function<void()> handler) = 0;
    // Once bytesWaiting() is 0: waits the moment until the last byte has
    // left the port itself. False, with failure() set, when that fails.
    virtual bool drainLine() = 0;
    // Drops what is not yet on the line, before a close that must not wait
    // for it (Stop on a stalled line, a failure, Exit).
    virtual void discardOutput() = 0;
    // Why the open port failed; empty while it works.
    virtual QString failure() const = 0;

    // Where this control finds its devices (and their locks): the one place
    // that whoever lists the ports for it must look as well.
    virtual SerialPlaces places() const = 0;

    // Looking only, for a dry run: whatever opening would change on the way
    // (a stale lock file of another program, where ports keep lock files)
    // stays as it is, and the port is then not opened; staleLockNote() says
    // so after setPortOpen(true).
    virtual void setLookOnly(bool lookOnly) { Q_UNUSED(lookOnly); }
    virtual QString staleLockNote() const { return {}; }
    // Each step of opening, draining and closing is told to `handler`.
    virtual void setStepHandler(PortStepHandler handler) { Q_UNUSED(handler); }

    // "COM3"
    static QString portName(int port) { return QStringLiteral("COM%1").arg(port); }
};
