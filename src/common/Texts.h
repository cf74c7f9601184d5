#pragma once
// The texts of the window-free layer, shared by both programs. The window's
// own texts are in widgets/WindowTexts.h, the command line's in
// cli/CliTexts.h; all of them are made in the same way.
//
// The texts are written in English and shown in the operator's language
// where a translation exists (translations/, loaded at start-up by
// common/Translations); a text not yet translated shows in English. Constants are
// of the type Text, which looks the translation up each time it is shown, so
// that a constant made before the translation was loaded still follows it.
// Functions translate whole sentences with their placeholders. What stays a
// QString is a name or a format (product names, line settings, an option
// name, a udev rule): the same in every language.

#include "common/OutsideText.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Texts {

// The translations of the texts here; tr() translates a text with parts.
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(Texts)
};

// A text written in English that shows in the operator's language.
class Text
{
public:
    constexpr explicit Text(const char *english) : m_english(english) {}
    operator QString() const { return Tr::tr(m_english); }
    QString toString() const { return *this; }
    template<typename... Args>
    QString arg(Args &&...args) const
    {
        return toString().arg(std::forward<Args>(args)...);
    }

private:
    const char *m_english;
};

inline QString operator+(const Text &a, const QString &b) { return a.toString() + b; }
inline QString operator+(const QString &a, const Text &b) { return a + b.toString(); }
inline QString operator+(const Text &a, const Text &b) { return a.toString() + b.toString(); }
inline QString operator+(const Text &a, QChar b) { return a.toString() + b; }

// Names and descriptions from outside (devices, files, processes) pass
// through shown() on their way into a text.
using OutsideText::shown;

// The system's words for an error, as a reason after a colon: Windows ends
// its sentences with a full stop, which the texts put themselves.
inline QString asReason(QString systemWords)
{
    systemWords = systemWords.trimmed();
    while (systemWords.endsWith(QLatin1Char('.')))
        systemWords.chop(1);
    return systemWords;
}

inline const QString AppTitle = QStringLiteral("QVX - Flash Firmware");

// Start-up, on the terminal
// What --version prints, in the same form for both programs.
inline QString versionLine(const QString &program, const QString &version)
{
    return QStringLiteral("%1 %2").arg(program, version);
}

// Port scan and choice
// What is behind a COM name: the port list's tooltips, the command line's
// port list. `name` is the path that gave the port its number.
inline QString portDetails(const QString &device, const QString &name, const QString &description,
                           const QString &manufacturer, const QString &serialNumber, const QString &usbPath = {})
{
    QStringList lines{name == device ? shown(device)
                                     : Tr::tr("%1 (linked as %2)").arg(shown(device), shown(name))};
    if (!description.isEmpty())
        lines << shown(description);
    if (!manufacturer.isEmpty())
        lines << Tr::tr("Maker: %1").arg(shown(manufacturer));
    if (!serialNumber.isEmpty())
        lines << Tr::tr("Serial number: %1").arg(shown(serialNumber));
    if (!usbPath.isEmpty())
        lines << Tr::tr("USB path: %1").arg(shown(usbPath));
    return lines.join(QLatin1Char('\n'));
}
// Where the serial devices are looked for: the help of --device-dir, and a
// folder named by the option or by the environment variable (`source`) that
// cannot be used.
inline QString deviceFolderOptionHelp(const QString &systemFolder, const QString &variable)
{
    return Tr::tr("Find the serial devices behind COM1 to COM9 in <dir> instead of %1. A folder of comN, ttySn or "
                  "ttyUSBn links to pseudo-terminals lets you try the program without a plotter, away from the "
                  "computer's own ports. The environment variable %2 does the same; this option wins.")
        .arg(systemFolder, variable);
}
inline QString deviceFolderNamesNone(const QString &folder, const QString &source)
{
    return Tr::tr("The device folder \"%1\" given by %2 names no folder.").arg(shown(folder), source);
}
inline QString deviceFolderMissing(const QString &folder, const QString &source)
{
    return Tr::tr("The device folder \"%1\" given by %2 does not exist.").arg(shown(folder), source);
}
inline QString deviceFolderNotAFolder(const QString &folder, const QString &source)
{
    return Tr::tr("The device folder \"%1\" given by %2 is not a folder.").arg(shown(folder), source);
}

// The window's progress line during sending, and its first line. `percent`
// and `total` are in signed-number form (" 37", " 262404"), `seconds` in the
// operator's number form (common/Formats).
inline QString progressLine(const QString &percent, const QString &total, const QString &seconds)
{
    return Tr::tr("%1% of %2 bytes in %3 seconds").arg(percent, total, seconds);
}
inline QString sendingProgressLine(const QString &percent, const QString &total, const QString &seconds)
{
    return Tr::tr("Sending... - %1% of %2 bytes in %3 seconds").arg(percent, total, seconds);
}

// A file of another size than a firmware image's; `length` in signed-number
// form. The window asks the question after it; the command line says instead
// what it does.
inline QString wrongSize(const QString &path, const QString &length)
{
    return Tr::tr("QVX firmware file (%1) has diffirent size than it should (%2 bytes, when it should be 262404 bytes).")
        .arg(shown(path), length);
}
inline constexpr Text WrongSizeContinue{QT_TRANSLATE_NOOP("Texts", "Please make sure that location you've specified is correct. Continue?")};
// The window's question: what is wrong, a carriage return (where the
// question has always broken its line), and whether to go on.
inline QString wrongSizeQuestion(const QString &path, const QString &length)
{
    return wrongSize(path, length) + QChar(13) + WrongSizeContinue;
}

