#pragma once
// Finds out, without ever blocking, whether a D-Bus bus answers: connects to
// its socket, authenticates and says Hello, all from the event loop, within
// a time limit.
//
// Qt's own connection (QDBusConnection) waits for the bus's answer to Hello
// without a time limit, in a thread that every later bus call of the process
// goes through: a bus that accepts connections and never answers (a stuck
// dbus-daemon, a broken container) would hang the program for good, Exit
// included. So a bus is handed to Qt only after it has answered here.

#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

class BusProbe : public QObject
{
    Q_OBJECT

public:
    explicit BusProbe(QObject *parent = nullptr);
    ~BusProbe() override;

    // Starts probing `address` (a D-Bus address such as
    // "unix:path=/run/dbus/system_bus_socket"); answered() or failed()
    // follows, at the latest after `limitMs`.
    void start(const QString &address, int limitMs);

    // The socket path of a D-Bus address that this probe understands
    // ("unix:path=" and "unix:abstract=", the first of several); empty
    // otherwise. An abstract name starts with a NUL character.
    static QByteArray socketOf(const QString &address);

    // The same probe, waiting for its answer: for the moment before the
    // program's event loop exists (Qt's own accessibility bridge connects
    // to the session bus as soon as the first widget is made).
    static bool answersWithin(const QString &address, int limitMs);

signals:
    void answered();
    void failed(const QString &why);

private:
    void readable();
    void end(bool ok, const QString &why);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_limit;
    QByteArray m_input;
    bool m_authenticated = false;
};
