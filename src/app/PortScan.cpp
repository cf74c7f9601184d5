// The port scan: COM1 to COM9, one port per tick of Timer1; a port the
// system numbered above COM9 is named, not listed.

#include "app/MainWindow.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "ports/DeviceMonitor.h"
#include "ports/DeviceNode.h"
#include "common/Formats.h"
#include "transfer/TransferEngine.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

void frmMicroPrj::Timer1_Timer()
{
    // Any failure ends the tick quietly: that is how a port that cannot be
    // opened is skipped. A port that is there but refused (no permission,
    // held by another program) is named when the scan finishes.
    try {
        ++COM_number;
        if (COM_number == 1) {
            // What the COM names stand for is taken once per scan, and the
            // device monitor looks at the same moment, so that its news of
            // these changes comes with this scan and not after it.
            const QList<PortInfo> ports = PortNames(MSComm1.places()).allPorts();
            if (m_monitor)
                m_monitor->refresh();
            m_scanNotes.clear();
            m_scanRefused.clear();
            m_refusedChoice.reset();
            // The list takes COM1 to COM9; an adapter the system numbered
            // above them (Windows does) is named with the ways to use it.
            m_scanPorts.clear();
            for (const PortInfo &port : ports) {
                if (port.number <= PortNames::HighestListed)
                    m_scanPorts << port;
                else
                    m_scanNotes << WindowTexts::portAboveList(
                        port.portName(), port.description.isEmpty() ? port.device : port.description);
            }
        }
        if (COM_number >= 1 && COM_number <= 9) {
            const auto port = std::find_if(m_scanPorts.cbegin(), m_scanPorts.cend(),
                                           [this](const PortInfo &p) { return p.number == COM_number; });
            if (port == m_scanPorts.cend())
                return;  // no device stands for this port
            if (heldForTransfer(*port)) {
                // The port this program's own transfer holds is there: it
                // cannot be probed while it is open, and need not be.
                listPort(Avai_COM, *port);
                ++Avai_COM;
                return;
            }
            MSComm1.setCommPort(COM_number);
            MSComm1.setPortDevice(port->device);
            try {
                MSComm1.setPortOpen(true);
            } catch (const CommError &error) {
                m_scanRefused.insert(port->device);
                if (!m_portToKeep.isEmpty() && port->identity() == m_portToKeep)
                    m_refusedChoice = *port;
                if (error.kind() == CommError::Kind::NoPermission)
                    m_scanNotes << WindowTexts::portNotPermitted(port->portName(), port->device, error.group());
                else if (error.ownRemedy())
                    m_scanNotes << QString::fromStdString(error.what());
                else if (error.kind() == CommError::Kind::Busy)
                    m_scanNotes << WindowTexts::portBusy(port->portName(), port->device);
                if (error.kind() == CommError::Kind::NoPermission || error.kind() == CommError::Kind::Busy)
                    m_scanNotes << obstacles(*port, PortObstacles::Situation::CannotOpen, error.kind(),
                                             error.group());
                throw;
            }
            listPort(Avai_COM, *port);
            ++Avai_COM;
            MSComm1.setPortOpen(false);
        } else {
            Timer1.stop();
            applyNewsOfTheScan();
            choosePortAfterScan();
            // The status line names the port that Send uses from now on.
            refreshSerialStatus();
            cmdSend->setEnabled(true);
            if (std::exchange(m_focusBackToSend, false) && focusWidget() == cmdSelectFile)
                cmdSend->setFocus();
            const QStringList lines =
                QStringList{WindowTexts::portCount(signedNumber(Avai_COM))} + m_scanNotes + m_scanNews;
            setMessageArea(lines.join(QLatin1Char('\n')));
            // The count alone asks nothing of the operator; ports in the way
            // and adapters that came or went do.
            const QStringList news = m_scanNotes + m_scanNews;
            if (!news.isEmpty())
                tellOperator(news.join(QLatin1Char('\n')));
        }
    } catch (const std::exception &) {
    }
}

