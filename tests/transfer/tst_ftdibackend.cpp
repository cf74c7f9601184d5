// The libftdi backend of the USB transfer, against an FTDI chip emulated on a
// umockdev testbed: the chip's sysfs entry and device node are made in the
// testbed, and the usbdevfs ioctls that libusb makes on the node (claims,
// control requests, bulk transfers) are answered here. The real libftdi and
// libusb run unchanged. Runs under umockdev-wrapper.
//
// Covered: the open sequence and what reaches the chip; each usual product
// id; the receive-queue count; a whole image arriving byte for byte; write
// failures becoming a non-zero status; no device; a device held by another
// program; no permission on the device node; calls without an open device;
// and, when the window uses this backend, a transfer through the window,
// also when FTDI's library is installed but the kernel's ftdi_sio driver
// keeps it from the chip.

// GLib's headers come before Qt's, which define `signals` as a macro.
#include <umockdev.h>

#include <libftdi1/ftdi.h>  // only to check the layout the backend relies on
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include "TestSupport.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "app/SelectedFile.h"
#include "transfer/FtdiBackend.h"
#include "transfer/Machine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <deque>
#include <future>
#include <grp.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace d2xx;

// The backend sets the USB time-outs through the first members of libftdi's
// context and walks ftdi_usb_find_all()'s list with its own declarations.
static_assert(offsetof(ftdi_context, usb_ctx) == 0);
// Each offset follows from the previous member's size: two pointers, then the read time-out int,
// then the write time-out int. A libftdi whose context or device-list layout differs fails to
// compile here rather than misbehaving at run time.
static_assert(offsetof(ftdi_context, usb_dev) == sizeof(void *));
static_assert(offsetof(ftdi_context, usb_read_timeout) == 2 * sizeof(void *));
static_assert(offsetof(ftdi_context, usb_write_timeout) == 2 * sizeof(void *) + sizeof(int));
static_assert(offsetof(ftdi_device_list, next) == 0);
static_assert(offsetof(ftdi_device_list, dev) == sizeof(void *));

namespace {

// 262404 bytes in 200-byte chunks gives (262404 + 199) / 200 = 1313 chunks: 1312 full ones and a
// last chunk of 4 bytes, which wholeImage_arrivesByteForByte checks as "write 4".
constexpr qint64 ImageSize = 262404;
constexpr int ChunkBytes = 200;
constexpr int ChunkCount = (ImageSize + ChunkBytes - 1) / ChunkBytes;
// The node that addChip makes for address 2 on bus 1. Error texts are compared against it, so it
// must stay in step with the address addChip passes.
const QString ChipNode = QStringLiteral("/dev/bus/usb/001/002");

// How the chip answers the bulk OUT transfer picked by failWrite: Stall and ProtocolError finish
// it with an error status, Unplugged fails the ioctl and marks the chip gone, StopsTaking leaves
// it pending until it is discarded.
enum class WriteFault { None, Stall, ProtocolError, Unplugged, StopsTaking };

// --- The emulated chip ------------------------------------------------------

// What the chip has seen and holds. The ioctl handler runs on umockdev's own
// thread; the test reads this after each backend call has returned.
struct FtdiChip
{
    // Guards every field below. handleIoctl holds it for each whole ioctl, so the test's accessors
    // see the state between requests, never half way through one.
    std::mutex mutex;
    // Set by addEmulated to match the endpoints it describes: 64 for full-speed chips, 512 for
    // high-speed ones. fillBulkIn uses it to size each packet.
    int packetSize = 64;
    // Only read when the host asks for string descriptor 3; asking for it records no event, so a
    // chip that was only enumerated keeps an empty event list.
    QString serialNumber = QStringLiteral("FT0001");  // string descriptor 3
    bool driverBound = true;    // ftdi_sio holds the interface until detached
    bool heldElsewhere = false; // another program has claimed the interface
    WriteFault fault = WriteFault::None;
    // Counted against writes, which starts at 1 for the first bulk OUT transfer; the default 0
    // never matches, so no fault happens unless failWrite is called.
    int faultAtWrite = 0;       // 1-based bulk OUT transfer
    int resets = 0;
    // Compared with resets after it is incremented, so the default 0 never matches. A value of 2
    // stalls the first reset after open, because libftdi's open makes reset 1.
    int failingReset = 0;       // 1-based reset request that stalls (libftdi's open makes the first)
    bool gone = false;          // unplugged
    int writes = 0;
    QByteArray received;        // bulk OUT data, in order
    // Drained packet by packet by bulk IN transfers and emptied at once by a "flush receive"
    // control request.
    QByteArray toHost;          // what the machine has sent, not yet read
    QStringList events;
    // Finished URBs waiting to be reaped, in the order they finished. Each holds a reference taken
    // at submit, dropped when it is reaped or when the bus is destroyed.
    std::deque<UMockdevIoctlData *> reapable;
    // Bulk OUT transfers held by WriteFault::StopsTaking. A discard moves one to reapable with
    // status -ENOENT; its reference moves with it.
    std::vector<UMockdevIoctlData *> unanswered;  // bulk OUT the chip never takes

    // Drops events by prefix, so "read" removes only the "read" events; "release 0" and "reset"
    // begin differently and are kept.
    QStringList eventsWithout(const QString &kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList kept;
        for (const QString &e : events)
            if (!e.startsWith(kind))
                kept << e;
        return kept;
    }
    QStringList allEvents()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    QByteArray receivedBytes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    void setToHost(const QByteArray &bytes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        toHost = bytes;
    }
    // Both values change under one lock, so a transfer in flight never sees a new kind paired with
    // an old position.
    void failWrite(WriteFault kind, int at)
    {
        std::lock_guard<std::mutex> lock(mutex);
        fault = kind;
        faultAtWrite = at;
    }
    void clearEvents()
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
    }
};

// Asks umockdev for the block of `length` bytes that the pointer at `offset` in `data` points to
// in the calling process, and returns it typed. `child` receives that block for later updates.
// Returns null, with a warning, when umockdev cannot resolve it.
template <typename T> T *resolved(UMockdevIoctlData *data, std::size_t offset, std::size_t length,
                                  UMockdevIoctlData **child = nullptr)
{
    GError *error = nullptr;
    UMockdevIoctlData *c = umockdev_ioctl_data_resolve(data, offset, length, &error);
    if (!c) {
        qWarning("umockdev could not resolve ioctl data: %s", error ? error->message : "?");
        g_clear_error(&error);
        return nullptr;
    }
    if (child)
        *child = c;
    return reinterpret_cast<T *>(c->data);
}

// Copies the bytes of `value` into `data` at `offset` through umockdev, which carries the change
// back to the calling process's memory.
template <typename T> void put(UMockdevIoctlData *data, std::size_t offset, T value)
{
    umockdev_ioctl_data_update(data, offset, reinterpret_cast<guint8 *>(&value), sizeof value);
}

// Writes the status (0, or a negated errno such as -EPIPE) and the byte count into the URB, which
// is what the reaper sees once it takes the URB back.
void finishUrb(UMockdevIoctlData *urb, int status, int actualLength)
{
    put(urb, offsetof(usbdevfs_urb, status), status);
    put(urb, offsetof(usbdevfs_urb, actual_length), actualLength);
}

// Builds the event name from the 8-byte setup packet: byte 0 is the request type, byte 1 the
// request, bytes 2 and 3 the value, low byte first. An unknown request shows its raw fields, e.g.
// type 0xc0, request 5, value 0 gives "control c0 5 0".
QString controlEvent(const unsigned char *setup)
{
    const int requestType = setup[0];
    const int request = setup[1];
    const int value = setup[2] | setup[3] << 8;
    if (requestType == 0x40 && request == 0) {  // SIO_RESET
        switch (value) {
        case 0: return QStringLiteral("reset");
        case 1: return QStringLiteral("flush transmit");  // the chip's buffer of data from the computer
        case 2: return QStringLiteral("flush receive");   // its buffer of data for the computer
        }
    }
    if (requestType == 0x40 && request == 3)
        return QStringLiteral("set baud rate");
    // The type is printed as two hex digits and the request and value in decimal, so an event
    // nobody expects still shows which request came.
    return QStringLiteral("control %1 %2 %3").arg(requestType, 2, 16, QLatin1Char('0')).arg(request).arg(value);
}

// Bulk IN: the chip's packets, each two status bytes and up to packetSize - 2
// bytes of data, as many as fit the transfer.
int fillBulkIn(FtdiChip &chip, UMockdevIoctlData *buffer, int length)
{
    // With packetSize 64 each packet carries up to 62 data bytes. 150 waiting bytes become packets
    // of 62, 62 and 26 data bytes, 156 bytes in all, if the transfer has room; a packet that does
    // not fit stays queued for the next transfer.
    QByteArray out;
    // A do-while, so an empty queue still yields one packet of just the two status bytes, provided
    // the transfer has room for it.
    do {
        const int take = std::min<int>(chip.packetSize - 2, chip.toHost.size());
        if (out.size() + 2 + take > length)
            break;
        out.append('\x01').append('\x60').append(chip.toHost.left(take));
        chip.toHost.remove(0, take);
    } while (!chip.toHost.isEmpty());
    // Nothing is written when not even the status bytes fit; the returned 0 then becomes the URB's
    // actual length.
    if (!out.isEmpty())
        umockdev_ioctl_data_update(buffer, 0, reinterpret_cast<guint8 *>(out.data()), out.size());
    return out.size();
}

