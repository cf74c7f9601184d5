#pragma once
// Ships the station's record to the fleet database: a thread of its own
// reads the rows the fleet has not acknowledged from the local database
// (Outbox), oldest first, sends them in batches with
//
//   INSERT INTO flashes (...) VALUES (...), (...) ON CONFLICT (station, local_id) DO NOTHING
//
// (one statement: one transaction) and marks them shipped only after the
// server answered that it committed them. A server that is down, slow,
// restarted or refusing loses nothing (the rows wait in the outbox) and
// duplicates nothing (a batch whose answer was lost goes again and is
// stored once). The thread never holds anyone up: transfers and the event
// loop only post to it (wake()), connecting has the target's time limit
// and each statement the answer limit, both waited out in slices that see
// a stop.
//
// It sends when woken (wakeAll(), which the history calls after it wrote a
// row), every idle period (rows another program wrote), and after a
// failure again after a back-off that doubles up to its most. One program
// per computer sends (SenderLease); the others report what waits.
//
// What it meets is reported from the owner's thread: statusChanged() with
// the rows waiting and since when, trouble() once for each new reason
// (however often it is met again), recovered() when rows go again.

#include "fleet/FleetTarget.h"

#include <QObject>
#include <QString>

#include <memory>

struct FleetOptions
{
    int batch = 500;              // rows in one statement
    int idleMs = 5000;            // between looks at the outbox when nothing wakes the sender
    int backoffFirstMs = 2000;    // after the first failure
    int backoffMostMs = 60000;    // the back-off doubles up to this
    int answerSeconds = 30;       // a statement's whole time, from sending it to its answer
};

struct FleetStatus
{
    qint64 waiting = 0;  // rows of this computer not yet in the fleet database
    QString since;       // when the oldest of them started (as the record writes it)
    QString reason;      // why they wait, while they do; empty when rows go
    bool sending = false;  // this program holds the computer's lease and sends
    qint64 shipped = 0;  // rows this sender had acknowledged
    int failures = 0;    // attempts in a row that failed (0 once rows go again)
    bool looked = false; // the outbox was looked at at least once
};
Q_DECLARE_METATYPE(FleetStatus)

class FleetSender : public QObject
{
    Q_OBJECT

public:
    // `folder`: the history's folder (history.sqlite, the lease).
    FleetSender(const FleetTarget &target, const QString &folder, const FleetOptions &options = {},
                QObject *parent = nullptr);
    // Asks the thread to stop and waits a moment for it; a thread still
    // inside a system call it cannot leave (a host name lookup) ends by
    // itself later, holding nothing of this object.
    ~FleetSender() override;

    // How long a program that ends gives its sender for the rows it wrote.
    static constexpr int ExitWaitMs = 3000;

    void start();
    // For the end of a program that was not interrupted: looks at the
    // outbox now and waits up to `msecs` until nothing waits, the fleet
    // database refused, or another program sends. True when nothing waits.
    bool finish(int msecs);
    // Look at the outbox now (a row was written). Any thread; never waits.
    void wake();
    // Wakes every sender of this program: for the history's writer, after
    // its insert. Any thread; never waits.
    static void wakeAll();

    FleetStatus status() const;
    QString target() const { return m_target.shown; }

signals:
    void statusChanged(const FleetStatus &status);
    void trouble(const QString &reason);
    void recovered();

private:
    struct Shared;
    friend struct FleetSenderThread;

    FleetTarget m_target;
    QString m_folder;
    FleetOptions m_options;
    std::shared_ptr<Shared> m_shared;
    bool m_started = false;
};
