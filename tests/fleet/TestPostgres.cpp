/*
 * Runs a throwaway PostgreSQL server for the fleet tests, inside a temporary folder that holds its
 * data, log and Unix socket. binaries locates pg_ctl and initdb, and setUp then initialises a
 * cluster with trust authentication, starts the server and loads the fleet SQL, in that order.
 * start, stop and kill move the server between running and down, with m_running recording which.
 * query and exec open a fresh connection as the admin role for each call. The server runs as
 * nobody when the tests run as root, through setpriv in run.
 */
#include "TestPostgres.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QVersionNumber>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString Admin = QStringLiteral("fleet_admin");

}  // namespace

QString TestPostgres::binaries()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
    if (!onPath.isEmpty()) {
        // The PATH entry is resolved through symlinks, so initdb is looked for beside the real
        // pg_ctl, not beside a wrapper link.
        const QString folder = QFileInfo(QFileInfo(onPath).canonicalFilePath()).absolutePath();
        if (QFileInfo::exists(folder + QStringLiteral("/initdb")))
            return folder;
    }
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The version folders are sorted newest first by version number, so "16" comes before "9" even
    // though a text sort would put it after.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    for (const QString &name : names) {
        const QString folder = versions.filePath(name + QStringLiteral("/bin"));
        if (QFileInfo::exists(folder + QStringLiteral("/pg_ctl")) && QFileInfo::exists(folder + QStringLiteral("/initdb")))
            return folder;
    }
    return {};
}

TestPostgres::TestPostgres()
    : m_base(QDir::tempPath() + QStringLiteral("/fleet-pg-XXXXXX"))
    , m_bin(binaries())
{
}

TestPostgres::~TestPostgres()
{
    stop();
}

QString TestPostgres::socketFolder() const
{
    return m_base.path();
}

QString TestPostgres::conninfo(const QString &user) const
{
    // The host is the socket folder, an absolute path, so libpq connects over the Unix socket. The
    // port still picks the socket file's name.
    return QStringLiteral("host=%1 port=%2 dbname=postgres user=%3").arg(socketFolder()).arg(m_port).arg(user);
}

QString TestPostgres::log() const
{
    QFile file(m_base.filePath(QStringLiteral("log")));
    // Only the last 1500 bytes are kept, which is enough for the latest errors.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(1500)) : QString();
}

bool TestPostgres::run(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_base.path());
    QString command = m_bin + QLatin1Char('/') + program;
    QStringList all = arguments;
    if (::geteuid() == 0) {
        // PostgreSQL refuses root: the server runs as nobody.
        const passwd *nobody = ::getpwnam("nobody");
        // setpriv drops to nobody's user and group IDs, clears the supplementary groups, and then
        // runs the real program with its original arguments.
        all = QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                          QStringLiteral("--clear-groups"), command}
            + arguments;
        command = QStringLiteral("setpriv");
    }
    process.start(command, all);
    // Success needs a normal exit with code 0 within two minutes. The merged output is returned on
    // failure too, followed by Qt's own error text.
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()) + process.errorString();
    return ok;
}

bool TestPostgres::setUp(const QString &fleetSql, QString &error)
{
    if (m_bin.isEmpty() || !m_base.isValid()) {
        error = QStringLiteral("no PostgreSQL binaries or no temporary folder");
        return false;
    }
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        // As root the folder is handed to nobody, so that the server, which runs as nobody, can
        // write its data, log and socket there.
        if (!nobody || ::chown(QFile::encodeName(m_base.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            error = QStringLiteral("cannot give the folder to nobody");
            return false;
        }
    }
    // A free TCP port; the unix socket is in the folder of our own.
    {
        // The probe is closed at the end of the block, and the server takes the port number it was
        // given.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
    }
    QString output;
    // Trust authentication lets each role connect without a password. C locale, UTF8 and no sync
    // keep the cluster predictable and fast to create.
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), m_base.filePath(QStringLiteral("data")), QStringLiteral("-U"), Admin,
              QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
              QStringLiteral("--no-sync")},
             &output)) {
        error = QStringLiteral("initdb: ") + output;
        return false;
    }
    if (!start({}, &error))
        return false;
    QFile sql(fleetSql);
    if (!sql.open(QIODevice::ReadOnly)) {
        error = fleetSql + QStringLiteral(": ") + sql.errorString();
        return false;
    }
    return exec(QString::fromUtf8(sql.readAll()), &error);
}

