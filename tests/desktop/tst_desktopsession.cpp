// The desktop side of a transfer against python3-dbusmock: a mock logind on a
// private system bus and a mock notification server on a private session bus,
// both started here. The process's own bus addresses lead nowhere (see
// CMakeLists.txt), so nothing here reaches the machine's real buses.

#include "TestSupport.h"
#include "common/Texts.h"
#include "common/BusProbe.h"
#include "desktop/DBusDesktopSession.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString Python = QStringLiteral(DBUSMOCK_PYTHON);
const QString Install = QStringLiteral("apt-get install python3-dbusmock dbus-daemon");
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// A python program run with both bus addresses set, until the test ends.
struct Service
{
    QProcess process;

    void start(const QStringList &arguments, const QString &systemBus, const QString &sessionBus)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(Python, arguments);
    }

    ~Service()
    {
        process.terminate();
        process.waitForFinished();
    }
};

// A bus that takes every connection and never says a word, as a stuck
// dbus-daemon does.
struct SilentBus
{
    int listener = -1;
    QList<int> held;  // the connections taken
    std::unique_ptr<QSocketNotifier> notifier;

    // The bus's address; empty when it could not be made.
    QString start(const QString &folder)
    {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/silent_bus"));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            return {};
        ::unlink(path.constData());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener, 64) != 0)
            return {};
        notifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
            for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
                held.append(fd);
        });
        return QStringLiteral("unix:path=") + QFile::decodeName(path);
    }

    ~SilentBus()
    {
        notifier.reset();
        for (int fd : held)
            ::close(fd);
        if (listener >= 0)
            ::close(listener);
    }
};

struct LauncherUpdate
{
    QString sender;  // the unique bus name of the connection that sent it
    QString app;
    double progress;
    bool visible;
    bool operator==(const LauncherUpdate &o) const
    {
        return sender == o.sender && app == o.app && qFuzzyCompare(progress + 1, o.progress + 1) && visible == o.visible;
    }
};

const QString AppUri = QStringLiteral("application://example.quivex.FlashFirmware.desktop");

struct Notification
{
    QString appName, icon, summary, body;
};

}  // namespace

namespace QTest {
template<>
char *toString(const LauncherUpdate &u)
{
    return qstrdup(
        QStringLiteral("(%1, %2, %3, %4)").arg(u.sender, u.app).arg(u.progress).arg(u.visible).toUtf8().constData());
}
}  // namespace QTest

class tst_DesktopSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endings_data();
    void endings();
    void endingBeforeLogindAnswers();
    void commandLine_keepsTheComputerAwakeWhileItSends();
    void notificationShowsTextAsItIs_data();
    void notificationShowsTextAsItIs();
    void hungServicesDoNotHoldTheCaller();
    void withoutBuses();
    void busProbe_data();
    void busProbe();
    void commandLine_sendsAtOnceWithSilentBuses();

public slots:
    void launcherUpdated(const QString &app, const QVariantMap &properties, const QDBusMessage &message)
    {
        m_launcher.append({message.service(), app, properties.value(QStringLiteral("progress")).toDouble(),
                           properties.value(QStringLiteral("progress-visible")).toBool()});
    }

private:
    QList<QStringList> inhibitors();
    QList<Notification> notifications();
    QList<LauncherUpdate> launcherUpdatesFrom(const QDBusConnection &connection) const;
    void mockCall(const QString &method, const QVariantList &arguments = {});

    QTemporaryDir m_dir;
    PrivateBus m_systemBusDaemon, m_sessionBusDaemon;
    Service m_logind, m_notificationServer;
    QDBusConnection m_system{QString()};
    QDBusConnection m_session{QString()};
    QList<LauncherUpdate> m_launcher;
};

