#pragma once
// What the main window takes from its surroundings. The program uses the
// real pieces; tests hand in doubles.

#include "app/FileDialog.h"
#include "ports/PortNames.h"
#include "ports/PortObstacles.h"
#include "ports/SerialControl.h"
#include "transfer/Clock.h"
#include "transfer/D2xx.h"
#include "desktop/DesktopSession.h"

#include <functional>
#include <memory>

#include "app/Prompts.h"
class QWidget;

struct Platform
{
    std::unique_ptr<SerialControl> comm;        // default: the system's ports
    SerialPlaces serialPlaces;                  // where the default serial control (and so the scan) looks
    std::unique_ptr<FileDialog> fileDialog;     // default: Qt's open-file dialog
    std::unique_ptr<d2xx::Library> usbLibrary;  // default: the D2XX library by name
    std::unique_ptr<Clock> clock;               // default: monotonic
    std::unique_ptr<Prompts> prompts;           // default: message boxes on the window
    std::unique_ptr<DesktopSession> desktop;    // default: this login session's buses
    std::function<void()> endProgram;           // default: leave the event loop
    double timerScale = 1.0;                    // tests shorten the timers
    std::unique_ptr<SerialObstacles> serialObstacles;  // default: what stands in a port's way on this system
    QString settingsFile;                       // the history window's size and columns; default: the user's settings
    QString historyFolder;                      // default: the flash history in the user's state folder
};
