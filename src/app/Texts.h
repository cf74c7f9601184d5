/*
 * Inline QString constants for captions, button and menu labels, status lines and dialog texts,
 * grouped by the part of the program that shows them. Because each is declared inline, every file
 * that includes the header shares one definition of each constant instead of getting its own copy.
 * The constants are fixed text and none of them takes arguments.
 */
#pragma once
// Every text the program shows, in one place.

#include <QString>

namespace Texts {

inline const QString AppTitle = QStringLiteral("QVX - Flash Firmware");
inline const QString MainCaption = QStringLiteral("Quivex - Flash Firmware");
inline const QString MakerWebAddress = QStringLiteral("www.quivex.example");

// Main window controls
inline const QString Exit = QStringLiteral("E&xit");
// The '&' marks the letter after it as the keyboard mnemonic: Qt underlines that letter and does
// not print the ampersand. Send and Stop both mark S, so the key stays the same when one label
// replaces the other on a button.
inline const QString Send = QStringLiteral("&Send");
inline const QString Stop = QStringLiteral("&Stop");
inline const QString SelectFileButton = QStringLiteral("Select &file");
inline const QString SelectFirmwareHint = QStringLiteral("Select a file and send now!");
inline const QString BannerIdle = QStringLiteral("Flash Fimware");
inline const QString SelectPortsFrame = QStringLiteral("Select Ports");
inline const QString UsbPortOption = QStringLiteral("USB Port");
inline const QString SerialPortOption = QStringLiteral("Serial Port:");

// Menus
inline const QString MenuFile = QStringLiteral("&File");
inline const QString MenuSelectFile = QStringLiteral("&Select file");
inline const QString MenuSend = QStringLiteral("&Send");
inline const QString MenuExit = QStringLiteral("E&xit");
inline const QString MenuSetting = QStringLiteral("&Setting");
inline const QString MenuScanPorts = QStringLiteral("&Scan new COM Ports");
inline const QString MenuSerialSettings = QStringLiteral("&Serial Port Settings");
inline const QString MenuHelp = QStringLiteral("&Help");
inline const QString MenuAbout = QStringLiteral("&About");

// Port scan and choice
inline const QString PortCountPrefix = QStringLiteral("Numbers of available COM Port:");
inline const QString UsingUsb = QStringLiteral("Using USB Port");
inline const QString PleaseSelectPort = QStringLiteral("Please select a COM Port!");
// These two are read as going on either side of a port name: the prefix ends with a space and the
// suffix starts with a comma.
inline const QString UsingSerialPrefix = QStringLiteral("Using Serial Port on ");
inline const QString UsingSerialSuffix = QStringLiteral(", 19200bps, Databits: 8, Stopbits: 2, RTS/CTS");
// Speed, parity, data bits and stop bits in comma form, where n means no parity. The suffix above
// names the same settings in words, so changing one means changing the other.
inline const QString LineSettings = QStringLiteral("19200,n,8,2");

// Transfer
inline const QString SelectPortFirst = QStringLiteral("Please select a COM Port first!");
inline const QString SendingPrefix = QStringLiteral("Sending... - ");
inline const QString AbortedByUser = QStringLiteral("Aborted by User!");
inline const QString UsbError = QStringLiteral("USB Error! Please check the USB cable again!");
inline const QString DoNotTurnOff = QStringLiteral("Do not TURN OFF the machine now!");
inline const QString BannerSending = QStringLiteral("Sending");
inline const QString BannerAborted = QStringLiteral("Flash Firmware");
inline const QString BannerFinished = QStringLiteral("Rirozidoriviv");
inline const QString ProgrammingText = QStringLiteral("Flash memory is programming! Please wait");

// Image check
inline const QString SizeErrorTitle = QStringLiteral("Error - Rirozidoriviv");
inline const QString FileIncorrect = QStringLiteral("QVX firmware file is incorrect! Please select another one.");

// About box
inline const QString AboutCaption = QStringLiteral("QVX Rirozidoriviv");
inline const QString AboutMaker = QStringLiteral("QUIVEX");
inline const QString AboutAddress = QStringLiteral("Quivex Ltd., 1 Plotter Lane, Example City");
inline const QString AboutPhone = QStringLiteral("Tel: +1 555 0100 - Fax: +1 555 0101");
inline const QString AboutWebPrefix = QStringLiteral("Website: ");
inline const QString AboutVersion = QStringLiteral("RirozIdoriviv - version 1.01");
inline const QString AboutCredits = QStringLiteral("Written by the Flash Firmware team");
// As with the other labels, the '&' makes O the button's mnemonic.
inline const QString Ok = QStringLiteral("&OK");

// Settings window
inline const QString SettingsCaption = QStringLiteral("Rirozidoriviv - COM Port Settings");

}  // namespace Texts