gboolean submitUrb(FtdiChip &chip, UMockdevIoctlClient *client, UMockdevIoctlData *arg)
{
    // urbData receives the URB struct copied from the caller. Its buffer is resolved from within
    // it, so descriptor replies and bulk IN data reach the caller's buffer.
    UMockdevIoctlData *urbData = nullptr;
    auto *urb = resolved<usbdevfs_urb>(arg, 0, sizeof(usbdevfs_urb), &urbData);
    if (!urb)
        return FALSE;
    UMockdevIoctlData *buffer = nullptr;
    const int length = urb->buffer_length;
    auto *bytes = resolved<unsigned char>(urbData, offsetof(usbdevfs_urb, buffer), length, &buffer);
    // A zero-length URB may have no buffer to resolve; any other URB without one makes the handler
    // return FALSE, leaving the request unanswered here.
    if (!bytes && length > 0)
        return FALSE;

    // Checks byte 3, the descriptor type in the setup packet's value field, without looking at
    // byte 2, the index, so every string index takes this branch.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && bytes[0] == 0x80 && bytes[1] == 6 && bytes[3] == 3) {
        // GET_DESCRIPTOR of a string: 0 the languages, 1 the maker, 2 the
        // product, 3 the serial number. Reading them opens nothing.
        const int dataLength = bytes[6] | bytes[7] << 8;
        const int index = bytes[2];
        QByteArray descriptor;
        // Index 0 answers with the list of language ids. Other indexes are UTF-16 little-endian
        // strings, e.g. "FT0001" gives a length byte of 2 + 2 × 6 = 14, the type byte, then 12
        // bytes of text.
        if (index == 0) {
            descriptor = QByteArray("\x04\x03\x09\x04", 4);
        } else {
            const QString text = index == 1 ? QStringLiteral("FTDI")
                : index == 2               ? QStringLiteral("FT232R USB UART")
                                           : chip.serialNumber;
            descriptor.append(char(2 + 2 * text.size())).append('\x03');
            for (QChar c : text)
                descriptor.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        }
        // Cut to the length the host asked for, so a host that first reads only the descriptor's
        // header gets just those bytes.
        descriptor = descriptor.left(dataLength);
        // The reply goes after the 8-byte setup packet, where control data sits in the URB buffer.
        umockdev_ioctl_data_update(buffer, 8, reinterpret_cast<guint8 *>(descriptor.data()), descriptor.size());
        finishUrb(urbData, 0, descriptor.size());
    } else if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        const int dataLength = bytes[6] | bytes[7] << 8;
        chip.events << controlEvent(bytes);
        // The flush empties the chip's buffer towards the host, so a following queue count reads
        // 0, as receiveQueue_countsWhatTheMachineSent checks.
        if (chip.events.last() == QLatin1String("flush receive"))
            chip.toHost.clear();
        // resets counts every reset, including libftdi's own at open, so failingReset 2 picks the
        // first reset after open.
        if (chip.events.last() == QLatin1String("reset") && ++chip.resets == chip.failingReset) {
            chip.events.last() += QStringLiteral(" stalled");
            // The stalled reset is still submitted and reaped like any other URB; only its status
            // is an error, which is how the host learns of the stall.
            finishUrb(urbData, -EPIPE, 0);
            chip.reapable.push_back(
                G_TYPE_CHECK_INSTANCE_CAST(g_object_ref(urbData), UMOCKDEV_TYPE_IOCTL_DATA, UMockdevIoctlData));
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        // Requests that read from the device (top bit of the request type set) get zeros of the
        // requested length, so any answer the host reads is defined.
        if (bytes[0] & 0x80) {
            std::vector<guint8> zeros(dataLength, 0);
            if (dataLength > 0)
                umockdev_ioctl_data_update(buffer, 8, zeros.data(), dataLength);
        }
        finishUrb(urbData, 0, dataLength);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && (urb->endpoint & 0x80)) {
        chip.events << QStringLiteral("read");
        finishUrb(urbData, 0, fillBulkIn(chip, buffer, length));
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK) {
        // The 1-based count of bulk OUT transfers, compared with faultAtWrite; a stalled or failed
        // transfer counts too.
        ++chip.writes;
        const WriteFault fault = chip.writes == chip.faultAtWrite ? chip.fault : WriteFault::None;
        switch (fault) {
        case WriteFault::None:
            // Only untroubled writes reach `received`, so after a fault at transfer n it holds
            // exactly the bytes of transfers 1 to n - 1.
            chip.received.append(reinterpret_cast<const char *>(bytes), length);
            chip.events << QStringLiteral("write %1").arg(length);
            finishUrb(urbData, 0, length);
            break;
        case WriteFault::Stall:
            chip.events << QStringLiteral("write %1 stalled").arg(length);
            finishUrb(urbData, -EPIPE, 0);
            break;
        case WriteFault::ProtocolError:
            chip.events << QStringLiteral("write %1 failed").arg(length);
            finishUrb(urbData, -EPROTO, 0);
            break;
        case WriteFault::Unplugged:
            chip.events << QStringLiteral("unplugged");
            chip.gone = true;
            // The ioctl itself fails with ENODEV and nothing is queued for reaping; from now on
            // handleIoctl answers every request as from a device gone.
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        case WriteFault::StopsTaking:
            chip.events << QStringLiteral("write %1 not taken").arg(length);
            // Submit succeeds but the URB is never finished; the host gets it back only by
            // discarding it, which DISCARDURB answers.
            chip.unanswered.push_back(G_TYPE_CHECK_INSTANCE_CAST(g_object_ref(urbData), UMOCKDEV_TYPE_IOCTL_DATA,
                                                                  UMockdevIoctlData));
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
    } else {
        // Isochronous and interrupt URBs are refused with EINVAL, as the emulated chip only has
        // control and bulk traffic.
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return TRUE;
    }
    // The extra reference keeps urbData alive after this ioctl completes, until USBDEVFS_REAPURB
    // hands it back and unrefs it.
    chip.reapable.push_back(
        G_TYPE_CHECK_INSTANCE_CAST(g_object_ref(urbData), UMOCKDEV_TYPE_IOCTL_DATA, UMockdevIoctlData));
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

gboolean handleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer user)
{
    // Runs on umockdev's thread. The lock is held for the whole request, including the URB
    // handling in submitUrb.
    FtdiChip &chip = *static_cast<FtdiChip *>(user);
    std::lock_guard<std::mutex> lock(chip.mutex);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    auto complete = [&](long result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
        return TRUE;
    };
    // Once unplugged, every request fails with ENODEV except the non-blocking reap, which says
    // nothing is waiting.
    if (chip.gone)
        return request == USBDEVFS_REAPURBNDELAY ? complete(-1, EAGAIN) : complete(-1, ENODEV);

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData *caps = nullptr;
        if (!resolved<guint32>(arg, 0, sizeof(guint32), &caps))
            return FALSE;
        // Reports bulk continuation and no packet-size limit, the capabilities the host may use
        // when it splits or sizes bulk transfers.
        put<guint32>(caps, 0, USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM);
        return complete(0, 0);
    }
    case USBDEVFS_GETDRIVER: {
        // ENODATA is how usbdevfs says no kernel driver is bound, so libftdi goes straight to the
        // claim.
        if (!chip.driverBound)
            return complete(-1, ENODATA);
        UMockdevIoctlData *query = nullptr;
        if (!resolved<usbdevfs_getdriver>(arg, 0, sizeof(usbdevfs_getdriver), &query))
            return FALSE;
        // Static so the bytes outlive the call; the whole string, with its terminating zero, is
        // copied into the driver field.
        static char name[] = "ftdi_sio";
        umockdev_ioctl_data_update(query, offsetof(usbdevfs_getdriver, driver), reinterpret_cast<guint8 *>(name),
                                   sizeof name);
        return complete(0, 0);
    }
    case USBDEVFS_IOCTL: {
        auto *command = resolved<usbdevfs_ioctl>(arg, 0, sizeof(usbdevfs_ioctl));
        if (!command)
            return FALSE;
        // Only the disconnect command is answered: it unbinds ftdi_sio once and records the
        // detach, so openEvents can expect "detach ftdi_sio" before the claim.
        if (command->ioctl_code == int(USBDEVFS_DISCONNECT)) {
            if (!chip.driverBound)
                return complete(-1, ENODATA);
            chip.driverBound = false;
            chip.events << QStringLiteral("detach ftdi_sio");
            return complete(0, 0);
        }
        return complete(-1, ENOTTY);
    }
    case USBDEVFS_CLAIMINTERFACE: {
        auto *interface = resolved<unsigned int>(arg, 0, sizeof(unsigned int));
        if (!interface)
            return FALSE;
        // Both cases answer EBUSY, the same as a real kernel gives, so the backend's message for a
        // chip in use comes from this refusal.
        if (chip.heldElsewhere || chip.driverBound)
            return complete(-1, EBUSY);
        chip.events << QStringLiteral("claim %1").arg(*interface);
        return complete(0, 0);
    }
    case USBDEVFS_RELEASEINTERFACE: {
        auto *interface = resolved<unsigned int>(arg, 0, sizeof(unsigned int));
        if (!interface)
            return FALSE;
        chip.events << QStringLiteral("release %1").arg(*interface);
        return complete(0, 0);
    }
    case USBDEVFS_SETCONFIGURATION:
        return complete(0, 0);
    case USBDEVFS_SUBMITURB:
        return submitUrb(chip, client, arg);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        // A blocking reap also answers EAGAIN when nothing is waiting, as every URB the emulation
        // finishes is queued before its submit completes.
        if (chip.reapable.empty())
            return complete(-1, EAGAIN);
        UMockdevIoctlData *urb = chip.reapable.front();
        chip.reapable.pop_front();
        UMockdevIoctlData *place = nullptr;
        // The argument is the address of the caller's pointer; set_ptr writes the URB's address as
        // the caller knows it, not the emulation's copy.
        if (!resolved<void *>(arg, 0, sizeof(void *), &place))
            return FALSE;
        umockdev_ioctl_data_set_ptr(place, 0, urb);
        // Drops the reference taken when the URB was queued; umockdev's handling of the pointer
        // keeps what it needs.
        g_object_unref(urb);
        return complete(0, 0);
    }
    case USBDEVFS_DISCARDURB: {
        // The discard ioctl's argument is the URB's own address in the caller, so it is matched
        // against client_addr of each URB held back.
        const gulong address = *reinterpret_cast<gulong *>(arg->data);
        for (auto it = chip.unanswered.begin(); it != chip.unanswered.end(); ++it) {
            if ((*it)->client_addr == address) {
                finishUrb(*it, -ENOENT, 0);
                // The reference held by unanswered passes to reapable without a new one, since it
                // is erased from unanswered at once.
                chip.reapable.push_back(*it);
                chip.unanswered.erase(it);
                return complete(0, 0);
            }
        }
        // A URB that was never held back, or has already been given back, is not found and the
        // discard fails with EINVAL.
        return complete(-1, EINVAL);
    }
    default:
        return complete(-1, ENOTTY);
    }
}

// --- The bus ----------------------------------------------------------------

