#pragma once
// The program's message boxes: a failure with one OK button and the
// critical icon, and the one Yes/No question.

#include <QString>

class QWidget;

class Prompts
{
public:
    virtual ~Prompts() = default;
    virtual void critical(const QString &title, const QString &text) = 0;
    // True for Yes. Yes is the default button.
    virtual bool askYesNo(const QString &title, const QString &text) = 0;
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
    bool warnYesNo(const QString &title, const QString &text) override;

private:
    QWidget *m_parent;
};