bool TestPostgres::start(const QStringList &settings, QString *error)
{
    // The socket goes into the private folder and TCP listens only on 127.0.0.1. Extra settings
    // are added as further -c options, for example for a restart with different values.
    QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_base.path()).arg(m_port);
    for (const QString &s : settings)
        options += QStringLiteral(" -c ") + s;
    QString output;
    // With -w and -t 120, pg_ctl returns only once the server accepts connections, or gives up
    // after 120 seconds.
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), m_base.filePath(QStringLiteral("data")), QStringLiteral("-l"),
              m_base.filePath(QStringLiteral("log")), QStringLiteral("-o"), options, QStringLiteral("-w"),
              QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("start")},
             &output)) {
        // The server's log whole on the test's output; the message is shortened there.
        std::fprintf(stderr, "%s\n%s\n", qPrintable(output), qPrintable(log()));
        if (error)
            *error = QStringLiteral("pg_ctl start: ") + output;
        return false;
    }
    m_running = true;
    return true;
}

bool TestPostgres::stop()
{
    if (!m_running)
        return true;
    // m_running is cleared before the stop, so a failed stop is not tried again by the destructor.
    // Immediate mode skips the shutdown checkpoint.
    m_running = false;
    return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_base.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                                          QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

QList<qint64> TestPostgres::serverProcesses() const
{
    QFile pidFile(m_base.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    // The first line of postmaster.pid is the postmaster's process ID.
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    QList<qint64> found{postmaster};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...: the fields after the last ')'.
        const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // The second field after the command is the parent's ID. Children of the postmaster are
        // collected along with it.
        if (after.size() > 1 && after.at(1).toLongLong() == postmaster)
            found << pid;
    }
    return found;
}

bool TestPostgres::kill()
{
    const QList<qint64> processes = serverProcesses();
    if (processes.isEmpty())
        return false;
    // SIGKILL gives the server no chance to clean up, which the tests use to simulate a crash.
    for (const qint64 pid : processes) {
        ::kill(pid_t(pid), SIGKILL);
    }
    // Gone when no process of theirs is left, not even unreaped (the
    // postmaster is reaped by the system, not by us, and a new server
    // takes a postmaster that still has its number for a running one).
    for (int i = 0; i < 1200; ++i) {
        bool alive = false;
        for (const qint64 pid : processes)
            alive = alive || ::kill(pid_t(pid), 0) == 0;
        if (!alive)
            break;
        QThread::msleep(50);
    }
    m_running = false;
    return true;
}

bool TestPostgres::exec(const QString &sql, QString *error) const
{
    QString e;
    query(sql, &e);
    if (error)
        *error = e;
    // An empty error means success, because query clears it whenever the statement worked.
    return e.isEmpty();
}

QList<QStringList> TestPostgres::query(const QString &sql, QString *error) const
{
    QList<QStringList> rows;
    // Each call opens its own connection and closes it before returning, so no session state
    // carries from one call to the next.
    PGconn *connection = PQconnectdb(conninfo(Admin).toUtf8().constData());
    if (PQstatus(connection) != CONNECTION_OK) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(connection));
        PQfinish(connection);
        return rows;
    }
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    // Both a statement with rows and one without count as success. Anything else leaves the error
    // text and returns no rows.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        if (error)
            *error = QString::fromUtf8(PQresultErrorMessage(result));
    } else {
        if (error)
            error->clear();
        for (int r = 0; r < PQntuples(result); ++r) {
            QStringList row;
            for (int c = 0; c < PQnfields(result); ++c)
                row << QString::fromUtf8(PQgetvalue(result, r, c));
            rows << row;
        }
    }
    PQclear(result);
    PQfinish(connection);
    return rows;
}