// Transfer
inline constexpr Text AbortedByUser{QT_TRANSLATE_NOOP("Texts", "Aborted by User!")};
inline constexpr Text UsbError{QT_TRANSLATE_NOOP("Texts", "USB Error! Please check the USB cable again!")};
inline constexpr Text DoNotTurnOff{QT_TRANSLATE_NOOP("Texts", "Do not TURN OFF the machine now!")};

// Failures of a transfer: the message box, then the progress line.
inline QString fileCannotBeRead(const QString &path, const QString &reason)
{
    return Tr::tr("The firmware file \"%1\" cannot be read: %2.").arg(shown(path), reason);
}
inline QString transferStoppedAt(qint64 sent, qint64 total)
{
    return Tr::tr("The transfer stopped after %1 of %2 bytes: the machine does not have the whole "
                  "firmware. Check the connection and send the file again.")
        .arg(sent)
        .arg(total);
}
inline QString transferFailedAt(qint64 sent, qint64 total)
{
    return Tr::tr("Transfer failed after %1 of %2 bytes!").arg(sent).arg(total);
}
inline QString fileChanged(const QString &path, qint64 sent, qint64 checked)
{
    return Tr::tr("The firmware file \"%1\" changed while it was sent: %2 bytes were sent, the check "
                  "found %3. Send the file again.")
        .arg(shown(path))
        .arg(sent)
        .arg(checked);
}
inline constexpr Text FileChangedSinceCheck{QT_TRANSLATE_NOOP("Texts", "it changed since it was checked (rewritten, grown, shrunk or replaced)")};
inline constexpr Text FileChangedLine{QT_TRANSLATE_NOOP("Texts", "The firmware file changed while it was sent!")};
inline constexpr Text NothingSent{QT_TRANSLATE_NOOP("Texts", "Nothing was sent.")};
inline constexpr Text NothingSentFileChanged{QT_TRANSLATE_NOOP("Texts", "Nothing was sent: the firmware file changed since it was checked.")};
inline constexpr Text NothingSentFileUnreadable{QT_TRANSLATE_NOOP("Texts", "Nothing was sent: the firmware file cannot be read.")};
// `seconds` in the operator's number form (common/Formats).
inline QString lineTakesNothing(const QString &port, qint64 waiting, const QString &seconds)
{
    return Tr::tr("%1 took no data for %2 seconds while %3 bytes waited: the port, or the adapter or "
                  "cable behind it, does not pass data on.")
        .arg(shown(port), seconds)
        .arg(waiting);
}
inline constexpr Text PortClosed{QT_TRANSLATE_NOOP("Texts", "the port was closed")};
inline QString portNotOpened(const QString &port)
{
    return Tr::tr("%1 could not be opened! Nothing was sent.").arg(shown(port));
}
inline QString usbLibraryUnusable(const QString &file, const QString &reason)
{
    return Tr::tr("The USB driver library %1 cannot be used (%2). The machine's USB driver library "
                  "(FTDI D2XX) must be installed to send over USB, or on Linux libftdi (Debian package "
                  "libftdi1-2).")
        .arg(file, reason);
}
inline constexpr Text UsbLibraryMissingLine{QT_TRANSLATE_NOOP("Texts", "USB driver library missing! Nothing was sent.")};

// What a call of the USB driver library returned, as "FT_Open returned 2,
// FT_DEVICE_NOT_FOUND"; `call` and `statusName` are the library's names.
inline QString driverCallReturned(const QString &call, quint32 status, const QString &statusName)
{
    return Tr::tr("%1 returned %2, %3").arg(call, QString::number(status), statusName);
}
// The FTDI chips libftdi looks for (transfer/FtdiBackend: FtdiVendor,
// FtdiProducts).
inline constexpr Text UsualFtdiChips{QT_TRANSLATE_NOOP("Texts", "vendor 0403, product 6001, 6010, 6011, 6014 or 6015")};

// Why the machine's USB device could not be opened or set up. `detail` is
// what the driver reported, as "FT_Open returned 2, FT_DEVICE_NOT_FOUND".
inline QString usbNoDevice(const QString &detail)
{
    return Tr::tr("No FTDI USB device was found (%1). Is the machine connected by its USB cable and "
                  "switched on?")
        .arg(detail);
}
// `device` begins a sentence: "The USB device /dev/bus/usb/001/002".
inline QString usbInUse(const QString &device, const QString &detail)
{
    return Tr::tr("%1 is in use by another program (%2). Close the program that holds it and try again.")
        .arg(shown(device), detail);
}
// The udev rule that the program's package installs (packaging/).
inline const QString UsbUdevRule =
    QStringLiteral("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"0403\", TAG+=\"uaccess\"");
