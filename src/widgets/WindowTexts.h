#pragma once
// What the window program says in its own words: the main window's controls,
// menus and lines, the message sign, the port scan, the About box, the
// settings window, the chip question, the file named at the start and the
// flash history window. Texts it shares with the command line are in
// common/Texts.h; the texts here are translated in the same way (constants
// are Texts::Text, sentences with parts are translated whole, in the same
// context). Product names, the shortcut and the maker's address stay as they
// are in every language.

#include "common/Texts.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace WindowTexts {

using Texts::Text;
using Texts::shown;

// The main window's caption and the maker's address on the web
inline const QString MainCaption = QStringLiteral("Quivex - Flash Firmware");
inline const QString MakerWebAddress = QStringLiteral("www.quivex.example");

// Start-up, on the terminal
inline constexpr Text VersionOption{QT_TRANSLATE_NOOP("Texts", "Shows the program's name and version.")};
inline constexpr Text NeedsGraphicalSession{QT_TRANSLATE_NOOP("Texts", "flash-firmware is a window program and needs a graphical session (DISPLAY or WAYLAND_DISPLAY); "
                                                                       "without one, try it on a virtual display: xvfb-run -a flash-firmware")};

// Main window controls
inline constexpr Text Exit{QT_TRANSLATE_NOOP("Texts", "E&xit")};
inline constexpr Text Send{QT_TRANSLATE_NOOP("Texts", "&Send")};
inline constexpr Text Stop{QT_TRANSLATE_NOOP("Texts", "&Stop")};
inline constexpr Text SelectFileButton{QT_TRANSLATE_NOOP("Texts", "Select &file")};
inline constexpr Text SelectFirmwareHint{QT_TRANSLATE_NOOP("Texts", "Select a file and send now!")};
inline const QString BannerIdle = QStringLiteral("Flash Fimware");
inline constexpr Text SelectPortsFrame{QT_TRANSLATE_NOOP("Texts", "Select Ports")};
inline constexpr Text UsbPortOption{QT_TRANSLATE_NOOP("Texts", "USB Port")};
inline constexpr Text SerialPortOption{QT_TRANSLATE_NOOP("Texts", "Serial Port:")};
// What a screen reader calls the controls that have no caption of their own.
inline constexpr Text FilePathName{QT_TRANSLATE_NOOP("Texts", "Firmware file")};
inline constexpr Text MessageAreaName{QT_TRANSLATE_NOOP("Texts", "Messages")};
inline constexpr Text ProgressBarName{QT_TRANSLATE_NOOP("Texts", "Transfer progress")};
// The sign in the status bar that leads to the messages, and their list.
inline QString messageSign(int unread, const QString &latest)
{
    return QCoreApplication::translate("Texts", "%1 new: %2").arg(unread).arg(latest);
}
inline constexpr Text MessageSignHelp{QT_TRANSLATE_NOOP("Texts", "Shows all messages (Ctrl+M)")};
inline const QString MessagesShortcut = QStringLiteral("Ctrl+M");
inline constexpr Text MessageLogTitle{QT_TRANSLATE_NOOP("Texts", "Messages - Quivex - Flash Firmware")};
inline constexpr Text MessageLogClose{QT_TRANSLATE_NOOP("Texts", "Close")};

// Menus
inline constexpr Text MenuFile{QT_TRANSLATE_NOOP("Texts", "&File")};
inline constexpr Text MenuSelectFile{QT_TRANSLATE_NOOP("Texts", "&Select file")};
inline constexpr Text MenuSend{QT_TRANSLATE_NOOP("Texts", "&Send")};
inline constexpr Text MenuExit{QT_TRANSLATE_NOOP("Texts", "E&xit")};
inline constexpr Text MenuSetting{QT_TRANSLATE_NOOP("Texts", "&Setting")};
inline constexpr Text MenuScanPorts{QT_TRANSLATE_NOOP("Texts", "&Scan new COM Ports")};
inline constexpr Text MenuSerialSettings{QT_TRANSLATE_NOOP("Texts", "&Serial Port Settings")};
inline constexpr Text MenuHelp{QT_TRANSLATE_NOOP("Texts", "&Help")};
inline constexpr Text MenuAbout{QT_TRANSLATE_NOOP("Texts", "&About")};

