#pragma once
#include "PortLock.h"
#include "PortNames.h"
#include "PortStep.h"
#include "ChosenPort.h"

#include <QSerialPort>
#include <memory>

// The serial control on Linux, on Qt SerialPort (Windows has no Qt
// SerialPort here: its serial ports need a control of their own).
//
// COMn stands for the device PortNames gives it, or for the device it was
// told (setPortDevice()). An open port is held exclusively: the lock file of
// the real device is honoured and written, and the device is flock()ed, which
// is what current Linux terminal programs check.
//
// Qt SerialPort keeps written bytes in its own buffer and its close() waits
// neither for them nor for the system's output queue. So a transfer hands
// over the next chunk only when hasRoomFor() it (at most OutputBufferSize
// bytes wait for the line), and before closing it waits until bytesWaiting()
// is 0 and drainLine() has let the last byte go.
class QtSerialControl : public ChosenPort
{
public:
    static constexpr int OutputBufferSize = 512;
    static constexpr int InputBufferSize = 1024;

    explicit QtSerialControl(SerialPlaces places = {});
    explicit QtSerialControl(const QString &deviceFolder);
    ~QtSerialControl() override;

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
    SerialPlaces places() const override { return m_places; }
    // Looking only, for a dry run: a stale lock file of another program is
    // left where it is, and the port is then not opened (opening would
    // remove it); staleLockNote() says so after setPortOpen(true).
    void setLookOnly(bool lookOnly) override { m_lookOnly = lookOnly; }
    QString staleLockNote() const override { return m_staleLockNote; }
    void setStepHandler(PortStepHandler handler) override { m_step = std::move(handler); }

private:
    void tell(PortStep::Kind kind, const QString &detail) const;
    // Bytes the system still holds for the line; 0 where it cannot tell.
    int systemQueueBytes() const;
    void notifyActivity();
    // The device the next open uses.
    QString deviceToOpen() const;
    // Refuses a device that is gone, not permitted or locked by another.
    // False when, looking only, a stale lock file keeps it from being opened.
    bool checkBeforeOpening(const QString &device);
    // Refuses a device that `lock` names another live holder of, or whose
    // stale lock file cannot be removed; false when, looking only, a stale
    // lock file keeps it from being opened (said in staleLockNote()).
    bool checkLock(const QString &device, PortLock &lock);
    // Refuses a lock file name that something other than a lock file holds
    // (`holder` as lock.holder() gave it).
    void checkLockName(const QString &device, const PortLock &lock, qint64 holder) const;
    // Refuses a stale lock file that this user may not remove, naming its
    // owner and the remedy.
    void checkStaleLock(const QString &device, const PortLock &lock) const;
    // Writes the device's lock file before it is opened; refuses the
    // device, saying why, when that cannot be done.
    void takeLock(const QString &device);
    // Locks the freshly opened device; closes it when another holds it.
    void holdExclusively(const QString &device);
    // Run as root: closes the freshly opened device when another program
    // has it open.
    void refuseIfHeldByOthers(const QString &device);
    // Why Qt SerialPort could not open the device.
    CommError openError(const QString &device) const;
    // The open port's device went away (the adapter unplugged) or its line
    // was hung up.
    bool lineLost() const;
    // Why the open port failed: the line lost, or else what Qt SerialPort
    // says.
    QString portFailure() const;
    // The open line was hung up (a pseudo-terminal's other end closed, a
    // modem's carrier lost): looked at without waiting.
    bool lineHungUp() const;
    CommError cannotOpen(const QString &device, const QString &reason, CommError::Kind kind,
                         const QString &group = {}, bool ownRemedy = false) const;

    SerialPlaces m_places;
    std::unique_ptr<PortLock> m_lock;
    QSerialPort m_port;
    QString m_failure;
    std::function<void()> m_activity;
    PortStepHandler m_step;
    QString m_openDevice;  // the device opened last, for the step that closes it
    bool m_lookOnly = false;
    QString m_staleLockNote;
};
