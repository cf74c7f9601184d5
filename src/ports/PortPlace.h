#pragma once
// Where the device behind a COM name is plugged in, so that a flashing
// station keeps each COM name for one place for as long as it runs.
//
// COM5 to COM9 follow the order of the adapters plugged in at this moment:
// with the first adapter unplugged for a moment, the second one's device
// becomes COM5. A station that followed the name would flash the machine
// on the second adapter once more and never see the one plugged into the
// first socket. So each COM name is pinned to where its adapter is plugged
// in: its serial/by-path link, else its USB path, else its device; at the
// start, or, for a name that stands for no adapter then, when its adapter
// appears (see PolledPortPresence). A comN link, made by a rule of the
// administrator, and the built-in ports COM1 to COM4 do not move, and are
// followed by their names; so are all COM names on Windows, which keeps
// each port's number itself.

#include "ports/PortNames.h"
#include "ports/PortSpec.h"

#include <QString>
#include <QStringList>

#include <optional>

struct PortPlace
{
    enum class Kind {
        Name,     // followed by its name: a comN link, a built-in port, a device path, a USB chip
        ByPath,   // the device at a serial/by-path link: whatever is plugged into that socket
        UsbPath,  // the one serial adapter at a USB path (where the system makes no by-path links)
        Device,   // the device it stood for at the start (no place known)
    };
    PortSpec port;        // as the operator named it: COM5
    Kind kind = Kind::Name;
    QString path;         // ByPath: the link; UsbPath: the USB path; Device, Name: the path that gave it its device
    QString usbPath;      // where its adapter was plugged in at the start, where known: "1-1.2"
    QString device;       // the device at the start; empty when none

    // `port` as a station pins it now; std::nullopt for a COM name that only
    // the order of the adapters plugged in would give (COM5 to COM9 without
    // a comN link) when it stands for nothing now: it is pinned when its
    // adapter appears.
    static std::optional<PortPlace> pin(const PortSpec &port, const SerialPlaces &places);
    // Where `adapter` is plugged in, as the place of `port`.
    static PortPlace ofAdapter(const PortSpec &port, const PortInfo &adapter, const SerialPlaces &places);
    // The same place (whatever port it is for).
    bool samePlace(const PortPlace &other) const { return kind == other.kind && path == other.path; }
    // The device at this place now; empty when nothing is there.
    QString deviceNow(const SerialPlaces &places) const;
    // Whether the place stays the same whatever the order of the adapters.
    bool pinned() const { return kind != Kind::Name; }
};
