#pragma once
#include <QElapsedTimer>

// Elapsed time for the progress line and the finish report.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double seconds() = 0;
};

// Monotonic: a change of the wall clock (or midnight) does not disturb it.
class MonotonicClock : public Clock
{
public:
    MonotonicClock() { m_timer.start(); }
    double seconds() override { return static_cast<double>(m_timer.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer m_timer;
};
