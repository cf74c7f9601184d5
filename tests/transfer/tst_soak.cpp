// Thirty transfers back to back on one main window, serial and USB,
// complete, stopped, accepted at the wrong size and failing: each delivers
// exactly what its ending promises and leaves the window idle, and nothing
// piles up.

#include "TestSupport.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "app/SelectedFile.h"
#include "history/FlashHistory.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <unistd.h>

namespace {
// Soak test that drives one main window through thirty transfers in a row, switching between a
// serial port on a pseudo-terminal and the simulated USB machine. Mid-transfer actions such as
// Stop, hang-up, file truncation, deletion or a port rescan are fired from a hook on the progress
// bar. After each transfer, the bytes that arrived are compared with what that scenario's ending
// promises, and the window must be idle again. Once every transfer has run, open descriptors and
// resident memory are compared against a baseline taken after the first serial and first USB
// transfer.
enum class Kind { Serial, Usb };
enum class Scenario {
    Complete,
    Stopped,
    WrongSizeAccepted,
    HungUp,           // serial
    UsbStatusError,   // USB
    FileTruncated,
    FileDeleted,
    RescanDuring,     // serial
};

struct Case
{
    Kind kind;
    Scenario scenario;
};

// Linux only: counts the process's open descriptors by listing /proc/self/fd, so any descriptor a
// transfer leaves open raises the count.
int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// The second field of statm is resident pages, multiplied here by the page size; for example, 5000
// pages of 4096 bytes gives 20480000. It returns 0 when statm cannot be opened.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}
}  // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private slots:
    void thirtyTransfers_deliverWhatTheyPromiseAndLeaveNothingBehind();

private:
    // Reads the file the simulated USB machine writes its received bytes into, giving an empty
    // array while that file does not exist.
    QByteArray usbReceived() const
    {
        QFile f(m_received);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString m_received;
};

