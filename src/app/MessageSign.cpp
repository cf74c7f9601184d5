/*
 * A status-bar button that counts the operator's unread messages and shows the latest on one line,
 * a label that shortens its text with an ellipsis to fit, and a dialog listing the messages kept.
 * MessageSign::add stores each message with the time it came, keeps at most the last 500, raises
 * the unread count and shows the sign; markRead clears the count. Each change passes through
 * showState, which rebuilds the text, tooltip and accessible name and measures the room the sign
 * may take beside the status line. The sign filters the bar's resize and layout events to measure
 * that room again. A MessageLog is filled from the messages already kept and appends each later
 * one through the added signal.
 */
#include "MessageSign.h"

#include "widgets/WindowTexts.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {
// What the status bar's layout puts around and between its items, taken
// generously: too much only makes the sign a little narrower.
constexpr int StatusBarOverhead = 24;
// The list keeps the latest messages of a long session.
constexpr int MessagesKept = 500;

// simplified() turns line breaks and runs of whitespace into single spaces and trims the ends, so
// a message of several lines fits the sign's one line.
QString oneLine(const QString &text)
{
    return text.simplified();
}
}  // namespace

QSize ElidedLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // The minimum is only an ellipsis plus margins and frame, so the layout may shrink the label
    // to almost nothing; shownText then elides to whatever width it gets.
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2 * margin() + 2 * frameWidth());
    return size;
}

