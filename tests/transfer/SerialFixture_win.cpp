// The serial kind's contract fixture on Windows: the link under test is on
// COM1, and the test holds the far end of its line on COM2 (CreateFile,
// ReadFile). A Windows program cannot reach the far end of a line itself,
// so the two ports are joined by a null modem that the test harness
// (tests/windows/wine_tests.py, under Wine) makes of two
// pseudo-terminals. The harness is asked through request files in the
// folder that FLASH_TEST_NULL_MODEM names: "fresh" (a new pair of lines
// with nothing in them, for each row), "hang-up" (COM1's line is hung up),
// "let-go" (nothing holds COM1's line any more). It removes the file once
// done, and leaves NAME.failed with the reason when it could not.

#include "LinkContract.h"

#include "ServeUntil.h"
#include "ports/Win32SerialControl.h"
#include "transfer/SerialLink.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <windows.h>

namespace {
constexpr int LinkPort = 1;      // COM1: the line under test
constexpr int NothingPort = 4;   // COM4: no port behind the name
const wchar_t *const PeerPath = L"\\\\.\\COM2";

// Asks the null modem for `request`; empty when done, else why not.
QString askNullModem(const QString &request)
{
    const QString folder = qEnvironmentVariable("FLASH_TEST_NULL_MODEM");
    if (folder.isEmpty())
        return QStringLiteral("FLASH_TEST_NULL_MODEM names no null modem: the test runs under "
                              "tests/windows/wine_tests.py, which joins COM1 and COM2");
    const QString path = folder + QLatin1Char('/') + request;
    QFile::remove(path + QStringLiteral(".failed"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot ask the null modem for %1: %2").arg(request, file.errorString());
    file.close();
    const QDeadlineTimer deadline(15000);
    while (QFile::exists(path)) {
        if (deadline.hasExpired())
            return QStringLiteral("the null modem did not answer \"%1\" within 15 s").arg(request);
        QThread::msleep(10);
    }
    QFile failed(path + QStringLiteral(".failed"));
    if (failed.open(QIODevice::ReadOnly))
        return QStringLiteral("the null modem could not do \"%1\": %2")
            .arg(request, QString::fromUtf8(failed.readAll()));
    return {};
}

struct SerialFixture : LinkFixture
{
    SerialFixture()
        : toCom1(serial, PortSpec::com(LinkPort), SerialPlaces())
        , toNothing(serial, PortSpec::com(NothingPort), SerialPlaces())
    {
        serial.setCommPort(LinkPort);
        serial.setSettings(SerialLink::LineSettings);
        m_unusable = askNullModem(QStringLiteral("fresh"));
        if (!m_unusable.isEmpty())
            return;
        m_peer = ::CreateFileW(PeerPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_peer == INVALID_HANDLE_VALUE) {
            m_unusable = QStringLiteral("COM2, the far end, does not open: Windows error %1").arg(::GetLastError());
            return;
        }
        // The far end's line as the link's, raw; reads return at once with
        // what is there.
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        if (::GetCommState(m_peer, &dcb)) {
            dcb.BaudRate = 19200;
            dcb.ByteSize = 8;
            dcb.Parity = NOPARITY;
            dcb.StopBits = TWOSTOPBITS;
            dcb.fBinary = TRUE;
            dcb.fOutX = dcb.fInX = FALSE;
            dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
        }
        if (!::SetCommState(m_peer, &dcb) || !::SetCommTimeouts(m_peer, &timeouts)) {
            m_unusable = QStringLiteral("COM2, the far end, takes no line settings: Windows error %1")
                             .arg(::GetLastError());
            return;
        }
        // The far end reads whenever the event loop runs, as a machine on
        // the line takes what comes.
        QObject::connect(&m_reader, &QTimer::timeout, [this] { drain(); });
        m_reader.start(5);
    }
    ~SerialFixture() override
    {
        m_reader.stop();
        if (m_peer != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_peer);
    }
    Link &link() override { return toCom1; }
    Link &linkToNothing() override { return toNothing; }
    void arrange(const QString &course, LinkRun &run) override
    {
        // The line is hung up after chunk `n`.
        auto hangUpAfter = [&run](int n) {
            run.afterChunk = [n](int written) {
                if (written != n)
                    return;
                const QString why = askNullModem(QStringLiteral("hang-up"));
                QVERIFY2(why.isEmpty(), qPrintable(why));
            };
        };
        if (course == QLatin1String("stall then stop"))
            m_reader.stop();  // the far end takes nothing any more
        else if (course == QLatin1String("chunk fails"))
            hangUpAfter(3);
        else if (course == QLatin1String("close fails"))
            hangUpAfter(10);
    }
    // Everything that comes through the null modem, once nothing more
    // comes for a while.
    QByteArray received() override
    {
        QElapsedTimer quiet;
        quiet.start();
        const QDeadlineTimer deadline(30000);
        while (quiet.elapsed() < 500 && !deadline.hasExpired()) {
            if (drain())
                quiet.restart();
            else
                QThread::msleep(10);
        }
        return m_received;
    }
    void verifyLetGo(const QString &course) override
    {
        // The port is let go (a line hung up is gone with its device).
        // Wine keeps no share modes for devices, so that another open would
        // prove nothing: the harness looks whether anything still holds
        // the line.
        if (course == QLatin1String("whole") || course == QLatin1String("stall then stop")) {
            const QString notLetGo = askNullModem(QStringLiteral("let-go"));
            QVERIFY2(notLetGo.isEmpty(), qPrintable(notLetGo));
        }
    }
    QString unusable() const override { return m_unusable; }

    // Reads what waits at the far end now; whether anything came.
    bool drain()
    {
        if (m_peer == INVALID_HANDLE_VALUE)
            return false;
        bool came = false;
        char buffer[4096];
        for (;;) {
            DWORD read = 0;
            if (!::ReadFile(m_peer, buffer, sizeof buffer, &read, nullptr) || read == 0)
                return came;
            m_received.append(buffer, int(read));
            came = true;
        }
    }

    Win32SerialControl serial;
    SerialLink toCom1;
    SerialLink toNothing;
    HANDLE m_peer = INVALID_HANDLE_VALUE;
    QTimer m_reader;
    QByteArray m_received;
    QString m_unusable;
};
}  // namespace

std::unique_ptr<LinkFixture> makeSerialFixture()
{
    return std::make_unique<SerialFixture>();
}
