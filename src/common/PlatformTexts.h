#pragma once
// What the programs' help says of the system they run on: how COM names
// reach ports, where the flash history is kept, what stops a transfer and
// what does not (PlatformTexts_linux.cpp, PlatformTexts_win.cpp). Each text
// is translated whole, as the other texts are (common/Texts.h).

#include <QString>

namespace PlatformTexts {

// The window program's description in its --help.
QString windowDescription();
// The command line's usage lines and what it does, up to its options.
QString cliUsage();
// The help of --port PATH; empty where a port is not named by a path.
QString portPathHelp();
// How a COM name finds its port.
QString comNaming();
// What follows the command line's options, `comNaming` in its place: the
// checksums, the flash history, what stops a transfer, the exit statuses.
QString cliAfterOptions(const QString &comNaming);

}  // namespace PlatformTexts