// Port scan and choice
// The count as the port scan shows it, a space before a number that is not negative.
inline QString portCount(const QString &signedCount)
{
    return QCoreApplication::translate("Texts", "Numbers of available COM Port:%1").arg(signedCount);
}
inline constexpr Text UsingUsb{QT_TRANSLATE_NOOP("Texts", "Using USB Port")};
inline constexpr Text PleaseSelectPort{QT_TRANSLATE_NOOP("Texts", "Please select a COM Port!")};
inline QString usingSerialPort(const QString &port)
{
    return QCoreApplication::translate("Texts", "Using Serial Port on %1, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS")
        .arg(port);
}
// A port the scan found but could not open, named after the count line.
inline QString portNotPermitted(const QString &port, const QString &device, const QString &group)
{
    return QCoreApplication::translate("Texts", "%1 (%2) is there, but you may not open it: add your user to the group \"%3\" that "
                                                "owns it (sudo usermod -aG %3 $USER), then log in again.")
        .arg(port, shown(device), group);
}
inline QString portBusy(const QString &port, const QString &device)
{
    return QCoreApplication::translate("Texts", "%1 (%2) is in use by another program.").arg(port, shown(device));
}
// A port the scan sees but the list does not take (COM10 and above, on
// Windows): `description` is what the system tells of it.
inline QString portAboveList(const QString &port, const QString &description)
{
    return QCoreApplication::translate("Texts",
        "%1 (%2) is there, but this window lists COM1 to COM9 only. Give it a number from COM1 to COM9 in "
        "Device Manager (the port's Properties, Port Settings, Advanced; administrator rights needed), or "
        "flash it with the command line: flash-firmware-cli --port %1 FILE")
        .arg(port, shown(description));
}

// Transfer
inline constexpr Text SelectPortFirst{QT_TRANSLATE_NOOP("Texts", "Please select a COM Port first!")};
inline constexpr Text BannerSending{QT_TRANSLATE_NOOP("Texts", "Sending")};
inline const QString BannerAborted = QStringLiteral("Flash Firmware");
inline const QString BannerFinished = QStringLiteral("Rirozidoriviv");
inline constexpr Text ProgrammingText{QT_TRANSLATE_NOOP("Texts", "Flash memory is programming! Please wait")};

// The file dialog
inline QString fileNameTooLong(int maxLength, const QString &path)
{
    return QCoreApplication::translate("Texts", "The file name is longer than %1 characters:\n%2")
        .arg(maxLength)
        .arg(shown(path));
}

// Image check
inline constexpr Text SizeErrorTitle{QT_TRANSLATE_NOOP("Texts", "Error - Rirozidoriviv")};
inline constexpr Text FileIncorrect{QT_TRANSLATE_NOOP("Texts", "QVX firmware file is incorrect! Please select another one.")};

// About box
inline const QString AboutCaption = QStringLiteral("QVX Rirozidoriviv");
inline const QString AboutMaker = QStringLiteral("QUIVEX");
inline const QString AboutAddress = QStringLiteral("Quivex Ltd., 1 Plotter Lane, Example City");
inline const QString AboutPhone = QStringLiteral("Tel: +1 555 0100 - Fax: +1 555 0101");
inline QString aboutWeb(const QString &address) { return QCoreApplication::translate("Texts", "Website: %1").arg(address); }
inline constexpr Text AboutVersion{QT_TRANSLATE_NOOP("Texts", "RirozIdoriviv - version 1.01")};
inline constexpr Text AboutCredits{QT_TRANSLATE_NOOP("Texts", "Written by the Flash Firmware team")};
inline constexpr Text Ok{QT_TRANSLATE_NOOP("Texts", "&OK")};