// `device` as "the USB device /dev/bus/usb/001/002"; `group` owns the device
// node (empty: root or not known).
inline QString usbNoPermission(const QString &device, const QString &detail, const QString &group)
{
    if (group.isEmpty())
        return Tr::tr("Permission denied on %1 (%2). Give the user access with the udev rule\n%3\n(the program's "
                      "package installs it as /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; otherwise put it in "
                      "a file under /etc/udev/rules.d/), then run \"sudo udevadm control --reload && sudo udevadm "
                      "trigger\" or plug the machine in again.")
            .arg(shown(device), detail, UsbUdevRule);
    return Tr::tr("Permission denied on %1 (%2). Give the user access with the udev rule\n%3\n(the program's package "
                  "installs it as /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; otherwise put it in a file under "
                  "/etc/udev/rules.d/), then run \"sudo udevadm control --reload && sudo udevadm trigger\" or plug the "
                  "machine in again, or make the user a member of the group \"%4\", which owns the device, and log in "
                  "again.")
        .arg(shown(device), detail, UsbUdevRule, group);
}
// `chip` as "FTDI 0403:6001 at USB port 1-1"; `ports` as " (it shows as
// /dev/ttyUSB0)" or empty.
inline QString usbHeldBySerialDriver(const QString &chip, const QString &ports)
{
    return Tr::tr("The machine's USB chip (%1) is held by the kernel's serial driver ftdi_sio%2, and FTDI's "
                  "D2XX library cannot open it while that driver holds it.")
        .arg(shown(chip), shown(ports));
}
// `devices` lists them, as "0403:6001 at USB port 1-1, held by ftdi_sio; ...".
inline QString usbHeldAmongSeveral(qsizetype count, const QString &devices)
{
    return Tr::tr("FTDI's D2XX library cannot open a USB chip while the kernel's serial driver ftdi_sio "
                  "holds it, and with %1 FTDI USB devices attached (%2) it is not known which one is the "
                  "machine, so none is taken from that driver. Unplug the other FTDI devices and send "
                  "again.")
        .arg(count)
        .arg(shown(devices));
}
inline QString usbLibftdiUnusable(const QString &reason)
{
    return Tr::tr("libftdi, which takes the chip over from that driver, cannot be used (%1). Install it "
                  "(Debian package libftdi1-2) and send again, or unload the driver with \"sudo rmmod "
                  "ftdi_sio\" and send again.")
        .arg(reason);
}
inline QString usbLibftdiFailedToo(const QString &reason)
{
    return Tr::tr("libftdi could not take it over either: %1").arg(reason);
}
inline QString usbNotOpened(const QString &detail)
{
    return Tr::tr("The USB device could not be opened (%1).").arg(detail);
}
inline QString usbNotSetUp(const QString &detail)
{
    return Tr::tr("The USB device was opened but could not be set up (%1).").arg(detail);
}
inline constexpr Text UsbFlooded{QT_TRANSLATE_NOOP("Texts", "The machine kept sending data that nothing reads.")};
inline QString usbShortWrite(qint64 taken, qint64 chunk)
{
    return Tr::tr("The machine took only %1 of %2 bytes of a chunk.").arg(taken).arg(chunk);
}
inline constexpr Text NoFileSelected{QT_TRANSLATE_NOOP("Texts", "No firmware file is selected.")};
inline constexpr Text FileIsEmpty{QT_TRANSLATE_NOOP("Texts", "the file is empty")};
inline constexpr Text FileChangedWhileRead{QT_TRANSLATE_NOOP("Texts", "it changed while it was read (is it still being written?); try again when it is complete")};
// Why a path that names no regular file is refused; `kind` says what it names.
inline QString notARegularFile(const QString &kind)
{
    return Tr::tr("it is %1, not a regular file; only a regular file can be sent").arg(kind);
}
inline constexpr Text KindFolder{QT_TRANSLATE_NOOP("Texts", "a folder")};
inline constexpr Text KindNamedPipe{QT_TRANSLATE_NOOP("Texts", "a named pipe (FIFO)")};
inline constexpr Text KindCharacterDevice{QT_TRANSLATE_NOOP("Texts", "a character device")};
inline constexpr Text KindBlockDevice{QT_TRANSLATE_NOOP("Texts", "a block device")};
inline constexpr Text KindSocket{QT_TRANSLATE_NOOP("Texts", "a socket")};
inline constexpr Text KindOther{QT_TRANSLATE_NOOP("Texts", "a special file")};

// Desktop: the reason logind shows for the sleep and shutdown inhibitor
inline constexpr Text KeepAwakeReason{QT_TRANSLATE_NOOP("Texts", "A firmware update is running. Cutting it off now can leave the machine without working firmware.")};

