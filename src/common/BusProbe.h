#pragma once
// Finds out, within a time limit, whether a D-Bus bus answers: sd-bus (from
// libsystemd) connects, authenticates and says Hello without blocking, and
// the probe drives it from the event loop.
//
// Qt's own connection (QDBusConnection) waits for the bus's answer to Hello
// without a time limit, in a thread that every later bus call of the process
// goes through: a bus that accepts connections and never answers (a stuck
// dbus-daemon, a broken container) would hang the program for good, Exit
// included. So a bus is handed to Qt only after it has answered here.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;
struct sd_bus;

class BusProbe : public QObject
{
    Q_OBJECT

public:
    explicit BusProbe(QObject *parent = nullptr);
    ~BusProbe() override;

    // Starts probing `address` (a D-Bus address such as
    // "unix:path=/run/dbus/system_bus_socket"); answered() or failed()
    // follows, from the event loop, at the latest after `limitMs`. Only
    // local buses ("unix:") are reached: another kind of address would
    // need a name lookup or start a program, either of which may wait.
    void start(const QString &address, int limitMs);

    // For the moment before the program's event loop exists: whether the
    // session bus at `address` answers, all within `limitMs`, everything
    // that Qt's accessibility bridge asks of it when the first widget is
    // made. Qt asks each question waiting without a time limit, so a bus
    // that welcomes a client and then answers late, never or with garbage
    // would hold the window back; such a bus gets a false here.
    static bool answersQtWithin(const QString &address, int limitMs);

signals:
    void answered();
    void failed(const QString &why);

private:
    void step();
    void end(bool ok, const QString &why);

    sd_bus *m_bus = nullptr;  // while probing
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    QTimer m_limit;
};