void frmMicroPrj::listPort(int position, const PortInfo &port)
{
    if (position >= Combo1->count())
        Combo1->addItem(QString());
    Combo1->setItemText(position, port.portName());
    Combo1->setItemData(position, port.device, PortDeviceRole);
    Combo1->setItemData(position, port.identity(), PortIdentityRole);
    Combo1->setItemData(position, QVariant(), PortUnpluggedRole);
    Combo1->setItemData(position, QVariant(), PortKeptRole);
    // A pseudo-terminal made anew under a gone one's name has its path,
    // inode and device number; only its node tells it apart.
    Combo1->setItemData(position,
                        port.serialNumber.isEmpty() && port.usbPath.isEmpty()
                            ? QVariant(DeviceNode::state(port.device, true))
                            : QVariant(),
                        PortNodeRole);
    // What the adapter calls itself is its maker's text: shown as plain text.
    const QString details = Texts::portDetails(port.device, port.name, port.description, port.manufacturer,
                                               port.serialNumber, port.usbPath);
    Combo1->setItemData(position,
                        QStringLiteral("<p style='white-space:pre'>%1</p>").arg(details.toHtmlEscaped()),
                        Qt::ToolTipRole);
}

void frmMicroPrj::choosePortAfterScan()
{
    // The adapter chosen before stays chosen, under whatever COM name the
    // scan found it now; only when it is gone does the first port found
    // take its place.
    const QString keep = std::exchange(m_portToKeep, QString());
    for (int i = 0; !keep.isEmpty() && i < Combo1->count(); ++i) {
        if (!Combo1->itemText(i).isEmpty() && !Combo1->itemData(i, PortUnpluggedRole).toBool()
            && Combo1->itemData(i, PortIdentityRole).toString() == keep) {
            Combo1->setCurrentIndex(i);
            return;
        }
    }
    const std::optional<PortInfo> refused = std::exchange(m_refusedChoice, std::nullopt);
    if (refused && refused->identity() == keep) {
        // Found, but held by another program: it stays chosen, so that Send
        // says why it cannot be opened instead of sending to another port.
        // Its entry follows the ports found (in a blank entry an earlier
        // scan left, or a new one) and is not counted among them.
        listPort(Avai_COM, *refused);
        Combo1->setItemData(Avai_COM, true, PortKeptRole);
        Combo1->setCurrentIndex(Avai_COM);
        return;
    }
    setComboText(Combo1->count() > 0 ? Combo1->itemText(0) : QString());
}

void frmMicroPrj::blankEntry(int position)
{
    Combo1->setItemText(position, QString());
    for (int role : {int(PortDeviceRole), int(PortIdentityRole), int(PortUnpluggedRole), int(PortKeptRole),
                     int(PortNodeRole), int(Qt::ToolTipRole)})
        Combo1->setItemData(position, QVariant(), role);
}

void frmMicroPrj::mnuScanCOMPorts_Click()
{
    // A scan under way keeps what the scan before it is to choose again.
    if (!Timer1.isActive())
        m_portToKeep = Combo1->currentData(PortIdentityRole).toString();
    m_focusBackToSend = m_focusBackToSend || focusWidget() == cmdSend;
    // The entries found, and one kept after them, are blanked.
    for (int i = 0; i < Combo1->count(); ++i)
        if (i < Avai_COM || Combo1->itemData(i, PortKeptRole).toBool())
            blankEntry(i);
    COM_number = 0;
    Avai_COM = 0;
    cmdSend->setEnabled(false);
    Timer1.start();
}

void frmMicroPrj::setComboText(const QString &text)
{
    Combo1->setCurrentIndex(Combo1->findText(text, Qt::MatchExactly));
}

bool frmMicroPrj::heldForTransfer(const PortInfo &port) const
{
    if (!MSComm1.portOpen() || !m_machine->running())
        return false;
    const QString device = MSComm1.portDevice();
    return device.isEmpty() ? MSComm1.commPort() == port.number : device == port.device;
}
