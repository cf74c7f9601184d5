#pragma once
// The command-line program's front end run inside the test, as main() runs
// it: the arguments parsed, a Cli::FlashCommand started and served by the
// test's event loop until it is done. Its standard output and error go to
// files of its own that the test reads, also while it runs; its machines
// wait for the programming of the flash on a shortened time scale.
//
// What needs the program as a process stays with the process tests: the
// signals and main()'s handling of them, a terminal as output, the real
// programming wait.

#include "cli/FlashCommand.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <optional>

// The programming wait of 21 seconds lasts 0.21 s.
inline constexpr double TimeScale = 0.01;

// A machine as the program makes it, with its waits on the time scale.
std::unique_ptr<Machine> scaledMachine(Machine::Parts parts);

class CommandInProcess
{
public:
    // The program's environment, as far as it differs from the test's: a
    // null value unsets the variable. Set from start() until the run is
    // over (the simulated USB library reads its settings at its calls),
    // then put back as it was.
    using Environment = QList<QPair<QByteArray, QByteArray>>;

    explicit CommandInProcess(Environment environment = {});
    ~CommandInProcess();
    CommandInProcess(const CommandInProcess &) = delete;
    CommandInProcess &operator=(const CommandInProcess &) = delete;

    // Reads `arguments` (the program's name left out) and starts the
    // command. False when the run is over already: arguments that are not
    // understood (status() is the usage error; the message went to the
    // test's own standard error, as this is a test of the front end, not
    // of the arguments), or a transfer that ended before a byte went out.
    bool start(const QStringList &arguments);
    // Runs for each machine the command makes, before the command itself
    // connects to it: what a test watches first.
    void onEachMachine(std::function<void(Machine &, const Machine::Parts &)> hook) { m_onEachMachine = std::move(hook); }
    bool running() const { return m_command && !m_status; }
    // The command, while it runs: for what a signal would ask of it.
    Cli::FlashCommand &command() { return *m_command; }

    // Serves the event loop until the command is done, at most `timeoutMs`,
    // and until the history has answered the rows posted, then ends it as
    // main() does (the output flushed). The exit status, or -1 when it did
    // not end in time.
    int finish(int timeoutMs = 60000);
    // What finish() gives the history's writer at least, after the command
    // is done, to answer the rows posted.
    static constexpr int HistoryLimitMs = 30000;
    int status() const { return m_status.value_or(-1); }
    // The port of each machine the command made, in order.
    QStringList machinesMade() const { return m_machinesMade; }

    // What it has written to standard output and standard error so far.
    QString out() const;
    QString err() const;

private:
    void restoreEnvironment();

    Environment m_environment;
    QList<std::optional<QByteArray>> m_before;  // each variable as it was
    QTemporaryFile m_out;
    QTemporaryFile m_err;
    std::unique_ptr<Cli::FlashCommand> m_command;
    std::optional<int> m_status;
    QStringList m_machinesMade;
    std::function<void(Machine &, const Machine::Parts &)> m_onEachMachine;
    FlashHistory *m_history = nullptr;  // the command's, once it has made a machine
};
