#include "fleet/FleetTarget.h"

#include "fleet/FleetTexts.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

// Settings whose values are no secret and tell the operator which database
// is meant.
const char *const ShownKeywords[] = {"service", "host", "hostaddr", "port", "dbname", "user", "sslmode"};

// The program's additions, where the string does not set them itself.
struct Default
{
    const char *keyword;
    const char *value;
};
const Default Defaults[] = {
    {"keepalives", "1"},
    {"keepalives_idle", "10"},
    {"keepalives_interval", "5"},
    {"keepalives_count", "3"},
    // Data sent and not acknowledged for this long drops the connection
    // (Linux; other systems ignore it).
    {"tcp_user_timeout", "30000"},
    {"application_name", "flash-firmware"},
};

}  // namespace

FleetTarget FleetTarget::parse(const QString &text)
{
    FleetTarget target;
    if (text.trimmed().isEmpty())
        return target;
    // A password, even in a string libpq cannot read (whose error message
    // may quote it), is refused before anything of the string is shown.
    static const QRegularExpression password(QStringLiteral("(\\bpassword\\s*=)|(^\\s*postgres(ql)?://[^/@?]*:[^/@?]*@)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (password.match(text).hasMatch()) {
        target.error = FleetTexts::PasswordInString;
        return target;
    }
    char *message = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.toUtf8().constData(), &message);
    if (!options) {
        QString reason = message ? QString::fromUtf8(message).trimmed() : FleetTexts::OutOfMemory.toString();
        PQfreemem(message);
        target.error = FleetTexts::notAConnectionString(reason);
        return target;
    }
    QStringList shownParts;
    bool timeoutGiven = false;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QByteArray keyword(o->keyword);
        if (keyword == "password") {
            if (*o->val) {
                target.error = FleetTexts::PasswordInString;
                PQconninfoFree(options);
                target.keywords.clear();
                target.values.clear();
                return target;
            }
            continue;
        }
        if (keyword == "connect_timeout") {
            bool ok = false;
            const int seconds = QByteArray(o->val).trimmed().toInt(&ok);
            if (ok && seconds > 0) {
                timeoutGiven = true;
                // libpq takes less than 2 seconds as 2.
                target.connectSeconds = qMax(2, seconds);
            } else {
                continue;  // no limit (0) is not taken: the program always has one
            }
        }
        target.keywords << keyword;
        target.values << QByteArray(o->val);
    }
    PQconninfoFree(options);
    for (const char *shown : ShownKeywords) {
        const qsizetype at = target.keywords.indexOf(shown);
        if (at >= 0)
            shownParts << QString::fromUtf8(shown) + QLatin1Char('=') + QString::fromUtf8(target.values.at(at));
    }
    if (!timeoutGiven) {
        target.keywords << "connect_timeout";
        target.values << QByteArray::number(target.connectSeconds);
    }
    for (const Default &d : Defaults) {
        if (!target.keywords.contains(d.keyword)) {
            target.keywords << d.keyword;
            target.values << d.value;
        }
    }
    target.shown = shownParts.isEmpty() ? FleetTexts::LibpqDefaults.toString() : shownParts.join(QLatin1Char(' '));
    return target;
}

FleetTarget FleetTarget::fromEnvironment()
{
    return parse(qEnvironmentVariable(Variable));
}
