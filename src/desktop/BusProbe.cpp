#include "BusProbe.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void align(QByteArray &message, int to)
{
    while (message.size() % to != 0)
        message.append('\0');
}

void appendUint32(QByteArray &message, quint32 value)
{
    message.append(reinterpret_cast<const char *>(&value), 4);  // little endian, as the header says
}

// One header field of type string or object path.
void appendField(QByteArray &message, quint8 code, char type, const QByteArray &value)
{
    align(message, 8);
    message.append(char(code));
    message.append('\1');
    message.append(type);
    message.append('\0');
    appendUint32(message, quint32(value.size()));
    message.append(value);
    message.append('\0');
}

// The bus's Hello method call, which every client sends first.
QByteArray helloMessage()
{
    QByteArray fields;
    // The fields are laid out as if they started at offset 16 of the message;
    // 16 is a multiple of 8, so aligning within `fields` is the same.
    appendField(fields, 1, 'o', "/org/freedesktop/DBus");
    appendField(fields, 6, 's', "org.freedesktop.DBus");
    appendField(fields, 2, 's', "org.freedesktop.DBus");
    appendField(fields, 3, 's', "Hello");

    QByteArray message;
    message.append('l');   // little endian
    message.append('\1');  // method call
    message.append('\0');  // no flags
    message.append('\1');  // protocol version
    appendUint32(message, 0);  // body length
    appendUint32(message, 1);  // serial
    appendUint32(message, quint32(fields.size()));
    message.append(fields);
    align(message, 8);
    return message;
}

// Waits until `fd` can be read or the deadline has passed.
bool readableBefore(int fd, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd one{fd, POLLIN, 0};
        const int r = ::poll(&one, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// Reads what the bus says until `enough` holds for it, within the deadline.
template <typename Enough>
bool readUntil(int fd, QByteArray &input, const QDeadlineTimer &deadline, Enough enough)
{
    while (!enough(input)) {
        if (!readableBefore(fd, deadline))
            return false;
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        input.append(buffer, int(n));
    }
    return true;
}

// A local socket connected to `path`, not blocking; -1 when that fails.
int connectTo(const QByteArray &path)
{
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= int(sizeof socketAddress.sun_path))
        return -1;
    std::memcpy(socketAddress.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&socketAddress), length) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The credentials byte, then the EXTERNAL mechanism with our user id in hex.
QByteArray authentication()
{
    return QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(quint64(::getuid())).toHex() + "\r\n";
}

bool sendAll(int fd, const QByteArray &data)
{
    return ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == data.size();
}

}  // namespace

bool BusProbe::answersWithin(const QString &address, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    const int fd = connectTo(socketOf(address));
    if (fd < 0)
        return false;
    QByteArray input;
    const bool answered = sendAll(fd, authentication())
        && readUntil(fd, input, deadline, [](const QByteArray &in) { return in.contains("\r\n"); })
        && input.startsWith("OK ")
        && sendAll(fd, QByteArray("BEGIN\r\n") + helloMessage())
        && (input.clear(), readUntil(fd, input, deadline, [](const QByteArray &in) { return in.size() >= 16; }))
        && input.at(1) == 2;
    ::close(fd);
    return answered;
}

BusProbe::BusProbe(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] { end(false, QStringLiteral("the bus did not answer in time")); });
}

BusProbe::~BusProbe()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray BusProbe::socketOf(const QString &address)
{
    for (const QString &one : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!one.startsWith(QLatin1String("unix:")))
            continue;
        for (const QString &pair : one.mid(5).split(QLatin1Char(','))) {
            const QByteArray value = QByteArray::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toUtf8());
            if (pair.startsWith(QLatin1String("path=")))
                return value;
            if (pair.startsWith(QLatin1String("abstract=")))
                return QByteArray(1, '\0') + value;
        }
    }
    return {};
}

void BusProbe::start(const QString &address, int limitMs)
{
    m_limit.start(limitMs);
    m_fd = connectTo(socketOf(address));
    if (m_fd < 0) {
        const QString why = socketOf(address).isEmpty() ? QStringLiteral("no address of a local bus")
                                                        : QString::fromLocal8Bit(std::strerror(errno));
        // Reported from the event loop, like every other ending.
        QTimer::singleShot(0, this, [this, why] { end(false, why); });
        return;
    }
    if (!sendAll(m_fd, authentication())) {
        QTimer::singleShot(0, this, [this] { end(false, QStringLiteral("the bus does not take data")); });
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &BusProbe::readable);
}

void BusProbe::readable()
{
    char buffer[512];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        end(false, QStringLiteral("the bus closed the connection"));
        return;
    }
    m_input.append(buffer, int(n));
    if (!m_authenticated) {
        const int lineEnd = m_input.indexOf("\r\n");
        if (lineEnd < 0)
            return;
        if (!m_input.startsWith("OK ")) {
            end(false, QStringLiteral("the bus refused us: ") + QString::fromLatin1(m_input.left(lineEnd)));
            return;
        }
        m_authenticated = true;
        m_input.clear();
        if (!sendAll(m_fd, QByteArray("BEGIN\r\n") + helloMessage()))
            end(false, QStringLiteral("the bus does not take data"));
        return;
    }
    // The fixed part of a message header is 16 bytes; the answer to Hello is
    // a method return (2) or an error (3).
    if (m_input.size() < 16)
        return;
    const char type = m_input.at(1);
    if (type == 2)
        end(true, QString());
    else
        end(false, QStringLiteral("the bus did not welcome us"));
}

void BusProbe::end(bool ok, const QString &why)
{
    m_limit.stop();
    if (m_notifier) {
        // This may run inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (ok)
        emit answered();
    else
        emit failed(why);
}