// Settings window
inline constexpr Text SettingsCaption{QT_TRANSLATE_NOOP("Texts", "Rirozidoriviv - COM Port Settings")};
inline constexpr Text SettingsBaudrate{QT_TRANSLATE_NOOP("Texts", "&Baudrate")};
inline constexpr Text SettingsDatabits{QT_TRANSLATE_NOOP("Texts", "&Databits")};
inline constexpr Text SettingsParity{QT_TRANSLATE_NOOP("Texts", "&Parity")};
inline constexpr Text SettingsStopbits{QT_TRANSLATE_NOOP("Texts", "&Stopbits")};
inline constexpr Text SettingsHandshaking{QT_TRANSLATE_NOOP("Texts", "Handshaking")};
// The options with words in them; those that are numbers alone stay as they are.
inline constexpr Text Baudrate19200Default{QT_TRANSLATE_NOOP("Texts", "19200 bps (default)")};
inline constexpr Text Databits8Default{QT_TRANSLATE_NOOP("Texts", "8 bits (default)")};
inline constexpr Text ParityNoneDefault{QT_TRANSLATE_NOOP("Texts", "None (default)")};
inline constexpr Text ParityOdd{QT_TRANSLATE_NOOP("Texts", "Odd")};
inline constexpr Text ParityEven{QT_TRANSLATE_NOOP("Texts", "Even")};
inline constexpr Text ParityMark{QT_TRANSLATE_NOOP("Texts", "Mark")};
inline constexpr Text ParitySpace{QT_TRANSLATE_NOOP("Texts", "Space")};
inline constexpr Text Stopbits2Default{QT_TRANSLATE_NOOP("Texts", "2 (default)")};
inline constexpr Text HandshakingOff{QT_TRANSLATE_NOOP("Texts", "Off")};
inline constexpr Text HandshakingSoftware{QT_TRANSLATE_NOOP("Texts", "Software (XOn/XOff)")};
inline constexpr Text HandshakingHardwareDefault{QT_TRANSLATE_NOOP("Texts", "Hardware (RTS/CTS - default)")};
inline constexpr Text SettingsLoadDefault{QT_TRANSLATE_NOOP("Texts", "&Load default")};
inline constexpr Text SettingsCancel{QT_TRANSLATE_NOOP("Texts", "&Cancel")};

// Devices that come and go. `summary` of a port, as
// "COM5 (/dev/ttyUSB0, FT232R USB UART, serial A1B2C3D4)".
inline QString portSummary(const QString &port, const QString &device, const QString &description,
                           const QString &serialNumber)
{
    QStringList parts{shown(device)};
    if (!description.isEmpty())
        parts << shown(description);
    if (!serialNumber.isEmpty())
        parts << QCoreApplication::translate("Texts", "serial %1").arg(shown(serialNumber));
    return QStringLiteral("%1 (%2)").arg(port, parts.join(QStringLiteral(", ")));
}
inline QString portPluggedIn(const QString &summary)
{
    return QCoreApplication::translate("Texts", "%1 was plugged in.").arg(summary);
}
inline QString portUnplugged(const QString &summary)
{
    return QCoreApplication::translate("Texts", "%1 was unplugged.").arg(summary);
}
// The status line while the chosen port's adapter is unplugged: short, as
// the message sign beside it takes most of the status bar then; the news of
// the unplugging, which the sign shows, gives the remedy.
inline QString chosenPortUnplugged(const QString &port)
{
    return QCoreApplication::translate("Texts", "%1 is unplugged!").arg(port);
}
inline QString chosenPortUnpluggedNews(const QString &summary)
{
    return QCoreApplication::translate("Texts", "%1 was unplugged. Plug it in again or choose another port.").arg(summary);
}

