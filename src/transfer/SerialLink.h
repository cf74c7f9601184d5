#pragma once
// A machine on a serial port: COM1..COM9 or a serial device named by its
// path, at 19200 baud 8N2, through the serial control.
//
// The control queues a chunk without waiting; the next one is handed over
// only when the program's buffer and the system's output queue have room
// for it, and before the close everything handed over goes out on the line.
// Those waits are woken by the port's own notifications and by timers; a
// line that takes nothing for the stall limit has failed.

#include "ports/PortSpec.h"
#include "transfer/Link.h"

#include <QElapsedTimer>
#include <QTimer>

#include "transfer/Links.h"

class DeviceMonitor;
class SerialControl;
class SerialObstacles;

class SerialLink : public Link
{
    Q_OBJECT

public:
    // The line every transfer uses: 19200 baud, no parity, 8 data bits, 2
    // stop bits.
    static inline const QString LineSettings = QStringLiteral("19200,n,8,2");

    // Points `control` at COM `number`, on the `device` the port list
    // showed for it (empty: the one the number stands for when it opens),
    // with the line settings. The one set-up of the line, for the window's
    // own choice of port as for a transfer of the command line.
    static void setUpLine(SerialControl &control, int number, const QString &device = {});

    // The COM ports, then serial devices with a stable path but no COM
    // name (beyond COM9), named by that path, as --list-ports shows them
    // (see Links::listAll).
    static QList<Links::Listed> listing(const SerialPlaces &places, bool look);

    // A transfer to `port` (a COM name or a device path) over `control`.
    // `pinnedDevice`: a COM name whose transfer opens this device, whatever
    // the name stands for now. A control that already stands for the COM
    // port with the line settings keeps its own choice of device.
    // `obstacles`: what stands in a port's way on this system (none: nothing
    // is said of it).
    SerialLink(SerialControl &control, const PortSpec &port, const SerialPlaces &places,
               const QString &pinnedDevice = {}, const DeviceMonitor *monitor = nullptr,
               const SerialObstacles *obstacles = nullptr, QObject *parent = nullptr);
    ~SerialLink() override;

    QString portName() const override;
    void open(qint64 totalBytes) override;
    void write(const QByteArray &chunk) override;
    void waitForRoom() override;
    void finish(bool wholeImage) override;
    void closeNow() override;
    void stop() override;
    void abandon() override;
    qint64 delivered() const override;
    bool isOpen() const override { return m_open; }
    QString device() const override;
    QString historyDevice() const override;
    QStringList obstacles(const TransferFailure &failure) const override;
    bool mayOpenSoon(const TransferFailure &failure) const override;
    void probe() override;

private:
    enum class Waiting { Nothing, ForRoom, ForDrain };

    void setUp();
    // The port's entry as the system shows it now, on the device it was
    // opened on.
    PortInfo serialPort() const;
    void activity();
    void checkLine();
    bool lineStalled(int limitMs) const;
    void stopAtOnce();
    void portFailed();
    void fail(TransferFailure failure);
    void close();

    SerialControl &m_control;
    PortSpec m_port;
    SerialPlaces m_places;
    QString m_pinnedDevice;
    const DeviceMonitor *m_monitor = nullptr;
    const SerialObstacles *m_obstacles = nullptr;
    qint64 m_totalBytes = 0;
    qint64 m_handedOver = 0;
    bool m_open = false;
    bool m_stopRequested = false;
    Waiting m_waiting = Waiting::Nothing;
    QTimer m_lineCheck;  // looks at the line again
    QElapsedTimer m_sinceLineMoved;
    qint64 m_lastWaiting = 0;
};
