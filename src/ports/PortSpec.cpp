#include "PortSpec.h"

#include "common/OutsideText.h"
#include "common/Texts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

PortSpec PortSpec::com(int number)
{
    PortSpec named;
    named.m_kind = Kind::Com;
    named.m_number = number;
    return named;
}

PortSpec PortSpec::anyUsb()
{
    return PortSpec(Kind::AnyUsb, QString());
}

PortSpec PortSpec::usbSerial(const QString &serialNumber)
{
    return PortSpec(Kind::UsbSerial, serialNumber);
}

PortSpec PortSpec::usbPlace(const QString &usbPath)
{
    return PortSpec(Kind::UsbPlace, usbPath);
}

PortSpec PortSpec::devicePath(const QString &path)
{
    return PortSpec(Kind::DevicePath, path);
}

bool PortSpec::isUsbPath(const QString &usbPath)
{
    static const QRegularExpression path(QStringLiteral("^[1-9][0-9]{0,2}-[1-9][0-9]{0,2}(\\.[1-9][0-9]{0,2}){0,6}$"));
    return path.match(usbPath).hasMatch();
}

PortSpec PortSpec::parse(const QString &text, QString *why, const ComNaming &naming)
{
    const QString given = text.trimmed();
    auto refuse = [&](const QString &reason) {
        if (why)
            *why = reason;
        return PortSpec();
    };
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (given.compare(QLatin1String("usb"), Qt::CaseInsensitive) == 0)
        return anyUsb();
    if (given.startsWith(QLatin1String("usb:"), Qt::CaseInsensitive)) {
        // Taken from the text as given, untrimmed: spaces may belong to a
        // serial number. Control characters never do.
        const QString serialNumber = text.mid(text.indexOf(QLatin1Char(':')) + 1);
        static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        if (serialNumber.isEmpty() || serialNumber.contains(control))
            return refuse(Texts::usbSerialNotGiven(serialNumber));
        // A byte may be given as \xHH, as --list-ports shows those that
        // are not UTF-8: the serial number is kept in that same form.
        return usbSerial(OutsideText::fromBytes(OutsideText::bytesOf(serialNumber)));
    }
    if (given.startsWith(QLatin1String("usb@"), Qt::CaseInsensitive)) {
        const QString usbPath = given.mid(4);
        if (!isUsbPath(usbPath))
            return refuse(Texts::usbPathNotGiven(usbPath));
        return usbPlace(usbPath);
    }
    // A device path, as given: whether it is a serial device is for whoever
    // opens it to find out (a station waits for a path that is not there yet).
    if (given.contains(QLatin1Char('/'))) {
        static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        if (given.contains(control))
            return refuse(Texts::DevicePathWithControls);
        return devicePath(given);
    }
    QString comText = given;
    if (naming.devicePrefix && comText.startsWith(QLatin1String("\\\\.\\")))
        comText.remove(0, 4);
    const QRegularExpressionMatch com = comName.match(comText);
    if (com.hasMatch() && com.captured(1).toInt() <= naming.highest)
        return PortSpec::com(com.captured(1).toInt());
    return refuse(naming.devicePrefix ? Texts::unknownComPort(text, naming.highest) : Texts::unknownPort(text));
}

QString PortSpec::text() const
{
    switch (m_kind) {
    case Kind::None: return QString();
    case Kind::Com: return QStringLiteral("COM%1").arg(m_number);
    case Kind::AnyUsb: return QStringLiteral("usb");
    case Kind::UsbSerial: return QStringLiteral("usb:") + m_text;
    case Kind::UsbPlace: return QStringLiteral("usb@") + m_text;
    case Kind::DevicePath: return m_text;
    }
    return QString();
}

QString PortSpec::destination() const
{
    switch (m_kind) {
    case Kind::AnyUsb: return Texts::TheUsbDevice;
    case Kind::UsbSerial: return Texts::theUsbChip(m_text);
    case Kind::UsbPlace: return Texts::theUsbChipAt(m_text);
    default: return text();
    }
}

QString PortSpec::shellWord() const
{
    const QString word = text();
    // Letters of any script are plain words to a shell; these are the
    // characters of the portable character set that need no quotes.
    static const QRegularExpression plain(QStringLiteral("^[\\w@%+=:,./-]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace {
// The link in `folder` that leads to `device`; empty when none does.
QString linkTo(const QString &device, const QString &folder)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    const QDir links(folder);
    for (const QFileInfo &link : links.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (link.isSymLink() && link.canonicalFilePath() == target)
            return link.absoluteFilePath();
    return QString();
}
}  // namespace

QString PortSpec::stablePath(const QString &device, const QString &deviceFolder)
{
    return linkTo(device, deviceFolder + QStringLiteral("/serial/by-id"));
}

QString PortSpec::placePath(const QString &device, const QString &deviceFolder)
{
    return linkTo(device, deviceFolder + QStringLiteral("/serial/by-path"));
}
