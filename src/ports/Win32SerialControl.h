#pragma once
#include "PortNames.h"
#include "PortStep.h"
#include "ChosenPort.h"

#include <memory>

// The serial control on Windows, on the system's communications calls.
//
// COMn stands for the system's \\.\COMn, or for the device it was told
// (setPortDevice()). Windows itself gives a serial port to one program at a
// time, so the exclusive open is the lock: no lock files are kept.
//
// Bytes go out through overlapped writes, one at a time; the end of each is
// seen from the event loop, so nothing the program does waits for the
// line. A transfer hands over the next chunk only when hasRoomFor() it (at
// most OutputBufferSize bytes wait for the line), and before closing it
// waits until bytesWaiting() is 0 and drainLine() has let the last byte go.
class Win32SerialControl : public ChosenPort
{
public:
    static constexpr int OutputBufferSize = 512;

    explicit Win32SerialControl(SerialPlaces places = {});
    ~Win32SerialControl() override;

    void setPortOpen(bool open) override;
    bool portOpen() const override;
    void output(const QByteArray &bytes) override;
    qint64 bytesWaiting() const override;
    bool hasRoomFor(int nextBytes) const override;
    int lineMilliseconds(int bytes) const override;
    void setActivityHandler(std::function<void()> handler) override { m_activity = std::move(handler); }
    bool drainLine() override;
    void discardOutput() override;
    QString failure() const override { return m_failure; }
    SerialPlaces places() const override { return m_places; }
    void setStepHandler(PortStepHandler handler) override { m_step = std::move(handler); }

private:
    // The port's handle and the write under way: the system's types stay in
    // the source file.
    struct Io;

    // The device the next open uses: "COM3", or the one it was told.
    QString deviceToOpen() const;
    CommError cannotOpen(const QString &device, const QString &reason, CommError::Kind kind) const;
    // Why the system refused to open `device` (its error code).
    CommError openError(const QString &device, unsigned long code) const;
    // Applies the line settings to the open port: 0, or the system's error
    // code when it refuses them.
    unsigned long applySettings();
    // Hands what waits to the system as the next overlapped write.
    void startWrite();
    // The write under way has ended: what it left goes next.
    void writeEnded();
    // Cancels the write under way and waits only for the cancel itself.
    void abandonWrite();
    // The open port failed with the system's error `code`.
    void failWith(unsigned long code);
    // Why the line failed with `code`: a device that went away is said so.
    QString lineFailure(unsigned long code) const;
    // Bytes the system still holds for the line; 0 where it cannot tell.
    qint64 systemQueueBytes() const;
    void notifyActivity();
    void tell(PortStep::Kind kind, const QString &detail) const;

    SerialPlaces m_places;
    std::unique_ptr<Io> m_io;
    QString m_openDevice;  // the device opened last, for the steps and messages
    QString m_failure;
    std::function<void()> m_activity;
    PortStepHandler m_step;
};
