// The station's identity (see StationIdentity.h): read when there, made
// once when not; two programs making it at once both end with the one that
// got into place first.

#include "StationIdentity.h"

#include <QDir>
#include <QUuid>

namespace StationIdentity {

HistoryOutcome load(const QString &folder, QString &uuid)
{
    const QString name = folder + QStringLiteral("/station");
    for (int attempt = 0; attempt < 2; ++attempt) {
        QByteArray text;
        HistoryOutcome outcome = StateFiles::readOwnFile(name, text);
        if (outcome.ok()) {
            const QUuid read = QUuid::fromString(QString::fromLatin1(text.trimmed()));
            if (!read.isNull()) {
                uuid = read.toString(QUuid::WithoutBraces);
                return {};
            }
            outcome.problem = HistoryOutcome::Problem::NotRegular;
        }
        if (!StateFiles::isMissing(outcome)) {
            outcome.file = QDir::toNativeSeparators(name);
            return outcome;
        }
        const QByteArray made = QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '\n';
        outcome = StateFiles::writeNewFile(name, made);
        if (outcome.ok()) {
            uuid = QString::fromLatin1(made.trimmed());
            return {};
        }
        if (!StateFiles::isExistsError(outcome.error)) {
            outcome.file = QDir::toNativeSeparators(name);
            return outcome;
        }
    }
    HistoryOutcome outcome;
    outcome.problem = HistoryOutcome::Problem::NotRegular;
    outcome.file = QDir::toNativeSeparators(name);
    return outcome;
}

}  // namespace StationIdentity
