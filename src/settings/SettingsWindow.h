#pragma once
#include <QVector>
#include <QWidget>

class QGroupBox;
class QPushButton;
class QRadioButton;

// The serial settings window: five option groups whose choices are kept
// but never applied; the line always runs at 19200,n,8,2. OK and Cancel
// only hide it; a close from the title bar discards it.
class frmSetting : public QWidget
{
    Q_OBJECT

public:
    using OptionGroup = QVector<QRadioButton *>;

    explicit frmSetting(QWidget *parent = nullptr);

    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QGroupBox *Frame5 = nullptr;
    OptionGroup optBaudrate;
    OptionGroup optDatabits;
    OptionGroup optParity;
    OptionGroup optStopbits;
    OptionGroup optHandshaking;
    QPushButton *cmdLoaddefault = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The group rule: button `index` selected, then every other button of the
    // group cleared in ascending order. An index outside the group does nothing.
    static void selectOption(const OptionGroup &group, qint16 index);
    // The index of the group's selected button, or -1.
    static int selectedIndex(const OptionGroup &group);

public slots:
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void optBaudrate_Click(qint16 index);
    void optDatabits_Click(qint16 index);
    void optParity_Click(qint16 index);
    void optStopbits_Click(qint16 index);
    void optHandshaking_Click(qint16 index);
};
