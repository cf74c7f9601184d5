#include "CommandInProcess.h"

#include "TestSupport.h"
#include "common/OutputQueue.h"
#include "history/FlashHistory.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {
// Qt's messages during a run go to the command's standard error, as the
// program sends them to its own, and on to the test's log.
std::atomic<int> messagesFd{-1};
QtMessageHandler testsHandler = nullptr;

void toCommandsError(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (const int fd = messagesFd.load(); fd >= 0)
        OutputQueue::of(fd).put(fd, qFormatLogMessage(type, context, text).toLocal8Bit() + '\n',
                                OutputQueue::Kind::Message);
    if (testsHandler)
        testsHandler(type, context, text);
}
}  // namespace

std::unique_ptr<Machine> scaledMachine(Machine::Parts parts)
{
    parts.timeScale = TimeScale;
    return std::make_unique<Machine>(parts);
}

CommandInProcess::CommandInProcess(Environment environment)
    : m_environment(std::move(environment))
{
    if (!m_out.open() || !m_err.open())
        qFatal("no temporary files for the command's output");
}

CommandInProcess::~CommandInProcess()
{
    if (m_command)
        finish(0);
    restoreEnvironment();
}

bool CommandInProcess::start(const QStringList &arguments)
{
    for (const auto &[name, value] : std::as_const(m_environment)) {
        m_before << (qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                                  : std::nullopt);
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }

    messagesFd = m_err.handle();
    testsHandler = qInstallMessageHandler(toCommandsError);

    Cli::Options options;
    int status = Cli::Finished;
    if (!Cli::parseArguments(QStringList{QStringLiteral("flash-firmware-cli")} + arguments, options, status)) {
        m_status = status;
        return false;
    }
    m_command = std::make_unique<Cli::FlashCommand>(options, m_out.handle(), m_err.handle());
    m_command->setMachineFactory([this](const QString &port, const Machine::Parts &parts) {
        m_machinesMade << port;
        m_history = parts.history;
        std::unique_ptr<Machine> machine = scaledMachine(parts);
        if (m_onEachMachine)
            m_onEachMachine(*machine, parts);
        return machine;
    });
    QObject::connect(m_command.get(), &Cli::FlashCommand::done, m_command.get(), [this](int s) { m_status = s; });
    if (!m_command->start(status)) {
        m_status = status;
        return false;
    }
    return !m_status;
}

int CommandInProcess::finish(int timeoutMs)
{
    if (m_command) {
        QElapsedTimer clock;
        clock.start();
        serveUntil([this] { return m_status.has_value(); }, timeoutMs);
        // The history's writer answers each row as it is written, in its own
        // time; the end gives the rows still on their way only a short while
        // (the program promises not to be held up longer), which a loaded
        // machine may take. The test follows the writer instead; the limit
        // left only guards against a writer that never answers.
        if (m_status && m_history)
            serveUntil([this] { return !m_history->rowsOnTheirWay(); },
                       std::max<qint64>(timeoutMs - clock.elapsed(), HistoryLimitMs));
        // As main() ends it: the history's last rows get their short while.
        m_history = nullptr;
        m_command.reset();
    }
    OutputQueue::flushAll(std::chrono::seconds(5));
    restoreEnvironment();
    return status();
}

void CommandInProcess::restoreEnvironment()
{
    if (messagesFd == m_err.handle()) {
        qInstallMessageHandler(testsHandler);
        messagesFd = -1;
    }
    for (qsizetype i = 0; i < m_before.size(); ++i) {
        const QByteArray &name = m_environment.at(i).first;
        if (m_before.at(i))
            qputenv(name.constData(), *m_before.at(i));
        else
            qunsetenv(name.constData());
    }
    m_before.clear();
}

QString CommandInProcess::out() const
{
    QFile file(m_out.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString CommandInProcess::err() const
{
    QFile file(m_err.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
