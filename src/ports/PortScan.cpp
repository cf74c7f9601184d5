// The port scan: COM1 to COM9, one port per tick of Timer1.

#include "app/MainWindow.h"
#include "app/Texts.h"
#include "transfer/Formats.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

void frmMicroPrj::Timer1_Timer()
{
    // Any failure ends the tick quietly: that is how a port that cannot be
    // opened is skipped.
    try {
        ++COM_number;
        if (COM_number >= 1 && COM_number <= 9) {
            MSComm1.setCommPort(COM_number);
            MSComm1.setPortOpen(true);
            const QString name = SerialControl::portName(COM_number);
            if (Avai_COM < Combo1->count())
                Combo1->setItemText(Avai_COM, name);
            else
                Combo1->addItem(name);
            ++Avai_COM;
            MSComm1.setPortOpen(false);
        } else {
            Timer1.stop();
            setComboText(Combo1->count() > 0 ? Combo1->itemText(0) : QString());
            cmdSend->setEnabled(true);
            setMessageArea(Texts::PortCountPrefix + signedNumber(Avai_COM));
        }
    } catch (const std::exception &) {
    }
}

void frmMicroPrj::mnuScanCOMPorts_Click()
{
    for (int i = 0; i < Avai_COM && i < Combo1->count(); ++i)
        Combo1->setItemText(i, QString());
    COM_number = 0;
    Avai_COM = 0;
    cmdSend->setEnabled(false);
    Timer1.start();
}

void frmMicroPrj::setComboText(const QString &text)
{
    Combo1->setCurrentIndex(Combo1->findText(text, Qt::MatchExactly));
}
