// The port list follows the hardware: adapters that are plugged in or
// unplugged are added to Combo1 or leave it without a scan, and the choice
// of port follows the adapter, never a name that another device took.

#include "app/MainWindow.h"
#include "widgets/WindowTexts.h"
#include "ports/DeviceMonitor.h"
#include "transfer/TransferEngine.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace {
QString summaryOf(const PortInfo &port)
{
    return WindowTexts::portSummary(port.portName(), port.device, port.description, port.serialNumber);
}
}  // namespace

void frmMicroPrj::followDevices()
{
    connect(m_monitor.get(), &DeviceMonitor::deviceRemoved, this, &frmMicroPrj::deviceRemoved);
    connect(m_monitor.get(), &DeviceMonitor::deviceAdded, this, &frmMicroPrj::deviceAdded);
    m_monitor->start();
}

void frmMicroPrj::deviceRemoved(const PortInfo &port)
{
    bool renumbered = false;
    for (const PortInfo &p : m_monitor->devices())
        renumbered = renumbered || (p.device == port.device && p.identity() == port.identity());
    if (renumbered)
        m_renumbered.insert(port.device);
    if (m_ended)
        return;
    // A scan under way writes the list; its news waits for the scan's end.
    if (COM_number < 10) {
        m_newsDuringScan.append({false, port});
        return;
    }
    bool listed = false;
    bool chosen = false;
    for (int i = 0; i < Combo1->count(); ++i) {
        if (Combo1->itemText(i) != port.portName() || Combo1->itemData(i, PortDeviceRole).toString() != port.device
            || Combo1->itemData(i, PortUnpluggedRole).toBool())
            continue;
        listed = true;
        if (i == Combo1->currentIndex() && !m_appendNews) {
            // The operator's choice stays; Send refuses it while it is away.
            Combo1->setItemData(i, true, PortUnpluggedRole);
            chosen = true;
        } else {
            Combo1->removeItem(i);
            if (Avai_COM > 0)
                --Avai_COM;
        }
        break;
    }
    // Not listed by the scan that just ended: it found the port gone, and
    // its count says so already.
    if (!listed && m_appendNews)
        return;
    if (!renumbered) {
        QStringList lines{chosen ? WindowTexts::chosenPortUnpluggedNews(summaryOf(port))
                                 : WindowTexts::portUnplugged(summaryOf(port))};
        const qint64 age = m_monitor->msSinceAppeared(port.device);
        if (age >= 0 && age <= PortObstacles::VanishedWithinMs)
            lines << obstacles(port, PortObstacles::Situation::Vanished);
        tellNews(lines);
    }
    refreshSerialStatus();
}

void frmMicroPrj::deviceAdded(const PortInfo &port)
{
    const bool renumbered = m_renumbered.remove(port.device);
    if (m_ended)
        return;
    if (COM_number < 10) {
        m_newsDuringScan.append({true, port});
        return;
    }
    // Listed already: a scan found it before its news came.
    for (int i = 0; i < Combo1->count(); ++i)
        if (Combo1->itemText(i) == port.portName() && Combo1->itemData(i, PortDeviceRole).toString() == port.device
            && !Combo1->itemData(i, PortUnpluggedRole).toBool())
            return;
    // In port order, after the entries listed so far; blank entries stay last.
    int position = 0;
    while (position < Combo1->count() && !Combo1->itemText(position).isEmpty()
           && entryPort(position).comNumber() <= port.number)
        ++position;
    const int chosenBefore = Combo1->currentIndex();
    Combo1->insertItem(position, QString());
    listPort(position, port);
    ++Avai_COM;
    const int chosen = Combo1->currentIndex();
    if (chosen >= 0 && chosen != position && Combo1->itemData(chosen, PortUnpluggedRole).toBool()
        && Combo1->itemData(chosen, PortIdentityRole).toString() == port.identity()) {
        // The chosen adapter is back, under whatever name: chosen again.
        Combo1->setCurrentIndex(position);
        dropUnpluggedEntries();
    } else if (chosenBefore < 0 || Combo1->itemText(chosen).isEmpty()) {
        // A list without a chosen port gains one: it is chosen, as a scan does.
        Combo1->setCurrentIndex(position);
    }
    if (!renumbered)
        tellNews({WindowTexts::portPluggedIn(summaryOf(port))});
    refreshSerialStatus();
}

void frmMicroPrj::dropUnpluggedEntries()
{
    for (int i = Combo1->count() - 1; i >= 0; --i) {
        // A kept entry stands where a blank one was (it was never counted).
        if (i != Combo1->currentIndex() && Combo1->itemData(i, PortKeptRole).toBool())
            blankEntry(i);
        if (i != Combo1->currentIndex() && Combo1->itemData(i, PortUnpluggedRole).toBool()) {
            Combo1->removeItem(i);
            if (Avai_COM > 0)
                --Avai_COM;
        }
    }
}

QStringList frmMicroPrj::obstacles(const PortInfo &port, PortObstacles::Situation situation, CommError::Kind kind,
                                   const QString &group) const
{
    return m_obstacles ? m_obstacles->inTheWay(port, situation, kind, group) : QStringList();
}

void frmMicroPrj::tellNews(const QStringList &lines)
{
    if (m_appendNews)
        m_scanNews << lines;
    else {
        setMessageArea(lines.join(QLatin1Char('\n')));
        tellOperator(lines.join(QLatin1Char('\n')));
    }
}

void frmMicroPrj::applyNewsOfTheScan()
{
    // What came and went while the scan ran, on top of what it found
    // (before it chooses its first port): a port that it could not open is
    // not listed for having appeared. The lines are told after its count.
    const auto news = std::exchange(m_newsDuringScan, {});
    m_scanNews.clear();
    m_appendNews = true;
    for (const auto &[added, port] : news) {
        if (added && m_scanRefused.contains(port.device))
            continue;
        if (added)
            deviceAdded(port);
        else
            deviceRemoved(port);
    }
    m_appendNews = false;
}
