#pragma once
// One libpq connection to the fleet database, for a thread of its own (the
// sender's, a reader's): libpq's asynchronous calls, every wait for the
// server bounded by a time limit and waited out in short slices
// (SocketWait) that ask whether to stop, so that a server that accepted
// the connection and then stopped answering holds nobody for longer than
// the limit, and a stop ends the wait at once.

#include "fleet/FleetTarget.h"

#include <QList>
#include <QString>

#include <functional>

struct pg_conn;
struct pg_result;

class FleetConnection
{
public:
    enum class Outcome {
        Done,      // connected; or the statement's results came (see result())
        Failed,    // libpq or the server said why: error()
        TimedOut,  // the server said nothing within the limit
        Stopped,   // `stopping` said so
    };

    // `stopping` is asked between the slices of every wait; null: never.
    FleetConnection(const FleetTarget &target, std::function<bool()> stopping = {});
    ~FleetConnection();
    FleetConnection(const FleetConnection &) = delete;
    FleetConnection &operator=(const FleetConnection &) = delete;

    // Connects within the target's connect limit.
    Outcome connect();
    bool isOpen() const { return m_connection != nullptr; }
    // The server dropped the connection (it restarted, an idle limit).
    bool isBroken() const;
    void close();

    // Sends `sql` with `values` (text; a null pointer is SQL NULL) and
    // waits for its results, up to `seconds`; with `fromLastWord` the limit
    // starts again each time the server says something (a long listing
    // comes in many pieces). Done: result() holds the first result that
    // failed, else the last one.
    Outcome exec(const QByteArray &sql, const QList<const char *> &values, int seconds, bool fromLastWord);
    // The statement's result, while this holds it (until the next exec()
    // or close()).
    pg_result *result() const { return m_result; }
    // libpq's own words for what went wrong last.
    QString error() const;

private:
    // 1 ready, 0 past the deadline, -1 stopping or a failed wait.
    template <typename TimePoint>
    int wait(bool reading, TimePoint deadline);
    // What a wait that was not ready (`wait()`'s 0 or -1) makes of the call.
    Outcome ended(int ready) const;
    void clearResult();

    const FleetTarget m_target;
    std::function<bool()> m_stopping;
    pg_conn *m_connection = nullptr;
    pg_result *m_result = nullptr;
};
