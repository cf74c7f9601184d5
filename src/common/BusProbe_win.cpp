// Windows has no D-Bus: a probe finds no bus, and the window's start never
// waits for one.

#include "BusProbe.h"

#include <QSocketNotifier>

BusProbe::BusProbe(QObject *parent)
    : QObject(parent)
{
}

BusProbe::~BusProbe() = default;

void BusProbe::start(const QString &, int)
{
    QTimer::singleShot(0, this, [this] { end(false, QStringLiteral("no D-Bus on Windows")); });
}

bool BusProbe::answersQtWithin(const QString &, int)
{
    return true;
}

void BusProbe::step() {}

void BusProbe::end(bool ok, const QString &why)
{
    if (ok)
        emit answered();
    else
        emit failed(why);
}
