#pragma once
// The program's message boxes: a failure with one OK button and the
// critical icon, the one Yes/No question, and a choice from a short list.

#include <QString>
#include <QStringList>

class QWidget;

class Prompts
{
public:
    virtual ~Prompts() = default;
    virtual void critical(const QString &title, const QString &text) = 0;
    // True for Yes. No is the default button and the Escape answer.
    virtual bool askYesNo(const QString &title, const QString &text) = 0;
    // One of `items`, by its index; -1 when the operator cancels. No entry
    // is chosen beforehand.
    virtual int chooseOne(const QString &title, const QString &text, const QStringList &items) = 0;
    // A warning with Yes and No; true for Yes. No is the default button.
    virtual bool warnYesNo(const QString &title, const QString &text) = 0;
};

// QMessageBox, modal to `parent`; texts are shown as plain text.
class MessageBoxPrompts : public Prompts
{
public:
    explicit MessageBoxPrompts(QWidget *parent) : m_parent(parent) {}
    void critical(const QString &title, const QString &text) override;
    bool askYesNo(const QString &title, const QString &text) override;
    int chooseOne(const QString &title, const QString &text, const QStringList &items) override;
    bool warnYesNo(const QString &title, const QString &text) override;

private:
    QWidget *m_parent;
};
