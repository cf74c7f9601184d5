// The port kind (USB or serial), the status line, and the port
// configuration that Timer3 applies to the closed serial control.

#include "app/MainWindow.h"
#include "transfer/SerialLink.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>

void frmMicroPrj::optSelectPorts_Click(qint16 index)
{
    if (index != 0 && index != 1)
        return;
    {
        // Selecting an option from here must not run this handler again.
        const QSignalBlocker usb(optSelectPorts[0]);
        const QSignalBlocker serial(optSelectPorts[1]);
        // Select first: the options' group refuses to clear its selected one.
        optSelectPorts[index]->setChecked(true);
        optSelectPorts[1 - index]->setChecked(false);
    }
    if (index == 0) {
        Combo1->setEnabled(false);
        mnuSerialPortSettings->setEnabled(false);
        Timer3.stop();
        setStatusLine(WindowTexts::UsingUsb);
    } else {
        Combo1->setEnabled(true);
        mnuSerialPortSettings->setEnabled(false);
        Timer3.start();
        showSerialPortChoice();
    }
    emit portKindChosen(index);
}

void frmMicroPrj::Combo1_Click()
{
    // Another port chosen: an unplugged adapter's entry is not kept for it.
    dropUnpluggedEntries();
    // The operator chose a port: the status line names it at once.
    showSerialPortChoice();
}

void frmMicroPrj::refreshSerialStatus()
{
    if (optSelectPorts[1]->isChecked())
        showSerialPortChoice();
}

void frmMicroPrj::showSerialPortChoice()
{
    const QString port = Combo1->currentText();
    if (!port.isEmpty() && Combo1->currentData(PortUnpluggedRole).toBool())
        setStatusLine(WindowTexts::chosenPortUnplugged(port));
    else
        setStatusLine(port.isEmpty() ? WindowTexts::PleaseSelectPort : WindowTexts::usingSerialPort(port));
}

PortSpec frmMicroPrj::entryPort(int index) const
{
    return PortSpec::parse(Combo1->itemText(index));
}

void frmMicroPrj::showPortDetails()
{
    Combo1->setToolTip(Combo1->currentData(Qt::ToolTipRole).toString());
}

void frmMicroPrj::Timer3_Timer()
{
    if (MSComm1.portOpen())
        return;
    // Only "COM1" to "COM9" name a port; any other text sets nothing.
    const int number = entryPort(Combo1->currentIndex()).comNumber();
    if (number == 0)
        return;
    try {
        // The device the list showed for this port, never one that has
        // taken the port's name since.
        SerialLink::setUpLine(MSComm1, number, Combo1->currentData(PortDeviceRole).toString());
        // An unplugged choice is refused, even where another adapter has
        // taken its device name since.
        MSComm1.setPortDeviceGone(Combo1->currentData(PortUnpluggedRole).toBool());
        MSComm1.setPortDeviceNode(Combo1->currentData(PortNodeRole).toString());
    } catch (const CommError &) {
        // The port was opened in the meantime; the next tick tries again.
    }
}