// A serial port that cannot be opened: the sentence, with `reason` as one
// of the texts after it. `port` is "COM3" or the path the operator named;
// `device` the device it stands for, said once where they are the same.
inline QString cannotOpen(const QString &port, const QString &reason)
{
    return Tr::tr("Cannot open %1: %2.").arg(port, reason);
}
inline QString cannotOpen(const QString &port, const QString &device, const QString &reason)
{
    return Tr::tr("Cannot open %1 (%2): %3.").arg(port, device, reason);
}
inline constexpr Text PortDoesNotExist{QT_TRANSLATE_NOOP("Texts", "the port does not exist")};
// A port named by its device path where nothing is.
inline constexpr Text NoSuchSerialDevice{QT_TRANSLATE_NOOP("Texts", "no such device (is the adapter plugged in?)")};
inline constexpr Text SerialDeviceGone{QT_TRANSLATE_NOOP("Texts", "the device does not exist any more (unplugged?). Choose \"Scan new COM Ports\" and pick the port again")};
inline QString serialNoPermission(const QString &group)
{
    return Tr::tr("permission denied. Your user needs to be in the group that owns the device, \"%1\" (usually "
                  "dialout); log in again after adding it")
        .arg(group);
}
inline constexpr Text PortInUse{QT_TRANSLATE_NOOP("Texts", "the port is in use by another program")};
// `detail` is the system's word, as "Permission denied".
inline QString portInUseDetail(const QString &detail)
{
    return Tr::tr("the port is in use by another program (%1)").arg(detail);
}
inline QString portInUseLockFile(const QString &lockFile)
{
    return Tr::tr("the port is in use by another program (lock file %1)").arg(shown(lockFile));
}
inline QString portInUseByProcess(qint64 pid, const QString &lockFile)
{
    return Tr::tr("the port is in use by another program (process %1, lock file %2)")
        .arg(QString::number(pid), shown(lockFile));
}
inline QString portInUseByProgram(const QString &program, qint64 pid, const QString &lockFile)
{
    return Tr::tr("the port is in use by %1 (process %2, lock file %3)")
        .arg(shown(program), QString::number(pid), shown(lockFile));
}
inline QString lockNamesNoProcess(const QString &lockFile)
{
    return Tr::tr("the lock file %1 names no process. Delete it if no program uses the port").arg(shown(lockFile));
}
// A lock file left by a process that has ended, which this user may not
// remove: the lock folder lets only its owner remove it.
inline QString staleLockOfAnotherUser(const QString &lockFile, qint64 pid, const QString &owner)
{
    return Tr::tr("the lock file %1 is left from process %2, which has ended, but it belongs to the user %3 and "
                  "only that user or an administrator may remove it; ask them to remove it (sudo rm %1)")
        .arg(shown(lockFile), QString::number(pid), shown(owner));
}
// Misuse of the serial control: a setting changed while the port is open,
// a port number or line settings it does not know.
inline constexpr Text ThePortNumber{QT_TRANSLATE_NOOP("Texts", "the port number")};
inline constexpr Text TheDevice{QT_TRANSLATE_NOOP("Texts", "the device")};
inline constexpr Text TheLineSettings{QT_TRANSLATE_NOOP("Texts", "the line settings")};
inline QString cannotSetWhileOpen(const QString &what, const QString &port)
{
    return Tr::tr("Cannot set %1 while %2 is open.").arg(what, port);
}
inline QString noPortNumber(int number) { return Tr::tr("There is no port number %1.").arg(number); }
inline QString invalidLineSettings(const QString &settings)
{
    return Tr::tr("Invalid line settings \"%1\".").arg(settings);
}
inline QString portOpenAlready(const QString &port) { return Tr::tr("%1 is already open.").arg(port); }
inline QString cannotSetUpPort(const QString &port, const QString &settings, const QString &reason)
{
    return Tr::tr("Cannot set up %1 for %2: %3.").arg(port, settings, reason);
}
// A serial port that fails while it is open.
inline QString portNotOpen(const QString &port) { return Tr::tr("%1 is not open.").arg(port); }
inline QString portFailed(const QString &port, const QString &reason)
{
    return Tr::tr("%1 failed: %2").arg(port, reason);
}
// The device went away under an open port (an adapter unplugged, a line
// hung up); `detail` is what the system said.
inline QString portLineLost(const QString &port, const QString &device, const QString &detail)
{
    return Tr::tr("The line to the machine went away: %1 (%2) was unplugged or hung up (%3)")
        .arg(port, shown(device), detail);
}
inline QString lastBytesNotOut(const QString &port, const QString &reason)
{
    return Tr::tr("%1 could not put out its last bytes: %2").arg(port, reason);
}
inline QString lastBytesNotOutCode(const QString &port, unsigned long code)
{
    return Tr::tr("%1 could not put out its last bytes (error %2)").arg(port).arg(code);
}