void SoakTest::thirtyTransfers_deliverWhatTheyPromiseAndLeaveNothingBehind()
{
    QTemporaryDir work;
    m_received = work.filePath(QStringLiteral("usb-received.bin"));
    // Set before the window is made, so the simulated USB library logs its calls and stores
    // received bytes under the temporary folder.
    qputenv("FTSIM_LOG", QFile::encodeName(work.filePath(QStringLiteral("usb-calls.log"))));
    qputenv("FTSIM_RECEIVED", QFile::encodeName(m_received));

    DeviceFolder devices;
    // Held as a pointer because a hung-up peer is replaced by a new port device before the next
    // serial transfer.
    PtyPeer *peer = &devices.addPort(3);
    WindowOptions options;
    options.deviceFolder = devices.path();
    options.usbLibrary = QStringLiteral("libftd2xx.so");
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));

    const QList<Case> round = {
        {Kind::Serial, Scenario::Complete},      {Kind::Usb, Scenario::Complete},
        {Kind::Serial, Scenario::Stopped},       {Kind::Usb, Scenario::Stopped},
        {Kind::Serial, Scenario::WrongSizeAccepted}, {Kind::Usb, Scenario::WrongSizeAccepted},
        {Kind::Serial, Scenario::HungUp},        {Kind::Usb, Scenario::UsbStatusError},
        {Kind::Serial, Scenario::FileTruncated}, {Kind::Usb, Scenario::FileDeleted},
    };
    const QList<Case> special = {{Kind::Serial, Scenario::RescanDuring}};
    QList<Case> cases;
    // Rounds 0 and 2 take all ten cases. Round 1 takes the first nine and puts RescanDuring in
    // place of the USB FileDeleted case, so there are 3 × 10 = 30 cases and case 20 is the rescan.
    for (int r = 0; r < 3; ++r)
        cases += r == 1 ? round.mid(0, 9) + special : round;
    QCOMPARE(cases.size(), 30);

    int descriptorsAfterFirst = 0;
    qint64 residentAfterFirst = 0;
    for (int i = 0; i < cases.size(); ++i) {
        const Case c = cases[i];
        const QString label = QStringLiteral("transfer %1").arg(i + 1);
        // A wrong-size image differs per transfer; transfer 5 (i = 4) gets 1004 bytes. Every other
        // case uses the full 262404 bytes.
        const qint64 size = c.scenario == Scenario::WrongSizeAccepted ? 1000 + i : 262404;
        const QString image = makeImageFile(work, size, QStringLiteral("image%1.bin").arg(i));
        const QByteArray bytes = imageBytes(size);

        if (c.kind == Kind::Serial) {
            // A hung-up line from before is replaced by a new device, which
            // the port list learns from a scan; a scan run during a transfer
            // is repeated so COM3 is chosen again.
            bool rescan = w.Combo1->currentText() != QLatin1String("COM3");
            if (!peer->ok()) {
                QFile::remove(devices.path() + QStringLiteral("/com3"));
                peer = &devices.addPort(3);
                rescan = true;
            }
            if (rescan) {
                w.mnuScanCOMPorts->trigger();
                QVERIFY(finishScan(w));
            }
            QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM3"));
            // Judging by the branches here, selector 1 picks serial and selector 0 picks USB.
            // Draining and clearing first leaves only this transfer's bytes in the peer's buffer.
            w.optSelectPorts[1]->click();
            peer->drain();
            peer->received.clear();
        } else {
            w.optSelectPorts[0]->click();
        }
        // Cleared every time so a failure injected for one USB case does not carry into the next.
        qunsetenv("FTSIM_FAIL");
        if (c.scenario == Scenario::UsbStatusError)
            qputenv("FTSIM_FAIL", "FT_GetStatus@5:3");
        FileProcess::FilePath = image;
        w.txtFilePath->setText(image);
        t->prompts->shown.clear();
        t->prompts->answers.clear();
        // A single queued "yes" answers whatever prompt comes up, which is how the wrong-size
        // image gets accepted.
        t->prompts->answers.enqueue(true);

        // Actions at a given progress, run in the transfer's next yield.
        QMetaObject::Connection hook = connect(w.ProgressBar1, &QProgressBar::valueChanged, this, [&, c](int v) {
            if (v != 4)
                return;
            QTimer::singleShot(0, &w, [&, c] {
                switch (c.scenario) {
                case Scenario::Stopped:
                    w.cmdSend->click();
                    break;
                case Scenario::HungUp:
                    peer->drain();
                    peer->hangUp();
                    break;
                case Scenario::FileTruncated:
                    QFile::resize(image, 20000);
                    break;
                case Scenario::FileDeleted:
                    QFile::remove(image);
                    break;
                case Scenario::RescanDuring:
                    w.mnuScanCOMPorts->trigger();
                    break;
                default:
                    break;
                }
            });
        });
        w.cmdSend_Click();
        QVERIFY(finishTransfer(w));
        // Disconnecting keeps hooks from piling up over thirty transfers and firing for old cases.
        disconnect(hook);

        QByteArray got;
        if (c.kind == Kind::Serial) {
            peer->drain();
            got = peer->received;
        } else {
            got = usbReceived();
        }
        switch (c.scenario) {
        case Scenario::Complete:
        case Scenario::WrongSizeAccepted:
        case Scenario::FileDeleted:  // the image was read whole at the check
        case Scenario::RescanDuring:
            QVERIFY2(got == bytes, qPrintable(QStringLiteral("%1: %2 of %3 bytes received; %4")
                                                   .arg(label)
                                                   .arg(got.size())
                                                   .arg(bytes.size())
                                                   .arg(w.Label2->text())));
            QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(label + ": " + w.Label2->text()));
            break;
        case Scenario::Stopped:
            // A stopped transfer must deliver a strict, unbroken start of the image.
            QVERIFY2(got.size() < bytes.size() && got == bytes.left(got.size()), qPrintable(label));
            QCOMPARE(w.Label2->text(), Texts::AbortedByUser);
            break;
        case Scenario::FileTruncated:  // the image was read whole at the check
            QVERIFY2(got == bytes, qPrintable(label));
            QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Finished in ")), qPrintable(label + ": " + w.Label2->text()));
            break;
        case Scenario::HungUp:
            QVERIFY2(got.size() < bytes.size() && got == bytes.left(got.size()), qPrintable(label));
            QVERIFY2(w.Label2->text().startsWith(QStringLiteral("Transfer failed after ")), qPrintable(label));
            break;
        case Scenario::UsbStatusError:
            // Exactly four 200-byte chunks, 800 bytes, reach the simulated machine before the
            // injected status error ends the transfer.
            QVERIFY2(got == bytes.left(4 * 200), qPrintable(label));
            QCOMPARE(w.Label2->text(), Texts::UsbError);
            break;
        }
        // Idle again, whatever the ending.
        QVERIFY2(!w.transferRunning() && !w.Status, qPrintable(label));
        QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
        QVERIFY(w.optSelectPorts[0]->isEnabled() && w.optSelectPorts[1]->isEnabled());
        QVERIFY(!w.MSComm1.portOpen());
        QVERIFY(!w.Timer2.isActive() && !w.Timer4.isActive() && !w.Timer5.isActive());
        QCOMPARE(w.ProgressBar1->value(), 0);

        // The baseline is taken once both kinds have run: the USB machine keeps
        // its log and its received file open from its first use on.
        // The history's row is written by a thread of its own, which holds
        // the file open while it writes: it is let finish before counting.
        QVERIFY(w.history().finish(5000));
        // The baseline is taken after transfer 2, once both kinds have run and the USB machine
        // holds its log and received file open.
        if (i == 1) {
            descriptorsAfterFirst = openDescriptors();
            residentAfterFirst = residentBytes();
        }
    }
    // Thirty transfers may open no descriptors beyond the baseline.
    QVERIFY2(openDescriptors() <= descriptorsAfterFirst,
             qPrintable(QStringLiteral("%1 open descriptors, %2 after the first two transfers")
                            .arg(openDescriptors())
                            .arg(descriptorsAfterFirst)
                            ));
    const qint64 grown = residentBytes() - residentAfterFirst;
    // The limit is 16 × 1024 × 1024 = 16777216 bytes of growth since the baseline.
    QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QStringLiteral("resident memory grew by %1 bytes").arg(grown)));
    w.cmdExit_Click();
    // The file path is static, so it is cleared so it does not outlive this test.
    FileProcess::FilePath.clear();
}

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
