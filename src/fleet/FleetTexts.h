/*
 * Fixed texts are marked for translation in the "Texts" context with QT_TRANSLATE_NOOP and made
 * into strings where they are used, while the functions translate through Texts::Tr::tr at once
 * and fill the placeholders with arg.
 */
#pragma once
// What the fleet's sender and reader say, translated as the other texts of
// the window-free layer (common/Texts.h).

#include "common/Texts.h"

namespace FleetTexts {

using Texts::Text;

inline constexpr Text OutOfMemory{QT_TRANSLATE_NOOP("Texts", "out of memory")};
inline constexpr Text LibpqDefaults{QT_TRANSLATE_NOOP("Texts", "(libpq's defaults)")};

// `shown` is the connection string without anything secret.
inline QString notAConnectionString(const QString &reason)
{
    return Texts::Tr::tr("The fleet database's connection string cannot be read: %1").arg(reason);
}
inline constexpr Text PasswordInString{QT_TRANSLATE_NOOP("Texts",
    "The fleet database's connection string holds a password. Put the password in ~/.pgpass "
    "(or the file PGPASSFILE names, or a service file) and leave it out of the connection string.")};
inline QString cannotConnect(const QString &shown, const QString &reason)
{
    // One arg call with two strings fills %1 and %2 in a single pass, so a percent sign inside
    // `shown` is never read as a placeholder.
    return Texts::Tr::tr("Cannot reach the fleet database %1: %2").arg(shown, reason);
}
inline QString noAnswer(const QString &shown, int seconds)
{
    // The seconds are those of the limit that ran out: the connect limit when connecting, the
    // answer limit when sending.
    return Texts::Tr::tr("The fleet database %1 did not answer within %2 seconds.").arg(shown).arg(seconds);
}
inline QString refused(const QString &shown, const QString &reason)
{
    return Texts::Tr::tr("The fleet database %1 did not take the rows: %2").arg(shown, reason);
}
inline QString localUnreadable(const QString &path, const QString &reason)
{
    return Texts::Tr::tr("The flash history %1 cannot be read for the fleet: %2").arg(path, reason);
}
inline QString rowsWaiting(qint64 rows, const QString &since)
{
    // One row gets its own sentence without a number; any other count, zero included, takes the
    // plural sentence, e.g. "3 rows … since 2024…" from arg(3) then arg(since).
    if (rows == 1)
        return Texts::Tr::tr("One row of this computer waits to go to the fleet database, since %1.").arg(since);
    return Texts::Tr::tr("%1 rows of this computer wait to go to the fleet database, since %2.").arg(rows).arg(since);
}

}  // namespace FleetTexts
