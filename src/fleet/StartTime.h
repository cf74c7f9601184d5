#pragma once
// A transfer's start between the station's record and the fleet database.
// The record writes it as text with the station's offset
// ("2026-12-13T09:00:00+01:00"; rows of old versions may have none, and
// then it was the station's local time). The fleet database keeps the
// moment (started, timestamptz) and the offset (started_offset, seconds
// east of UTC), so that a reader anywhere shows the station's own clock.

#include <QString>

namespace StartTime {

struct Moment
{
    qint64 msecs = 0;   // since 1970-01-01T00:00:00Z
    int offset = 0;     // seconds east of UTC, as the station wrote it
};

// The record's text as a moment. A text without an offset is this
// computer's local time then. False when the text is no such time.
bool fromRecord(const QString &text, Moment &moment);
// The moment in UTC for the server ("2026-12-13T08:00:00.000Z"):
// unambiguous whatever the server's time zone is.
QString utcText(const Moment &moment);
// The moment as the record writes it, at its offset
// ("2026-12-13T09:00:00+01:00", with milliseconds where it has any).
QString recordText(const Moment &moment);
// The moment as the record writes it, at this computer's offset then.
QString localText(qint64 msecs);

}  // namespace StartTime