QByteArray descriptors(quint16 vendor, quint16 product, quint16 bcdDevice, int interfaces, int packetSize)
{
    QByteArray d;
    // Appends a 16-bit value low byte first, as USB descriptors require.
    auto word = [&](int v) { d.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); };
    // Device
    d.append(char(18)).append(char(1));
    word(0x0200);
    // The root hub (vendor 0x1d6b) declares 64 for its control endpoint; every other device
    // declares 8.
    d.append(char(0)).append(char(0)).append(char(0)).append(char(vendor == 0x1d6b ? 64 : 8));
    word(vendor);
    word(product);
    word(bcdDevice);
    d.append(char(1)).append(char(2)).append(char(3)).append(char(1));
    // Configuration, then per interface: the interface and its bulk IN and OUT endpoints
    d.append(char(9)).append(char(2));
    // The configuration's total length: its own 9 bytes plus, per interface, a 9-byte interface
    // and two 7-byte endpoints. One interface gives 32, four give 101.
    word(9 + interfaces * (9 + 7 + 7));
    d.append(char(interfaces)).append(char(1)).append(char(0)).append(char(0xa0)).append(char(45));
    for (int i = 0; i < interfaces; ++i) {
        d.append(char(9)).append(char(4)).append(char(i)).append(char(0)).append(char(2));
        d.append(char(0xff)).append(char(0xff)).append(char(0xff)).append(char(2));
        // Interface i has bulk IN endpoint 0x81 + 2i and OUT endpoint 0x02 + 2i: 0x81 and 0x02 for
        // the first, 0x83 and 0x04 for the second.
        d.append(char(7)).append(char(5)).append(char(0x81 + 2 * i)).append(char(2));
        word(packetSize);
        d.append(char(0));
        d.append(char(7)).append(char(5)).append(char(0x02 + 2 * i)).append(char(2));
        word(packetSize);
        d.append(char(0));
    }
    return d;
}

// A umockdev testbed with bus 1 and its root hub, as on any computer.
class UsbBus
{
public:
    UsbBus()
        : m_testbed(umockdev_testbed_new())
    {
        // The root hub gets address 1, so emulated chips and other devices use addresses from 2
        // up.
        add(QStringLiteral("usb1"), 1, 0x1d6b, 0x0002, 0x0606, 1, 64);
    }
    ~UsbBus()
    {
        // Handlers are detached first, so no ioctl reaches a chip while the bus is being taken
        // apart.
        for (const auto &[node, handler] : m_handlers) {
            umockdev_testbed_detach_ioctl(m_testbed, qPrintable(node), nullptr);
            g_object_unref(handler);
        }
        g_object_unref(m_testbed);
        // Drops the references still held for URBs never reaped or never discarded, e.g. after an
        // unplug, which queues nothing and leaves earlier ones in place.
        for (FtdiChip *c : {&chip, &second}) {
            for (UMockdevIoctlData *urb : c->reapable)
                g_object_unref(urb);
            for (UMockdevIoctlData *urb : c->unanswered)
                g_object_unref(urb);
        }
    }
    UsbBus(const UsbBus &) = delete;
    UsbBus &operator=(const UsbBus &) = delete;

    // Another USB device, at port 1-<address>.
    bool addOther(int address, quint16 vendor, quint16 product)
    {
        // The sysfs name follows from the address: address 3 gives port 1-2, address 4 gives 1-3.
        // A device given the address a chip uses would clash with that chip.
        return add(QStringLiteral("usb1/1-%1").arg(address - 1), address, vendor, product, 0x0100, 1, 64);
    }

    // The machine's FTDI chip, at port 1-1 with address 2 (/dev/bus/usb/001/002),
    // answered by the emulation.
    bool addChip(quint16 product = 0x6001, quint16 bcdDevice = 0x0600)
    {
        // Address 2 gives port 1-1 and the node /dev/bus/usb/001/002, which ChipNode names.
        return addEmulated(chip, 2, product, bcdDevice);
    }

    // Another FTDI chip 0403:6001, emulated as `second`, at port 1-2 with
    // address 3 (/dev/bus/usb/001/003).
    bool addSecondChip() { return addEmulated(second, 3, 0x6001, 0x0600); }

    // The file in the testbed that stands for a path such as /dev/....
    QString inTestbed(const QString &path) const
    {
        gchar *root = umockdev_testbed_get_root_dir(m_testbed);
        const QString result = QString::fromLocal8Bit(root) + path;
        g_free(root);
        return result;
    }

    // The emulations that tests change and read directly; `second` answers only once addSecondChip
    // has run.
    FtdiChip chip;
    FtdiChip second;

private:
    bool addEmulated(FtdiChip &emulated, int address, quint16 product, quint16 bcdDevice)
    {
        // High-speed chips are told apart by bcdDevice alone: 0x0700, 0x0800 and 0x0900 get
        // 512-byte packets, the rest 64. An FT4232H (0x6011, 0x0800) thus gets four interfaces of
        // 512-byte endpoints.
        const bool highSpeed = bcdDevice == 0x0700 || bcdDevice == 0x0800 || bcdDevice == 0x0900;
        const int interfaces = product == 0x6010 ? 2 : product == 0x6011 ? 4 : 1;
        emulated.packetSize = highSpeed ? 512 : 64;
        if (!add(QStringLiteral("usb1/1-%1").arg(address - 1), address, 0x0403, product, bcdDevice, interfaces,
                 emulated.packetSize))
            return false;
        // Address 3 gives /dev/bus/usb/001/003; the address is padded to three digits, as usbfs
        // names its nodes.
        const QString node = QStringLiteral("/dev/bus/usb/001/%1").arg(address, 3, 10, QLatin1Char('0'));
        UMockdevIoctlBase *handler = umockdev_ioctl_base_new();
        // The chip itself is the signal's user data, so it must live as long as the handler is
        // attached; both belong to this bus.
        g_signal_connect(handler, "handle-ioctl", G_CALLBACK(handleIoctl), &emulated);
        // Recorded before attaching, so the destructor also unrefs a handler whose attach failed.
        m_handlers.emplace_back(node, handler);
        GError *error = nullptr;
        if (!umockdev_testbed_attach_ioctl(m_testbed, qPrintable(node), handler, &error)) {
            qWarning("umockdev: %s", error->message);
            g_clear_error(&error);
            return false;
        }
        return true;
    }

    bool add(const QString &sysName, int address, quint16 vendor, quint16 product, quint16 bcdDevice, int interfaces,
             int packetSize)
    {
        // umockdev record format: P the sysfs path, N the device node, E udev properties, A sysfs
        // attributes, H a binary attribute given in hex.
        const QString node = QStringLiteral("bus/usb/001/%1").arg(address, 3, 10, QLatin1Char('0'));
        QString record;
        record += QStringLiteral("P: /devices/pci0000:00/0000:00:14.0/%1\n").arg(sysName);
        record += QStringLiteral("N: %1\n").arg(node);
        record += QStringLiteral("E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/%1\n").arg(node);
        record += QStringLiteral("E: BUSNUM=001\nE: DEVNUM=%1\n").arg(address, 3, 10, QLatin1Char('0'));
        record += QStringLiteral("A: idVendor=%1\nA: idProduct=%2\nA: bcdDevice=%3\n")
                      .arg(vendor, 4, 16, QLatin1Char('0'))
                      .arg(product, 4, 16, QLatin1Char('0'))
                      .arg(bcdDevice, 4, 16, QLatin1Char('0'));
        // The speed attribute follows the packet size: 480 for 512-byte endpoints, 12 otherwise.
        record += QStringLiteral("A: busnum=1\nA: devnum=%1\nA: speed=%2\n").arg(address).arg(packetSize == 512 ? 480 : 12);
        record += QStringLiteral("A: bConfigurationValue=1\nA: bNumConfigurations=1\n");
        // The raw descriptors file that libusb reads to enumerate the device, built with the same
        // packet size and interface count as the emulation uses.
        record += QStringLiteral("H: descriptors=%1\n")
                      .arg(QString::fromLatin1(descriptors(vendor, product, bcdDevice, interfaces, packetSize).toHex()));
        GError *error = nullptr;
        if (!umockdev_testbed_add_from_string(m_testbed, record.toUtf8().constData(), &error)) {
            qWarning("umockdev: %s", error->message);
            g_clear_error(&error);
            return false;
        }
        return true;
    }

    UMockdevTestbed *m_testbed;
    std::vector<std::pair<QString, UMockdevIoctlBase *>> m_handlers;
};

// The events a successful open leaves on the chip, in order. The detach appears only when ftdi_sio
// was bound beforehand, as GETDRIVER then names it.
QStringList openEvents(bool driverBound)
{
    QStringList events;
    if (driverBound)
        events << QStringLiteral("detach ftdi_sio");
    // libftdi's own open resets the chip and sets 9600 baud.
    return events << QStringLiteral("claim 0") << QStringLiteral("reset") << QStringLiteral("set baud rate");
}

}  // namespace

// Registers WriteFault with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(WriteFault)

class FtdiBackendTest : public QObject
{
    Q_OBJECT

private slots:
    // Requires the umockdev preload and loads the backend's functions once for all tests.
    void initTestCase();
    // Gives each test a fresh bus with only the root hub; chips are added by the test itself.
    void init();
    // Closes what a test left open while the bus is still there, so the close's release reaches
    // the emulation; only then is the bus destroyed.
    void cleanup();

    void openSequence_reachesTheChipInOrder_data();
    void openSequence_reachesTheChipInOrder();
    void open_findsEachUsualProduct_data();
    void open_findsEachUsualProduct();
    void receiveQueue_countsWhatTheMachineSent_data();
    void receiveQueue_countsWhatTheMachineSent();
    void unpluggedMachine_failsTheCount();
    void wholeImage_arrivesByteForByte();
    void failedWrite_isANonZeroStatus_data();
    void failedWrite_isANonZeroStatus();
    void noDevice_isNotFound_data();
    void noDevice_isNotFound();
    void deviceHeldByAnotherProgram_isSaid();
    void noPermission_namesTheUdevRule_data();
    void noPermission_namesTheUdevRule();
    void callsWithoutAnOpenDevice_areRefused_data();
    void callsWithoutAnOpenDevice_areRefused();
    void secondOpen_isRefusedAndKeepsTheFirst();
    void openBySerialNumber_takesThatChipAlone_data();
    void openBySerialNumber_takesThatChipAlone();
    void failedOpensInTwoThreads_eachReadsItsOwnReason();
    void twoChipsOpenAtOnce_eachKeepsItsBytesAndItsError_data();
    void twoChipsOpenAtOnce_eachKeepsItsBytesAndItsError();
    void twoMachinesAtOnce_eachGetsItsWholeImage_data();
    void twoMachinesAtOnce_eachGetsItsWholeImage();
    void window_sendsThroughTheBackend_data();
    void window_sendsThroughTheBackend();
    void window_takesTheChipFromFtdiSioThroughLibftdi_data();
    void window_takesTheChipFromFtdiSioThroughLibftdi();
    void window_takesTheChosenOfSeveralChipsFromFtdiSio_data();
    void window_takesTheChosenOfSeveralChipsFromFtdiSio();

private:
    // Opens device 0 and keeps its handle in m_handle, so cleanup closes it even when the test
    // fails part way.
    FT_HANDLE openChip();