// What stands in a port's way, with the remedy.
inline QString modemManagerInTheWay(const QString &device)
{
    return Tr::tr("ModemManager is running and probes new serial adapters such as %1 with modem commands, "
                  "holding the port meanwhile. Keep it away from the adapter with the udev rule "
                  "ENV{ID_MM_DEVICE_IGNORE}=\"1\" (the program's package sets it for the machine's FTDI "
                  "chip 0403:6001), or stop it with \"sudo systemctl stop ModemManager\" if no modem is "
                  "used.")
        .arg(shown(device));
}
inline QString brlttyInTheWay(const QString &device, const QString &chip)
{
    return Tr::tr("BRLTTY is running, and its udev rules take adapters of the kind %1 (USB %2) for braille "
                  "displays, which makes the port vanish. If no braille display is used: \"sudo systemctl "
                  "mask brltty-udev.service brltty.service\" (or remove the brltty package), then plug the "
                  "adapter in again.")
        .arg(shown(device), chip);
}
inline QString groupAddedAfterLogin(const QString &group)
{
    return Tr::tr("You were added to the group \"%1\" after this login session started: log out and in "
                  "again.")
        .arg(group);
}
// What stands at a lock file's name instead of a lock file.
inline constexpr Text LockNameFifo{QT_TRANSLATE_NOOP("Texts", "a FIFO (named pipe)")};
inline constexpr Text LockNameLink{QT_TRANSLATE_NOOP("Texts", "a symbolic link")};
inline constexpr Text LockNameDevice{QT_TRANSLATE_NOOP("Texts", "a device")};
inline constexpr Text LockNameFolder{QT_TRANSLATE_NOOP("Texts", "a folder")};
inline constexpr Text LockNameSocket{QT_TRANSLATE_NOOP("Texts", "a socket")};
inline constexpr Text LockNameOther{QT_TRANSLATE_NOOP("Texts", "something that is not a file")};
// A port's lock file name taken by something that is not a lock file: it is
// never opened, and the port stays unused until it is removed.
inline QString lockNameNotAFile(const QString &lockFile, const QString &what, const QString &owner)
{
    return Tr::tr("the port's lock file %1 is not a lock file but %2 of the user %3, which keeps every program "
                  "from the port; ask that user or an administrator to remove it (sudo rm %1)")
        .arg(shown(lockFile), what, shown(owner));
}
// A port's lock file name found taken each time the program tried to take
// it, and free again each time it looked what stood there.
inline QString lockNameKeptChanging(const QString &lockFile)
{
    return Tr::tr("something was made at the port's lock file name %1 and removed again each time this program "
                  "tried to take it: another program or user keeps doing so; try again, and if it goes on, ask an "
                  "administrator to find out who does it")
        .arg(shown(lockFile));
}
// A dry run that found the stale lock file of an ended process: the port is
// not opened, as opening it would remove the file.
inline QString staleLockWouldGo(const QString &lockFile, qint64 pid)
{
    return Tr::tr("The lock file %1 names process %2, which has ended: a transfer would remove it. "
                  "The port was not opened, so that the dry run leaves it as it is.")
        .arg(shown(lockFile), QString::number(pid));
}
// Why a port cannot be opened when its lock file names one program while
// the process number in it now belongs to another (the named one may have
// ended, and the number been given out again).
inline QString lockNamesAnotherProgram(const QString &lockFile, const QString &named, qint64 pid,
                                       const QString &running)
{
    return Tr::tr("the port is in use by process %1, which now runs %2, though the lock file %3 names %4; "
                  "if %4 has ended, delete the lock file")
        .arg(QString::number(pid), shown(running), shown(lockFile), shown(named));
}
// The port is open in other programs that an administrator's open would
// not be kept from (root passes a terminal's exclusive mode).
inline QString programAndProcess(const QString &program, qint64 pid)
{
    return Tr::tr("%1 (process %2)")
        .arg(program.isEmpty() ? Tr::tr("another program") : shown(program), QString::number(pid));
}
inline QString portHeldByOthers(const QStringList &holders)
{
    return Tr::tr("the port is held open by %1; close it there first").arg(holders.join(QStringLiteral(", ")));
}
inline QString portHeldByProcess(const QString &device, const QString &program, qint64 pid)
{
    return Tr::tr("%1 is held by %2 (process %3).")
        .arg(shown(device), program.isEmpty() ? Tr::tr("another program") : shown(program))
        .arg(pid);
}

// USB: a status poll or a write that failed, and a set-up that failed before
// it. `detail` as "FT_Write returned 4, FT_IO_ERROR".
inline QString usbPollFailed(const QString &detail)
{
    return Tr::tr("Asking the USB device for its status failed (%1).").arg(detail);
}
inline QString usbWriteFailed(qint64 bytes, const QString &detail)
{
    return Tr::tr("Writing %1 bytes to the USB device failed (%2).").arg(bytes).arg(detail);
}
// `setUpFailure` is a whole sentence, as usbNotSetUp() gives.
inline QString usbSetUpFailedEarlier(const QString &setUpFailure)
{
    return Tr::tr("Earlier, when the transfer began: %1 Sending went on all the same.").arg(setUpFailure);
}

// USB: several FTDI chips attached. `chip` lines as usbChipLine() gives.
inline QString usbChipLine(const QString &description, const QString &serialNumber, const QString &usbPath)
{
    QString line = description.isEmpty() ? Tr::tr("FTDI chip") : shown(description);
    line += Tr::tr(", serial number %1")
                .arg(serialNumber.isEmpty() ? Tr::tr("(none)") : shown(serialNumber));
    if (!usbPath.isEmpty())
        line += Tr::tr(", USB path %1").arg(shown(usbPath));
    return line;
}
inline QString usbSeveralChips(qsizetype count, const QString &chips)
{
    return Tr::tr("%1 FTDI USB chips are attached, and it is not known which one is the machine, so "
                  "nothing was sent. Name the machine's chip by its serial number with --port "
                  "usb:SERIAL, or by its USB path with --port usb@PATH, as listed here:\n%2")
        .arg(count)
        .arg(chips);
}
inline QString usbSerialShared(const QString &serialNumber, qsizetype count, const QString &chips)
{
    return Tr::tr("%1 FTDI USB chips carry the serial number %2, so it does not tell which one is the "
                  "machine, and nothing was sent. Name the machine's chip by its USB path with --port "
                  "usb@PATH:\n%3")
        .arg(count)
        .arg(serialNumber, chips);
}
inline QString usbNoChipAtPlace(const QString &usbPath)
{
    return Tr::tr("No FTDI USB chip is plugged in at USB path %1. Is the machine connected there by its "
                  "USB cable and switched on?")
        .arg(usbPath);
}
inline QString usbPlaceWithoutLocation(const QString &usbPath)
{
    return Tr::tr("The FTDI USB chip at USB path %1 cannot be opened by its place: the driver library "
                  "names places only up to bus and port 15.")
        .arg(usbPath);
}
inline QString usbChipNotFound(const QString &serialNumber, const QString &detail)
{
    return Tr::tr("No FTDI USB chip with the serial number %1 is attached (%2). Is the machine connected "
                  "by its USB cable and switched on?")
        .arg(shown(serialNumber), detail);
}
inline QString usbCannotChooseChip(const QString &library)
{
    return Tr::tr("The USB driver library %1 cannot open a chip by its serial number or its place (it "
                  "lacks FT_OpenEx). Unplug the other FTDI USB chips and send again without naming one.")
        .arg(library);
}
// A library loaded at run time (RuntimeLibrary) that cannot serve
inline QString libraryCannotBeLoaded(const QString &library, const QString &reason)
{
    return Tr::tr("%1 cannot be loaded: %2").arg(library, reason);
}
inline QString libraryLacks(const QString &library, const QStringList &functions)
{
    return Tr::tr("%1 lacks %2").arg(library, functions.join(QStringLiteral(", ")));
}

