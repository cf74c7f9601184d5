#pragma once
#include "SerialControl.h"

#include <QSerialPort>

// The serial control on Qt SerialPort.
//
// COMn is the system's COMn on Windows. Elsewhere it is <folder>/comN when
// that exists (a link made for a USB serial adapter), otherwise
// <folder>/ttyS{n-1}; the folder is /dev unless a test points it elsewhere.
//
// Qt SerialPort keeps written bytes in its own buffer and its close() waits
// neither for them nor for the system's output queue. So a transfer hands
// over the next chunk only when hasRoomFor() it (at most OutputBufferSize
// bytes wait for the line), and before closing it waits until bytesWaiting()
// is 0 and drainLine() has let the last byte go.
class QtSerialControl : public SerialControl
{
public:
    static constexpr int OutputBufferSize = 512;
    static constexpr int InputBufferSize = 1024;

    explicit QtSerialControl(QString deviceFolder = QStringLiteral("/dev"));
    ~QtSerialControl() override;

    void setCommPort(int port) override;
    int commPort() const override { return m_commPort; }
    void setSettings(const QString &settings) override;
    QString settings() const override { return m_settings; }
    void setPortOpen(bool open) override;
    bool portOpen() const override { return m_port.isOpen(); }
    void output(const QByteArray &bytes) override;
    qint64 bytesWaiting() const override;
    bool hasRoomFor(int nextBytes) const override;
    int lineMilliseconds(int bytes) const override;
    void setActivityHandler(std::function<void()> handler) override;
    bool drainLine() override;
    void discardOutput() override;
    QString failure() const override { return m_failure; }

    // The system name that COMn stands for.
    QString systemPortName(int port) const;

private:
    struct LineSettings
    {
        qint32 baud = 9600;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    };
    static bool parseSettings(const QString &text, LineSettings &out);
    void requireClosed(const char *what) const;
    // Bytes the system still holds for the line; 0 where it cannot tell.
    int systemQueueBytes() const;
    void notifyActivity();
    QString describeOpenError() const;

    QString m_deviceFolder;
    int m_commPort = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    LineSettings m_line;
    QSerialPort m_port;
    QString m_failure;
    std::function<void()> m_activity;
};
