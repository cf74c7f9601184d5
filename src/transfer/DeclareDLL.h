#pragma once
// The machine on USB through the D2XX library: the device handle, the
// counters of the last status poll, the open sequence and the paced write.

#include "D2xx.h"
#include "ports/PortStep.h"
#include "ports/UsbDevices.h"

#include <QList>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DeclareDLL
{
public:
    static constexpr int DeviceIndex = 0;
    static constexpr d2xx::ULONG PurgeMask = 0;
    static constexpr d2xx::ULONG ReadTimeoutMs = 1000;
    static constexpr d2xx::ULONG WriteTimeoutMs = 1000;
    static constexpr int CountedPollsPerChunk = 20;
    static constexpr d2xx::DWORD ReceiveQueueThreshold = 20;
    // While the receive queue stays at or above the threshold a poll does
    // not count. Nothing empties that queue, so after this many such polls
    // in one chunk, or this long, the chunk fails.
    static constexpr int MaxUncountedPolls = 100000;
    static constexpr int MaxUncountedPollMs = 2000;

    explicit DeclareDLL(d2xx::Library &library);
    ~DeclareDLL();

    // Where the system shows its USB devices (sysfs) and their device nodes,
    // looked at when the device cannot be opened; /sys and /dev unless a
    // test gives folders of its own.
    void setSystemFolders(const QString &sysRoot, const QString &devRoot);

    // True when the library is loaded with all eight functions; otherwise
    // `why` names the library file and the reason.
    bool driverAvailable(QString *why = nullptr);

    // The FTDI chips attached, without opening any: the driver library's
    // own list where it keeps one (where each is plugged in comes from its
    // location id, and more from sysfs, matched by place or by a serial
    // number no other chip has), else what sysfs shows.
    QList<d2xx::FtdiDevice> attachedChips();

    // Opens, resets, purges (mask 0), sets the time-outs and reads the
    // receive queue, stopping at the first failing call, whose cause
    // failureCause() then tells. With neither a serial number nor a USB
    // path it opens the library's device 0, which is right only while a
    // single chip is attached; with a USB path, the chip plugged in there
    // (FT_OpenEx by location); with a serial number, the chip of that serial
    // number (FT_OpenEx). When FTDI's library cannot open the chip because
    // the kernel's ftdi_sio driver holds it, and it is the only FTDI device
    // attached or the one named, it is opened through libftdi instead, which
    // takes it over from that driver, for this transfer.
    void OpenUSBDevice(const QString &serialNumber = {}, const QString &usbPath = {});

    enum class WriteResult { Written, StatusFailed, ReceiveQueueFlooded, WriteFailed, WriteShort };
    // Twenty counted status polls, then the write of `chunk`. A write that
    // reports success but took fewer bytes than the chunk is a failure too:
    // the machine would be missing bytes.
    WriteResult pollAndWrite(const QByteArray &chunk);

    // The failure of this transfer in words, where there is more to say
    // than a status number: why the device could not be opened; otherwise
    // the poll or write that failed (the call, its status, or libftdi's
    // report), followed by a failed set-up if there was one. Empty when
    // nothing failed.
    QString failureCause() const;

    // FT_Close with the handle, whose result is not examined, and the handle
    // forgotten: the next transfer runs the whole open sequence again. With
    // no device open it does nothing, so no handle is ever closed twice.
    // While calls handed to the driver's thread (below) have not all run, it
    // first waits for them, up to UsbCalls::EndWaitMs (the program ends);
    // past that the device is left to that thread, which closes it after
    // its calls when it was handed a close.
    void closeDevice();
    bool deviceOpen() const;
    // What the last write took of its chunk.
    d2xx::DWORD bytesWritten() const;

    // The device opened and closed, and every library call that failed
    // (its name and status), are told to `handler` as they happen, from
    // whichever thread made the call.
    void setStepHandler(PortStepHandler handler);

    // The open and the close as work for the driver's thread (see
    // UsbCalls). Each holds the state of the device it uses,
    // so a call stuck in the driver that returns after this object is gone
    // touches nothing freed. The library must be bound (driverAvailable())
    // before one is made.
    std::function<void()> openCall(const QString &serialNumber, const QString &usbPath);
    std::function<void()> closeCall();
    // The chips attached (attachedChips()) as work for the driver's thread;
    // the list goes into `chips`. Binds the library first.
    std::function<void()> listCall(std::shared_ptr<QList<d2xx::FtdiDevice>> chips);
    // A look at the chip that a transfer would open, for a dry run: opened
    // as a transfer opens it, but neither reset nor purged nor written to,
    // and closed again at once. `opened` tells whether it opened; then
    // failureCause() is empty, else it says why not.
    std::function<void()> lookCall(const QString &serialNumber, const QString &usbPath,
                                   std::shared_ptr<bool> opened);

private:
    // The device's handle, counters and failures, and what its calls use
    // of the library; shared with the calls under way in the driver's thread.
    struct Device;

public:
    // The paced write as work made once per transfer and handed to the
    // driver's thread once per chunk (UsbCalls::repeat()): load() copies the
    // chunk into the writer's own buffer on the loop, run() writes it in the
    // driver's thread. Neither allocates once the first chunk is loaded.
    class Writer
    {
    public:
        // Counts the chunk as handed over until run() has written it.
        void load(const QByteArray &chunk);
        void run();
        WriteResult result() const { return m_result; }
        int size() const { return static_cast<int>(m_bytes.size()); }

    private:
        friend class DeclareDLL;
        explicit Writer(std::shared_ptr<Device> device);
        std::shared_ptr<Device> m_device;
        std::vector<char> m_bytes;  // the library takes a writable buffer
        WriteResult m_result = WriteResult::StatusFailed;
    };
    std::shared_ptr<Writer> writer();

private:
    // Binds the library and hands its functions to the device's state.
    bool bind();
    // Counts a call handed over until it has run.
    std::function<void()> handOver(std::function<void(Device &)> call);

    d2xx::Library &m_library;
    std::shared_ptr<Device> m_device;
};