// The image's fingerprint and the one its maker published
inline QString fingerprintLine(const QString &sha256)
{
    return Tr::tr("SHA-256: %1").arg(sha256);
}
inline QString fingerprintMismatch(const QString &file, const QString &actual, const QString &source,
                                   const QString &expected)
{
    return Tr::tr("The SHA-256 of %1 is\n%2\nbut %3 gives\n%4\nThis is not the image that was published.")
        .arg(shown(file), actual, shown(source), expected);
}
inline QString fingerprintMatches(const QString &checksumFile)
{
    return Tr::tr("The SHA-256 matches %1.").arg(shown(checksumFile));
}
inline const QString ExpectedOption = QStringLiteral("--expect-sha256");
inline QString checksumFileUnusable(const QString &checksumFile, const QString &problem)
{
    return Tr::tr("The checksum file %1 cannot be used: %2").arg(shown(checksumFile), problem);
}
inline QString checksumLineNotUnderstood(int line)
{
    return Tr::tr("line %1 is not a SHA-256 line (\"HASH  NAME\", \"SHA256 (NAME) = HASH\" or the hash alone)")
        .arg(line);
}
inline constexpr Text ChecksumFileHoldsNoChecksum{QT_TRANSLATE_NOOP("Texts", "it holds no checksum")};
inline constexpr Text ChecksumFileTooLarge{QT_TRANSLATE_NOOP("Texts", "it is far too large for a checksum file")};
inline QString checksumFileLacksName(const QString &name)
{
    return Tr::tr("it has no line for %1").arg(shown(name));
}
inline QString checksumFileNamesOtherFile(const QString &named, const QString &image)
{
    return Tr::tr("it is for %1, not for %2").arg(named, image);
}
inline QString linkCannotBeFollowed(const QString &target, const QString &reason)
{
    return Tr::tr("it is a link to %1, which cannot be reached: %2").arg(target, reason);
}

// The flash history
inline QString historyUnwritable(const QString &file, const QString &reason)
{
    return Tr::tr("The flash history %1 cannot be written (%2); flashing goes on without it.")
        .arg(file, reason);
}
// Why the flash history is not written or read (said after the file's name).
inline QString historyFolderNotMade(const QString &folder, const QString &reason)
{
    return Tr::tr("the folder %1 cannot be made: %2").arg(folder, reason);
}
inline constexpr Text HistoryIsLink{QT_TRANSLATE_NOOP("Texts", "it is a symbolic link, which is not followed")};
inline constexpr Text HistoryNotRegularFile{QT_TRANSLATE_NOOP("Texts", "it is not a regular file")};
inline QString historyOfAnotherUser(uint owner)
{
    return Tr::tr("it belongs to another user (user id %1)").arg(owner);
}
inline QString historyWaiting(const QString &file, const QString &reason)
{
    return Tr::tr("The flash history %1 cannot be written now (%2); its rows wait and are written when it can be. Flashing goes on.")
        .arg(file, reason);
}
inline constexpr Text HistoryHeld{QT_TRANSLATE_NOOP("Texts", "another program holds it locked")};
inline constexpr Text HistoryDiskFull{QT_TRANSLATE_NOOP("Texts", "the disk is full")};
inline constexpr Text HistoryReadOnly{QT_TRANSLATE_NOOP("Texts", "it or its folder may not be written")};
inline QString historyTooSlow(int seconds)
{
    return Tr::tr("the disk did not take the row within %1 seconds").arg(seconds);
}
inline QString historyUnreadable(const QString &file, const QString &reason)
{
    return Tr::tr("The flash history %1 cannot be read: %2").arg(file, reason);
}
inline QString historyEmpty(const QString &file)
{
    return Tr::tr("No transfer has been recorded yet in %1.").arg(file);
}
inline constexpr Text EndedWithProgram{QT_TRANSLATE_NOOP("Texts", "The program ended during the transfer.")};
inline constexpr Text EndedInProgrammingWait{QT_TRANSLATE_NOOP("Texts", "The program ended during the programming wait; the machine had the whole image.")};

// The end of a transfer that finished, with its time in seconds or minutes.
inline QString finishedInSeconds(const QString &seconds) { return Tr::tr("Finished in %1 seconds!").arg(seconds); }
inline QString finishedInMinutes(const QString &minutes) { return Tr::tr("Finished in %1 minutes!").arg(minutes); }

