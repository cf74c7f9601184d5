#pragma once
// The contract every kind of link keeps, as one table over the kinds: each
// way a transfer goes, reported the same way whatever the port kind. The
// table is shared by the platforms; each kind comes with a small fixture
// (a link to a far end, a link whose open fails, the far end's faults).
// The serial kind's fixture has one half per platform
// (SerialFixture_posix.cpp: a pseudo-terminal's far end in a device folder
// of the test's own; SerialFixture_win.cpp: COM1 under test, its far end on
// COM2 of the null modem that tests/windows/wine_tests.py makes).

#include "transfer/Link.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Drives a link on its own, as the engine does: open, then chunk after
// chunk (each written, then room waited for), then finish; and records
// what the link reported.
struct LinkRun
{
    Link &link;
    QByteArray image;
    int written = 0;  // chunks the link has taken
    QStringList reports;  // each kind of report once, in order
    std::optional<TransferFailure> failure;
    qint64 gaveUpWith = -1;
    bool over = false;
    std::function<void(int)> afterChunk;  // runs once chunk n is written

    LinkRun(Link &l, const QByteArray &bytes);
    void note(const QString &report);
    void end(const QString &report);
    void writeNext();
    bool run(int timeoutMs = 30000);
};

// A kind of link as the contract table drives it: its link to a far end
// that takes everything, one of its links whose open fails, and the far
// end's faults. A third kind of link plugs into the table with a fixture
// of its own (and its name in linkKinds()).
struct LinkFixture
{
    virtual ~LinkFixture() = default;
    // The link to the far end that takes everything.
    virtual Link &link() = 0;
    // A link of this kind whose open fails.
    virtual Link &linkToNothing() = 0;
    // Makes the far end behave as `course` says, for `run`: "stall then
    // stop" (it takes nothing from the third chunk on), "chunk fails"
    // (after the third chunk), and what else a kind's own rows name.
    virtual void arrange(const QString &course, LinkRun &run) = 0;
    // What the far end has received.
    virtual QByteArray received() = 0;
    // Bytes a write given up at Stop may still deliver after it.
    virtual qint64 lateAfterGivingUp() const { return 0; }
    // After the run of `course`: the far end is let go.
    virtual void verifyLetGo(const QString &course) { Q_UNUSED(course); }
    // Why this fixture cannot run here; empty when it can. A test that
    // finds a reason fails with it.
    virtual QString unusable() const { return {}; }
};

// The serial kind's fixture on this platform.
std::unique_ptr<LinkFixture> makeSerialFixture();

// The rows of the contract table, and one row run (called by the test
// programs' slots of the same names).
void linkKeepsItsContractData();
void linkKeepsItsContract();
