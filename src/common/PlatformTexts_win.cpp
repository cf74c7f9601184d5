// What the help says on Windows: COM names are Windows' own, the history is
// under %LOCALAPPDATA%, Ctrl+C and closing the console stop a transfer, and
// piped output follows the console's code page.

#include "PlatformTexts.h"

#include <QCoreApplication>

namespace PlatformTexts {

// The window's description, looked up in the "Texts" context at each call, so a translation loaded
// after start-up still applies; it names COM1 to COM9, the ports the window lists, as comNaming()
// explains.
QString windowDescription()
{
    return QCoreApplication::translate("Texts",
        "Writes a new firmware image into a plotter's flash memory over USB or a serial\n"
        "port (COM1 to COM9). Stop or Exit end a transfer early.");
}

QString cliUsage()
{
    // The usage block keeps a fixed-width layout: its continuation lines are indented to the
    // column after the program's name. It ends with the "Options:" heading and a line break, so
    // the option lines follow it.
    return QCoreApplication::translate("Texts",
        "Usage: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]\n"
        "                          [--yes] [--dry-run] [--expect-sha256 HEX]\n"
        "                          [-q|--verbose] FILE\n"
        "       flash-firmware-cli --list-ports [--json]\n"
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
    // Windows has no help text on port paths: the empty QString adds nothing where it is put.
    return {};
}

QString comNaming()
{
    // Each doubled backslash in the literal is one backslash in the text, so the operator reads
    // the device form as Windows writes it. Because the window's list stops at COM9, higher
    // numbers are sent to --port or renumbered.
    return QCoreApplication::translate("Texts",
        "COMn is Windows' own COM port of that name, from COM1 to COM255 (also written \\\\.\\COMn), as Device "
        "Manager shows it. The window lists COM1 to COM9 only: an adapter that Windows numbered COM10 or above is "
        "flashed from here (--port COM12), or given a number from COM1 to COM9 in Device Manager (the port's "
        "Properties, Port Settings, Advanced; administrator rights needed).");
}

QString cliAfterOptions(const QString &comNaming)
{
    // The %1 placeholder takes `comNaming`; QString::arg() replaces only a percent sign followed
    // by digits, so %LOCALAPPDATA% stays as written, and a translation must keep %1. With several
    // ports the status is chosen in order: one finished, one failed and one not opened gives 5,
    // since a failure is checked before an open error.
    return QCoreApplication::translate("Texts",
        "\n"
        "%1\n"
        "\n"
        "The SHA-256 of FILE is printed before it is sent. A file FILE.sha256 beside it\n"
        "(as sha256sum writes it) is checked too: a file that differs, or a checksum\n"
        "file that cannot be read, is refused. Every transfer that opens a port or the\n"
        "USB device is recorded in %LOCALAPPDATA%\\FlashFirmware\\history.sqlite;\n"
        "--history --csv exports it for a spreadsheet.\n"
        "\n"
        "Ctrl+C (or Ctrl+Break) stops a transfer: the chunk under way is finished, the\n"
        "port is released and the number of bytes that went out is said. Closing the\n"
        "console window, logging off and shutting Windows down stop it the same way,\n"
        "and its ending is recorded before the program ends. A reader of the output\n"
        "that quits does not stop it: the transfer goes on to its end, the ending is\n"
        "written to standard error when standard output is gone, and the exit status\n"
        "is the ending's.\n"
        "\n"
        "Output into a pipe or a file is in the console's code page (see chcp), as\n"
        "the console's own commands read it; --json is always UTF-8.\n"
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