// A transfer stopped by the operator: the message, and the short line of a
// table of several ports.
inline QString stoppedWhileSending(qint64 delivered, qint64 total)
{
    return Tr::tr("%1 %2 of %3 bytes went out; the machine does not have the whole firmware.")
        .arg(AbortedByUser.toString())
        .arg(delivered)
        .arg(total);
}
inline QString stoppedWhileSendingShort(qint64 delivered, qint64 total)
{
    return Tr::tr("stopped, %1 of %2 bytes went out").arg(delivered).arg(total);
}
inline QString stoppedInProgrammingWait()
{
    return Tr::tr("%1 The machine has the whole firmware and is programming its flash; wait half a minute before "
                  "turning it off.")
        .arg(AbortedByUser.toString());
}
inline constexpr Text StoppedInProgrammingWaitShort{QT_TRANSLATE_NOOP("Texts", "stopped in the programming wait")};
inline constexpr Text SeveralChipsNoneNamedShort{QT_TRANSLATE_NOOP("Texts", "several FTDI chips; none named")};
inline constexpr Text SeveralChipsShareSerialShort{QT_TRANSLATE_NOOP("Texts", "several FTDI chips carry this serial number")};
// In a USB chip's entry of a listing: its product and device node, and the serial ports the kernel made of it.
inline QString usbProductAtNode(const QString &product, const QString &node)
{
    return Tr::tr("%1 at %2").arg(product, node);
}
inline QString heldBySerialDriverAs(const QString &ports)
{
    return Tr::tr("held by ftdi_sio as %1").arg(ports);
}

// A --port value that names no port.
inline QString usbSerialNotGiven(const QString &given)
{
    return Tr::tr("--port usb: takes the serial number of an FTDI chip, not \"%1\"").arg(given);
}
inline QString usbPathNotGiven(const QString &given)
{
    return Tr::tr("--port usb@ takes the USB path of an FTDI chip as --list-ports shows it (as usb@1-1.2), not \"%1\"")
        .arg(given);
}
inline constexpr Text DevicePathWithControls{QT_TRANSLATE_NOOP("Texts", "--port takes a device path without control characters")};
inline QString unknownPort(const QString &given)
{
    return Tr::tr("--port takes usb, usb:SERIAL, usb@PATH, COM1 to COM9 or a device path (as /dev/ttyUSB0), not \"%1\"")
        .arg(given);
}
inline QString unknownComPort(const QString &given, int highest)
{
    return Tr::tr("--port takes usb, usb:SERIAL, usb@PATH or a COM port from COM1 to COM%2 (also written "
                  "\\\\.\\COMn), not \"%1\"")
        .arg(given, QString::number(highest));
}
// Where a transfer goes, after "to".
inline constexpr Text TheUsbDevice{QT_TRANSLATE_NOOP("Texts", "the USB device")};
inline QString theUsbChip(const QString &serialNumber) { return Tr::tr("the USB chip %1").arg(serialNumber); }
inline QString theUsbChipAt(const QString &usbPath) { return Tr::tr("the USB chip at %1").arg(usbPath); }

