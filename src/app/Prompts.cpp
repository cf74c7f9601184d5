/*
 * Shows the operator's prompts as modal dialogs over m_parent. Each dialog is built on the stack
 * and run with exec(), so every call blocks until the operator answers and then returns that
 * answer. Message boxes show their text as plain text, so markup in the text is never rendered.
 * The chooser returns the row the operator picked, or -1.
 */
#include "Prompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMessageBox>

void MessageBoxPrompts::critical(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MessageBoxPrompts::askYesNo(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    // Yes sends a file that may not be a firmware image into the machine:
    // Enter, Space on the focused button and Escape all answer No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int MessageBoxPrompts::chooseOne(const QString &title, const QString &text, const QStringList &items)
{
    // The dialog lives on the stack; the label, list, buttons and layout made with new are its
    // children and go with it when the call returns.
    QDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    auto *label = new QLabel(text, &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto *list = new QListWidget(&dialog);
    list->addItems(items);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Nothing is chosen until the operator picks an entry: Return alone
    // sends to no chip, as OK stays greyed until then.
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    QObject::connect(list, &QListWidget::itemSelectionChanged, &dialog,
                     [list, ok] { ok->setEnabled(!list->selectedItems().isEmpty()); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Cancel, Escape or closing the window, or an accept with nothing selected, gives -1.
    // Otherwise the row of the one selected entry is returned: picking the third item returns 2.
    if (dialog.exec() != QDialog::Accepted || list->selectedItems().isEmpty())
        return -1;
    return list->row(list->selectedItems().constFirst());
}

bool MessageBoxPrompts::warnYesNo(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    // As in askYesNo, Enter and Escape both answer No, so true comes only from pressing Yes
    // itself.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