    // The backend's function table, shared by all tests; set once in initTestCase.
    const Functions *ft = nullptr;
    std::unique_ptr<UsbBus> m_bus;
    FT_HANDLE m_handle = nullptr;
    // Used by tests that hold two chips open at once; cleanup closes it as well.
    FT_HANDLE m_secondHandle = nullptr;
};

void FtdiBackendTest::initTestCase()
{
    // Without the preload, libusb would look at the real /sys and /dev instead of the testbed.
    QVERIFY2(qEnvironmentVariable("LD_PRELOAD").contains(QStringLiteral("libumockdev-preload")),
             "run this test under umockdev-wrapper");
    QString error;
    ft = libftdiFunctions(&error);
    QVERIFY2(ft, qPrintable(error));
    // A second call must return the same table, without an error argument.
    QCOMPARE(libftdiFunctions(), ft);  // loaded once
    // Every function the tests call must have been resolved; FT_OpenEx is checked on its own by
    // the tests that use it.
    for (auto f : {(void *)ft->FT_Open, (void *)ft->FT_ResetDevice, (void *)ft->FT_Purge, (void *)ft->FT_SetTimeouts,
                   (void *)ft->FT_GetQueueStatus, (void *)ft->FT_GetStatus, (void *)ft->FT_Write, (void *)ft->FT_Close})
        QVERIFY(f);
}

void FtdiBackendTest::init()
{
    m_bus = std::make_unique<UsbBus>();
    m_handle = nullptr;
}

void FtdiBackendTest::cleanup()
{
    for (FT_HANDLE handle : {m_handle, m_secondHandle})
        if (handle)
            ft->FT_Close(handle);
    m_handle = nullptr;
    m_secondHandle = nullptr;
    m_bus.reset();
}

FT_HANDLE FtdiBackendTest::openChip()
{
    FT_HANDLE handle = nullptr;
    // Warns with both the status and libftdi's text, so a failed open in any test shows why in the
    // log.
    const FT_STATUS status = ft->FT_Open(0, &handle);
    if (status != FT_OK)
        qWarning("FT_Open: %u %s", status, qPrintable(libftdiLastError()));
    m_handle = handle;
    return handle;
}

void FtdiBackendTest::openSequence_reachesTheChipInOrder_data()
{
    QTest::addColumn<bool>("driverBound");
    QTest::addColumn<ULONG>("purgeMask");
    QTest::addColumn<QStringList>("purgeEvents");

    // Mask 0 still makes one call; it must reach the chip as nothing at all, both with and without
    // ftdi_sio bound.
    QTest::newRow("mask 0, ftdi_sio bound") << true << ULONG(0) << QStringList();
    QTest::newRow("mask 0, no kernel driver") << false << ULONG(0) << QStringList();
    QTest::newRow("receive") << true << FT_PURGE_RX << QStringList{"flush receive"};
    QTest::newRow("transmit") << true << FT_PURGE_TX << QStringList{"flush transmit"};
    // With both bits set, the receive side is flushed before the transmit side.
    QTest::newRow("both") << true << (FT_PURGE_RX | FT_PURGE_TX) << QStringList{"flush receive", "flush transmit"};
}

void FtdiBackendTest::openSequence_reachesTheChipInOrder()
{
    QFETCH(bool, driverBound);
    QFETCH(ULONG, purgeMask);
    QFETCH(QStringList, purgeEvents);
    QVERIFY(m_bus->addChip());
    // Set before the open, so the open sequence shows whether a detach is needed.
    m_bus->chip.driverBound = driverBound;

    FT_HANDLE handle = nullptr;
    QCOMPARE(ft->FT_Open(0, &handle), FT_OK);
    m_handle = handle;
    QVERIFY(handle);
    QCOMPARE(m_bus->chip.allEvents(), openEvents(driverBound));

    // Cleared so the comparison below sees only what the calls after open send to the chip.
    m_bus->chip.clearEvents();
    QCOMPARE(ft->FT_ResetDevice(handle), FT_OK);
    QCOMPARE(ft->FT_Purge(handle, purgeMask), FT_OK);
    QCOMPARE(ft->FT_SetTimeouts(handle, 1000, 1000), FT_OK);
    // Preset to a value no answer gives, so a count left unwritten is caught.
    DWORD queued = 12345;
    QCOMPARE(ft->FT_GetQueueStatus(handle, &queued), FT_OK);
    QCOMPARE(queued, DWORD(0));
    // The time-outs are not a request to the chip; the count reads from it.
    QCOMPARE(m_bus->chip.allEvents(), QStringList{"reset"} + purgeEvents + QStringList{"read"});

    m_bus->chip.clearEvents();
    QCOMPARE(ft->FT_Close(handle), FT_OK);
    m_handle = nullptr;
    // Closing releases the interface and sends nothing else.
    QCOMPARE(m_bus->chip.allEvents(), QStringList{"release 0"});
}

void FtdiBackendTest::open_findsEachUsualProduct_data()
{
    QTest::addColumn<quint16>("product");
    QTest::addColumn<quint16>("bcdDevice");
    QTest::newRow("FT232R, 6001") << quint16(0x6001) << quint16(0x0600);
    QTest::newRow("FT2232H, 6010") << quint16(0x6010) << quint16(0x0700);
    QTest::newRow("FT4232H, 6011") << quint16(0x6011) << quint16(0x0800);
    QTest::newRow("FT232H, 6014") << quint16(0x6014) << quint16(0x0900);
    QTest::newRow("FT-X, 6015") << quint16(0x6015) << quint16(0x1000);
}

void FtdiBackendTest::open_findsEachUsualProduct()
{
    QFETCH(quint16, product);
    QFETCH(quint16, bcdDevice);
    // At address 3, port 1-2, listed beside the chip so the backend must pick the FTDI device
    // among others.
    QVERIFY(m_bus->addOther(3, 0x046d, 0xc077));  // a mouse, enumerated too
    QVERIFY(m_bus->addChip(product, bcdDevice));

    QVERIFY(openChip());
    // The same open sequence for every product, even those with two or four interfaces: only
    // interface 0 is claimed.
    QCOMPARE(m_bus->chip.allEvents(), openEvents(true));
    // Data goes to the first interface's OUT endpoint.
    char bytes[] = "abc";
    DWORD written = 0;
    QCOMPARE(ft->FT_Write(m_handle, bytes, 3, &written), FT_OK);
    QCOMPARE(written, DWORD(3));
    QCOMPARE(m_bus->chip.receivedBytes(), QByteArray("abc"));
}

void FtdiBackendTest::receiveQueue_countsWhatTheMachineSent_data()
{
    QTest::addColumn<int>("waiting");
    QTest::addColumn<int>("counted");
    // An empty queue still costs one bulk IN transfer, which gets only status bytes; the larger
    // rows need more than one transfer to be counted.
    QTest::addColumn<int>("reads");  // bulk IN transfers libftdi makes for it; 0: not checked
    QTest::newRow("nothing") << 0 << 0 << 1;
    QTest::newRow("19 bytes, one packet") << 19 << 19 << 2;
    QTest::newRow("20 bytes") << 20 << 20 << 2;
    QTest::newRow("150 bytes, three packets") << 150 << 150 << 2;
    QTest::newRow("5000 bytes, more than one transfer") << 5000 << 5000 << 3;
    // The backend keeps at most 64 KiB, as the vendor's driver stops reading
    // when its buffer is full.
    QTest::newRow("70000 bytes, more than the buffer") << 70000 << 65536 << 0;
}

void FtdiBackendTest::receiveQueue_countsWhatTheMachineSent()
{
    QFETCH(int, waiting);
    QFETCH(int, counted);
    QFETCH(int, reads);
    QVERIFY(m_bus->addChip());
    // Queued before the open, so the count must cover bytes the chip held from the start.
    m_bus->chip.setToHost(QByteArray(waiting, 'r'));
    QVERIFY(openChip());
    m_bus->chip.clearEvents();

    DWORD queued = 12345;
    QCOMPARE(ft->FT_GetQueueStatus(m_handle, &queued), FT_OK);
    QCOMPARE(queued, DWORD(counted));
    // Rows with reads 0 leave the number of bulk IN transfers unchecked.
    if (reads > 0) {
        QStringList expected;
        for (int i = 0; i < reads; ++i)
            expected << QStringLiteral("read");
        QCOMPARE(m_bus->chip.allEvents(), expected);
    }

    DWORD rx = 12345, tx = 12345, event = 12345;
    QCOMPARE(ft->FT_GetStatus(m_handle, &rx, &tx, &event), FT_OK);
    // FT_GetStatus reports the same receive count as FT_GetQueueStatus, with nothing pending to
    // send and no events.
    QCOMPARE(rx, DWORD(counted));
    QCOMPARE(tx, DWORD(0));
    QCOMPARE(event, DWORD(0));

    // Purging the receive side empties the count with the chip's buffer.
    m_bus->chip.setToHost(QByteArray(7, 's'));
    QCOMPARE(ft->FT_Purge(m_handle, FT_PURGE_RX), FT_OK);
    QCOMPARE(ft->FT_GetStatus(m_handle, &rx, &tx, &event), FT_OK);
    QCOMPARE(rx, DWORD(0));
}

void FtdiBackendTest::unpluggedMachine_failsTheCount()
{
    QVERIFY(m_bus->addChip());
    QVERIFY(openChip());
    {
        // Set under the chip's lock, since the ioctl handler reads `gone` on umockdev's thread.
        std::lock_guard<std::mutex> lock(m_bus->chip.mutex);
        m_bus->chip.gone = true;
    }
    DWORD queued = 12345;
    QVERIFY(ft->FT_GetQueueStatus(m_handle, &queued) != FT_OK);
    // A failed count leaves the caller's value untouched.
    QCOMPARE(queued, DWORD(12345));
    const QString text = libftdiLastError();
    // The text names the device node and says that the device was unplugged.
    QVERIFY2(text.startsWith(QStringLiteral("Reading from the USB device %1 failed").arg(ChipNode)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("unplugged")), qPrintable(text));
}

