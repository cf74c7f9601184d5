#pragma once
// What a serial control is told before it opens, kept alike by the control
// of every system: the port number, the device it stands for, the name for
// messages and the line settings, none of which may change while the port
// is open.

#include "SerialControl.h"
#include "SerialLine.h"

class ChosenPort : public SerialControl
{
public:
    void setCommPort(int port) override;
    int commPort() const override { return m_commPort; }
    void setPortDevice(const QString &device) override;
    QString portDevice() const override { return m_device; }
    // The name the port goes by in messages when the operator named it by
    // its device path (set with setPortDevice()) rather than as COMn.
    void setPortName(const QString &name) override { m_name = name; }
    // That name, else "COMn".
    QString name() const;
    void setPortDeviceGone(bool gone) override;
    void setPortDeviceNode(const QString &node) override;
    void setSettings(const QString &settings) override;
    QString settings() const override { return m_settings; }

protected:
    // Throws for a change of `what` while the port is open.
    void requireClosed(const QString &what) const;

    int m_commPort = 1;
    QString m_device;
    QString m_name;  // empty: COMn
    bool m_deviceGone = false;
    QString m_deviceNode;  // empty: not known
    QString m_settings = QStringLiteral("9600,n,8,1");
    SerialLine m_line = *SerialLine::parse(m_settings);
};
