#pragma once
// One step in using a port or a USB device (taking its lock, opening it,
// applying the line settings, draining, closing) or a USB library call that
// failed: told as it happens to whoever follows a transfer closely.

#include <QString>

#include <functional>

struct PortStep
{
    enum class Kind { LockTaken, Opened, LineSettingsApplied, Drained, Closed, LockReleased, UsbCallFailed };
    Kind kind = Kind::Opened;
    // The device, the lock file, the settings, or the call and its status.
    QString detail;
};

using PortStepHandler = std::function<void(const PortStep &)>;