void FtdiBackendTest::wholeImage_arrivesByteForByte()
{
    QVERIFY(m_bus->addChip());
    const QByteArray image = imageBytes(ImageSize);
    FT_HANDLE handle = nullptr;
    QCOMPARE(ft->FT_Open(0, &handle), FT_OK);
    m_handle = handle;
    QCOMPARE(ft->FT_ResetDevice(handle), FT_OK);
    QCOMPARE(ft->FT_Purge(handle, 0), FT_OK);
    QCOMPARE(ft->FT_SetTimeouts(handle, 1000, 1000), FT_OK);
    DWORD queued = 0;
    QCOMPARE(ft->FT_GetQueueStatus(handle, &queued), FT_OK);

    // Collects the indexes of chunks that failed, so a failure lists them all rather than stopping
    // at the first.
    QList<int> refused;  // chunks whose poll or write did not succeed
    for (int c = 0; c < ChunkCount; ++c) {
        QByteArray chunk = image.mid(c * ChunkBytes, ChunkBytes);
        bool polled = true;
        // Each chunk is preceded by 20 status polls, each of which must succeed with an empty
        // receive queue.
        for (int poll = 0; poll < 20; ++poll) {
            DWORD rx = 1, tx = 1, event = 1;
            polled = polled && ft->FT_GetStatus(handle, &rx, &tx, &event) == FT_OK && rx == 0;
        }
        DWORD written = 0;
        if (!polled || ft->FT_Write(handle, chunk.data(), DWORD(chunk.size()), &written) != FT_OK
            || written != DWORD(chunk.size()))
            refused << c;
    }
    QCOMPARE(refused, QList<int>());
    QCOMPARE(ft->FT_Close(handle), FT_OK);
    m_handle = nullptr;

    const QByteArray received = m_bus->chip.receivedBytes();
    QCOMPARE(received.size(), image.size());
    QVERIFY(received == image);
    // One bulk transfer per chunk, the last of 4 bytes.
    const QStringList writes = m_bus->chip.eventsWithout(QStringLiteral("read")).filter(QStringLiteral("write"));
    // 1313 writes: one bulk transfer per chunk, as ChunkCount works out.
    QCOMPARE(writes.size(), ChunkCount);
    QCOMPARE(writes.first(), QStringLiteral("write 200"));
    QCOMPARE(writes.last(), QStringLiteral("write 4"));
    QCOMPARE(m_bus->chip.allEvents().last(), QStringLiteral("release 0"));
}

void FtdiBackendTest::failedWrite_isANonZeroStatus_data()
{
    QTest::addColumn<WriteFault>("fault");
    QTest::addColumn<int>("failingChunk");  // 1-based
    QTest::addColumn<QString>("chipSaw");

    // The chunk is 1-based, as faultAtWrite is; it matches because each 200-byte chunk is one bulk
    // transfer.
    QTest::newRow("endpoint stalls on chunk 3") << WriteFault::Stall << 3 << "write 200 stalled";
    QTest::newRow("transfer error on chunk 1") << WriteFault::ProtocolError << 1 << "write 200 failed";
    QTest::newRow("unplugged during chunk 5") << WriteFault::Unplugged << 5 << "unplugged";
    // Ends when the write time-out set by FT_SetTimeouts (1 s) runs out.
    QTest::newRow("chip stops taking data at chunk 2") << WriteFault::StopsTaking << 2 << "write 200 not taken";
}

void FtdiBackendTest::failedWrite_isANonZeroStatus()
{
    QFETCH(WriteFault, fault);
    QFETCH(int, failingChunk);
    QFETCH(QString, chipSaw);
    QVERIFY(m_bus->addChip());
    m_bus->chip.failWrite(fault, failingChunk);
    // Ten chunks: 2000 bytes, enough that the fault comes before the image runs out.
    const QByteArray image = imageBytes(10 * ChunkBytes);
    QVERIFY(openChip());
    // Sets the 1-second write time-out that the StopsTaking row depends on.
    QCOMPARE(ft->FT_SetTimeouts(m_handle, 1000, 1000), FT_OK);

    int chunk = 0;
    FT_STATUS status = FT_OK;
    // Preset, so the check below shows the failed write reset the count to 0.
    DWORD written = 12345;
    // Stops at the first failed write, so `chunk` ends as the 1-based number of the chunk that
    // failed.
    while (status == FT_OK && chunk < 10) {
        QByteArray bytes = image.mid(chunk * ChunkBytes, ChunkBytes);
        ++chunk;
        status = ft->FT_Write(m_handle, bytes.data(), DWORD(bytes.size()), &written);
    }
    QCOMPARE(chunk, failingChunk);
    QVERIFY(status != FT_OK);
    QCOMPARE(written, DWORD(0));
    // The last event other than reads shows how the chip saw the failed transfer.
    QCOMPARE(m_bus->chip.eventsWithout(QStringLiteral("read")).last(), chipSaw);
    // Only the chunks before the failure arrived: 400 bytes when chunk 3 fails, none when chunk 1
    // fails.
    QVERIFY(m_bus->chip.receivedBytes() == image.left((failingChunk - 1) * ChunkBytes));
    const QString text = libftdiLastError();
    QVERIFY2(text.startsWith(QStringLiteral("Writing 200 bytes to the USB device %1 failed").arg(ChipNode)),
             qPrintable(text));
}

void FtdiBackendTest::noDevice_isNotFound_data()
{
    // Pairs of vendor and product; the device at pair i is given address 3 + i / 2.
    QTest::addColumn<QList<quint16>>("others");  // vendor, product pairs
    QTest::addColumn<bool>("chip");
    QTest::addColumn<int>("deviceNumber");
    QTest::addColumn<QString>("says");

    const QString none = QStringLiteral("No FTDI USB device was found (vendor 0403, product 6001, 6010, 6011, 6014 "
                                        "or 6015).");
    QTest::newRow("only the root hub") << QList<quint16>() << false << 0 << none;
    QTest::newRow("a mouse and a hub") << QList<quint16>{0x046d, 0xc077, 0x05e3, 0x0608} << false << 0 << none;
    // FTDI's vendor id with a product not among the ones the backend accepts still counts as no
    // device.
    QTest::newRow("FTDI's vendor id, another product") << QList<quint16>{0x0403, 0x6e60} << false << 0 << none;
    QTest::newRow("device number 1 with one chip")
        << QList<quint16>() << true << 1 << QStringLiteral("Only 1 FTDI USB device(s) were found; there is no device number 1.");
}

void FtdiBackendTest::noDevice_isNotFound()
{
    QFETCH(QList<quint16>, others);
    QFETCH(bool, chip);
    QFETCH(int, deviceNumber);
    QFETCH(QString, says);
    for (int i = 0; i + 1 < others.size(); i += 2)
        QVERIFY(m_bus->addOther(3 + i / 2, others[i], others[i + 1]));
    if (chip)
        QVERIFY(m_bus->addChip());

    FT_HANDLE handle = nullptr;
    // Device number 1 asks for the second device; with one chip only number 0 exists.
    QCOMPARE(ft->FT_Open(deviceNumber, &handle), FT_DEVICE_NOT_FOUND);
    // A failed open leaves the handle null.
    QVERIFY(handle == nullptr);
    QVERIFY2(libftdiLastError().startsWith(says), qPrintable(libftdiLastError()));
    // Nothing was opened: the chip saw nothing, and the handle is refused.
    QCOMPARE(m_bus->chip.allEvents(), QStringList());
    DWORD rx = 0, tx = 0, event = 0;
    // A null handle is refused without touching the chip.
    QCOMPARE(ft->FT_GetStatus(handle, &rx, &tx, &event), FT_INVALID_HANDLE);
}

void FtdiBackendTest::deviceHeldByAnotherProgram_isSaid()
{
    QVERIFY(m_bus->addChip());
    // Unbound first, so the claim fails only because of heldElsewhere.
    m_bus->chip.driverBound = false;
    m_bus->chip.heldElsewhere = true;
    FT_HANDLE handle = nullptr;
    QCOMPARE(ft->FT_Open(0, &handle), FT_DEVICE_NOT_OPENED);
    QVERIFY(handle == nullptr);
    const QString text = libftdiLastError();
    QVERIFY2(text.startsWith(QStringLiteral("The USB device %1 is in use by another program").arg(ChipNode)),
             qPrintable(text));

    // Once the other program lets go, it opens.
    m_bus->chip.heldElsewhere = false;
    QCOMPARE(ft->FT_Open(0, &handle), FT_OK);
    m_handle = handle;
}

void FtdiBackendTest::noPermission_namesTheUdevRule_data()
{
    // The device node gets owner root, this group and mode 0660, so the user nobody can neither
    // read nor write it.
    QTest::addColumn<QString>("group");  // owning the device node, with mode 0660
    QTest::addColumn<bool>("groupAdvised");
    QTest::newRow("node of root:root") << QStringLiteral("root") << false;
    QTest::newRow("node of root:plugdev") << QStringLiteral("plugdev") << true;
}

void FtdiBackendTest::noPermission_namesTheUdevRule()
{
    QFETCH(QString, group);
    QFETCH(bool, groupAdvised);
    // Only root can change owners and run the open as the user nobody.
    if (::geteuid() != 0)
        QSKIP("opening as another user needs root");
    const struct group *g = ::getgrnam(qPrintable(group));
    if (!g)
        QSKIP("this system has no such group");
    QVERIFY(m_bus->addChip());
    // The testbed's files stand for /sys and /dev; let the user nobody reach
    // them, except the device node itself.
    const QString root = m_bus->inTestbed(QString());
    // World-writable with the sticky bit, so nobody can reach the files that stand for /sys and
    // /dev.
    QCOMPARE(::chmod(qPrintable(root), 01777), 0);  // umockdev makes its uevent socket there
    // umockdev's socket that carries the node's ioctls to the emulation
    QCOMPARE(::chmod(qPrintable(m_bus->inTestbed(QStringLiteral("/ioctl") + ChipNode)), 0666), 0);
    const QString node = m_bus->inTestbed(ChipNode);
    // The node's owner and group are set before its mode, so nobody is refused only by the
    // permission bits on the node itself.
    QCOMPARE(::chown(qPrintable(node), 0, g->gr_gid), 0);
    QCOMPARE(::chmod(qPrintable(node), 0660), 0);

    // The open runs as the user nobody; its status and libftdi's text come back as one text, the
    // status on the first line.
    const std::optional<QByteArray> reported = reportAsNobody([&] {
        FT_HANDLE handle = nullptr;
        const FT_STATUS status = ft->FT_Open(0, &handle);
        return QByteArray::number(status) + '\n' + libftdiLastError().toUtf8();
    });
    QVERIFY2(reported, "the child could not drop its rights or report");
    const QByteArray report = *reported;

    // Splits at the first newline only; the error text may itself hold more lines.
    const int split = report.indexOf('\n');
    QCOMPARE(report.left(split).toUInt(), FT_DEVICE_NOT_OPENED);
    const QString text = QString::fromUtf8(report.mid(split + 1));
    QVERIFY2(text.startsWith(QStringLiteral("Permission denied on the USB device %1").arg(ChipNode)), qPrintable(text));
    // The advice includes a udev rule that matches FTDI's vendor id and tags the device for the
    // logged-in user.
    QVERIFY2(text.contains(QStringLiteral("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"0403\", "
                                          "TAG+=\"uaccess\"")),
             qPrintable(text));
    // Joining the node's group is advised only for a group other than root, and root's group is
    // never named.
    QCOMPARE(text.contains(QStringLiteral("member of the group \"%1\"").arg(group)), groupAdvised);
    QVERIFY2(!text.contains(QStringLiteral("group \"root\"")), qPrintable(text));
    // The refused open never reached the emulation.
    QCOMPARE(m_bus->chip.allEvents(), QStringList());
}

