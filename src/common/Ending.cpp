/*
 * Maps each EndingKind to its word in the history, on the command line and in JSON events, and
 * reads history words back.
 */
#include "Ending.h"

namespace Endings {

QString historyWord(EndingKind kind)
{
    // Kinds that break out of a switch fall through to the return after it.
    switch (kind) {
    case EndingKind::Finished:
        return QStringLiteral("finished");
    case EndingKind::Failed:
        return QStringLiteral("failed");
    case EndingKind::Stopped:
        return QStringLiteral("stopped");
    case EndingKind::NotOpened:
        break;
    }
    return QString();
}

std::optional<EndingKind> fromHistoryWord(const QString &word)
{
    // NotOpened is left out: its history word is empty, so otherwise an empty word read back would
    // become NotOpened.
    for (const EndingKind kind : {EndingKind::Finished, EndingKind::Failed, EndingKind::Stopped})
        if (word == historyWord(kind))
            return kind;
    return std::nullopt;
}

QString commandLineWord(EndingKind kind)
{
    switch (kind) {
    case EndingKind::Finished:
        return QStringLiteral("finished");
    case EndingKind::Failed:
        return QStringLiteral("failed");
    case EndingKind::NotOpened:
        return QStringLiteral("not opened");
    case EndingKind::Stopped:
        break;
    }
    return QStringLiteral("stopped");
}

QString jsonEvent(EndingKind kind)
{
    switch (kind) {
    case EndingKind::Finished:
        return QStringLiteral("finished");
    case EndingKind::Stopped:
        return QStringLiteral("stopped");
    case EndingKind::Failed:
    case EndingKind::NotOpened:
        break;
    }
    // Failed and NotOpened both reach this return, so JSON reports a port that never opened as
    // "failed".
    return QStringLiteral("failed");
}

bool worthANotification(EndingKind kind)
{
    return kind != EndingKind::Stopped;
}

}  // namespace Endings
