#pragma once
// When the flashing station flashes the machine on a port. Connections are
// not clean: a connector bounces as it goes in, udev gives a new device its
// permissions a moment after it appears, and a machine may drop out for a
// moment after its finish. So:
//  - a machine is ready once its port has been present and unchanged for
//    the settling time;
//  - an open refused for permissions, as busy or (a USB chip) not yet
//    there in the first seconds of a device is tried once more a second
//    later by its machine, by the same rule as in the window
//    (Machine::worthRetrying): the station tells how long the port has been
//    ready, and calls the retry off when the port changes meanwhile;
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
    // How long `port` has been ready for its machine, in milliseconds; -1
    // when nothing is there: the age of the device its machine may try
    // once more.
    qint64 msSinceReady(const QString &port) const;
    // `port` did not open and its machine tries it once more in a moment.
    void retrying(const QString &port);
    // The machine on `port` tries its open once more now.
    void triedAgain(const QString &port);
    // `port` did not open, and is not tried again in a moment: it is tried
    // again when it changes.
    void notOpened(const QString &port);
    // Nothing more is made ready.
    void stop();

signals:
    // Flash the machine on `port` now.
    void ready(const QString &port, const QString &identity);
    void waitingForMachine(const QString &port);
    void waitingForRemoval(const QString &port);
    // The port changed while its machine was about to try it once more:
    // that try is not to be made (the port is made ready anew, or waited for).
    void retryCalledOff(const QString &port);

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
