#pragma once
// How a transfer failed: its kind, the whole story and the short form, and
// how many bytes went out before it.

#include "ports/SerialControl.h"

#include <QString>

struct TransferFailure
{
    enum class Kind {
        PortNotOpened,   // nothing was sent
        UsbDriverMissing,
        UsbNotOpened,    // the USB device could not be opened (the first poll tells)
        UsbChipNotNamed, // several chips answer to the name given: none is opened
        UsbError,        // a poll or a write of the USB device failed
        PortFailed,      // the serial port failed during the transfer
        LineStalled,     // the serial line took nothing for too long
        FileUnreadable,
        FileChanged,
    };
    Kind kind = Kind::PortFailed;
    QString message;     // the whole story, for a message box or standard error
    QString statusLine;  // the short form for the progress line
    qint64 delivered = 0;  // bytes that left the program, as far as it can tell
    // PortNotOpened: why, on which device, and the group that owns it.
    CommError::Kind portError = CommError::Kind::Other;
    QString device;
    QString group;
    bool usb() const
    {
        return kind == Kind::UsbDriverMissing || kind == Kind::UsbNotOpened || kind == Kind::UsbChipNotNamed
            || kind == Kind::UsbError;
    }
    // The port or device never opened: nothing was sent.
    bool nothingOpened() const
    {
        return kind == Kind::PortNotOpened || kind == Kind::UsbDriverMissing || kind == Kind::UsbNotOpened
            || kind == Kind::UsbChipNotNamed;
    }
};
