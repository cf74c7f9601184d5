#pragma once
// When the flashing station flashes the machine on a port. Connections are
// not clean: a connector bounces as it goes in, udev gives a new device its
// permissions a moment after it appears, and a machine may drop out for a
// moment after its finish. So:
//  - a machine is ready once its port has been present and unchanged for
//    the settling time;
//  - an open refused for permissions, as busy or (a USB chip) not yet
//    there in the first seconds of a device is tried once more a second
//    later, by the same rule as in the window (Link::worthRetrying);
//  - a port that never opened is not a machine that failed: it is tried
//    again once it changes (unplugged, its permissions, another device);
//  - after an ending, the next machine is one that appears after a removal
//    that lasted the settling time.
// The station decides; its owner flashes, counts and reports.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>

class PortPresence;
class PortSpec;

class Station : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultSettleMs = 1000;

    Station(std::unique_ptr<PortPresence> presence, int settleMs, QObject *parent = nullptr);
    ~Station() override;

    // Follows `ports`, each waiting for a machine; each is told by its name.
    void watch(const QList<PortSpec> &ports);
    // The transfer on `port` has ended and counts: the next machine is one
    // that comes after this one has gone.
    void machineDone(const QString &port);
    // `port` did not open. `mayOpenSoon`: refused in a way that may clear
    // by itself (see Link::worthRetrying). True when it is tried once more
    // in a moment; otherwise it is tried again when it changes.
    bool notOpened(const QString &port, bool mayOpenSoon);
    // Nothing more is made ready.
    void stop();

signals:
    // Flash the machine on `port` now; `again`: a refused open tried again.
    void ready(const QString &port, const QString &identity, bool again);
    void waitingForMachine(const QString &port);
    void waitingForRemoval(const QString &port);

private:
    struct Port;
    Port *portOf(const QString &name);
    void appeared(const QString &name, const QString &identity);
    void changed(const QString &name, const QString &identity);
    void disappeared(const QString &name);
    void timeUp(Port &port);
    void waitForMachine(Port &port);

    std::unique_ptr<PortPresence> m_presence;
    int m_settleMs;
    bool m_stopped = false;
    std::map<QString, std::unique_ptr<Port>> m_ports;
};
