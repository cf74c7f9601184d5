// The serial kind's contract fixture on POSIX systems: COM3 is a
// pseudo-terminal in a device folder of the test's own, and the test holds
// its far end (the master side): it stops reading there, or closes it to
// hang up the line.

#include "LinkContract.h"

#include "TestSupport.h"
#include "ports/QtSerialControl.h"
#include "transfer/SerialLink.h"

#include <QTest>

namespace {
struct SerialFixture : LinkFixture
{
    SerialFixture()
        : peer(&devices.addPort(3))
        , serial(devices.path())
        , toCom3(serial, PortSpec::com(3), devices.places())
        , toNothing(serial, PortSpec::com(4), devices.places())
    {
        serial.setCommPort(3);
        serial.setSettings(SerialLink::LineSettings);
    }
    Link &link() override { return toCom3; }
    Link &linkToNothing() override { return toNothing; }
    void arrange(const QString &course, LinkRun &run) override
    {
        // The line is hung up after chunk `n`.
        auto hangUpAfter = [this, &run](int n) {
            run.afterChunk = [this, n](int written) {
                if (written == n)
                    peer->hangUp();
            };
        };
        if (course == QLatin1String("stall then stop"))
            peer->setReading(false);  // the far end takes nothing any more
        else if (course == QLatin1String("chunk fails"))
            hangUpAfter(3);
        else if (course == QLatin1String("close fails"))
            hangUpAfter(10);
    }
    QByteArray received() override
    {
        peer->drain();
        return peer->received;
    }
    void verifyLetGo(const QString &course) override
    {
        // The port is let go (a line hung up is gone with its device):
        // another control opens it.
        if (course != QLatin1String("whole") && course != QLatin1String("stall then stop"))
            return;
        QtSerialControl other(devices.path());
        other.setCommPort(3);
        other.setPortOpen(true);
        QVERIFY(other.portOpen());
    }
    QString unusable() const override
    {
        return peer->ok() ? QString() : QStringLiteral("no pseudo-terminal could be made");
    }

    DeviceFolder devices;
    PtyPeer *peer;
    QtSerialControl serial;
    SerialLink toCom3;
    SerialLink toNothing;
};
}  // namespace

std::unique_ptr<LinkFixture> makeSerialFixture()
{
    return std::make_unique<SerialFixture>();
}
