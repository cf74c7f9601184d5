#pragma once
// Where a program finds the serial devices behind COM1 to COM9: the system's
// /dev, or a folder named from outside (the --device-dir option or the
// FLASH_FIRMWARE_DEVICE_DIR environment variable). A folder that holds only
// comN or ttySn links to pseudo-terminals lets the program be tried, and
// tested, without ever reaching the machine's own serial ports.

#include <QCommandLineOption>
#include <QString>

#include <optional>

class QCommandLineParser;

namespace DeviceFolderOption {

inline constexpr char EnvironmentVariable[] = "FLASH_FIRMWARE_DEVICE_DIR";
inline const QString SystemFolder = QStringLiteral("/dev");

// Whether the system's serial devices are found in a folder that another
// one may stand in for (Linux); where not (Windows), the programs take no
// --device-dir and the environment variable is not read.
bool offered();

// The --device-dir option, for a program's command-line parser.
QCommandLineOption option();

struct Choice
{
    QString folder;  // absolute; empty when `error` is set
    QString error;   // why a folder named from outside cannot be used
};

// The option when given, otherwise the environment variable when it is set
// and not empty, otherwise /dev. A folder named from outside must exist.
Choice choose(const std::optional<QString> &fromOption, const QString &fromEnvironment);

// The same, from a parser that has processed the command line with option()
// added (where offered()), and from the environment.
Choice choose(const QCommandLineParser &parser);

}  // namespace DeviceFolderOption
