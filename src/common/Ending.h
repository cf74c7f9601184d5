#pragma once
// How a transfer ended, in one vocabulary for every part of the program: the
// machine's session, the history file, the desktop session and both front
// ends. A new ending is added here, with its word in the history and on the
// command line.

#include <QString>

#include <optional>

enum class EndingKind {
    Finished,   // the machine has the whole image and programmed it
    Failed,     // the port or device was open and the transfer failed
    NotOpened,  // nothing was opened, so nothing was sent
    Stopped,    // the operator stopped it (or the program ended)
};

namespace Endings {
// The word in the history's "ending" column; empty for NotOpened, which
// writes no row.
QString historyWord(EndingKind kind);
// A word the history file holds, read back; none for a word this program
// does not write.
std::optional<EndingKind> fromHistoryWord(const QString &word);
// The command line's word for it in English; on screen it is said in the
// operator's language (CliTexts::endingWord).
QString commandLineWord(EndingKind kind);
// The event of the command line's JSON Lines that tells the ending: a port
// that did not open is one way of "failed" there.
QString jsonEvent(EndingKind kind);
// Whether the desktop may tell an operator who looks elsewhere of this
// ending: every ending except a Stop, which the operator asked for.
bool worthANotification(EndingKind kind);
}  // namespace Endings
