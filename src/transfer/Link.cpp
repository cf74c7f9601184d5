/*
 * Default answers for a link kind that knows nothing more: no obstacles, no retry, and a probe
 * that opens the port for zero bytes and closes it at once. Whichever answer comes first is turned
 * into a single probed() signal.
 */
#include "Link.h"

#include <memory>

QStringList Link::obstacles(const TransferFailure &) const
{
    return {};
}

bool Link::mayOpenSoon(const TransferFailure &) const
{
    return false;
}

void Link::probe()
{
    // Whichever answers first ends the look; the other is let go.
    auto answers = std::make_shared<QList<QMetaObject::Connection>>();
    // Both connections are cut at the first answer, so a failed() after opened() cannot emit a
    // second probed().
    auto done = [this, answers] {
        for (const QMetaObject::Connection &c : std::as_const(*answers))
            disconnect(c);
    };
    *answers << connect(this, &Link::opened, this, [this, done] {
        done();
        const QString device = this->device();
        closeNow();
        emit probed(device, QString(), QString());
    });
    *answers << connect(this, &Link::failed, this, [this, done](const TransferFailure &failure) {
        done();
        QString problem = failure.message;
        for (const QString &cause : obstacles(failure))
            problem += QLatin1Char('\n') + cause;
        emit probed(QString(), problem, QString());
    });
    open(0);
}
