// The window program on an Xvfb display of its own, with a session bus that
// welcomes it and then answers late, never, with garbage or by closing: the
// window is shown at once all the same. With a bus that answers, Qt's
// accessibility bridge is kept: mocks of the accessibility services
// (python3-dbusmock, on a private dbus-daemon) see it register. The test's
// own bus addresses lead nowhere (see CMakeLists.txt).

#include "TestSupport.h"
#include "widgets/WindowTexts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Python = QStringLiteral(DBUSMOCK_PYTHON);
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString A11yBus = QStringLiteral("org.a11y.Bus");
const QString A11yPath = QStringLiteral("/org/a11y/bus");
const QString Registry = QStringLiteral("org.a11y.atspi.Registry");
const QString RegistryRoot = QStringLiteral("/org/a11y/atspi/accessible/root");

// The window must be shown within a second of its start whatever the bus
// does; the bound leaves room for a machine that is busy building.
constexpr int ShownWithinMs = 2500;

// A python3-dbusmock mock of one bus name on the bus at `address`.
struct Mock
{
    // Lives as long as the Mock, so each mock keeps running until its owner is destroyed.
    QProcess process;

    // dbusmock with --session joins the bus named by DBUS_SESSION_BUS_ADDRESS, which is set to
    // `address` here, and serves `interface` at `path` under `name`; its methods are added
    // afterwards through the mock interface.
    void start(const QString &address, const QString &name, const QString &path, const QString &interface)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(Python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"), name,
                               path, interface});
    }

    // Terminate, then wait, so that no mock process outlives the test that started it.
    ~Mock()
    {
        process.terminate();
        process.waitForFinished();
    }
};

}  // namespace

// Xvfb, the private bus and the two accessibility mocks are set up once in initTestCase; each row
// then starts the window program with its own environment. Members are destroyed in reverse order,
// so the mocks are terminated before m_busDaemon and m_dir are destroyed.
class tst_WindowStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every row, so that embedCalls counts only the Embed calls of that row's program.
    void init();
    // Only Xvfb is stopped here; the mocks are stopped by their destructors.
    void cleanupTestCase();
    void shownAtOnceWhateverTheSessionBusDoes_data();
    void shownAtOnceWhateverTheSessionBusDoes();

private:
    // Sets m_display on success; returns an error text, or an empty string when the display is up.
    QString startDisplay();
    bool windowShown();
    QDBusMessage mockCall(const QString &service, const QString &path, const QString &method,
                          const QVariantList &arguments);
    // Returns -1 when the registry mock cannot be asked.
    int embedCalls();

    QTemporaryDir m_dir;
    QProcess m_xvfb;
    // In ":N" form, passed as DISPLAY to xdotool and to the program.
    QString m_display;
    PrivateBus m_busDaemon;
    // Unconnected until initTestCase replaces it with the connection named "session".
    QDBusConnection m_bus{QString()};
    Mock m_a11yBus, m_registry;
};

QString tst_WindowStart::startDisplay()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return QStringLiteral("Xvfb is missing: apt-get install xvfb");
    // Xvfb picks a free display and names it on the descriptor we give it.
    // Without -noreset it starts over whenever its last client leaves, and a
    // program connecting just then (the window beside xdotool's polling) is
    // refused: "could not connect to display".
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    // stdout stays readable because Xvfb writes the display number there (-displayfd 1); stderr is
    // discarded.
    m_xvfb.setStandardErrorFile(QProcess::nullDevice());
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // Waits, 30 s per attempt, until a whole line is buffered; the loop also ends when Xvfb exits
    // or stays silent, and then readLine gives nothing.
    while (!m_xvfb.canReadLine() && m_xvfb.waitForReadyRead(30000)) {
    }
    // For example, a line "5\n" gives "5" and m_display ":5"; no line gives an empty number and
    // the error below.
    const QString number = QString::fromLatin1(m_xvfb.readLine()).trimmed();
    if (number.isEmpty())
        return QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString();
    m_display = QLatin1Char(':') + number;
    return {};
}

