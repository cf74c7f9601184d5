#include "UsbLink.h"

#include "common/OutsideText.h"
#include "common/Texts.h"
#include "ports/UsbDevices.h"
#include "transfer/D2xx.h"
#include "transfer/HistoryRecorder.h"

#include <QJsonArray>
#include <QJsonObject>

UsbLink::UsbLink(DeclareDLL &usb, const PortSpec &port, const SerialPlaces &places, QObject *parent)
    : Link(parent)
    , m_usb(usb)
    , m_port(port)
    , m_places(places)
{
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this, &UsbLink::giveUpCall);
}

UsbLink::~UsbLink()
{
    if (m_calls.busy() || m_usb.deviceOpen())
        m_calls.run(m_usb.closeCall());
}

QString UsbLink::chipEntry(const d2xx::FtdiDevice &chip, const QList<d2xx::FtdiDevice> &attached)
{
    QString entry = d2xx::usbPortOf(chip, attached).shellWord();
    entry += QStringLiteral("  ") + Texts::usbChipLine(chip.description, chip.serialNumber, chip.port);
    QStringList more;
    const QString product = QStringLiteral("0403:%1").arg(chip.product);
    more << (chip.node.isEmpty() ? product : Texts::usbProductAtNode(product, chip.node));
    if (chip.heldBySerialDriver)
        more << Texts::heldBySerialDriverAs(chip.serialPorts.join(QStringLiteral(", ")));
    // What sysfs and the driver tell of the chip come from outside.
    return OutsideText::shown(entry + QStringLiteral(" (%1)").arg(more.join(QStringLiteral(", "))));
}

void UsbLink::listChips(std::function<void(const QList<d2xx::FtdiDevice> &chips)> answer)
{
    auto chips = std::make_shared<QList<d2xx::FtdiDevice>>();
    m_calls.run(m_usb.listCall(chips), [chips, answer = std::move(answer)] { answer(*chips); });
}

QString UsbLink::portName() const
{
    return QStringLiteral("USB");
}

TransferFailure UsbLink::refusal(const QList<d2xx::FtdiDevice> &chips) const
{
    // The driver's device 0 is only right while it is the only chip, and a
    // serial number only while no other chip shares it.
    TransferFailure refused;
    const QList<d2xx::FtdiDevice> answering = d2xx::chipsNamedBy(m_port, chips);
    if (answering.size() <= 1 || !m_port.usbPath().isEmpty())
        return refused;
    QStringList entries;
    for (const d2xx::FtdiDevice &chip : answering)
        entries << QStringLiteral("  ") + chipEntry(chip, chips);
    refused.kind = TransferFailure::Kind::UsbChipNotNamed;
    if (m_port.serialNumber().isEmpty()) {
        refused.message = Texts::usbSeveralChips(chips.size(), entries.join(QLatin1Char('\n')));
        refused.statusLine = Texts::SeveralChipsNoneNamedShort;
    } else {
        refused.message =
            Texts::usbSerialShared(m_port.serialNumber(), answering.size(), entries.join(QLatin1Char('\n')));
        refused.statusLine = Texts::SeveralChipsShareSerialShort;
    }
    return refused;
}

void UsbLink::open(qint64 totalBytes)
{
    m_totalBytes = totalBytes;
    m_handedOver = 0;
    m_chipOpened = false;
    m_handleOpen = false;
    m_stopRequested = false;
    m_wholeImage = false;
    m_failureAfterClose.reset();
    m_writer.reset();
    QString why;
    if (!m_usb.driverAvailable(&why)) {
        TransferFailure failure;
        failure.kind = TransferFailure::Kind::UsbDriverMissing;
        failure.message = why;
        failure.statusLine = Texts::UsbLibraryMissingLine;
        emit failed(failure);
        return;
    }
    if (!m_ownerChoosesChip && m_port.usbPath().isEmpty()) {
        // The driver's list can take seconds: it is asked in its thread.
        auto chips = std::make_shared<QList<d2xx::FtdiDevice>>();
        runCall(Call::Listing, m_usb.listCall(chips), [this, chips] { chipsListed(*chips); });
        return;
    }
    openChip();
}

void UsbLink::chipsListed(const QList<d2xx::FtdiDevice> &chips)
{
    const TransferFailure refused = refusal(chips);
    if (!refused.message.isEmpty()) {
        fail(refused);
        return;
    }
    openChip();
}

void UsbLink::openChip()
{
    // A chip that did not open shows itself at the first poll, as the
    // window has always told it: through the USB error.
    m_handleOpen = true;
    runCall(Call::Opening, m_usb.openCall(m_port.serialNumber(), m_port.usbPath()), [this] {
        m_chipOpened = m_usb.deviceOpen();
        emit opened();
    });
}