void tst_DesktopSession::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess probe;
    probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QFAIL(qPrintable(QStringLiteral("python3-dbusmock is missing for %1: %2").arg(Python, Install)));

    QString error = m_systemBusDaemon.start(m_dir.path(), QStringLiteral("system"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = m_sessionBusDaemon.start(m_dir.path(), QStringLiteral("session"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_system = QDBusConnection::connectToBus(m_systemBusDaemon.address, QStringLiteral("system"));
    m_session = QDBusConnection::connectToBus(m_sessionBusDaemon.address, QStringLiteral("session"));
    QVERIFY(m_system.isConnected());
    QVERIFY(m_session.isConnected());

    const QString system = m_systemBusDaemon.address, session = m_sessionBusDaemon.address;
    m_logind.start({QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                    QStringLiteral("logind")},
                   system, session);
    m_notificationServer.start({QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                                QStringLiteral("notification_daemon")},
                               system, session);
    QTRY_VERIFY_WITH_TIMEOUT(m_system.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")),
                             30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_session.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")), 30000);

    // The docks' side: a connection of its own, listening to any sender.
    QDBusConnection dock = QDBusConnection::connectToBus(session, QStringLiteral("dock"));
    QVERIFY(dock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                         QStringLiteral("Update"), this, SLOT(launcherUpdated(QString, QVariantMap, QDBusMessage))));
}

// (what, who, why, mode) of every inhibitor the mock logind holds.
QList<QStringList> tst_DesktopSession::inhibitors()
{
    const QDBusMessage reply = m_system.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors")));
    QList<QStringList> list;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << "ListInhibitors:" << reply.errorMessage();
        return list;
    }
    const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString what, who, why, mode;
        uint uid, pid;
        array.beginStructure();
        array >> what >> who >> why >> mode >> uid >> pid;
        array.endStructure();
        list.append({what, who, why, mode});
    }
    array.endArray();
    return list;
}

// Every Notify the mock server has taken since its calls were last cleared.
QList<Notification> tst_DesktopSession::notifications()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       NotificationsPath, MockInterface,
                                                       QStringLiteral("GetMethodCalls"));
    call << QStringLiteral("Notify");
    const QDBusMessage reply = m_session.call(call);
    QList<Notification> list;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << "GetMethodCalls:" << reply.errorMessage();
        return list;
    }
    const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        qulonglong time;
        QVariantList args;
        array.beginStructure();
        array >> time >> args;
        array.endStructure();
        list.append({args.value(0).toString(), args.value(2).toString(), args.value(3).toString(),
                     args.value(4).toString()});
    }
    array.endArray();
    return list;
}

QList<LauncherUpdate> tst_DesktopSession::launcherUpdatesFrom(const QDBusConnection &connection) const
{
    QList<LauncherUpdate> list;
    for (const LauncherUpdate &update : m_launcher)
        if (update.sender == connection.baseService())
            list.append(update);
    return list;
}

void tst_DesktopSession::mockCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       NotificationsPath, MockInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = m_session.call(call);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// Every ending lets the computer sleep again and clears the launcher entry;
// a notification only for a complete or failed transfer while the window is
// not active.
void tst_DesktopSession::endings_data()
{
    QTest::addColumn<bool>("exit");
    QTest::addColumn<DesktopSession::Ending>("ending");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("windowInactive");
    QTest::addColumn<bool>("notified");

    const QString finished = QStringLiteral("Finished in 171.0 seconds!");
    const QString failed = Texts::transferFailedAt(4096, 262404);
    using E = DesktopSession::Ending;
    QTest::newRow("finished, window active") << false << E::Finished << finished << false << false;
    QTest::newRow("finished, window inactive") << false << E::Finished << finished << true << true;
    QTest::newRow("failed, window active") << false << E::Failed << failed << false << false;
    QTest::newRow("failed, window inactive") << false << E::Failed << failed << true << true;
    QTest::newRow("stopped, window inactive") << false << E::Stopped << QString(Texts::AbortedByUser) << true << false;
    QTest::newRow("exit") << true << E::Stopped << QString() << false << false;
}

void tst_DesktopSession::endings()
{
    QFETCH(bool, exit);
    QFETCH(DesktopSession::Ending, ending);
    QFETCH(QString, text);
    QFETCH(bool, windowInactive);
    QFETCH(bool, notified);
    mockCall(QStringLiteral("ClearCalls"));
    const QList<QStringList> held = {
        {QStringLiteral("sleep:shutdown:idle"), Texts::AppTitle, Texts::KeepAwakeReason, QStringLiteral("block")}};

    // A session bus connection of this row's own, so that a late signal of an
    // earlier row is told apart.
    QDBusConnection sessionBus = QDBusConnection::connectToBus(
        m_sessionBusDaemon.address, QStringLiteral("row ") + QLatin1String(QTest::currentDataTag()));
    QVERIFY(sessionBus.isConnected());
    const QString us = sessionBus.baseService();
    DBusDesktopSession session(m_system, sessionBus);
    session.hold();
    QTRY_COMPARE(inhibitors(), held);

    for (int percent : {0, 0, 10, 10, 55, 100})
        session.progress(percent);
    const QList<LauncherUpdate> shown = {{us, AppUri, 0.0, true}, {us, AppUri, 0.1, true}, {us, AppUri, 0.55, true},
                                         {us, AppUri, 1.0, true}};
    QTRY_COMPARE(launcherUpdatesFrom(sessionBus), shown);
    // Everything is sent and the machine programs its flash: still held.
    QCOMPARE(inhibitors(), held);

    if (exit)
        session.release();
    else
        session.transferEnded(ending, text, windowInactive);
    QTRY_COMPARE(inhibitors(), QList<QStringList>());
    QTRY_COMPARE(launcherUpdatesFrom(sessionBus).size(), shown.size() + 1);
    const LauncherUpdate cleared = launcherUpdatesFrom(sessionBus).last();
    QCOMPARE(cleared.app, AppUri);
    QVERIFY(!cleared.visible);

    // One connection's calls arrive in order: once this one is in, an earlier one is too.
    const QString last = QStringLiteral("last one");
    session.transferEnded(DesktopSession::Ending::Failed, last, true);
    QTRY_VERIFY(!notifications().isEmpty() && notifications().last().body == last);
    const QList<Notification> seen = notifications();
    QCOMPARE(seen.size(), notified ? 2 : 1);
    if (notified) {
        QCOMPARE(seen.first().body, text);
        QCOMPARE(seen.first().appName, Texts::AppTitle);
        QCOMPARE(seen.first().summary, Texts::AppTitle);
        QCOMPARE(seen.first().icon, QStringLiteral("flash-firmware"));
    }
}

