#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class QFrame;

// The About box: a picture, the maker's lines and the version line.
// OK, Escape and Return hide it; a close from the title bar discards it.
class frmAbout : public QWidget
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *Picture1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label5 = nullptr;
    QFrame *Line1 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *cmdOK = nullptr;

public slots:
    void Form_Load();
    void cmdOK_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