void UsbLink::makeWriter()
{
    // A writer of its own per transfer: one that a given-up write still
    // uses in the driver's thread is never loaded again.
    std::shared_ptr<DeclareDLL::Writer> writer = m_usb.writer();
    m_writer = writer;
    const quint64 transfer = m_transferNumber;
    m_calls.setRepeated([writer] { writer->run(); },
                        [this, writer, transfer] {
                            if (transfer != m_transferNumber)
                                return;  // given up, or abandoned
                            m_giveUp.stop();
                            m_call = Call::None;
                            chunkWritten(writer->result(), writer->size());
                        });
}

void UsbLink::write(const QByteArray &chunk)
{
    // The chunk is copied into the writer's own buffer: nothing is made
    // per chunk.
    if (!m_writer)
        makeWriter();
    m_writer->load(chunk);
    m_call = Call::Writing;
    m_calls.repeat();
    if (m_stopRequested)
        m_giveUp.start(limits().stoppedStallMs);
}

void UsbLink::chunkWritten(DeclareDLL::WriteResult result, int chunkSize)
{
    if (result == DeclareDLL::WriteResult::Written) {
        m_handedOver += chunkSize;
        emit written();
        return;
    }
    QString message = Texts::UsbError;
    if (result == DeclareDLL::WriteResult::ReceiveQueueFlooded)
        message += QLatin1Char('\n') + Texts::UsbFlooded;
    if (!m_usb.failureCause().isEmpty())
        message += QLatin1Char('\n') + m_usb.failureCause();
    TransferFailure failure;
    failure.delivered = m_handedOver;
    if (result == DeclareDLL::WriteResult::WriteShort) {
        message += QLatin1Char('\n') + Texts::usbShortWrite(m_usb.bytesWritten(), chunkSize);
        failure.delivered += m_usb.bytesWritten();
    }
    failure.kind = m_chipOpened ? TransferFailure::Kind::UsbError : TransferFailure::Kind::UsbNotOpened;
    failure.message = message;
    failure.statusLine = Texts::UsbError;
    // Closed, so that the next transfer opens the chip afresh (it may have
    // been unplugged and plugged in again). The failure is told once the
    // close returns, or once it has not returned within the close limit (a
    // Stop meanwhile only shortens that wait): the chip is then closed when
    // the call returns.
    m_failureAfterClose = failure;
    closeThen([this, failure] { fail(failure); });
}

void UsbLink::waitForRoom()
{
    // The chip has taken the chunk when its write returns.
    emit ready();
}

void UsbLink::finish(bool wholeImage)
{
    m_wholeImage = wholeImage;
    closeThen([this] { emit closed(); });
}

void UsbLink::closeNow()
{
    closeThen([this] { emit closed(); });
}

void UsbLink::closeThen(std::function<void()> next)
{
    if (!m_handleOpen) {
        next();
        return;
    }
    m_handleOpen = false;
    runCall(Call::Closing, m_usb.closeCall(), std::move(next));
}

void UsbLink::runCall(Call call, std::function<void()> work, std::function<void()> report)
{
    m_call = call;
    const quint64 transfer = m_transferNumber;
    m_calls.run(std::move(work), [this, transfer, report = std::move(report)] {
        if (transfer != m_transferNumber)
            return;  // given up, or abandoned
        m_giveUp.stop();
        m_call = Call::None;
        report();
    });
    if (m_stopRequested)
        m_giveUp.start(limits().stoppedStallMs);
    else if (call == Call::Closing && (m_wholeImage || m_failureAfterClose))
        m_giveUp.start(limits().closeMs);
}

void UsbLink::stop()
{
    m_stopRequested = true;
    // A driver call that does not return is not waited for.
    if (m_call != Call::None)
        m_giveUp.start(limits().stoppedStallMs);
}

// A driver call has not returned within its limit: Stop came and the
// stopped-stall limit passed, or a close after the whole image or after a
// failure took longer than the close limit. The transfer goes on without
// it: the chip is closed in the driver's thread once the call returns.
void UsbLink::giveUpCall()
{
    if (m_call == Call::None)
        return;
    const Call call = m_call;
    m_call = Call::None;
    ++m_transferNumber;
    // The end of the program does not wait for it either.
    m_calls.giveUp();
    if (call == Call::Closing && m_failureAfterClose) {
        // The failure is the ending, whether or not Stop came meanwhile.
        m_handleOpen = false;
        fail(*m_failureAfterClose);
        return;
    }
    if (call == Call::Closing && m_wholeImage) {
        // The whole image is handed over: it is not stopped, the machine
        // programs it. The close handed over already closes the chip.
        emit closed();
        return;
    }
    if (call != Call::Closing)
        m_calls.run(m_usb.closeCall());
    m_handleOpen = false;
    emit gaveUp(m_handedOver);
}