void tst_WindowStart::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // windowShown depends on xdotool, so a missing tool fails the test rather than skipping it.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QFAIL("xdotool is missing: apt-get install xdotool");
    QProcess probe;
    // The import fails, and the exit code is nonzero, if either module is missing for this
    // interpreter.
    probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import dbusmock, gi")});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QFAIL(qPrintable(QStringLiteral("python3-dbusmock or python3-gi is missing for %1: "
                                        "apt-get install python3-dbusmock python3-gi")
                             .arg(Python)));
    QString error = startDisplay();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    error = m_busDaemon.start(m_dir.path(), QStringLiteral("session"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_bus = QDBusConnection::connectToBus(m_busDaemon.address, QStringLiteral("session"));
    QVERIFY(m_bus.isConnected());

    // The desktop's accessibility services, as at-spi2-core offers them
    // with a screen reader running: the accessibility bus is this same bus.
    m_a11yBus.start(m_busDaemon.address, A11yBus, A11yPath, A11yBus);
    m_registry.start(m_busDaemon.address, Registry, RegistryRoot, QStringLiteral("org.a11y.atspi.Socket"));
    // Both names must be on the bus before the AddMethod and AddProperties calls below, which are
    // addressed to them.
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.interface()->isServiceRegistered(A11yBus), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.interface()->isServiceRegistered(Registry), 30000);
    // The python text after "ret =" is what the mock returns: this same daemon's address, so the
    // program's accessibility bridge connects to the private bus.
    QDBusMessage reply = mockCall(A11yBus, A11yPath, QStringLiteral("AddMethod"),
                                  {QString(), QStringLiteral("GetAddress"), QString(), QStringLiteral("s"),
                                   QStringLiteral("ret = '%1'").arg(m_busDaemon.address)});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    // Reports accessibility and a screen reader as enabled on org.a11y.Status.
    reply = mockCall(A11yBus, A11yPath, QStringLiteral("AddProperties"),
                     {QStringLiteral("org.a11y.Status"),
                      QVariantMap{{QStringLiteral("IsEnabled"), true}, {QStringLiteral("ScreenReaderEnabled"), true}}});
    // Embed, added next, takes and returns an (so) pair; its answer points back at the registry
    // root.
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    // An application joins the desktop's accessible tree by embedding itself.
    reply = mockCall(Registry, RegistryRoot, QStringLiteral("AddMethod"),
                     {QString(), QStringLiteral("Embed"), QStringLiteral("(so)"), QStringLiteral("(so)"),
                      QStringLiteral("ret = ('%1', '%2')").arg(Registry, RegistryRoot)});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void tst_WindowStart::cleanupTestCase()
{
    m_xvfb.terminate();
    m_xvfb.waitForFinished();
}

void tst_WindowStart::init()
{
    // Without this, an earlier row's Embed would make a later row's count differ from 1.
    const QDBusMessage reply = mockCall(Registry, RegistryRoot, QStringLiteral("ClearCalls"), {});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

QDBusMessage tst_WindowStart::mockCall(const QString &service, const QString &path, const QString &method,
                                       const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, MockInterface, method);
    call.setArguments(arguments);
    // A blocking call; an error comes back as an ErrorMessage reply, which each caller checks.
    return m_bus.call(call);
}

// How often an application has embedded itself in the accessible tree.
int tst_WindowStart::embedCalls()
{
    // GetMethodCalls returns one (timestamp, arguments) structure per Embed call; only the
    // structures are counted.
    const QDBusMessage reply = mockCall(Registry, RegistryRoot, QStringLiteral("GetMethodCalls"),
                                        {QStringLiteral("Embed")});
    // -1 never equals the expected 1, so QTRY_COMPARE keeps polling until its time-out.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return -1;
    int calls = 0;
    const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        qulonglong time;
        QVariantList arguments;
        array.beginStructure();
        array >> time >> arguments;
        array.endStructure();
        ++calls;
    }
    array.endArray();
    return calls;
}

bool tst_WindowStart::windowShown()
{
    QProcess search;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    search.setProcessEnvironment(env);
    // --onlyvisible and the anchored pattern match only a mapped window whose name is exactly the
    // main caption.
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"),
                                             QLatin1Char('^') + WindowTexts::MainCaption + QLatin1Char('$')});
    // A failed run, a nonzero exit code and empty output all count as not shown.
    return search.waitForFinished(10000) && search.exitCode() == 0 && !search.readAllStandardOutput().isEmpty();
}

