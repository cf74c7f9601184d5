#pragma once
// What the programs set up before their event loop runs, and undo at their
// very end, where systems differ. Two parts: the process (the arguments as
// the system holds them, signals of a lost terminal or reader, the console
// a window program was started from: Startup_posix.cpp, Startup_win.cpp)
// and the desktop (a display to show the window on, the D-Bus session bus
// the window's accessibility uses on Linux, and its coming back:
// Startup_linux.cpp, Startup_win.cpp).

#include <QByteArrayList>
#include <QString>

#include <functional>

class QObject;

namespace Startup {

// The program's arguments as the system gives them, each in the bytes a
// NativePath holds a name in: on Linux argv's own bytes; on Windows the wide
// command line (GetCommandLineW) in UTF-8, never argv, which holds the ANSI
// code page's "best fit" of a character outside it ("fw\uFF11.bin", with a
// fullwidth one, would name another file, "fw1.bin"). `argc` and `argv` are
// main()'s, before an application takes its own options out of them.
QByteArrayList arguments(int argc, char *argv[]);

// A window program writes to a console only what was asked of it (see
// reachStartingConsole()): on Windows, standard output and error that
// reach a console it was given (Wine gives one to a window program started
// from a console) are let go at its start, so that Qt's warnings and the
// like stay off that console; pipes and files stay. Nothing on Linux.
void leaveConsoleAlone();

// Before a window program prints something a command line asked for (help,
// the version, a refused command line): on Windows a program with a window
// has no console of its own, so its output goes to the console it was
// started from, if any (nothing is written to a console otherwise). False
// when the text can reach nobody there: no console, and standard output
// and error lead nowhere. Linux always has its outputs: true.
bool reachStartingConsole();

// A reader of the output that goes away makes a write fail, never the
// program end in the middle of a flash.
void ignoreLostOutput();

// The window's terminal may be closed and a pipe its messages go to may
// lose its reader: neither ends the program. Programs started from here
// get the usual behaviour.
void surviveTheTerminal();

// The desktop.

// True when Qt would find no display to open the window on. Qt then aborts
// with a long message about platform plugins; the program says why in one
// line instead. An explicit platform (QT_QPA_PLATFORM, -platform) is
// trusted.
bool graphicalSessionMissing(int argc, char *argv[]);

// Qt's accessibility bridge asks the session bus its questions as soon as
// the first widget is made, each waiting for the answer without a time
// limit. So the session bus is asked the same first, within `limitMs`, and
// one that does not answer all in time is hidden from Qt before the
// application is made. Returns the address of the bus it hid; empty: none.
QString hideSessionBusThatDoesNotAnswerQt(int limitMs);

// After a start that hid the session bus at `address` (as
// hideSessionBusThatDoesNotAnswerQt() said): calls `answered` from the
// event loop once that bus answers after all, within `limitMs`, while
// `context` lives. Qt's bridge to screen readers reads the bus only as the
// first widget is made, so accessibility then takes a new start. Nothing
// waits for the bus meanwhile. A system whose accessibility needs no bus
// hides none, and never calls `answered`.
void whenSessionBusAnswers(const QString &address, int limitMs, QObject *context, std::function<void()> answered);

// The program's end: when a bus connection is still being made in the
// background, the process ends at once with `status` rather than wait for
// it.
void exitNowIfBusesConnecting(int status);

}  // namespace Startup