void FtdiBackendTest::callsWithoutAnOpenDevice_areRefused_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("afterClose");  // else: never opened, handle null
    // Seven calls, each with a handle never opened and with one already closed: 14 rows.
    for (bool afterClose : {false, true}) {
        for (const char *call : {"FT_ResetDevice", "FT_Purge", "FT_SetTimeouts", "FT_GetQueueStatus", "FT_GetStatus",
                                 "FT_Write", "FT_Close"}) {
            QTest::addRow("%s, %s", call, afterClose ? "after FT_Close" : "never opened")
                << QString::fromLatin1(call) << afterClose;
        }
    }
}

void FtdiBackendTest::callsWithoutAnOpenDevice_areRefused()
{
    QFETCH(QString, call);
    QFETCH(bool, afterClose);
    QVERIFY(m_bus->addChip());
    FT_HANDLE handle = nullptr;
    if (afterClose) {
        // The handle is opened and closed at once, so every call below uses a handle that was
        // valid before.
        QCOMPARE(ft->FT_Open(0, &handle), FT_OK);
        QCOMPARE(ft->FT_Close(handle), FT_OK);
    }
    // Drops the open and close's events, so the check below covers only the call being tested.
    m_bus->chip.clearEvents();

    DWORD a = 7, b = 7, c = 7;
    char data[] = "xyz";
    FT_STATUS status = FT_OK;
    if (call == QLatin1String("FT_ResetDevice"))
        status = ft->FT_ResetDevice(handle);
    else if (call == QLatin1String("FT_Purge"))
        status = ft->FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX);
    else if (call == QLatin1String("FT_SetTimeouts"))
        status = ft->FT_SetTimeouts(handle, 1000, 1000);
    else if (call == QLatin1String("FT_GetQueueStatus"))
        status = ft->FT_GetQueueStatus(handle, &a);
    else if (call == QLatin1String("FT_GetStatus"))
        status = ft->FT_GetStatus(handle, &a, &b, &c);
    else if (call == QLatin1String("FT_Write"))
        status = ft->FT_Write(handle, data, 3, &a);
    else
        status = ft->FT_Close(handle);
    QCOMPARE(status, FT_INVALID_HANDLE);
    // The same exact text for every call and both kinds of handle.
    QCOMPARE(libftdiLastError(), QStringLiteral("The USB device is not open."));
    QCOMPARE(m_bus->chip.allEvents(), QStringList());
    QCOMPARE(m_bus->chip.receivedBytes(), QByteArray());
}

void FtdiBackendTest::secondOpen_isRefusedAndKeepsTheFirst()
{
    QVERIFY(m_bus->addChip());
    QVERIFY(openChip());
    // A sentinel, never dereferenced, to show the refused open leaves the caller's handle as it
    // was.
    FT_HANDLE second = reinterpret_cast<FT_HANDLE>(0x1);
    // Opening the chip already open is refused; the emulation is not asked to claim it again.
    QCOMPARE(ft->FT_Open(0, &second), FT_DEVICE_NOT_OPENED);
    QCOMPARE(second, reinterpret_cast<FT_HANDLE>(0x1));  // left as it was
    char data[] = "still open";
    DWORD written = 0;
    QCOMPARE(ft->FT_Write(m_handle, data, 10, &written), FT_OK);
    QCOMPARE(m_bus->chip.receivedBytes(), QByteArray("still open"));
}

void FtdiBackendTest::openBySerialNumber_takesThatChipAlone_data()
{
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<int>("opened");  // 1: the chip at 1-1, 2: the one at 1-2, 0: none
    QTest::newRow("the second chip") << QByteArray("FT0002") << 2;
    QTest::newRow("the first chip") << QByteArray("FT0001") << 1;
    QTest::newRow("a serial number not attached") << QByteArray("ZZ99") << 0;
}

void FtdiBackendTest::openBySerialNumber_takesThatChipAlone()
{
    QFETCH(QByteArray, serial);
    QFETCH(int, opened);
    QVERIFY(m_bus->addChip());
    QVERIFY(m_bus->addSecondChip());
    // The first chip keeps its default FT0001.
    m_bus->second.serialNumber = QStringLiteral("FT0002");
    QVERIFY(ft->FT_OpenEx);

    FT_HANDLE handle = nullptr;
    const FT_STATUS status = ft->FT_OpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
    m_handle = status == FT_OK ? handle : nullptr;
    // Index `opened - 1` is the target and `2 - opened` the other: opened 1 picks chip and second,
    // opened 2 picks second and chip.
    FtdiChip *chips[] = {&m_bus->chip, &m_bus->second};
    if (opened == 0) {
        QCOMPARE(status, FT_DEVICE_NOT_FOUND);
        QVERIFY2(libftdiLastError().startsWith(QStringLiteral("No FTDI USB chip with the serial number ZZ99 is attached")),
                 qPrintable(libftdiLastError()));
        for (FtdiChip *c : chips) {
            QCOMPARE(c->allEvents(), QStringList());
            // Neither chip was taken from its kernel driver, since no match was found.
            QVERIFY(c->driverBound);
        }
        return;
    }
    QCOMPARE(status, FT_OK);
    FtdiChip &target = *chips[opened - 1];
    FtdiChip &other = *chips[2 - opened];
    QCOMPARE(target.allEvents(), openEvents(true));
    // The other chip was only asked for its serial number: still the
    // kernel driver's, never claimed, nothing written.
    QCOMPARE(other.allEvents(), QStringList());
    QVERIFY(other.driverBound);

    // The second write to the target fails; a failure on the wrong chip would let both writes
    // succeed.
    target.failWrite(WriteFault::Stall, 2);
    char bytes[] = "abc";
    DWORD written = 0;
    QCOMPARE(ft->FT_Write(m_handle, bytes, 3, &written), FT_OK);
    QVERIFY(ft->FT_Write(m_handle, bytes, 3, &written) != FT_OK);
    QCOMPARE(target.receivedBytes(), QByteArray("abc"));
    QCOMPARE(other.receivedBytes(), QByteArray());
    // Failures name the device node of the chip opened.
    const QString node = QStringLiteral("/dev/bus/usb/001/%1").arg(opened + 1, 3, 10, QLatin1Char('0'));
    QVERIFY2(libftdiLastError().startsWith(QStringLiteral("Writing 3 bytes to the USB device %1 failed").arg(node)),
             qPrintable(libftdiLastError()));
}

// Each chip's calls run in a thread of their own, which reads why its open
// failed right after it: a failure of another chip's open in between must
// not take its place.
void FtdiBackendTest::failedOpensInTwoThreads_eachReadsItsOwnReason()
{
    QVERIFY(m_bus->addChip());
    std::promise<void> firstFailed;
    std::promise<void> secondFailed;
    QString firstReason;
    QString secondReason;
    // This thread fails first, then waits until the other thread has failed too, before it reads
    // its reason.
    std::thread first([&] {
        FT_HANDLE handle = nullptr;
        char serial[] = "ZZ98";
        ft->FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle);
        firstFailed.set_value();
        // Reads its reason only after the other open has failed, so a reason kept for all threads
        // would hold ZZ99 by now.
        secondFailed.get_future().wait();
        firstReason = libftdiLastError();
    });
    std::thread second([&] {
        // Waits for the first failure, so the two failures happen one after the other, in a known
        // order.
        firstFailed.get_future().wait();
        FT_HANDLE handle = nullptr;
        char serial[] = "ZZ99";
        ft->FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle);
        secondReason = libftdiLastError();
        secondFailed.set_value();
    });
    first.join();
    second.join();
    QVERIFY2(firstReason.startsWith(QStringLiteral("No FTDI USB chip with the serial number ZZ98 ")),
             qPrintable(firstReason));
    QVERIFY2(secondReason.startsWith(QStringLiteral("No FTDI USB chip with the serial number ZZ99 ")),
             qPrintable(secondReason));
}

void FtdiBackendTest::twoChipsOpenAtOnce_eachKeepsItsBytesAndItsError_data()
{
    QTest::addColumn<DWORD>("flags");
    // A location id is written in hex: "0x11" is parsed and its value passed as the pointer
    // argument itself.
    QTest::addColumn<QByteArray>("first");   // FT_OpenEx's argument: a serial number, or a location id
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("by serial number") << FT_OPEN_BY_SERIAL_NUMBER << QByteArray("FT0001") << QByteArray("FT0002");
    QTest::newRow("by location") << FT_OPEN_BY_LOCATION << QByteArray("0x11") << QByteArray("0x12");
}

