#pragma once
// A PostgreSQL server of the test's own: initdb and pg_ctl of the system's
// PostgreSQL into a temporary folder, listening on a unix socket in that
// folder (and, when asked, on TCP at 127.0.0.1), with the fleet's table
// from docs/fleet.sql. As root the server runs as the user nobody, since
// PostgreSQL refuses to run as root. The server is stopped when the object
// goes, also when a test failed.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TestPostgres
{
public:
    // The folder of initdb and pg_ctl (PATH first, then Debian's
    // /usr/lib/postgresql/VERSION/bin, newest first); empty when missing.
    static QString binaries();

    TestPostgres();
    ~TestPostgres();

    // Makes the cluster, starts it and applies `fleetSql`. False with
    // `error` set when any step failed.
    bool setUp(const QString &fleetSql, QString &error);
    // Starts the server again; `settings` as -c NAME=VALUE.
    bool start(const QStringList &settings = {}, QString *error = nullptr);
    bool stop();
    bool running() const { return m_running; }
    // SIGKILL to the server and all its processes at once, as a crash.
    bool kill();

    QString socketFolder() const;
    int port() const { return m_port; }
    // A connection string for `user` (an administrator: "fleet_admin").
    QString conninfo(const QString &user) const;
    // Runs `sql` as the administrator; the rows of its last result.
    QList<QStringList> query(const QString &sql, QString *error = nullptr) const;
    // Runs `sql` as the administrator; false (with `error`) on failure.
    bool exec(const QString &sql, QString *error = nullptr) const;

    QString log() const;

private:
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    QList<qint64> serverProcesses() const;

    QTemporaryDir m_base;
    QString m_bin;
    int m_port = 0;
    bool m_running = false;
};
