#pragma once
// Writes a row of the flash history for every transfer of one machine that
// opens its port or device. The machine makes its recorder and tells it
// each step itself, the ending before anyone else hears of it (a message
// box about the ending waits for the operator; the row does not).
//
// A history that cannot be written now is reported once through
// unwritable() (its rows wait, or, where they cannot, are lost);
// the transfer goes on as if nothing happened. Rows are written off the
// event loop: recorded() and unwritable() come later, from the loop.

#include "history/FlashHistory.h"

#include "common/Ending.h"
#include "common/NativePath.h"
#include "firmware/RegularFile.h"

#include <QObject>
#include <QString>

struct TransferJob;

class HistoryRecorder : public QObject
{
    Q_OBJECT

public:
    // `history` must outlive the recorder; one history may serve many
    // machines. `program` fills the history's "program" column.
    HistoryRecorder(FlashHistory &history, const QString &program, QObject *parent = nullptr);

    // A transfer of `job` to `port` begins; nothing is open yet.
    void begin(const TransferJob &job, const QString &port);
    // Its port or device is open: `device` as the history names it.
    void opened(const QString &device);
    // The machine has the whole image and programs its flash.
    void programmingStarted() { m_programming = true; }
    // The transfer ended as `ending`, `seconds` after its start, with
    // `bytes` delivered; `message` for the row (why it failed). A transfer
    // that never opened gets no row.
    void ended(EndingKind ending, qint64 bytes, double seconds, const QString &message);
    // The program ended during the transfer (or its programming wait).
    void abandoned(qint64 bytes, double seconds);

    // The fingerprint of `path`, read as the file `identity`, became known
    // while it is sent (a file read chunk by chunk); it goes into the running
    // transfer's row when it is of the file as the transfer checked it.
    void fingerprintKnown(const NativePath &path, const FileIdentity &identity, const QString &sha256);

signals:
    void recorded(const HistoryRow &row);
    // Once per history, at the first row that could not be written now.
    void unwritable(const QString &message);

private:
    // A row the history's writer has not answered for this long is said
    // not written (it may still arrive later).
    static constexpr int SlowRowMs = 5000;

    void sayUnwritable(const QString &why);
    void say(const QString &message);

    FlashHistory &m_history;
    QString m_program;
    HistoryRow m_row;
    NativePath m_path;
    FileIdentity m_identity;
    bool m_running = false;
    bool m_opened = false;
    bool m_programming = false;  // the machine has the whole image
};

// The FTDI chip of serial number `serialNumber` (empty: the only one
// attached), as "serial number S, USB 1-1 (/dev/bus/usb/001/002)"; only the
// serial number when the system does not show that chip, empty when it
// shows none or several and none was named. With `usbPath`, the chip
// plugged in there, whatever its serial number.
QString ftdiChipDescription(const QString &serialNumber, const QString &sysRoot = QStringLiteral("/sys"),
                            const QString &devRoot = QStringLiteral("/dev"), const QString &usbPath = {});

// A serial port's device as the history names it: "/dev/ttyUSB0, serial
// number A1B2C3" (the number where the system tells it).
QString serialDeviceDescription(const QString &device, const QString &serialNumber);