void FtdiBackendTest::twoChipsOpenAtOnce_eachKeepsItsBytesAndItsError()
{
    QFETCH(DWORD, flags);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QVERIFY(m_bus->addChip());
    QVERIFY(m_bus->addSecondChip());
    m_bus->second.serialNumber = QStringLiteral("FT0002");
    auto open = [&](QByteArray name, FT_HANDLE *handle) {
        // Serial numbers are passed as the text's address; location ids as the number cast to a
        // pointer.
        void *arg = flags == FT_OPEN_BY_LOCATION ? reinterpret_cast<void *>(std::uintptr_t(name.toUInt(nullptr, 16)))
                                                 : static_cast<void *>(name.data());
        const FT_STATUS status = ft->FT_OpenEx(arg, flags, handle);
        if (status != FT_OK)
            qWarning("FT_OpenEx %s: %s", name.constData(), qPrintable(libftdiLastError()));
        return status;
    };
    FT_HANDLE a = nullptr;
    FT_HANDLE b = nullptr;
    QCOMPARE(open(first, &a), FT_OK);
    m_handle = a;
    QCOMPARE(open(second, &b), FT_OK);
    m_secondHandle = b;
    QVERIFY(a != b);
    // The same chip again is refused, and both stay open.
    FT_HANDLE again = nullptr;
    // Opening the first chip again while it is open is refused, and the checks below show both
    // handles still work.
    QCOMPARE(open(first, &again), FT_DEVICE_NOT_OPENED);

    // The second chip's second write stalls; the first chip has no fault.
    m_bus->second.failWrite(WriteFault::Stall, 2);
    char one[] = "one";
    char two[] = "two";
    DWORD written = 0;
    QCOMPARE(ft->FT_Write(a, one, 3, &written), FT_OK);
    QCOMPARE(ft->FT_Write(b, two, 3, &written), FT_OK);
    QVERIFY(ft->FT_Write(b, two, 3, &written) != FT_OK);
    // A write on the first handle still succeeds after the other handle's failure.
    QCOMPARE(ft->FT_Write(a, one, 3, &written), FT_OK);
    DWORD queued = 7;
    QCOMPARE(ft->FT_GetQueueStatus(a, &queued), FT_OK);
    QCOMPARE(m_bus->chip.receivedBytes(), QByteArray("oneone"));
    QCOMPARE(m_bus->second.receivedBytes(), QByteArray("two"));
    // Each chip's failure is its own.
    QCOMPARE(libftdiLastError(a), QString());
    QVERIFY2(libftdiLastError(b).startsWith(QStringLiteral("Writing 3 bytes to the USB device /dev/bus/usb/001/003 "
                                                           "failed")),
             qPrintable(libftdiLastError(b)));

    QCOMPARE(ft->FT_Close(b), FT_OK);
    m_secondHandle = nullptr;
    // After the second chip is closed, the first keeps working.
    QCOMPARE(ft->FT_Write(a, one, 3, &written), FT_OK);
    QCOMPARE(m_bus->chip.receivedBytes(), QByteArray("oneoneone"));
    QCOMPARE(m_bus->second.allEvents().last(), QStringLiteral("release 0"));
}

void FtdiBackendTest::twoMachinesAtOnce_eachGetsItsWholeImage_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("stallingChunk");  // of the second machine; 0: none
    // Ports by serial number ("usb:FT0001") or by USB place ("usb@1-1").
    QTest::newRow("by serial number") << QStringList{"usb:FT0001", "usb:FT0002"} << 0;
    QTest::newRow("by place") << QStringList{"usb@1-1", "usb@1-2"} << 0;
    QTest::newRow("by serial number, the second stalls at chunk 3") << QStringList{"usb:FT0001", "usb:FT0002"} << 3;
}

void FtdiBackendTest::twoMachinesAtOnce_eachGetsItsWholeImage()
{
    QFETCH(QStringList, ports);
    QFETCH(int, stallingChunk);
    d2xx::Library library;
    // The machines pick libftdi only when FTDI's own library cannot be loaded.
    QVERIFY2(library.functions() && library.usesLibftdi(),
             "FTDI's own library is installed: the machines would not use libftdi");
    QVERIFY(m_bus->addChip());
    QVERIFY(m_bus->addSecondChip());
    m_bus->second.serialNumber = QStringLiteral("FT0002");
    if (stallingChunk)
        m_bus->second.failWrite(WriteFault::Stall, stallingChunk);
    // Of another size, so that no programming wait follows.
    constexpr qint64 Size = 4000;
    QTemporaryDir images;
    QVERIFY(images.isValid());
    const QString imagePath = makeImageFile(images, Size);
    // One job, checked once, shared by both machines.
    const TransferJob job = TransferJob::checked(imagePath, checkImage(imagePath));

    std::vector<std::unique_ptr<Machine>> machines;
    for (const QString &port : ports) {
        // Each machine keeps its own parts in the images folder.
        machines.push_back(std::make_unique<Machine>(Machine::ownPartsIn(images.path())));
        machines.back()->setPort(PortSpec::parse(port));
    }
    for (const auto &machine : machines)
        QVERIFY(machine->start(job));
    // Runs the event loop until both machines have ended, for at most 60 s.
    QVERIFY(serveUntil([&] {
        return std::all_of(machines.cbegin(), machines.cend(), [](const auto &m) { return m->hasEnded(); });
    }, 60000));

    const Machine::Ending &first = machines[0]->ending();
    QVERIFY2(first.kind == Machine::Ending::Kind::Finished, qPrintable(first.message));
    // The first machine's chip receives the whole image, whatever the second does.
    QVERIFY(m_bus->chip.receivedBytes() == imageBytes(Size));
    const Machine::Ending &second = machines[1]->ending();
    if (!stallingChunk) {
        QVERIFY2(second.kind == Machine::Ending::Kind::Finished, qPrintable(second.message));
        QVERIFY(m_bus->second.receivedBytes() == imageBytes(Size));
        return;
    }
    QVERIFY2(second.kind == Machine::Ending::Kind::Failed, qPrintable(second.message));
    // A stall at chunk 3 leaves the second chip with the first two chunks, 400 bytes.
    QVERIFY(m_bus->second.receivedBytes() == imageBytes(Size).left((stallingChunk - 1) * ChunkBytes));
    // The failure names the second chip's node alone.
    QVERIFY2(second.message.contains(QStringLiteral("Writing 200 bytes to the USB device /dev/bus/usb/001/003 failed")),
             qPrintable(second.message));
    // The first chip's node must not appear in the second machine's failure.
    QVERIFY(!second.message.contains(QStringLiteral("/dev/bus/usb/001/002")));
}

void FtdiBackendTest::window_sendsThroughTheBackend_data()
{
    QTest::addColumn<int>("failingChunk");  // 0: none
    QTest::addColumn<bool>("resetFails");   // FT_ResetDevice at the start of the transfer
    QTest::newRow("whole image") << 0 << false;
    QTest::newRow("write of chunk 3 stalls") << 3 << false;
    // A failed set-up does not stop the transfer ...
    QTest::newRow("reset fails, whole image") << 0 << true;
    // ... and a later failure is told as its own, the set-up after it.
    QTest::newRow("reset fails, then the write of chunk 700 stalls") << 700 << true;
}

void FtdiBackendTest::window_sendsThroughTheBackend()
{
    QFETCH(int, failingChunk);
    QFETCH(bool, resetFails);
    // The window's library falls back on this backend when the vendor's
    // library cannot be loaded.
    const QString missingLibrary = QStringLiteral("libftd2xx-not-installed.so");
    QVERIFY(m_bus->addChip());
    // The fault counts bulk OUT transfers, one per 200-byte chunk.
    if (failingChunk)
        m_bus->chip.failWrite(WriteFault::Stall, failingChunk);
    if (resetFails)
        m_bus->chip.failingReset = 2;  // the first is libftdi's own, at open
    QTemporaryDir images;
    QVERIFY(images.isValid());
    const QString imagePath = makeImageFile(images, ImageSize);

    WindowOptions options;
    options.usbLibrary = missingLibrary;
    options.libftdiFallback = true;
    // The window's vendor library is a name that does not exist, so it uses libftdi.
    std::unique_ptr<TestWindow> t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    // The scan runs before the file is named and Send is pressed.
    finishScan(w);
    FileProcess::FilePath = imagePath;
    w.txtFilePath->setText(imagePath);
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));

    if (failingChunk == 0) {
        QVERIFY(m_bus->chip.receivedBytes() == imageBytes(ImageSize));
        // The finishing text has whole seconds and one decimal.
        QVERIFY2(QRegularExpression(QStringLiteral("^Finished in \\d+\\.\\d seconds!$")).match(w.Label2->text()).hasMatch(),
                 qPrintable(w.Label2->text()));
        QVERIFY(t->prompts->shown.isEmpty());
        QCOMPARE(m_bus->chip.allEvents().last(), QStringLiteral("release 0"));
    } else {
        // Only the chunks before the stalled one arrive.
        QVERIFY(m_bus->chip.receivedBytes() == imageBytes(ImageSize).left((failingChunk - 1) * ChunkBytes));
        QCOMPARE(w.Label2->text(), Texts::UsbError);
        QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
        QCOMPARE(w.Label3->text(), WindowTexts::BannerFinished);
        QVERIFY(!w.Status);
        QCOMPARE(t->prompts->shown.size(), 1);
        QVERIFY2(t->prompts->shown[0].text.startsWith(Texts::UsbError), qPrintable(t->prompts->shown[0].text));
        // libftdi's own text of the failed write, as the chip's thread read it.
        const QStringList lines = t->prompts->shown[0].text.split(QLatin1Char('\n'));
        // Two lines: the error and the write's text; with a failed reset, a third line tells of
        // the earlier set-up failure.
        QCOMPARE(lines.size(), resetFails ? 3 : 2);
        QVERIFY2(lines[1].startsWith(QStringLiteral("Writing 200 bytes to the USB device %1 failed").arg(ChipNode)),
                 qPrintable(lines[1]));
        if (resetFails) {
            QVERIFY2(lines[2].startsWith(QStringLiteral("Earlier, when the transfer began: The USB device was opened "
                                                        "but could not be set up (Resetting the USB device %1 failed")
                                             .arg(ChipNode)),
                     qPrintable(lines[2]));
        }
    }
    // The chip shows a stalled reset only in the rows that ask for one.
    QCOMPARE(m_bus->chip.allEvents().contains(QStringLiteral("reset stalled")), resetFails);
    // The device is closed, whether the transfer finished or failed: it
    // opens again at once, and Exit does not close it a second time.
    FT_HANDLE handle = nullptr;
    // The open succeeds only if the window closed the device when the transfer ended.
    QCOMPARE(ft->FT_Open(0, &handle), FT_OK);
    m_handle = handle;
    w.cmdExit_Click();
    // Exit ends the program once.
    QCOMPARE(t->endProgramCalls, 1);
    DWORD written = 0;
    char data[] = "x";
    // The test's own handle still writes, so Exit closed nothing of the test's.
    QCOMPARE(ft->FT_Write(handle, data, 1, &written), FT_OK);
}

