/*
 * Reports a flash run as JSON Lines: each event becomes one compact JSON object on its own line on
 * out, while text meant for people goes to err. line() stamps every object with schema 1, the
 * event name, the port (null when empty) and the current UTC time with milliseconds; being static,
 * it also serves the fleet listing. Progress is thinned per port through m_lastShown, which
 * started() resets, so a port writes a progress line only when the value of shownPercent changes,
 * plus its last one. Ended and not-ready events are also told as readable lines on err.
 */
#include "JsonLinesReporter.h"

#include "cli/CliTexts.h"
#include "cli/ExitStatus.h"
#include "transfer/TransferEngine.h"

#include <QDateTime>
#include <QJsonDocument>

namespace Cli {

namespace {
// Empty text is written as JSON null, not as "".
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// UsbCallFailed falls through to the shared return, as would any kind not listed here, so such a
// step is named "usb_call_failed".
QString stepName(PortStep::Kind kind)
{
    switch (kind) {
    case PortStep::Kind::LockTaken:
        return QStringLiteral("lock_taken");
    case PortStep::Kind::Opened:
        return QStringLiteral("opened");
    case PortStep::Kind::LineSettingsApplied:
        return QStringLiteral("line_settings_applied");
    case PortStep::Kind::Drained:
        return QStringLiteral("drained");
    case PortStep::Kind::Closed:
        return QStringLiteral("closed");
    case PortStep::Kind::LockReleased:
        return QStringLiteral("lock_released");
    case PortStep::Kind::UsbCallFailed:
        break;
    }
    return QStringLiteral("usb_call_failed");
}
}  // namespace

JsonLinesReporter::JsonLinesReporter(Output &out, Output &err)
    : m_out(out)
    , m_err(err)
{
}

// fields is taken by value so the caller's object is untouched; the four keys inserted here
// replace any fields of the same name.
QByteArray JsonLinesReporter::line(const QString &port, const QString &event, QJsonObject fields)
{
    fields.insert(QStringLiteral("schema"), 1);
    fields.insert(QStringLiteral("event"), event);
    fields.insert(QStringLiteral("port"), orNull(port));
    fields.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
}

// Rounds to whole milliseconds: 1.23456 becomes 1234.56, qRound64 gives 1235, and the result is
// 1.235.
double JsonLinesReporter::seconds(double value)
{
    return static_cast<double>(qRound64(value * 1000)) / 1000;
}

void JsonLinesReporter::event(const QString &port, const QString &name, const QJsonObject &fields, Output::Kind kind)
{
    m_out.writeBytes(line(port, name, fields), kind);
}

// Prefixes each non-empty line with the port, so "a\n\nb" on COM3 is written as "COM3: a" and
// "COM3: b"; empty text writes nothing readable.
void JsonLinesReporter::message(const QString &port, const QString &text)
{
    QString lines;
    for (const QString &l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines += port + QStringLiteral(": ") + l + QLatin1Char('\n');
    m_err.write(lines);
}

void JsonLinesReporter::imageNote(const QString &text)
{
    // The fingerprint is in the started event; people read it here.
    m_err.write(text + QLatin1Char('\n'));
}

void JsonLinesReporter::failure(const QString &text)
{
    m_err.write(text + QLatin1Char('\n'));
}

void JsonLinesReporter::started(const QString &port, const QString &identity)
{
    // Setting -1 keeps a new transfer on the same port from inheriting the last one's percent and
    // skipping its first progress line.
    m_lastShown[port] = -1;
    QJsonObject fields{{QStringLiteral("file"), m_image.escapedName},
                       {QStringLiteral("size"), m_image.size},
                       {QStringLiteral("sha256"), orNull(m_image.sha256)}};
    if (!identity.isEmpty())
        fields.insert(QStringLiteral("identity"), identity);
    event(port, QStringLiteral("started"), fields);
}

void JsonLinesReporter::opened(const QString &port, const QString &device)
{
    event(port, QStringLiteral("opened"), {{QStringLiteral("device"), device}});
}

void JsonLinesReporter::progress(const QString &port, qint64 taken, qint64 total, double elapsed)
{
    const int percent = shownPercent(taken, total);
    // operator[] adds the entry with 0 for a port that started() has not seen.
    int &lastShown = m_lastShown[port];
    // A repeated percent is skipped, but the line with every byte taken is always written, even
    // when its percent was already shown.
    if (percent == lastShown && taken != total)
        return;
    lastShown = percent;
    // The final line goes out as a Message and the others as Progress.
    event(port, QStringLiteral("progress"),
          {{QStringLiteral("bytes"), taken}, {QStringLiteral("total"), total}, {QStringLiteral("elapsed"), seconds(elapsed)}},
          taken == total ? Output::Kind::Message : Output::Kind::Progress);
}

void JsonLinesReporter::programmingStarted(const QString &port, bool waiting)
{
    // Only a transfer that waits for programming says so; seconds_left begins at
    // ProgrammingSeconds and the countdown comes through programmingLeft.
    if (waiting)
        event(port, QStringLiteral("programming"), {{QStringLiteral("seconds_left"), TransferEngine::ProgrammingSeconds}});
}

void JsonLinesReporter::programmingLeft(const QString &port, int left)
{
    event(port, QStringLiteral("programming"), {{QStringLiteral("seconds_left"), left}}, Output::Kind::Progress);
}

void JsonLinesReporter::stopping(const QString &port)
{
    message(port, CliTexts::StoppingAfterChunk);
}

void JsonLinesReporter::ended(const QString &port, const QString &device, const Machine::Ending &ending)
{
    // The event's name comes from Endings::jsonEvent; an ending other than Finished also carries
    // its message, its exit status from statusOf and whether the whole image was sent.
    const bool finished = ending.kind == Machine::Ending::Kind::Finished;
    QJsonObject fields{{QStringLiteral("device"), orNull(device)},
                       {QStringLiteral("bytes"), ending.delivered},
                       {QStringLiteral("seconds"), seconds(ending.seconds)}};
    if (!finished) {
        fields.insert(QStringLiteral("message"), ending.message);
        fields.insert(QStringLiteral("exit_status"), statusOf(ending.kind));
        fields.insert(QStringLiteral("whole_image"), ending.wholeImage);
    }
    event(port, Endings::jsonEvent(ending.kind), fields);
    // For a person watching.
    message(port, ending.message);
}

void JsonLinesReporter::step(const QString &port, double elapsed, const PortStep &step)
{
    event(port, QStringLiteral("step"),
          {{QStringLiteral("step"), stepName(step.kind)},
           {QStringLiteral("detail"), orNull(step.detail)},
           {QStringLiteral("elapsed"), seconds(elapsed)}});
}

void JsonLinesReporter::dryRunResult(const QString &port, const QString &device, const QString &problem,
                                     const QString &note, int exitStatus)
{
    // ready is true exactly when problem is empty; the exit status is the caller's, not worked out
    // here.
    event(port, QStringLiteral("dry_run"),
          {{QStringLiteral("ready"), problem.isEmpty()},
           {QStringLiteral("device"), orNull(device)},
           {QStringLiteral("file"), m_image.escapedName},
           {QStringLiteral("size"), m_image.size},
           {QStringLiteral("sha256"), orNull(m_image.sha256)},
           {QStringLiteral("message"), orNull(problem)},
           {QStringLiteral("note"), orNull(note)},
           {QStringLiteral("exit_status"), exitStatus}});
    if (!problem.isEmpty())
        message(port, problem);
}

void JsonLinesReporter::dryRunOver()
{
    m_err.write(CliTexts::DryRunOver + QLatin1Char('\n'));
}

void JsonLinesReporter::attached(const QString &port, const QString &identity)
{
    event(port, QStringLiteral("attached"), {{QStringLiteral("identity"), identity}});
}

void JsonLinesReporter::waiting(const QString &port, Waiting what)
{
    // Any Waiting value other than Removal is written as "machine".
    event(port, QStringLiteral("waiting"),
          {{QStringLiteral("for"), what == Waiting::Removal ? QStringLiteral("removal") : QStringLiteral("machine")}});
}

void JsonLinesReporter::notReady(const QString &port, const QString &why, bool retrying)
{
    // The same reason is then told in words on err, together with whether it will be tried again.
    event(port, QStringLiteral("not_ready"), {{QStringLiteral("message"), why}, {QStringLiteral("retrying"), retrying}});
    message(port, CliTexts::notReady(why, retrying));
}

void JsonLinesReporter::portPlace(const QString &port, const QString &line, const QString &placePath,
                                  const QString &device)
{
    // An empty place or device is written as null; the readable line travels as message.
    event(port, QStringLiteral("place"),
          {{QStringLiteral("place"), placePath.isEmpty() ? QJsonValue() : QJsonValue(placePath)},
           {QStringLiteral("device"), device.isEmpty() ? QJsonValue() : QJsonValue(device)},
           {QStringLiteral("message"), line}});
}

void JsonLinesReporter::tally(int finished, int failed, int stopped)
{
    // The tally belongs to no port, so its port is null.
    event(QString(), QStringLiteral("tally"),
          {{QStringLiteral("finished"), finished}, {QStringLiteral("failed"), failed}, {QStringLiteral("stopped"), stopped}});
}

}  // namespace Cli