// A transfer that ends before logind has answered leaves no inhibitor behind,
// and the next transfer takes a new one.
void tst_DesktopSession::endingBeforeLogindAnswers()
{
    DBusDesktopSession session(m_system, m_session);
    session.hold();
    session.transferEnded(DesktopSession::Ending::Stopped, QString(), false);
    // The test's calls go out on the same connection after the request, so
    // logind has seen it by the time it answers them.
    QTRY_COMPARE(inhibitors().size(), 0);

    session.hold();
    QTRY_COMPARE(inhibitors().size(), 1);
    session.hold();  // already held: not a second one
    QCOMPARE(inhibitors().size(), 1);
    session.release();
    QTRY_COMPARE(inhibitors().size(), 0);
}

// Paths and system messages in the text show as they are, whether or not the
// server reads the body as markup.
void tst_DesktopSession::notificationShowsTextAsItIs_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::newRow("server reads markup") << QStringLiteral("['body', 'body-markup']")
                                         << QStringLiteral("Cannot read &quot;/tmp/R&amp;D/&lt;b&gt;.bin&quot;");
    QTest::newRow("server shows plain text") << QStringLiteral("['body']")
                                             << QStringLiteral("Cannot read \"/tmp/R&D/<b>.bin\"");
}

void tst_DesktopSession::notificationShowsTextAsItIs()
{
    QFETCH(QString, capabilities);
    QFETCH(QString, body);
    mockCall(QStringLiteral("AddMethod"), {QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("GetCapabilities"), QString(), QStringLiteral("as"),
                                           QStringLiteral("ret = ") + capabilities});
    mockCall(QStringLiteral("ClearCalls"));

    DBusDesktopSession session(m_system, m_session);
    session.transferEnded(DesktopSession::Ending::Failed, QStringLiteral("Cannot read \"/tmp/R&D/<b>.bin\""), true);
    QTRY_COMPARE(notifications().size(), 1);
    QCOMPARE(notifications().first().body, body);
}

// A logind or notification server that never answers holds up neither the
// caller nor the next transfer. (A call that waited for them would take the
// 25 s D-Bus reply time-out.)
void tst_DesktopSession::hungServicesDoNotHoldTheCaller()
{
    PrivateBus bus;
    QString error = bus.start(m_dir.path(), QStringLiteral("hung"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Service silent;
    silent.start({QStringLiteral("-c"),
                  QStringLiteral("import dbus, sys, time\n"
                                 "bus = dbus.bus.BusConnection(sys.argv[1])\n"
                                 "bus.request_name('org.freedesktop.login1')\n"
                                 "bus.request_name('org.freedesktop.Notifications')\n"
                                 "time.sleep(600)\n"),
                  bus.address},
                 bus.address, bus.address);
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address, QStringLiteral("hung"));
    QTRY_VERIFY_WITH_TIMEOUT(connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")),
                             30000);

    QElapsedTimer clock;
    clock.start();
    {
        DBusDesktopSession session(connection, connection);
        for (int transfer = 0; transfer < 2; ++transfer) {
            session.hold();
            session.progress(50);
            QTest::qWait(100);  // the window's event loop runs on
            session.transferEnded(DesktopSession::Ending::Finished, QStringLiteral("Finished in 1.0 seconds!"), true);
        }
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
    QDBusConnection::disconnectFromBus(QStringLiteral("hung"));
}

// flash-firmware-cli takes the same block while it holds a port, and lets it
// go when it ends (here by Ctrl+C on a line that has stopped taking bytes).
void tst_DesktopSession::commandLine_keepsTheComputerAwakeWhileItSends()
{
    DeviceFolder devices;
    PtyPeer &machine = devices.addPort(3);
    machine.setReading(false);
    QTemporaryDir files;
    const QString image = makeImageFile(files, 262404);
    QCOMPARE(inhibitors(), QList<QStringList>());

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBusDaemon.address);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBusDaemon.address);
    env.insert(QStringLiteral("FLASH_FIRMWARE_DEVICE_DIR"), devices.path());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(CLI_PROGRAM), {QStringLiteral("--port"), QStringLiteral("COM3"), image});
    QVERIFY(cli.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(
        inhibitors(),
        (QList<QStringList>{{QStringLiteral("sleep:shutdown:idle"), Texts::AppTitle, Texts::KeepAwakeReason,
                             QStringLiteral("block")}}),
        10000);
    QCOMPARE(cli.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 6);
    QTRY_COMPARE(inhibitors(), QList<QStringList>());
}

