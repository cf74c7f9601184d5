#pragma once
// The eight D2XX functions the program uses, and FT_OpenEx by serial
// number or by location, carried out by libftdi 1.x (through libusb) instead
// of the vendor's driver library. Used when libftd2xx cannot be loaded, and
// for a transfer whose chip the kernel's ftdi_sio driver keeps from
// libftd2xx: libftdi reaches the same FTDI chips and detaches ftdi_sio by
// itself.
//
// libftdi1.so.2 is loaded by name with dlopen at the first call; the program
// does not link it, and calls it through the declarations of libftdi's own
// header. Several chips can be open at once, each with a libftdi context, a
// receive buffer and a last failure of its own; their calls into libftdi
// take turns (see FtdiBackend.cpp), so a write one chip does not take holds
// the others up to its write time-out.

#include "D2xx.h"

#include <QString>

namespace d2xx {

// D2XX status values the backend returns (FT_OK is 0).
constexpr FT_STATUS FT_INVALID_HANDLE = 1;
constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
constexpr FT_STATUS FT_IO_ERROR = 4;
constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
constexpr FT_STATUS FT_INVALID_PARAMETER = 6;

// FT_Purge mask bits.
constexpr ULONG FT_PURGE_RX = 1;
constexpr ULONG FT_PURGE_TX = 2;

// The file name the backend loads: libftdi1.so.2 (libftdi1.2.dylib on macOS).
QString libftdiLibraryName();

// The table of the eight functions over libftdi, or nullptr when libftdi
// cannot be loaded or lacks a function it needs; `*error` (if given) then
// says which library and why. The library is loaded once; later calls give
// the same answer.
const Functions *libftdiFunctions(QString *error = nullptr);

// A readable text of the last failure of a call on the open device
// `handle`, naming the cause where it is known (no device, no permission on
// the device node and the udev rule that grants it, the device held by
// another program); empty while nothing has failed on it. For a handle that
// is not open (an open that failed, a call after FT_Close), the last failure
// of any call made in the calling thread.
QString libftdiLastError(FT_HANDLE handle = nullptr);

}  // namespace d2xx
