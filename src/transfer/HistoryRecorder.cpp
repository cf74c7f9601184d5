/*
 * Keeps one history row per transfer. begin() resets the row and fills it from the job, opened()
 * marks the transfer as worth a row, and fingerprintKnown() may add a late hash. ended() or
 * abandoned() then hands the row once to the history's writer, whose answer or timeout comes back
 * later through signals. The free functions build the text for the history's device column.
 */
#include "HistoryRecorder.h"

#include "common/Texts.h"
#include "transfer/TransferJob.h"
#include "ports/UsbDevices.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>

HistoryRecorder::HistoryRecorder(FlashHistory &history, const QString &program, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_program(program)
{
}

void HistoryRecorder::begin(const TransferJob &job, const QString &port)
{
    // The row is reset as a whole so nothing from the previous transfer (device, message, bytes)
    // stays in the next one.
    m_row = HistoryRow();
    m_row.started = FlashHistory::timestampNow();
    m_row.program = m_program;
    m_row.file = FlashHistory::recordedFileName(job.path);
    m_row.size = job.totalBytes;
    m_row.sha256 = job.sha256;
    m_row.port = port;
    m_path = job.path;
    m_identity = job.identity;
    m_running = true;
    m_opened = false;
    m_programming = false;
}

void HistoryRecorder::opened(const QString &device)
{
    m_opened = true;
    m_row.device = device;
}

void HistoryRecorder::fingerprintKnown(const NativePath &path, const FileIdentity &identity, const QString &sha256)
{
    // A hash is taken only while a transfer runs, only for its own path and identity, and only if
    // the job brought none, so a fingerprint of another or changed file is dropped.
    if (m_running && path == m_path && identity == m_identity && m_row.sha256.isEmpty())
        m_row.sha256 = sha256;
}

void HistoryRecorder::abandoned(qint64 bytes, double seconds)
{
    // The row's message tells whether the machine had already reached its programming step.
    ended(EndingKind::Stopped, bytes, seconds,
          m_programming ? Texts::EndedInProgrammingWait : Texts::EndedWithProgram);
}

void HistoryRecorder::ended(EndingKind ending, qint64 bytes, double seconds, const QString &message)
{
    if (!m_running)
        return;
    // Cleared before the open check, so a second ended() or an abandoned() after ended() adds no
    // row, and a transfer that never opened still uses up its begin().
    m_running = false;
    if (!m_opened || ending == EndingKind::NotOpened)
        return;
    m_row.ending = Endings::historyWord(ending);
    m_row.bytes = bytes;
    m_row.seconds = seconds;
    m_row.message = message;
    // The row goes to the history's writer; the transfer, the next one and
    // a Stop go on meanwhile.
    const HistoryRow row = m_row;
    // Shared by the writer's callback and the timer, so the timer can tell whether any answer
    // came, whichever runs first.
    auto answered = std::make_shared<bool>(false);
    // The writer may answer after the recorder is destroyed; the guard then does nothing beyond
    // marking the answer.
    QPointer<HistoryRecorder> self(this);
    m_history.post(row, [self, row, answered](const HistoryAnswer &answer) {
        *answered = true;
        if (!self)
            return;
        if (answer.state == HistoryAnswer::Written)
            emit self->recorded(row);
        else if (answer.state == HistoryAnswer::Waiting)
            self->say(Texts::historyWaiting(self->m_history.filePath(), answer.why));
        else
            self->sayUnwritable(answer.why);
    });
    // With `this` as context the timer dies with the recorder. After 5000 ms it reports "too slow"
    // with 5 seconds, yet a later Written answer still emits recorded().
    QTimer::singleShot(SlowRowMs, this, [this, answered] {
        if (!*answered)
            sayUnwritable(Texts::historyTooSlow(SlowRowMs / 1000));
    });
}

void HistoryRecorder::sayUnwritable(const QString &why)
{
    say(Texts::historyUnwritable(m_history.filePath(), why));
}

void HistoryRecorder::say(const QString &message)
{
    // Only the failure for which the history's takeFirstFailure() returns true is told; the rest
    // are dropped silently.
    if (m_history.takeFirstFailure())
        emit unwritable(message);
}

QString ftdiChipDescription(const QString &serialNumber, const QString &sysRoot, const QString &devRoot,
                            const QString &usbPath)
{
    QList<d2xx::FtdiDevice> chips = d2xx::attachedFtdiDevices(sysRoot, devRoot);
    // A USB place wins over a serial number: only one of the two filters is applied.
    if (!usbPath.isEmpty()) {
        chips = d2xx::chipsNamedBy(PortSpec::usbPlace(usbPath), chips);
        if (chips.isEmpty())
            return QStringLiteral("USB %1").arg(usbPath);
    } else if (!serialNumber.isEmpty()) {
        chips.erase(std::remove_if(chips.begin(), chips.end(),
                                   [&](const d2xx::FtdiDevice &chip) { return chip.serialNumber != serialNumber; }),
                    chips.end());
        if (chips.isEmpty())
            return QStringLiteral("serial number %1").arg(serialNumber);
    }
    // Neither name given, or more than one chip left (two chips with the same serial number),
    // gives an empty text.
    if (chips.size() != 1)
        return {};
    const d2xx::FtdiDevice &chip = chips.constFirst();
    QString serial = chip.serialNumber;
    if (serial.isEmpty()) {
        // A chip listed without a serial number gets it from the serial file under
        // sysRoot/bus/usb/devices/<port>/, if that file can be read.
        QFile serialFile(sysRoot + QStringLiteral("/bus/usb/devices/") + chip.port + QStringLiteral("/serial"));
        if (serialFile.open(QIODevice::ReadOnly))
            serial = QString::fromUtf8(serialFile.readAll()).trimmed();
    }
    QString text = QStringLiteral("USB %1").arg(chip.port);
    if (!chip.node.isEmpty())
        text += QStringLiteral(" (%1)").arg(chip.node);
    // Serial "A1", port "1-1", no node: "serial number A1, USB 1-1".
    return serial.isEmpty() ? text : QStringLiteral("serial number %1, %2").arg(serial, text);
}

QString serialDeviceDescription(const QString &device, const QString &serialNumber)
{
    return serialNumber.isEmpty() ? device : QStringLiteral("%1, serial number %2").arg(device, serialNumber);
}
