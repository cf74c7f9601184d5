#pragma once
// The login session's D-Bus buses, connected once per process, in the
// background: a bus is first probed without blocking (BusProbe), then
// connected in a thread of its own, so that no start, send or stop of a
// transfer ever waits for a bus. A bus that is missing or never answers
// only means that what needs it (a sleep inhibitor, a notification) does
// not happen.

#include <QDBusConnection>
#include <QObject>

#include <functional>

class Bus : public QObject
{
    Q_OBJECT

public:
    enum class Kind { System, Session };

    // The one bus of each kind in this process; probing starts on first use.
    static Bus &system();
    static Bus &session();

    // How long a bus may take to answer before it counts as missing.
    static constexpr int AnswerLimitMs = 3000;

    // Calls `use` with the connected bus, at once if it is connected, else
    // from the event loop when it is (never, if it is missing), as long as
    // `context` lives.
    void whenConnected(QObject *context, std::function<void(const QDBusConnection &)> use);
    bool connected() const { return m_state == State::Connected; }
    QDBusConnection connection() const { return m_connection; }

    // True while a connection is being made in the background: the program
    // must then end without running Qt D-Bus's clean-up, which would wait
    // for that connection.
    static bool connecting();
    // Ends the process with `status` at once when a connection is still
    // being made (after the caller has closed its ports and files);
    // returns otherwise.
    static void exitNowIfConnecting(int status);

    // The address used for a bus of `kind`: the environment's, else the
    // standard place where it exists; empty when there is none.
    static QString addressOf(Kind kind);
    // The program's own session bus is at `address`, whatever the
    // environment says from now on (the window hides a session bus that
    // answers too slowly from Qt, not from itself).
    static void keepSessionAddress(const QString &address);

signals:
    void becameConnected();

private:
    explicit Bus(Kind kind);
    void begin();
    void connectInBackground();

    enum class State { Unknown, Probing, Connecting, Connected, Missing };
    Kind m_kind;
    QString m_address;
    State m_state = State::Unknown;
    QDBusConnection m_connection;
};