QString ElidedLabel::shownText() const
{
    // The width has the margins taken off both sides, matching the rectangle paintEvent draws
    // into.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

MessageSign::MessageSign(QStatusBar *bar, ElidedLabel *statusLine)
    : QAbstractButton(bar), m_bar(bar), m_statusLine(statusLine)
{
    setObjectName(QStringLiteral("messageSign"));
    // Ctrl+M reaches it from anywhere in the window; Tab keeps the window's
    // own order of controls.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    setIconSize(QSize(16, 16));
    setAccessibleDescription(WindowTexts::MessageSignHelp);
    setVisible(false);
    bar->addPermanentWidget(this);
    bar->installEventFilter(this);
    showState();
}

void MessageSign::add(const QString &text)
{
    m_messages.append({QTime::currentTime(), text});
    // Each add appends exactly one, so dropping one keeps the list at 500 at most; the unread
    // count is not capped and may exceed what is kept.
    if (m_messages.size() > MessagesKept)
        m_messages.removeFirst();
    ++m_unread;
    showState();
    setVisible(true);
    // Emitted after the trim, so a connected MessageLog receives the message just added.
    emit added(m_messages.constLast());
}

void MessageSign::markRead()
{
    // Nothing unread: no relayout and no accessibility event.
    if (m_unread == 0)
        return;
    m_unread = 0;
    showState();
}

void MessageSign::showState()
{
    const QString latest = m_messages.isEmpty() ? QString() : m_messages.constLast().text;
    // With nothing unread the text is the message area's name, used for the accessible name;
    // shownText draws no text then, only the icon.
    m_text = m_unread > 0 ? WindowTexts::messageSign(m_unread, oneLine(latest)) : WindowTexts::MessageAreaName;
    setAccessibleName(m_text);
    // The whole of the latest message, its lines kept; as plain text.
    QString tip = latest.isEmpty() ? QString() : latest + QStringLiteral("\n\n");
    tip += WindowTexts::MessageSignHelp;
    // Escaped before the line breaks become <br>, so markup inside a message shows literally; the
    // <p> makes Qt treat the tip as rich text so long lines wrap.
    setToolTip(QStringLiteral("<p>%1</p>").arg(tip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    m_room = roomBesideStatusLine();
    updateGeometry();
    update();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

QString MessageSign::shownText() const
{
    if (m_unread == 0)
        return {};
    // lacking is how far the full text overflows the present width. Example: text needing 300 px
    // in a sign 250 px wide gives lacking 50, and the text is elided to its own advance minus 50.
    const int lacking = widthFor(m_text) - width();
    if (lacking <= 0)
        return m_text;
    const QFontMetrics metrics(font());
    return metrics.elidedText(m_text, Qt::ElideRight, metrics.horizontalAdvance(m_text) - lacking);
}

QStyleOptionToolButton MessageSign::optionFor(const QString &text) const
{
    QStyleOptionToolButton option;
    option.initFrom(this);
    option.subControls = QStyle::SC_ToolButton;
    option.activeSubControls = QStyle::SC_None;
    option.features = QStyleOptionToolButton::None;
    option.arrowType = Qt::NoArrow;
    option.state |= QStyle::State_AutoRaise | (isDown() ? QStyle::State_Sunken : QStyle::State_Raised);
    option.icon = icon();
    option.iconSize = iconSize();
    option.toolButtonStyle = text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
    // Drawn as it stands: an ampersand is no mnemonic here.
    option.text = QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    option.font = font();
    return option;
}

int MessageSign::widthFor(const QString &text) const
{
    QStyleOptionToolButton option = optionFor(text);
    QSize contents = iconSize();
    if (!text.isEmpty()) {
        const QFontMetrics metrics(font());
        // The 4 pixels and two spaces pad the text beside the icon; sizeFromContents then adds the
        // style's frame.
        contents.rwidth() += 4 + metrics.horizontalAdvance(text) + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
        contents.setHeight(std::max(contents.height(), metrics.height()));
    }
    option.rect.setSize(contents);
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, contents, this).width();
}

int MessageSign::roomBesideStatusLine() const
{
    // The status line keeps its whole text while the sign has at least
    // three fifths of the bar; beyond that the two share it, each shortened.
    const int full = widthFor(m_unread > 0 ? m_text : QString());
    const int bar = m_bar->contentsRect().width();
    const int besideStatus = bar - m_statusLine->sizeHint().width() - StatusBarOverhead;
    // Example: bar 1000, status line hint 500: besideStatus is 1000 − 500 − 24 = 476, three fifths
    // is 600, so the room is min(full, 600) and the status line gets shortened to make way.
    return std::min(full, std::max(bar * 3 / 5, besideStatus));
}

QSize MessageSign::sizeHint() const
{
    QStyleOptionToolButton option = optionFor(QString());
    const int height = style()->sizeFromContents(QStyle::CT_ToolButton, &option, iconSize(), this).height();
    // Never narrower than the sign with its icon alone.
    return {std::max(m_room, widthFor(QString())), std::max(height, QFontMetrics(font()).height())};
}

QSize MessageSign::minimumSizeHint() const
{
    // The icon and the count at least.
    const QString least = m_unread > 0 ? WindowTexts::messageSign(m_unread, QStringLiteral("…")) : QString();
    const QSize hint = sizeHint();
    // Capped at the hint, so the minimum never exceeds the preferred width.
    return {std::min(widthFor(least), hint.width()), hint.height()};
}

bool MessageSign::eventFilter(QObject *watched, QEvent *event)
{
    // The bar's width or the status line's text changed: the room is
    // measured again, and the layout asked again only when it differs.
    if (watched == m_bar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        const int room = roomBesideStatusLine();
        // Only a changed room calls updateGeometry, which asks the bar's layout again; calling it
        // on every layout request would keep raising new ones.
        if (room != m_room) {
            m_room = room;
            updateGeometry();
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

void MessageSign::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option = optionFor(shownText());
    if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon)
        option.rect = rect();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

MessageLog::MessageLog(const MessageSign &sign, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("messageLog"));
    setWindowTitle(WindowTexts::MessageLogTitle);
    list = new QPlainTextEdit(this);
    list->setObjectName(QStringLiteral("messageList"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    list->setAccessibleName(WindowTexts::MessageAreaName);
    auto *buttons = new QDialogButtonBox(this);
    closeButton = buttons->addButton(WindowTexts::MessageLogClose, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(buttons);
    resize(600, 300);
    // Messages kept before the dialog opened come first; the connection below adds those that
    // arrive later.
    for (const MessageSign::Message &message : sign.messages())
        append(message);
    connect(&sign, &MessageSign::added, this, &MessageLog::append);
}

void MessageLog::append(const MessageSign::Message &message)
{
    // Later lines of a message stand under its first, after the time.
    const QString time = message.time.toString(QStringLiteral("HH:mm:ss"));
    QString text = message.text;
    // Later lines are indented by the time's length plus the two spaces after it: "HH:mm:ss" gives
    // 8 + 2 = 10 spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(time.size() + 2, QLatin1Char(' ')));
    list->appendPlainText(time + QStringLiteral("  ") + text);
}