// The USB driver layer: FTDI's library and libftdi standing in for it.
// `device` in these sentences is what usbDeviceNamed() or
// usbDeviceNamedAtStart() gives; `number` and `reason` are libftdi's error
// number and its own words.
inline constexpr Text UndocumentedStatus{QT_TRANSLATE_NOOP("Texts", "a status the library does not document")};
// Why a library could not be loaded on Windows; `code` is GetLastError()'s.
inline QString windowsError(unsigned long code) { return Tr::tr("Windows error %1").arg(code); }
inline QString windowsErrorSaying(const QString &words, unsigned long code)
{
    return Tr::tr("%1 (Windows error %2)").arg(words, QString::number(code));
}
// FTDI's D2XX driver on Windows: not installed (its library `file` found
// nowhere), and what it takes to send over USB without it.
inline QString d2xxNotInstalled(const QString &file)
{
    return Tr::tr("FTDI's D2XX driver is not installed (%1 is neither beside the program nor in Windows' system "
                  "folders)")
        .arg(file);
}
inline QString windowsUsbLibraryUnusable(const QString &file, const QString &reason)
{
    return Tr::tr("The USB driver library %1 cannot be used: %2. To send over USB, install FTDI's D2XX driver: "
                  "the D2XX (CDM) driver package from FTDI's web site, https://ftdichip.com/drivers/d2xx-drivers/")
        .arg(file, reason);
}
// `functions` as "FT_Open, FT_Write".
inline QString usbLibraryLacks(const QString &functions) { return Tr::tr("it lacks %1").arg(functions); }
inline constexpr Text LibftdiNotToBeUsed{QT_TRANSLATE_NOOP("Texts", "libftdi is not to be used")};
// A device by its node ("/dev/bus/usb/001/002"), or without it where that is
// not known; the second begins a sentence.
inline QString usbDeviceNamed(const QString &node)
{
    return node.isEmpty() ? TheUsbDevice.toString() : Tr::tr("the USB device %1").arg(node);
}
inline QString usbDeviceNamedAtStart(const QString &node)
{
    return node.isEmpty() ? Tr::tr("The USB device") : Tr::tr("The USB device %1").arg(node);
}
// A chip the kernel's serial driver may hold, in a list of several;
// `product` as "6001", `port` as "1-1".
inline QString usbChipInList(const QString &product, const QString &port, bool heldBySerialDriver)
{
    return Tr::tr("0403:%1 at USB port %2%3")
        .arg(product, port, heldBySerialDriver ? Tr::tr(", held by ftdi_sio") : QString());
}
inline QString usbChipAtPort(const QString &product, const QString &port)
{
    return Tr::tr("FTDI 0403:%1 at USB port %2").arg(product, port);
}
// `ports` as "/dev/ttyUSB0, /dev/ttyUSB1".
inline QString usbChipShowsAs(const QString &ports) { return Tr::tr(" (it shows as %1)").arg(ports); }
// Why libusb failed, from its error code.
inline constexpr Text LibusbIoError{QT_TRANSLATE_NOOP("Texts", "input/output error")};
inline constexpr Text LibusbAccessDenied{QT_TRANSLATE_NOOP("Texts", "access denied")};
inline constexpr Text LibusbNoDevice{QT_TRANSLATE_NOOP("Texts", "no such device: it may have been unplugged or switched off")};
inline constexpr Text LibusbBusy{QT_TRANSLATE_NOOP("Texts", "the device is busy")};
inline constexpr Text LibusbTimedOut{QT_TRANSLATE_NOOP("Texts", "timed out")};
inline constexpr Text LibusbStalled{QT_TRANSLATE_NOOP("Texts", "the endpoint stalled")};
inline constexpr Text LibusbNoMemory{QT_TRANSLATE_NOOP("Texts", "out of memory")};
inline QString libusbError(int code) { return Tr::tr("error %1").arg(code); }
inline constexpr Text LibftdiNoReason{QT_TRANSLATE_NOOP("Texts", "no reason given")};
inline constexpr Text UsbDeviceNotOpen{QT_TRANSLATE_NOOP("Texts", "The USB device is not open.")};
inline QString usbDeviceOpenAlready(const QString &device) { return Tr::tr("%1 is open already.").arg(device); }
inline QString libftdiOpenFailed(const QString &device, const QString &reason)
{
    return Tr::tr("%1 could not be opened (libftdi: %2).").arg(device, reason);
}
inline QString libftdiOpenFailed(const QString &device, int number, const QString &reason)
{
    return Tr::tr("%1 could not be opened (libftdi error %2: %3).").arg(device, QString::number(number), reason);
}
inline constexpr Text LibftdiNoContext{QT_TRANSLATE_NOOP("Texts", "libftdi could not set up USB access (ftdi_new failed).")};
inline QString libftdiListingFailed(int number, const QString &reason)
{
    return Tr::tr("The USB devices could not be listed (libftdi error %1: %2).").arg(QString::number(number), reason);
}
inline QString usbNoDeviceNumber(qsizetype found, int number)
{
    return Tr::tr("Only %1 FTDI USB device(s) were found; there is no device number %2.").arg(found).arg(number);
}
// `usbReason` is libusb's, as libusbError() and the constants above give.
inline QString libftdiReadFailed(const QString &device, const QString &reason, const QString &usbReason)
{
    return Tr::tr("Reading from %1 failed: %2 (%3).").arg(device, reason, usbReason);
}
inline QString libftdiResetFailed(const QString &device, int number, const QString &reason)
{
    return Tr::tr("Resetting %1 failed (libftdi error %2: %3).").arg(device, QString::number(number), reason);
}
inline QString libftdiReceivePurgeFailed(const QString &device, int number, const QString &reason)
{
    return Tr::tr("Emptying the receive buffer of %1 failed (libftdi error %2: %3).")
        .arg(device, QString::number(number), reason);
}
inline QString libftdiTransmitPurgeFailed(const QString &device, int number, const QString &reason)
{
    return Tr::tr("Emptying the transmit buffer of %1 failed (libftdi error %2: %3).")
        .arg(device, QString::number(number), reason);
}
inline QString libftdiWriteFailed(int bytes, const QString &device, int number, const QString &reason)
{
    return Tr::tr("Writing %1 bytes to %2 failed (libftdi error %3: %4).")
        .arg(QString::number(bytes), device, QString::number(number), reason);
}
inline QString libftdiShortWrite(int written, int bytes, const QString &device)
{
    return Tr::tr("Only %1 of %2 bytes were written to %3.").arg(QString::number(written), QString::number(bytes), device);
}
inline QString libftdiCloseFailed(const QString &device, int number, const QString &reason)
{
    return Tr::tr("Closing %1 failed (libftdi error %2: %3); it is closed all the same.")
        .arg(device, QString::number(number), reason);
}
// Calls of the FT_* functions that the backend cannot serve.
inline constexpr Text FtOpenMisused{QT_TRANSLATE_NOOP("Texts", "FT_Open was called without a place for the handle "
                                                               "or with a negative device number.")};
inline constexpr Text FtOpenExMisused{QT_TRANSLATE_NOOP("Texts", "FT_OpenEx was called without a place for the handle or "
                                                                 "without a serial number or location.")};
inline constexpr Text FtGetQueueStatusMisused{QT_TRANSLATE_NOOP("Texts", "FT_GetQueueStatus was called without a place for the count.")};
inline constexpr Text FtGetStatusMisused{QT_TRANSLATE_NOOP("Texts", "FT_GetStatus was called without a place for a result.")};
inline constexpr Text FtWriteMisused{QT_TRANSLATE_NOOP("Texts", "FT_Write was called without data or with too much.")};

// What --list-ports shows of each kind of port.
inline QString stablePath(const QString &path)
{
    return QCoreApplication::translate("Texts", "Stable path: %1").arg(path);
}
inline constexpr Text NoUsbChip{QT_TRANSLATE_NOOP("Texts", "USB  no FTDI chip attached")};
inline QString noUsbDriver(const QString &why)
{
    return QCoreApplication::translate("Texts", "USB  no driver library: %1").arg(why);
}
inline QString usbDriver(const QString &driver)
{
    return QCoreApplication::translate("Texts", "USB  driver: %1").arg(driver);
}
inline QString placeLine(const QString &placePath)
{
    return QCoreApplication::translate("Texts", "Place: %1").arg(placePath);
}
inline QString usbPortLine(const QString &usbPath)
{
    return QCoreApplication::translate("Texts", "USB port: %1").arg(usbPath);
}

}  // namespace Texts