void UsbLink::abandon()
{
    // The chip is closed in the driver's thread, after the call under way
    // there; the owner's closeDevice() waits for that, within limits, and
    // the end of the program no longer does.
    ++m_transferNumber;
    m_calls.giveUp();
    if (m_calls.busy() || m_usb.deviceOpen())
        m_calls.run(m_usb.closeCall());
    m_giveUp.stop();
    m_call = Call::None;
    m_handleOpen = false;
    m_failureAfterClose.reset();
}

void UsbLink::fail(TransferFailure failure)
{
    m_giveUp.stop();
    m_failureAfterClose.reset();
    emit failed(failure);
}

bool UsbLink::isOpen() const
{
    return m_usb.deviceOpen();
}

QString UsbLink::device() const
{
    return !m_port.usbPath().isEmpty()        ? QStringLiteral("USB chip at ") + m_port.usbPath()
        : !m_port.serialNumber().isEmpty() ? QStringLiteral("USB chip ") + m_port.serialNumber()
                                           : QStringLiteral("USB");
}

QString UsbLink::historyDevice() const
{
    return ftdiChipDescription(m_port.serialNumber(), m_places.sysfsRoot, QStringLiteral("/dev"), m_port.usbPath());
}

bool UsbLink::mayOpenSoon(const TransferFailure &failure) const
{
    // A chip that has just appeared may still be being enumerated.
    return failure.kind == TransferFailure::Kind::UsbNotOpened;
}

// The chip chosen as a transfer would choose it, opened and closed again:
// neither reset nor purged nor written to. Both the list and the open run
// in the driver's thread.
void UsbLink::probe()
{
    QString why;
    if (!m_usb.driverAvailable(&why)) {
        emit probed(QString(), why + QLatin1Char('\n') + Texts::UsbLibraryMissingLine, QString());
        return;
    }
    auto chips = std::make_shared<QList<d2xx::FtdiDevice>>();
    runCall(Call::Listing, m_usb.listCall(chips), [this, chips] {
        const TransferFailure refused = refusal(*chips);
        if (!refused.message.isEmpty()) {
            emit probed(QString(), refused.message, QString());
            return;
        }
        const QList<d2xx::FtdiDevice> answering = d2xx::chipsNamedBy(m_port, *chips);
        auto opened = std::make_shared<bool>(false);
        runCall(Call::Looking, m_usb.lookCall(m_port.serialNumber(), m_port.usbPath(), opened),
                [this, answering, opened] {
                    if (!*opened) {
                        emit probed(QString(), Texts::UsbError + QLatin1Char('\n') + m_usb.failureCause(), QString());
                        return;
                    }
                    const QString device = answering.size() == 1
                        ? OutsideText::shown(Texts::usbChipLine(answering.first().description,
                                                                answering.first().serialNumber,
                                                                answering.first().port))
                        : QString();
                    emit probed(device, QString(), QString());
                });
    });
}

QList<Links::Listed> UsbLink::listing()
{
    QList<Links::Listed> listed;
    d2xx::Library library;
    const QString through = library.functions() ? (library.usesLibftdi() ? QStringLiteral("libftdi") : library.fileName())
                                                : QString();
    DeclareDLL usbDriver(library);
    const QList<d2xx::FtdiDevice> chips = usbDriver.attachedChips();
    for (const d2xx::FtdiDevice &chip : chips) {
        Links::Listed entry;
        const PortSpec named = d2xx::usbPortOf(chip, chips);
        entry.word = named.shellWord();
        entry.jsonPort = named.text();
        entry.jsonType = QStringLiteral("usb-chip");
        entry.fields = QJsonObject{{QStringLiteral("product"), QStringLiteral("0403:%1").arg(chip.product)},
                                   {QStringLiteral("description"), chip.description},
                                   {QStringLiteral("serial_number"), chip.serialNumber},
                                   {QStringLiteral("node"), chip.node},
                                   {QStringLiteral("usb_port"), chip.port},
                                   {QStringLiteral("held_by_serial_driver"), chip.heldBySerialDriver},
                                   {QStringLiteral("serial_ports"), QJsonArray::fromStringList(chip.serialPorts)}};
        entry.lines << QStringLiteral("USB  %1").arg(chipEntry(chip, chips));
        listed << entry;
    }
    // Plain "usb", and the driver the chips are reached through.
    Links::Listed driver;
    driver.word = QStringLiteral("usb");
    driver.jsonPort = driver.word;
    driver.jsonType = QStringLiteral("usb-driver");
    driver.fields = QJsonObject{
        {QStringLiteral("driver"), through.isEmpty() ? QJsonValue() : QJsonValue(through)},
        {QStringLiteral("error"), through.isEmpty() ? QJsonValue(library.errorString()) : QJsonValue()}};
    if (chips.isEmpty())
        driver.lines << QString(Texts::NoUsbChip);
    driver.lines << (through.isEmpty() ? Texts::noUsbDriver(library.errorString()) : Texts::usbDriver(through));
    listed << driver;
    return listed;
}
