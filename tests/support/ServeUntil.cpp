/*
 * Polls a condition while serving Qt events; returns true once it holds, or false when the
 * deadline passes first.
 */
#include "ServeUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

bool serveUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(1);
    }
    return true;
}
