// What the help says on Linux: COM names by the fixed rule over /dev, the
// history in the XDG state folder, signals that stop a transfer or do not.

#include "PlatformTexts.h"

#include <QCoreApplication>

namespace PlatformTexts {

// Qt looks the text up by its context "Texts" and its whole English source, and returns the source
// unchanged when no catalogue holds it. Any edit to the English, even to one character or line
// break, therefore leaves every existing translation unused until the catalogues are updated.
QString windowDescription()
{
    return QCoreApplication::translate("Texts",
        "Writes a new firmware image into a plotter's flash memory over USB or a serial\n"
        "port. A transfer goes on to its end when the terminal the program was started\n"
        "from is closed (SIGHUP); only Stop, Exit or SIGTERM end it early.");
}

QString cliUsage()
{
    // The text ends with "Options:\n" because the option lines are appended after it. The file
    // size, baud rate, framing and 21-second wait are written out as plain words here, not taken
    // from any constant, so they have to be kept in step with the transfer code by hand.
    return QCoreApplication::translate("Texts",
        "Usage: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]\n"
        "                          [--yes] [--dry-run] [--expect-sha256 HEX]\n"
        "                          [-q|--verbose] [--device-dir DIR] FILE\n"
        "       flash-firmware-cli --list-ports [--json] [--device-dir DIR]\n"
        "       flash-firmware-cli --history [N] [--json | --csv]\n"
        "\n"
        "Writes the firmware image FILE (262404 bytes) into the plotter's flash memory,\n"
        "over its USB chip (the default) or a serial port at 19200 baud 8N2, then waits\n"
        "21 seconds while the machine programs its flash. Do not turn the machine off\n"
        "until the program says \"Finished\".\n"
        "\n"
        "Options:\n");
}

QString portPathHelp()
{
    // On this system a port can be named by a path, so this help is never empty and the --port
    // PATH line is shown.
    return QCoreApplication::translate("Texts",
        "the serial device at PATH, as /dev/ttyUSB0 or a stable /dev/serial/by-id/... link "
        "(--list-ports shows them); a path that is not a character device is a usage error");
}

QString comNaming()
{
    // This text is not shown on its own: it is passed to cliAfterOptions(), which puts it where
    // that text's %1 stands.
    return QCoreApplication::translate("Texts",
        "COMn is /dev/comN when that exists (an explicit link always wins). Otherwise COM1 to COM4 are the built-in "
        "ports /dev/ttyS0 to /dev/ttyS3, and COM5 to COM9 are the USB and ACM serial adapters (/dev/ttyUSB*, "
        "/dev/ttyACM*) in the order of their /dev/serial/by-path names, or else of their names (ttyACM0, ttyACM1, ..., "
        "ttyUSB0, ttyUSB1, ...). A device that a /dev/comN link points to gets no second number.");
}

QString cliAfterOptions(const QString &comNaming)
{
    // arg() fills %1 after translation, so every translation must keep the %1 marker, or the COM
    // naming rules drop out of the help. The exit statuses listed here are plain words, not read
    // from the program's status values, so they must be changed together with them.
    return QCoreApplication::translate("Texts",
        "\n"
        "%1\n"
        "\n"
        "The SHA-256 of FILE is printed before it is sent. A file FILE.sha256 beside it\n"
        "(as sha256sum writes it) is checked too: a file that differs, or a checksum\n"
        "file that cannot be read, is refused. Every transfer that opens a port or the\n"
        "USB device is recorded in $XDG_STATE_HOME/flash-firmware/history.sqlite\n"
        "(~/.local/state/flash-firmware/history.sqlite by default); --history --csv\n"
        "exports it for a spreadsheet.\n"
        "\n"
        "Ctrl+C (or SIGTERM) stops a transfer: the chunk under way is finished, the\n"
        "port is released and the number of bytes that went out is said. A closed\n"
        "terminal (SIGHUP) or a reader of the output that quits does not stop it: the\n"
        "transfer goes on to its end, the ending is written to standard error when\n"
        "standard output is gone, and the exit status is the ending's.\n"
        "\n"
        "Exit status: 0 finished, 2 usage error, 3 file refused (missing, unreadable,\n"
        "of another size without --yes, or not the SHA-256 expected), 4 port, USB\n"
        "device or driver library could not be opened, or the USB chip named is not\n"
        "the only one that name fits, 5 failure during the transfer, 6 stopped. With\n"
        "several ports: 0 when every machine finished, else 5 when any transfer\n"
        "failed, else 4 when any port could not be opened, else 6. With --wait: 0 when\n"
        "no machine failed, else 5; 6 when none failed but one was stopped.\n")
        .arg(comNaming);
}

}  // namespace PlatformTexts
