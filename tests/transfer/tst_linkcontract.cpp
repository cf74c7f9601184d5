// The link contract table (LinkContract.cpp) in a program of its own, for
// the platforms where the rest of tst_transferengine does not build: on
// Windows, the serial kind is Win32SerialControl on COM1 with its far end on
// COM2 (SerialFixture_win.cpp), the USB kind the simulated machine as
// ftd2xx.dll beside the program.

#include "LinkContract.h"

#include <QTest>

class LinkContractTest : public QObject
{
    Q_OBJECT

private slots:
    void link_keepsItsContract_data() { linkKeepsItsContractData(); }
    void link_keepsItsContract() { linkKeepsItsContract(); }
};

QTEST_MAIN(LinkContractTest)

#include "tst_linkcontract.moc"
