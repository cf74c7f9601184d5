/*
 * Converts a transfer's start between the record's text with its offset and a UTC millisecond
 * moment that keeps that offset. fromRecord keeps the offset Qt parsed. utcText writes UTC for the
 * server, and recordText and localText write the offset by hand as ±HH:MM.
 */
#include "fleet/StartTime.h"

#include <QDateTime>

#include <cstdlib>

bool StartTime::fromRecord(const QString &text, Moment &moment)
{
    const QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return false;
    moment.msecs = time.toMSecsSinceEpoch();
    moment.offset = time.offsetFromUtc();
    return true;
}

QString StartTime::utcText(const Moment &moment)
{
    return QDateTime::fromMSecsSinceEpoch(moment.msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString StartTime::recordText(const Moment &moment)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(moment.msecs, Qt::OffsetFromUTC, moment.offset);
    // The sign is written apart, so an offset of -5400 s gives 90 minutes and the suffix "-01:30".
    const int minutes = std::abs(moment.offset) / 60;
    return time.toString(time.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QStringLiteral("%1%2:%3")
              .arg(moment.offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString StartTime::localText(qint64 msecs)
{
    return recordText({msecs, QDateTime::fromMSecsSinceEpoch(msecs).offsetFromUtc()});
}
