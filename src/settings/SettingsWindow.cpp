#include "SettingsWindow.h"

#include "widgets/Icons.h"
#include "widgets/Look.h"
#include "common/Texts.h"
#include "widgets/Twips.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {
struct OptionSpec
{
    const char *caption;
    int left;
    int top;
    int width;
};

QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(geometry);
    setFrameLook(frame);
    return frame;
}

template <size_t N>
frmSetting::OptionGroup makeGroup(QGroupBox *frame, const char *name, const OptionSpec (&specs)[N], int height,
                                  frmSetting *window, void (frmSetting::*handler)(qint16))
{
    frmSetting::OptionGroup group;
    for (size_t i = 0; i < N; ++i) {
        // Captions with words are marked for translation where they are listed.
        auto *option = new QRadioButton(QCoreApplication::translate("SettingsWindow", specs[i].caption), frame);
        option->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        option->setGeometry(twipsRect(specs[i].left, specs[i].top, specs[i].width, height));
        option->setAutoExclusive(false);
        option->setFont(window->font());  // see setFrameLook()
        const auto index = static_cast<qint16>(i);
        QObject::connect(option, &QRadioButton::clicked, window, [window, handler, index] { (window->*handler)(index); });
        group.append(option);
    }
    return group;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}
}  // namespace

frmSetting::frmSetting(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSetting"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Texts::SettingsCaption);
    setWindowIcon(programIcon());
    setFixedSize(twipsSize(5040, 6495));
    setFont(msSansSerif(8.25));  // the default for controls that name no font

    Frame1 = makeFrame(this, "Frame1", QCoreApplication::translate("SettingsWindow", "&Baudrate"), twipsRect(120, 120, 4815, 1455));
    Frame2 = makeFrame(this, "Frame2", QCoreApplication::translate("SettingsWindow", "&Databits"), twipsRect(120, 1680, 1575, 2175));
    Frame3 = makeFrame(this, "Frame3", QCoreApplication::translate("SettingsWindow", "&Parity"), twipsRect(1800, 1680, 1695, 2175));
    Frame4 = makeFrame(this, "Frame4", QCoreApplication::translate("SettingsWindow", "&Stopbits"), twipsRect(3600, 1680, 1335, 2175));
    Frame5 = makeFrame(this, "Frame5", QCoreApplication::translate("SettingsWindow", "Handshaking"), twipsRect(120, 4080, 4815, 1455));

    static const OptionSpec baud[] = {
        {"1200 bps", 120, 240, 1335},  {"2400 bps", 120, 600, 1335},   {"9600 bps", 120, 960, 1335},
        {"14400 bps", 1680, 240, 1335}, {QT_TRANSLATE_NOOP("SettingsWindow", "19200 bps (default)"), 1680, 600, 1935}, {"38400 bps", 1680, 960, 1335},
        {"56000 bps", 3480, 240, 1215}, {"57600 bps", 3480, 600, 1215},  {"115200 bps", 3480, 960, 1215},
    };
    static const OptionSpec data[] = {
        {"4 bits", 120, 360, 855},  {"5 bits", 120, 720, 855},           {"6 bits", 120, 1080, 855},
        {"7 bits", 120, 1440, 855}, {QT_TRANSLATE_NOOP("SettingsWindow", "8 bits (default)"), 120, 1800, 1335},
    };
    static const OptionSpec parity[] = {
        {QT_TRANSLATE_NOOP("SettingsWindow", "None (default)"), 120, 360, 1335}, {QT_TRANSLATE_NOOP("SettingsWindow", "Odd"), 120, 720, 975},    {QT_TRANSLATE_NOOP("SettingsWindow", "Even"), 120, 1080, 975},
        {QT_TRANSLATE_NOOP("SettingsWindow", "Mark"), 120, 1440, 975},           {QT_TRANSLATE_NOOP("SettingsWindow", "Space"), 120, 1800, 975},
    };
    static const OptionSpec stop[] = {
        {"1", 120, 360, 1335}, {"1.5", 120, 720, 975}, {QT_TRANSLATE_NOOP("SettingsWindow", "2 (default)"), 120, 1080, 1095},
    };
    static const OptionSpec handshaking[] = {
        {QT_TRANSLATE_NOOP("SettingsWindow", "Off"), 120, 360, 3375}, {QT_TRANSLATE_NOOP("SettingsWindow", "Software (XOn/XOff)"), 120, 720, 3375},
        {QT_TRANSLATE_NOOP("SettingsWindow", "Hardware (RTS/CTS - default)"), 120, 1080, 3375},
    };
    optBaudrate = makeGroup(Frame1, "optBaudrate", baud, 375, this, &frmSetting::optBaudrate_Click);
    optDatabits = makeGroup(Frame2, "optDatabits", data, 255, this, &frmSetting::optDatabits_Click);
    optParity = makeGroup(Frame3, "optParity", parity, 255, this, &frmSetting::optParity_Click);
    optStopbits = makeGroup(Frame4, "optStopbits", stop, 255, this, &frmSetting::optStopbits_Click);
    optHandshaking = makeGroup(Frame5, "optHandshaking", handshaking, 255, this, &frmSetting::optHandshaking_Click);

    cmdLoaddefault = makeButton(this, "cmdLoaddefault", QCoreApplication::translate("SettingsWindow", "&Load default"), twipsRect(120, 5760, 1335, 615));
    cmdOK = makeButton(this, "cmdOK", Texts::Ok, twipsRect(1800, 5760, 1455, 615));
    cmdCancel = makeButton(this, "cmdCancel", QCoreApplication::translate("SettingsWindow", "&Cancel"), twipsRect(3600, 5760, 1335, 615));
    connect(cmdOK, &QPushButton::clicked, this, &frmSetting::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetting::cmdCancel_Click);
    // "Load default" has no handler: pressing it changes nothing.

    QList<QWidget *> order;
    for (const OptionGroup *group : {&optBaudrate, &optDatabits, &optParity, &optStopbits, &optHandshaking})
        for (QRadioButton *option : *group)
            order << option;
    order << cmdOK << cmdLoaddefault << cmdCancel;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    Form_Load();
}

void frmSetting::Form_Load()
{
    move(twips(5000), twips(3500));
    selectOption(optStopbits, 2);
    selectOption(optBaudrate, 4);
    selectOption(optDatabits, 4);
    selectOption(optHandshaking, 2);
    selectOption(optParity, 0);
}

void frmSetting::selectOption(const OptionGroup &group, qint16 index)
{
    if (index < 0 || index >= group.size())
        return;
    group[index]->setChecked(true);
    for (int i = 0; i < group.size(); ++i) {
        if (i != index)
            group[i]->setChecked(false);
    }
}

int frmSetting::selectedIndex(const OptionGroup &group)
{
    for (int i = 0; i < group.size(); ++i) {
        if (group[i]->isChecked())
            return i;
    }
    return -1;
}

void frmSetting::cmdOK_Click() { hide(); }
void frmSetting::cmdCancel_Click() { hide(); }
void frmSetting::optBaudrate_Click(qint16 index) { selectOption(optBaudrate, index); }
void frmSetting::optDatabits_Click(qint16 index) { selectOption(optDatabits, index); }
void frmSetting::optParity_Click(qint16 index) { selectOption(optParity, index); }
void frmSetting::optStopbits_Click(qint16 index) { selectOption(optStopbits, index); }
void frmSetting::optHandshaking_Click(qint16 index) { selectOption(optHandshaking, index); }