void FtdiBackendTest::window_takesTheChipFromFtdiSioThroughLibftdi_data()
{
    QTest::addColumn<bool>("vendorLibrary");  // else: only libftdi
    QTest::addColumn<bool>("chip");           // on the emulated bus
    // This second device is only in the separate sysfs tree, not on the emulated bus.
    QTest::addColumn<bool>("secondChip");     // another FTDI device, free, in sysfs
    // Each text must appear in the one prompt shown; <dev> is replaced with the sysfs tree's
    // device folder.
    QTest::addColumn<QStringList>("says");    // empty: the whole image arrives

    QTest::newRow("D2XX refused: libftdi takes the chip over") << true << true << false << QStringList();
    QTest::newRow("D2XX refused: libftdi cannot take it over either")
        << true << false << false
        << QStringList{"(FTDI 0403:6001 at USB port 1-1) is held by the kernel's serial driver ftdi_sio (it shows "
                       "as <dev>/ttyUSB0)",
                       "libftdi could not take it over either: No FTDI USB device was found (vendor 0403"};
    // The first failure, FT_Open's, is told, not the refused poll after it.
    QTest::newRow("libftdi only, no chip")
        << false << false << false << QStringList{"\nNo FTDI USB device was found (vendor 0403"};
    // libftdi could take the other one, an adapter in use, say.
    QTest::newRow("D2XX refused, two FTDI devices: none is taken over")
        << true << true << true
        << QStringList{"with 2 FTDI USB devices attached (0403:6001 at USB port 1-1, held by ftdi_sio; 0403:6001 at "
                       "USB port 1-2) it is not known which one is the machine"};
}

void FtdiBackendTest::window_takesTheChipFromFtdiSioThroughLibftdi()
{
    QFETCH(bool, vendorLibrary);
    QFETCH(bool, chip);
    QFETCH(bool, secondChip);
    QFETCH(QStringList, says);
    // Without a chip on the bus, sysfs still shows the chip but libftdi finds nothing.
    if (chip)
        QVERIFY(m_bus->addChip());  // ftdi_sio bound to it
    UsbSysfs sysfs;
    // The system tree the window reads shows the chip at 1-1, held by ftdi_sio as ttyUSB0, at
    // address 2.
    sysfs.addFtdiChip(QStringLiteral("1-1"), 2, QStringLiteral("ftdi_sio"), QStringLiteral("ttyUSB0"));
    if (secondChip)
        sysfs.addFtdiChip(QStringLiteral("1-2"), 3);
    // FTDI's library, as it answers for a chip that ftdi_sio holds.
    QTemporaryDir simulated;
    const QString simulatorLog = simulated.filePath(QStringLiteral("calls.log"));
    // These variables steer the simulated vendor library: where it logs its calls and stores
    // received bytes, which call fails, and with which status.
    qputenv("FTSIM_LOG", QFile::encodeName(simulatorLog));
    qputenv("FTSIM_RECEIVED", QFile::encodeName(simulated.filePath(QStringLiteral("received.bin"))));
    qputenv("FTSIM_FAIL", "FT_Open");
    qputenv("FTSIM_STATUS", "3");
    QTemporaryDir images;
    const QString imagePath = makeImageFile(images, ImageSize);

    WindowOptions options;
    // FTSIM_DIR is the simulated vendor library; the other name does not exist, leaving libftdi
    // alone.
    options.usbLibrary = vendorLibrary ? QStringLiteral(FTSIM_DIR "/libftd2xx.so")
                                       : QStringLiteral("libftd2xx-not-installed.so");
    options.libftdiFallback = true;
    std::unique_ptr<TestWindow> t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    w.usb.setSystemFolders(sysfs.sysRoot(), sysfs.devRoot());
    finishScan(w);
    FileProcess::FilePath = imagePath;
    w.txtFilePath->setText(imagePath);
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    // Removed at once, so later tests do not find the simulated library's settings.
    for (const char *variable : {"FTSIM_LOG", "FTSIM_RECEIVED", "FTSIM_FAIL", "FTSIM_STATUS"})
        qunsetenv(variable);
    FileProcess::FilePath.clear();

    if (vendorLibrary) {
        // FTDI's library saw the refused open; after it only the first poll,
        // refused too, where libftdi could not take over.
        QFile calls(simulatorLog);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        // One refused open; a second line appears only when libftdi could not take over and the
        // poll was refused too.
        QCOMPARE(calls.readAll(), says.isEmpty() ? QByteArray("FT_Open 0 -> 3\n")
                                                 : QByteArray("FT_Open 0 -> 3\nFT_GetStatus -> 1\n"));
    }
    if (says.isEmpty()) {
        QVERIFY2(t->prompts->shown.isEmpty(), qPrintable(t->prompts->criticalTexts().join(QLatin1Char('\n'))));
        QVERIFY2(QRegularExpression(QStringLiteral("^Finished in ")).match(w.Label2->text()).hasMatch(),
                 qPrintable(w.Label2->text()));
        QVERIFY(m_bus->chip.receivedBytes() == imageBytes(ImageSize));
        const QStringList events = m_bus->chip.eventsWithout(QStringLiteral("read"));
        // libftdi took the chip from ftdi_sio before the transfer and released it at the end.
        QCOMPARE(events.first(), QStringLiteral("detach ftdi_sio"));
        QCOMPARE(events.last(), QStringLiteral("release 0"));
        // The next transfer starts with FTDI's library again.
        QVERIFY(!w.usb.deviceOpen());
    } else {
        QCOMPARE(w.Label2->text(), Texts::UsbError);
        QCOMPARE(t->prompts->shown.size(), 1);
        const QString text = t->prompts->shown[0].text;
        QVERIFY2(text.startsWith(Texts::UsbError + QLatin1Char('\n')), qPrintable(text));
        for (QString part : says) {
            part.replace(QLatin1String("<dev>"), sysfs.devRoot());
            QVERIFY2(text.contains(part), qPrintable(QStringLiteral("\"%1\" not in: %2").arg(part, text)));
        }
        // The refused poll's own text is not told, only the first failure.
        QVERIFY2(!text.contains(QStringLiteral("The USB device is not open.")), qPrintable(text));
        // When libftdi cannot take over, the emulated chip is left untouched.
        QCOMPARE(m_bus->chip.allEvents(), QStringList());  // not taken from ftdi_sio
    }
    w.cmdExit_Click();
}

void FtdiBackendTest::window_takesTheChosenOfSeveralChipsFromFtdiSio_data()
{
    QTest::addColumn<bool>("vendorLibrary");
    // FTDI's library lists both chips but opens neither.
    QTest::newRow("FTDI's library installed") << true;
    // The chips are listed from what the system shows.
    QTest::newRow("libftdi alone") << false;
}

void FtdiBackendTest::window_takesTheChosenOfSeveralChipsFromFtdiSio()
{
    // Two chips held by ftdi_sio. The operator names the second, which
    // libftdi takes over by its serial number; the first stays with the
    // kernel's driver.
    QFETCH(bool, vendorLibrary);
    QVERIFY(m_bus->addChip());
    QVERIFY(m_bus->addSecondChip());
    m_bus->second.serialNumber = QStringLiteral("FT0002");
    UsbSysfs sysfs;
    sysfs.addFtdiChip(QStringLiteral("1-1"), 2, QStringLiteral("ftdi_sio"), QStringLiteral("ttyUSB0"),
                      QStringLiteral("FT0001"));
    sysfs.addFtdiChip(QStringLiteral("1-2"), 3, QStringLiteral("ftdi_sio"), QStringLiteral("ttyUSB1"),
                      QStringLiteral("FT0002"));
    QTemporaryDir simulated;
    const QString simulatorLog = simulated.filePath(QStringLiteral("calls.log"));
    qputenv("FTSIM_LOG", QFile::encodeName(simulatorLog));
    qputenv("FTSIM_RECEIVED", QFile::encodeName(simulated.filePath(QStringLiteral("received.bin"))));
    // The simulated vendor library lists both chips by serial number and product name, and refuses
    // both kinds of open.
    qputenv("FTSIM_DEVICES", "FT0001,FT232R USB UART;FT0002,FT232R USB UART");
    qputenv("FTSIM_FAIL", "FT_Open,FT_OpenEx");
    qputenv("FTSIM_STATUS", "3");
    QTemporaryDir images;
    const QString imagePath = makeImageFile(images, ImageSize);

    WindowOptions options;
    options.usbLibrary = vendorLibrary ? QStringLiteral(FTSIM_DIR "/libftd2xx.so")
                                       : QStringLiteral("libftd2xx-not-installed.so");
    options.libftdiFallback = true;
    std::unique_ptr<TestWindow> t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    w.usb.setSystemFolders(sysfs.sysRoot(), sysfs.devRoot());
    finishScan(w);
    // Index 1 picks the second item of the list shown: the chip with serial number FT0002.
    t->prompts->choiceAnswers.enqueue(1);
    FileProcess::FilePath = imagePath;
    w.txtFilePath->setText(imagePath);
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    for (const char *variable : {"FTSIM_LOG", "FTSIM_RECEIVED", "FTSIM_DEVICES", "FTSIM_FAIL", "FTSIM_STATUS"})
        qunsetenv(variable);
    FileProcess::FilePath.clear();

    QCOMPARE(t->prompts->choices.size(), 1);
    QCOMPARE(t->prompts->choices[0].items,
             (QStringList{"FT232R USB UART, serial number FT0001, USB path 1-1",
                          "FT232R USB UART, serial number FT0002, USB path 1-2"}));
    QFile calls(simulatorLog);
    if (vendorLibrary) {
        QVERIFY(calls.open(QIODevice::ReadOnly));
        // The vendor library is tried once, for the chosen chip by its serial number, and refuses.
        QCOMPARE(calls.readAll(), QByteArray("FT_OpenEx FT0002 1 -> 3\n"));
    } else {
        // Without the vendor library nothing writes the log file.
        QVERIFY(!calls.exists());
    }
    QVERIFY2(t->prompts->shown.isEmpty(), qPrintable(t->prompts->criticalTexts().join(QLatin1Char('\n'))));
    QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(w.Label2->text()));
    // The chosen chip receives the whole image.
    QVERIFY(m_bus->second.receivedBytes() == imageBytes(ImageSize));
    QCOMPARE(m_bus->second.eventsWithout(QStringLiteral("read")).first(), QStringLiteral("detach ftdi_sio"));
    // The first chip saw no request and stays with ftdi_sio.
    QCOMPARE(m_bus->chip.allEvents(), QStringList());
    QVERIFY(m_bus->chip.driverBound);
    w.cmdExit_Click();
}

// Builds main, which creates a Qt application and runs every test slot of FtdiBackendTest.
QTEST_MAIN(FtdiBackendTest)
#include "tst_ftdibackend.moc"
