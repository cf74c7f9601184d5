#pragma once
// A machine on an FTDI USB chip through the D2XX library: the driver's
// calls (list, open, paced writes, close) run in a thread of their own, so
// that a chip that stalls holds up neither the event loop, nor another
// machine, nor the end of the program.
//
// "usb" names the only chip attached and "usb:SERIAL" the chip of that
// serial number: the driver's list is asked first, and several chips that
// answer to the name refuse the transfer before anything is opened, unless
// the owner has asked the operator which one is the machine.

#include "ports/PortSpec.h"
#include "transfer/DeclareDLL.h"
#include "transfer/Link.h"
#include "transfer/Links.h"
#include "transfer/UsbCalls.h"

#include <QTimer>

#include <functional>
#include <optional>

class UsbLink : public Link
{
    Q_OBJECT

public:
    UsbLink(DeclareDLL &usb, const PortSpec &port, const SerialPlaces &places, QObject *parent = nullptr);
    // A chip left open, or in a call that has not returned, is closed in the
    // driver's thread after that call, also once the link is gone.
    ~UsbLink() override;

    // The owner has asked the operator which chip is the machine: a plain
    // "usb" among several chips is not refused.
    void setOwnerChoosesChip(bool chooses) { m_ownerChoosesChip = chooses; }

    // One chip among those `attached`, as --list-ports and the refusal of
    // plain "usb" show it: "usb:A1B2C3D4  FT232R USB UART, serial number
    // A1B2C3D4, USB path 1-1 (0403:6001 at /dev/bus/usb/001/002)"; named by
    // its place where its serial number is missing or shared, and quoted
    // where a shell needs it, as --port takes it.
    static QString chipEntry(const d2xx::FtdiDevice &chip, const QList<d2xx::FtdiDevice> &attached);
    // The chips attached, then the driver, as --list-ports shows them (see
    // Links::listAll); nothing is opened.
    static QList<Links::Listed> listing();

    // Lists the chips attached in the driver's thread and hands them to
    // `answer` on the event loop (never once the link is gone): for an
    // owner that asks the operator which chip is the machine.
    void listChips(std::function<void(const QList<d2xx::FtdiDevice> &chips)> answer);

    QString portName() const override;
    void open(qint64 totalBytes) override;
    void write(const QByteArray &chunk) override;
    void waitForRoom() override;
    void finish(bool wholeImage) override;
    void closeNow() override;
    void stop() override;
    void abandon() override;
    qint64 delivered() const override { return m_handedOver; }
    bool isOpen() const override;
    QString device() const override;
    QString historyDevice() const override;
    bool mayOpenSoon(const TransferFailure &failure) const override;
    void probe() override;

private:
    enum class Call { None, Listing, Opening, Writing, Closing, Looking };

    // The refusal of a name that several chips answer to; empty when one
    // chip or none answers.
    TransferFailure refusal(const QList<d2xx::FtdiDevice> &chips) const;
    void chipsListed(const QList<d2xx::FtdiDevice> &chips);
    void openChip();
    void chunkWritten(DeclareDLL::WriteResult result, int chunkSize);
    // A writer for this transfer, handed to the driver's thread once per
    // chunk; its report is not acted on once the transfer has been given up.
    void makeWriter();
    // Hands `call` to the driver's thread; `report` follows on the loop
    // unless the transfer has ended or been given up meanwhile.
    void runCall(Call call, std::function<void()> work, std::function<void()> report);
    void giveUpCall();
    void closeThen(std::function<void()> next);
    void fail(TransferFailure failure);

    DeclareDLL &m_usb;
    PortSpec m_port;
    SerialPlaces m_places;
    bool m_ownerChoosesChip = false;
    qint64 m_totalBytes = 0;
    qint64 m_handedOver = 0;
    bool m_chipOpened = false;     // the open sequence worked
    bool m_handleOpen = false;     // a close is still to be handed over
    bool m_stopRequested = false;
    bool m_wholeImage = false;
    // A failure told once the close handed over after it returns, or has
    // been waited for long enough.
    std::optional<TransferFailure> m_failureAfterClose;
    Call m_call = Call::None;
    QTimer m_giveUp;  // a call that has not returned in time is not waited for
    quint64 m_transferNumber = 0;  // a report of an earlier transfer's call is not acted on
    std::shared_ptr<DeclareDLL::Writer> m_writer;
    UsbCalls m_calls{this};
};
