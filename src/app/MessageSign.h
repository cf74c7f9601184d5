#pragma once
// The sign in the status bar that leads to the operator's messages.
//
// At the window's first size the message area lies under the status bar, so
// what asks the operator to act or tells of a change (a port that cannot be
// used and why, an adapter plugged in or unplugged, a history that cannot be
// written) would go unseen there. Each such message is also kept here: the
// sign shows how many are new with the latest as its text, a screen reader
// reads the same, and a click (or Ctrl+M) opens the list of them all.

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QTime>

class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QStyleOptionToolButton;

// A label that shows as much of its text as fits, ending in "…", and so can
// share its row with others; text() keeps the whole.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    // The text as drawn at the label's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class MessageSign : public QAbstractButton
{
    Q_OBJECT

public:
    struct Message
    {
        QTime time;
        QString text;
    };

    // Stands at the right of `bar`, beside `statusLine`, and hidden until the
    // first message.
    MessageSign(QStatusBar *bar, ElidedLabel *statusLine);

    void add(const QString &text);
    // The operator has seen the messages: the sign shrinks to its icon.
    void markRead();
    int unread() const { return m_unread; }
    const QList<Message> &messages() const { return m_messages; }
    // What the sign says in full (also its accessible name) and as drawn.
    QString fullText() const { return m_text; }
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void added(const MessageSign::Message &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    QStyleOptionToolButton optionFor(const QString &text) const;
    int widthFor(const QString &text) const;
    // The room the sign takes beside the status line.
    int roomBesideStatusLine() const;

    QStatusBar *m_bar;
    ElidedLabel *m_statusLine;
    QList<Message> m_messages;
    int m_unread = 0;
    QString m_text;
    int m_room = 0;
};

// The messages of this session, oldest first, each with its time; it follows
// the sign while open.
class MessageLog : public QDialog
{
    Q_OBJECT

public:
    MessageLog(const MessageSign &sign, QWidget *parent);

    QPlainTextEdit *list = nullptr;
    QPushButton *closeButton = nullptr;

private:
    void append(const MessageSign::Message &message);
};