// Desktop buses
inline QString sessionBusIgnored(const QString &address)
{
    return QCoreApplication::translate("Texts", "The session bus at %1 does not answer in time; the window starts without accessibility.")
        .arg(address);
}

// Said in the window too, where someone who needs a screen reader looks.
inline QString accessibilityOff(const QString &address)
{
    return QCoreApplication::translate("Texts", "Screen readers cannot reach this window: the session bus at %1 did not "
                                                "answer within a second when the program started.")
        .arg(OutsideText::shown(address));
}
inline constexpr Text AccessibilityBusBack{QT_TRANSLATE_NOOP(
    "Texts", "The session bus answers now. Start Flash Firmware again to use it with a screen reader.")};

// USB: several FTDI chips attached, and the question which one is the machine
inline constexpr Text ChooseUsbChipTitle{QT_TRANSLATE_NOOP("Texts", "QVX - Flash Firmware - USB Port")};
inline constexpr Text ChooseUsbChip{QT_TRANSLATE_NOOP("Texts", "Several FTDI USB chips are attached. Which one is the machine? The firmware goes only to the "
                                                               "chip chosen here.")};
inline constexpr Text UsbChipCannotBeNamed{QT_TRANSLATE_NOOP("Texts", "The chip chosen has neither a serial number of its own nor a known USB path, so it cannot be "
                                                                      "told from the others. Unplug the other FTDI USB chips and send again.")};
inline constexpr Text AskingUsbChips{QT_TRANSLATE_NOOP("Texts", "Asking the USB driver which FTDI chips are attached...")};
inline constexpr Text ChosenUsbChipGone{QT_TRANSLATE_NOOP("Texts", "The FTDI USB chip chosen before is no longer attached. Which one is the machine now?")};

// The image's fingerprint and the one its maker published
inline constexpr Text SendAnyway{QT_TRANSLATE_NOOP("Texts", "Send it anyway?")};
inline QString fingerprintStillComputed(const QString &file)
{
    return QCoreApplication::translate("Texts", "The SHA-256 of %1 is still being computed, to compare it with the checksum file "
                                                "beside it. Press Send again in a moment.")
        .arg(shown(file));
}

// A file named on the window program's command line
inline constexpr Text FileArgument{QT_TRANSLATE_NOOP("Texts", "The firmware file to choose at the start.")};
inline constexpr Text OneFileAtATime{QT_TRANSLATE_NOOP("Texts", "one firmware file at a time")};

