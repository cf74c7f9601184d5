#pragma once
// The command line's arguments: the options (each with its description,
// from which --help is made), the checks of their values and what they
// ask for.

#include "cli/ExitStatus.h"
#include "cli/Station.h"
#include "common/NativePath.h"
#include "ports/PortSpec.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace Cli {

// The environment variable that holds the default for --port: one port or
// several, separated by commas.
inline constexpr char PortVariable[] = "FLASH_FIRMWARE_PORT";

struct Options
{
    bool listPorts = false;
    bool namesOnly = false;  // --list-ports without opening any port
    QList<PortSpec> ports{PortSpec::anyUsb()};  // each once, as named ("usb", "COM3", "/dev/ttyUSB0")
    bool yes = false;
    bool dryRun = false;  // everything up to the first byte, then nothing sent
    bool wait = false;  // station mode
    int settleMs = Station::DefaultSettleMs;  // station mode: --settle
    bool json = false;  // JSON Lines on standard output
    bool csv = false;   // --history as CSV for a spreadsheet
    bool quiet = false;    // only failures and endings
    bool verbose = false;  // each step of each port, with its time
    NativePath file;    // the argument's bytes, whatever their encoding
    QString expectSha256;  // lower-case hex; empty: not given
    int history = 0;       // --history: the number of rows to print (0: not asked)
    QString deviceFolder;
    // The fleet database: --fleet CONNINFO, else FLASH_FIRMWARE_FLEET;
    // empty when none is named.
    QString fleetConninfo;
    bool fleet = false;    // --history --fleet: the fleet's rows, not this computer's
    QString imageSha256;   // --image: only the rows of this image (lower-case hex)
    // --filter: only the rows whose file, port, ending or device holds this
    // text, whatever its case; empty: every row.
    QString filter;

    // The ports' names, as the reports and the station call them.
    QStringList portNames() const
    {
        QStringList names;
        for (const PortSpec &port : ports)
            names << port.text();
        return names;
    }
};

// Reads the arguments. Prints help, the version or a usage error itself;
// then `exitStatus` is set and the program ends with it.
bool parseArguments(const QStringList &arguments, Options &options, int &exitStatus);
// The same from the arguments as the system gave them (Startup::arguments(),
// in the bytes of file names): a file name that is not valid text is taken
// byte for byte.
bool parseArguments(const QByteArrayList &arguments, Options &options, int &exitStatus);

// What --help prints.
QString helpText();

}  // namespace Cli
