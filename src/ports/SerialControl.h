#pragma once
// The serial communications control: one port, chosen by number, opened
// with a settings string such as "19200,n,8,2".

#include <QByteArray>
#include <QString>
#include <stdexcept>

// Raised by the control when an operation cannot be carried out; what()
// names the port and the reason.
class CommError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SerialControl
{
public:
    virtual ~SerialControl() = default;

    // Port number 1..9 for COM1..COM9. Fails while the port is open.
    virtual void setCommPort(int port) = 0;
    virtual int commPort() const = 0;
    // "baud,parity,data bits,stop bits", applied at the next open. Fails
    // while the port is open and for a string it cannot understand.
    virtual void setSettings(const QString &settings) = 0;
    virtual QString settings() const = 0;

    // Opening takes the port for exclusive use and fails when it is missing,
    // busy or not permitted; it fails too when the port is already open.
    // Closing while open lets go of the port at once, dropping what is not
    // yet on the line (see drainAndClose()).
    virtual void setPortOpen(bool open) = 0;
    virtual bool portOpen() const = 0;

    // Queues bytes for the line, unchanged and in order.
    virtual void output(const QByteArray &bytes) = 0;

    // Serves events until the port can take `nextBytes` more without running
    // far ahead of the line. False when the port failed or was closed.
    virtual bool waitForRoom(int nextBytes) = 0;
    // Serves events until every queued byte is on the line, then closes the
    // port. False when the port failed before that.
    virtual bool drainAndClose() = 0;
    // Why the open port failed; empty while it works.
    virtual QString failure() const = 0;

    // "COM3"
    static QString portName(int port) { return QStringLiteral("COM%1").arg(port); }
};