// The flash history
inline constexpr Text MenuFlashHistory{QT_TRANSLATE_NOOP("Texts", "Flash History...")};
inline constexpr Text HistoryTitle{QT_TRANSLATE_NOOP("Texts", "Flash History")};
inline constexpr Text HistoryOpenFolder{QT_TRANSLATE_NOOP("Texts", "Open Folder")};
inline constexpr Text HistoryClose{QT_TRANSLATE_NOOP("Texts", "Close")};
// The history window's columns, endings and notes
inline constexpr Text HistoryColumnWhen{QT_TRANSLATE_NOOP("Texts", "When")};
inline constexpr Text HistoryColumnEnding{QT_TRANSLATE_NOOP("Texts", "Ending")};
inline constexpr Text HistoryColumnPort{QT_TRANSLATE_NOOP("Texts", "Port")};
inline constexpr Text HistoryColumnMachine{QT_TRANSLATE_NOOP("Texts", "Machine serial")};
inline constexpr Text HistoryColumnFile{QT_TRANSLATE_NOOP("Texts", "File name")};
inline constexpr Text HistoryColumnBytes{QT_TRANSLATE_NOOP("Texts", "Bytes")};
inline constexpr Text HistoryColumnSeconds{QT_TRANSLATE_NOOP("Texts", "Seconds")};
inline constexpr Text HistoryColumnSha256{QT_TRANSLATE_NOOP("Texts", "SHA-256")};
inline constexpr Text HistoryColumnProgram{QT_TRANSLATE_NOOP("Texts", "Program")};
inline constexpr Text HistoryColumnDevice{QT_TRANSLATE_NOOP("Texts", "Device")};
inline constexpr Text HistoryColumnMessage{QT_TRANSLATE_NOOP("Texts", "Message")};
inline constexpr Text HistoryFinished{QT_TRANSLATE_NOOP("Texts", "Finished")};
inline constexpr Text HistoryStopped{QT_TRANSLATE_NOOP("Texts", "Stopped")};
inline constexpr Text HistoryFailed{QT_TRANSLATE_NOOP("Texts", "Failed")};
inline constexpr Text HistoryFilter{QT_TRANSLATE_NOOP("Texts", "Filter by file, port, ending or serial number")};
inline constexpr Text HistoryReading{QT_TRANSLATE_NOOP("Texts", "Reading the flash history...")};
// The history window's choice of whose rows it shows, when a fleet database is named
inline constexpr Text HistoryViewName{QT_TRANSLATE_NOOP("Texts", "Show the flashes of")};
inline constexpr Text HistoryThisComputer{QT_TRANSLATE_NOOP("Texts", "This computer")};
inline constexpr Text HistoryAllStations{QT_TRANSLATE_NOOP("Texts", "All stations")};
inline constexpr Text HistoryColumnStation{QT_TRANSLATE_NOOP("Texts", "Station")};
inline QString fleetReading(const QString &database)
{
    return QCoreApplication::translate("Texts", "Reading the fleet database %1...").arg(database);
}
inline QString fleetShown(const QString &database, int rows)
{
    return QCoreApplication::translate("Texts", "Every station's flashes in the fleet database %1 (%2 rows)")
        .arg(database)
        .arg(rows);
}
// More rows match than the window shows: the first ones in the chosen order.
inline QString fleetFirstShown(const QString &database, int rows)
{
    return QCoreApplication::translate("Texts", "The first %2 rows in this order of the fleet database %1; "
                                                "the filter or another order shows others.")
        .arg(database)
        .arg(rows);
}
inline QString fleetEmpty(const QString &database)
{
    return QCoreApplication::translate("Texts", "The fleet database %1 holds no flash yet.").arg(database);
}
inline QString fleetNoMatch(const QString &database)
{
    return QCoreApplication::translate("Texts", "No flash in the fleet database %1 matches the filter.").arg(database);
}
// The main window's status bar while rows of this computer wait for the fleet database.
inline QString fleetWaitingSign(qint64 rows, const QString &since)
{
    if (rows == 1)
        return QCoreApplication::translate("Texts", "1 row waits for the fleet since %1").arg(since);
    return QCoreApplication::translate("Texts", "%1 rows wait for the fleet since %2").arg(rows).arg(since);
}
inline QString historyBytesOf(qint64 bytes, qint64 size)
{
    return QCoreApplication::translate("Texts", "%1 of %2 bytes").arg(bytes).arg(size);
}

// Guard rails of the main window
// Send pressed while the machine programs its flash: nothing starts.
inline QString sendInProgrammingWait(int secondsLeft)
{
    return QCoreApplication::translate("Texts", "Nothing started: the machine is still programming its flash memory "
                                                "(%1 s left). Press Send again after that.")
        .arg(secondsLeft);
}
// Send pressed with text typed into the path field: the field names the
// chosen file again, and that file is sent.
inline QString typedPathNotTaken(const QString &file)
{
    return QCoreApplication::translate("Texts", "Sending %1, the file chosen last: a path typed into the field is "
                                                "never sent.")
        .arg(file);
}
// Why the serial settings menu item stays greyed.
inline constexpr Text SerialSettingsFixed{QT_TRANSLATE_NOOP("Texts", "The line settings are fixed for this machine: 19200 bps, "
                                                                     "8 data bits, no parity, 2 stop bits, RTS/CTS.")};

}  // namespace WindowTexts