// With no bus at all every call returns at once and says nothing.
void tst_DesktopSession::withoutBuses()
{
    QVERIFY(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS").contains(QStringLiteral("/nonexistent/")));
    QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("/nonexistent/")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    DBusDesktopSession session;
    session.hold();
    session.progress(40);
    session.transferEnded(DesktopSession::Ending::Failed, QStringLiteral("failed"), true);
    session.hold();
    QTest::qWait(100);
    session.release();
}

// A bus counts as there only when it answers the greeting, within the limit.
void tst_DesktopSession::busProbe_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("answers");
    QTest::newRow("a working bus") << m_sessionBusDaemon.address << true;
    QTest::newRow("a bus that never answers") << QStringLiteral("silent") << false;
    QTest::newRow("nothing at the path") << QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("none"))
                                         << false;
    QTest::newRow("not a local bus") << QStringLiteral("tcp:host=localhost,port=1") << false;
    QTest::newRow("no address") << QString() << false;
}

void tst_DesktopSession::busProbe()
{
    QFETCH(QString, address);
    QFETCH(bool, answers);
    SilentBus silent;
    if (address == QLatin1String("silent")) {
        address = silent.start(m_dir.path());
        QVERIFY(!address.isEmpty());
    }
    const int limitMs = 1500;

    BusProbe probe;
    QSignalSpy answered(&probe, &BusProbe::answered);
    QSignalSpy failed(&probe, &BusProbe::failed);
    QElapsedTimer clock;
    clock.start();
    probe.start(address, limitMs);
    QTRY_VERIFY_WITH_TIMEOUT(answered.size() + failed.size() == 1, limitMs + 2000);
    QCOMPARE(answered.size(), answers ? 1 : 0);
    QVERIFY(clock.elapsed() < limitMs + 1000);
    QTest::qWait(limitMs / 3);  // no second ending
    QCOMPARE(answered.size() + failed.size(), 1);

    // The waiting form, for the moment before the event loop runs. The
    // silent bus is still taken care of: its connections wait in the
    // kernel's queue.
    clock.restart();
    QCOMPARE(BusProbe::answersQtWithin(address, limitMs), answers);
    QVERIFY(clock.elapsed() < limitMs + 1000);
}

// flash-firmware-cli opens its port and sends at once when both buses take
// the connection and never answer, and Ctrl+C still stops it.
void tst_DesktopSession::commandLine_sendsAtOnceWithSilentBuses()
{
    SilentBus silent;
    const QString address = silent.start(m_dir.path());
    QVERIFY(!address.isEmpty());
    DeviceFolder devices;
    PtyPeer &machine = devices.addPort(3);
    QTemporaryDir files;
    const QString image = makeImageFile(files, 262404);

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("FLASH_FIRMWARE_DEVICE_DIR"), devices.path());
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(CLI_PROGRAM), {QStringLiteral("--port"), QStringLiteral("COM3"), image});
    QVERIFY(cli.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(machine.received.size() >= 4096, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!silent.held.isEmpty(), 5000);  // it did ask the bus
    QCOMPARE(cli.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    QTRY_VERIFY_WITH_TIMEOUT(cli.state() == QProcess::NotRunning, 10000);
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 6);
}

QTEST_GUILESS_MAIN(tst_DesktopSession)
#include "tst_desktopsession.moc"
