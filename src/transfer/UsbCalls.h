#pragma once
// The driver calls of one USB chip, in a thread of their own. FT_Write waits
// until the chip has taken the bytes (or its write time-out), a status poll
// sleeps inside FTDI's library, and an open or a close can take as long:
// none of them may run on the event loop that carries every machine, the
// window and Ctrl+C. Calls run one after another in the order they are
// handed over; each one's report runs afterwards on the receiver's own
// thread, through its event loop.
//
// The reports of calls that have run meanwhile are told together, in order,
// at one turn of that loop: the thread rings it once and rings again only
// after the loop has taken what was there. A report that comes while they
// are told waits for a ring of its own, so that what a call told that loop
// by events of its own (the chip's steps) comes before the call's report.
// A chunk's write is a repeated
// call, made once per transfer: handing it over and telling its report
// allocate nothing.

#include <QObject>

#include <functional>
#include <memory>

class UsbCalls
{
public:
    // At the end, a call under way is given this long to return; a driver
    // gives up a write after its write time-out of one second.
    static constexpr int EndWaitMs = 2000;

    // Reports run on `receiver`'s thread, and never once this object is gone.
    explicit UsbCalls(QObject *receiver);
    // Waits up to EndWaitMs for the calls handed over, but not for one
    // given up (giveUp()). A call stuck inside the driver beyond that is
    // left to its thread, which runs the calls waiting behind it once it
    // returns and ends with them (or with the process); no report comes. So
    // a call must hold what it touches (a shared_ptr), never the owner's
    // members.
    ~UsbCalls();
    UsbCalls(const UsbCalls &) = delete;
    UsbCalls &operator=(const UsbCalls &) = delete;

    // Runs `call` in the thread after those handed over earlier, then
    // `report` on the receiver's thread (none when empty).
    void run(std::function<void()> call, std::function<void()> report = {});
    // The call that repeat() hands over, and its report, until the next
    // setRepeated(); one handed over earlier still runs and reports as it was.
    void setRepeated(std::function<void()> call, std::function<void()> report);
    // Hands the repeated call over once more, in order with run()'s calls.
    // One at a time: the next repeat() comes after its report.
    void repeat();
    // A call runs or waits to run.
    bool busy() const;
    // The calls handed over so far have been waited for long enough: the
    // end does not wait for them again (it still waits for later ones, such
    // as the close handed over after them).
    void giveUp();

private:
    struct Shared;
    class Doorbell;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Doorbell> m_doorbell;
};
