/*
 * Keeps what a serial control is told before it opens, and refuses each change with a CommError
 * while portOpen() is true, through requireClosed(). Choosing a port number drops the device, its
 * gone flag and node; choosing a device resets the flag and node, and these two are kept only
 * while a device is set.
 */
#include "ChosenPort.h"
#include "ports/PortSpec.h"

#include <algorithm>

#include "common/Texts.h"

QString ChosenPort::name() const
{
    return m_name.isEmpty() ? portName(m_commPort) : m_name;
}

void ChosenPort::requireClosed(const QString &what) const
{
    if (portOpen())
        throw CommError(Texts::cannotSetWhileOpen(what, name()).toStdString());
}

void ChosenPort::setCommPort(int port)
{
    requireClosed(Texts::ThePortNumber);
    // As the control it stands for: COM1 to COM16, or every COM name the
    // system has where that is more (Windows: COM255).
    if (port < 1 || port > std::max(16, ComNaming::platform().highest))
        throw CommError(Texts::noPortNumber(port).toStdString());
    // Reached only after the range check: where the highest COM name is 16, a 17 throws and the
    // port keeps its previous number and device.
    m_commPort = port;
    m_device.clear();
    m_deviceGone = false;
    m_deviceNode.clear();
}

void ChosenPort::setPortDevice(const QString &device)
{
    requireClosed(Texts::TheDevice);
    m_device = device;
    m_deviceGone = false;
    m_deviceNode.clear();
}

void ChosenPort::setPortDeviceGone(bool gone)
{
    requireClosed(Texts::TheDevice);
    m_deviceGone = gone && !m_device.isEmpty();
}

void ChosenPort::setPortDeviceNode(const QString &node)
{
    requireClosed(Texts::TheDevice);
    m_deviceNode = m_device.isEmpty() ? QString() : node;
}

void ChosenPort::setSettings(const QString &settings)
{
    requireClosed(Texts::TheLineSettings);
    const std::optional<SerialLine> parsed = SerialLine::parse(settings);
    if (!parsed)
        throw CommError(Texts::invalidLineSettings(settings).toStdString());
    // Stored only once the text parses, so m_settings and m_line stay in step.
    m_settings = settings;
    m_line = *parsed;
}
