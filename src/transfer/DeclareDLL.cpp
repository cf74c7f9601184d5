#include "DeclareDLL.h"

#include "FtdiBackend.h"
#include "app/Texts.h"

#include <QElapsedTimer>

using namespace d2xx;

DeclareDLL::DeclareDLL(Library &library)
    : m_library(library)
{
}

bool DeclareDLL::driverAvailable(QString *why)
{
    if (m_library.functions())
        return true;
    if (why) {
        *why = Texts::usbLibraryUnusable(m_library.fileName(), m_library.errorString());
    }
    return false;
}

void DeclareDLL::OpenUSBDevice()
{
    const Functions *ft = m_library.functions();
    if (!ft)
        return;
    if (ft->FT_Open(DeviceIndex, &USBHandle) != FT_OK) {
        USBHandle = nullptr;
        return;
    }
    if (ft->FT_ResetDevice(USBHandle) != FT_OK)
        return;
    if (ft->FT_Purge(USBHandle, PurgeMask) != FT_OK)
        return;
    if (ft->FT_SetTimeouts(USBHandle, ReadTimeoutMs, WriteTimeoutMs) != FT_OK)
        return;
    ft->FT_GetQueueStatus(USBHandle, &QueueBytes);
}

DeclareDLL::WriteResult DeclareDLL::pollAndWrite(const QByteArray &chunk)
{
    const Functions *ft = m_library.functions();
    if (!ft)
        return WriteResult::StatusFailed;
    int counted = 0;
    int uncounted = 0;
    QElapsedTimer flooding;
    while (counted < CountedPollsPerChunk) {
        if (ft->FT_GetStatus(USBHandle, &RxQueueBytes, &TxQueueBytes, &EventStatus) != FT_OK)
            return WriteResult::StatusFailed;
        if (RxQueueBytes < ReceiveQueueThreshold) {
            ++counted;
            continue;
        }
        if (uncounted++ == 0)
            flooding.start();
        if (uncounted > MaxUncountedPolls || flooding.elapsed() > MaxUncountedPollMs)
            return WriteResult::ReceiveQueueFlooded;
    }
    QByteArray bytes = chunk;  // the library takes a writable buffer
    if (ft->FT_Write(USBHandle, bytes.data(), static_cast<DWORD>(bytes.size()), &BytesWritten) != FT_OK)
        return WriteResult::WriteFailed;
    if (BytesWritten != static_cast<DWORD>(bytes.size()))
        return WriteResult::WriteShort;
    return WriteResult::Written;
}

QString DeclareDLL::lastDriverError() const
{
    return m_library.usesLibftdi() ? libftdiLastError() : QString();
}

void DeclareDLL::closeDevice()
{
    if (!USBHandle)
        return;
    if (const Functions *ft = m_library.functions())
        ft->FT_Close(USBHandle);
    USBHandle = nullptr;
}
