#pragma once
// The machine on USB through the D2XX library: the device handle, the
// counters of the last status poll, the open sequence and the paced write.

#include "D2xx.h"

#include <QByteArray>
#include <QString>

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

    // True when the library is loaded with all eight functions; otherwise
    // `why` names the library file and the reason.
    bool driverAvailable(QString *why = nullptr);

    // Opens, resets, purges (mask 0), sets the time-outs and reads the
    // receive queue, stopping silently at the first failing call.
    void OpenUSBDevice();

    enum class WriteResult { Written, StatusFailed, ReceiveQueueFlooded, WriteFailed, WriteShort };
    // Twenty counted status polls, then the write of `chunk`. A write that
    // reports success but took fewer bytes than the chunk is a failure too:
    // the machine would be missing bytes.
    WriteResult pollAndWrite(const QByteArray &chunk);

    // What the driver said about its last failure, where it says more than a
    // status number (the libftdi stand-in does); empty otherwise.
    QString lastDriverError() const;

    // FT_Close with the handle, whose result is not examined, and the handle
    // forgotten: the next transfer runs the whole open sequence again. With
    // no device open it does nothing, so no handle is ever closed twice.
    void closeDevice();
    bool deviceOpen() const { return USBHandle != nullptr; }

    d2xx::FT_HANDLE USBHandle = nullptr;  // null while no device is open
    d2xx::DWORD QueueBytes = 0;
    d2xx::DWORD RxQueueBytes = 0;
    d2xx::DWORD TxQueueBytes = 0;
    d2xx::DWORD EventStatus = 0;
    d2xx::DWORD BytesWritten = 0;

private:
    d2xx::Library &m_library;
};
