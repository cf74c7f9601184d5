/*
 * Serial and USB links are made and listed here. COM names and device paths become serial links,
 * while any USB form becomes a USB link that takes the owner's chip choice.
 */
#include "Links.h"

#include "transfer/SerialLink.h"
#include "transfer/UsbLink.h"

namespace Links {

QList<Listed> listAll(const SerialPlaces &places, bool look)
{
    // Serial ports come first, then the USB entries; the USB listing is given neither the places
    // nor the look flag.
    return SerialLink::listing(places, look) + UsbLink::listing();
}

std::unique_ptr<Link> make(const PortSpec &port, const Parts &parts)
{
    switch (port.kind()) {
    case PortSpec::Kind::Com:
    case PortSpec::Kind::DevicePath:
        return std::make_unique<SerialLink>(parts.serial, port, parts.places, parts.pinnedDevice, parts.monitor,
                                            parts.obstacles);
    case PortSpec::Kind::AnyUsb:
    case PortSpec::Kind::UsbSerial:
    case PortSpec::Kind::UsbPlace: {
        auto link = std::make_unique<UsbLink>(parts.usb, port, parts.places);
        link->setOwnerChoosesChip(parts.ownerChoosesChip);
        return link;
    }
    case PortSpec::Kind::None:
        break;
    }
    // A port of kind None gets no link; the caller must check for nullptr.
    return nullptr;
}

}  // namespace Links
