#pragma once
// What the system tells of the file that stands for a serial device: on
// Linux a character device node in the device folder, on Windows a COM
// name that has no file at all.

#include <QString>

namespace DeviceNode {

// The device behind `path`, links followed; empty when it is no serial
// device (on Windows: the COM name itself).
QString device(const QString &path);

// Whether a device is there at `device` (as device() gave it).
bool present(const QString &device);

// What tells a node made anew or given other permissions from the one seen
// before; "-" when there is none. `followLinks`: of what a link leads to,
// else of the link itself. On Windows a COM name has no such state.
QString state(const QString &path, bool followLinks);

// state() of the node that the open `handle` stands for (a file
// descriptor; on Windows a COM port's handle).
QString openState(qintptr handle);

}  // namespace DeviceNode