// What the session bus does after it has answered Hello (see
// bus_after_hello.py); empty: it is a working bus.
void tst_WindowStart::shownAtOnceWhateverTheSessionBusDoes_data()
{
    QTest::addColumn<QString>("afterHello");
    // True only for the working bus: that row alone expects an Embed and no "ignored" message on
    // stderr.
    QTest::addColumn<bool>("accessible");
    QTest::newRow("a bus that answers") << QString() << true;
    QTest::newRow("answers 2 s late") << QStringLiteral("late:2") << false;
    QTest::newRow("answers 5 s late") << QStringLiteral("late:5") << false;
    QTest::newRow("silent") << QStringLiteral("silent") << false;
    QTest::newRow("garbled") << QStringLiteral("garbled") << false;
    QTest::newRow("closes the connection") << QStringLiteral("closing") << false;
}

void tst_WindowStart::shownAtOnceWhateverTheSessionBusDoes()
{
    QFETCH(QString, afterHello);
    QFETCH(bool, accessible);
    QTemporaryDir work;
    QVERIFY(work.isValid());

    QString sessionBus = m_busDaemon.address;
    QProcess relay;
    if (!afterHello.isEmpty()) {
        const QString socket = work.filePath(QStringLiteral("session_bus"));
        relay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The relay listens on `socket`, passes traffic to the real daemon and behaves as
        // `afterHello` says once Hello has been answered.
        relay.start(Python, {QStringLiteral(BUS_AFTER_HELLO), socket, m_busDaemon.address, afterHello});
        // It prints "ready" once it listens, so the program is started only after the socket
        // exists.
        QVERIFY(relay.waitForReadyRead(30000));
        QCOMPARE(relay.readLine().trimmed(), QByteArray("ready"));
        sessionBus = QStringLiteral("unix:path=") + socket;
    }

    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("dev")));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("runtime")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited values could choose another platform or theme, force accessibility on or point at
    // another device folder, so they are removed before the test sets its own.
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME",
                             "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "FLASH_FIRMWARE_DEVICE_DIR"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
    // Runtime, state and config all live under `work` and vanish with it, so no row sees a file
    // left by an earlier one.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), work.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    QProcess program;
    program.setProcessEnvironment(env);
    // stderr is kept for the failure message and for the sessionBusIgnored check.
    program.setStandardOutputFile(QProcess::nullDevice());

    QElapsedTimer clock;
    // Started before program.start, so process start-up counts toward ShownWithinMs.
    clock.start();
    program.start(QStringLiteral(WINDOW_PROGRAM), {QStringLiteral("--device-dir"), work.filePath(QStringLiteral("dev"))});
    QVERIFY(program.waitForStarted());
    bool shown = false;
    // Each pass runs xdotool, so polls are 50 ms plus the search's own time apart; the loop stops
    // on success, after 30 s, or when the program exits.
    while (!(shown = windowShown()) && clock.elapsed() < 30000 && program.state() == QProcess::Running)
        QTest::qWait(50);
    // Taken after the last search, so it can exceed the moment of showing by up to one poll.
    const qint64 shownAfterMs = clock.elapsed();
    qInfo("shown after %lld ms", shownAfterMs);
    // Tells a program that ended apart from one that never showed its window, and carries its
    // stderr into the failure.
    if (!shown && program.state() != QProcess::Running)
        QFAIL(qPrintable(QStringLiteral("the program ended before its window appeared (%1 %2): %3")
                             .arg(program.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed,")
                                                                               : QStringLiteral("exit status"))
                             .arg(program.exitCode())
                             .arg(QString::fromLocal8Bit(program.readAllStandardError()))));
    QVERIFY2(shown, "the window never appeared");
    // Holds for every row, including "late:5" and "silent", so showing the window cannot wait for
    // the bus.
    QVERIFY2(shownAfterMs < ShownWithinMs, qPrintable(QStringLiteral("shown after %1 ms").arg(shownAfterMs)));

    if (accessible)
        QTRY_COMPARE_WITH_TIMEOUT(embedCalls(), 1, 10000);
    // The program must still be running after the bus misbehaved.
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    // SIGTERM first; after 5 s the process is killed, and the wait below reaps it, so its stderr
    // is complete when read.
    if (!program.waitForFinished(5000))
        program.kill();
    program.waitForFinished();
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    // A bus that failed the start's questions was hidden from Qt, and said so.
    QCOMPARE(said.contains(WindowTexts::sessionBusIgnored(sessionBus)), !accessible);
    // Also reached for the working bus, where the relay was never started.
    relay.terminate();
    relay.waitForFinished();
}

// The test process itself needs no display; the program gets DISPLAY through its environment.
QTEST_GUILESS_MAIN(tst_WindowStart)
#include "tst_windowstart.moc"
