/*
 * Builds the serial settings window: five titled frames, each holding one group of radio buttons,
 * then three push buttons at the bottom. Every measure goes through twipsRect() or twipsSize(),
 * and the window keeps a fixed size. Qt's own radio exclusivity is off. Each click instead reaches
 * the matching *_Click slot with the button's index, and selectOption() checks that button and
 * clears the rest. Form_Load() runs at the end of the constructor, so the defaults are checked
 * before the window is first shown.
 */
#include "SettingsWindow.h"

#include "widgets/Icons.h"
#include "widgets/Look.h"
#include "widgets/WindowTexts.h"
#include "widgets/Twips.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {
// The caption and place of one option; the height is shared by a whole group and is passed to
// makeGroup() separately.
struct OptionSpec
{
    QString caption;
    int left;
    int top;
    int width;
};

// One titled frame at an absolute place, given the common frame look by setFrameLook().
QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(geometry);
    setFrameLook(frame);
    return frame;
}

// Builds one button per spec, in array order, so a spec's position is both its index in the group
// and the index its click hands to `handler`.
template <size_t N>
frmSetting::OptionGroup makeGroup(QGroupBox *frame, const char *name, const OptionSpec (&specs)[N], int height,
                                  frmSetting *window, void (frmSetting::*handler)(qint16))
{
    frmSetting::OptionGroup group;
    for (size_t i = 0; i < N; ++i) {
        auto *option = new QRadioButton(specs[i].caption, frame);
        // Names the buttons by group and position: the fifth baud button is "optBaudrate_4".
        option->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        option->setGeometry(twipsRect(specs[i].left, specs[i].top, specs[i].width, height));
        // With Qt's exclusivity off, the buttons of a frame leave each other alone, and only
        // selectOption(), called on each click, decides which one stays checked.
        option->setAutoExclusive(false);
        option->setFont(window->font());  // see setFrameLook()
        // The index is captured by value, so each button's lambda keeps its own position; a group
        // here has at most nine buttons, well inside qint16.
        const auto index = static_cast<qint16>(i);
        QObject::connect(option, &QRadioButton::clicked, window, [window, handler, index] { (window->*handler)(index); });
        group.append(option);
    }
    return group;
}

// Neither auto-default nor default, so no button becomes the window's default button, whether it
// has focus or not.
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
    // A close from the title bar destroys the window, while OK and Cancel only hide it, keeping it
    // and its checked buttons.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(WindowTexts::SettingsCaption);
    setWindowIcon(programIcon());
    setFixedSize(twipsSize(5040, 6495));
    setFont(msSansSerif(8.25));  // the default for controls that name no font

    // The baud rate frame spans the top; data bits, parity and stop bits sit side by side below
    // it, and handshaking spans the width under them.
    Frame1 = makeFrame(this, "Frame1", WindowTexts::SettingsBaudrate, twipsRect(120, 120, 4815, 1455));
    Frame2 = makeFrame(this, "Frame2", WindowTexts::SettingsDatabits, twipsRect(120, 1680, 1575, 2175));
    Frame3 = makeFrame(this, "Frame3", WindowTexts::SettingsParity, twipsRect(1800, 1680, 1695, 2175));
    Frame4 = makeFrame(this, "Frame4", WindowTexts::SettingsStopbits, twipsRect(3600, 1680, 1335, 2175));
    Frame5 = makeFrame(this, "Frame5", WindowTexts::SettingsHandshaking, twipsRect(120, 4080, 4815, 1455));

    // The captions that are numbers alone are the same in every language.
    const OptionSpec baud[] = {
        {QStringLiteral("1200 bps"), 120, 240, 1335},
        {QStringLiteral("2400 bps"), 120, 600, 1335},
        {QStringLiteral("9600 bps"), 120, 960, 1335},
        {QStringLiteral("14400 bps"), 1680, 240, 1335},
        {WindowTexts::Baudrate19200Default, 1680, 600, 1935},
        {QStringLiteral("38400 bps"), 1680, 960, 1335},
        {QStringLiteral("56000 bps"), 3480, 240, 1215},
        {QStringLiteral("57600 bps"), 3480, 600, 1215},
        {QStringLiteral("115200 bps"), 3480, 960, 1215},
    };
    // Each array's order fixes the indices that Form_Load() selects: here index 4 is the 8-bit
    // default.
    const OptionSpec data[] = {
        {QStringLiteral("4 bits"), 120, 360, 855},
        {QStringLiteral("5 bits"), 120, 720, 855},
        {QStringLiteral("6 bits"), 120, 1080, 855},
        {QStringLiteral("7 bits"), 120, 1440, 855},
        {WindowTexts::Databits8Default, 120, 1800, 1335},
    };
    const OptionSpec parity[] = {
        {WindowTexts::ParityNoneDefault, 120, 360, 1335},
        {WindowTexts::ParityOdd, 120, 720, 975},
        {WindowTexts::ParityEven, 120, 1080, 975},
        {WindowTexts::ParityMark, 120, 1440, 975},
        {WindowTexts::ParitySpace, 120, 1800, 975},
    };
    const OptionSpec stop[] = {
        {QStringLiteral("1"), 120, 360, 1335},
        {QStringLiteral("1.5"), 120, 720, 975},
        {WindowTexts::Stopbits2Default, 120, 1080, 1095},
    };
    // Index 2, the hardware entry, is the handshaking default that Form_Load() checks.
    const OptionSpec handshaking[] = {
        {WindowTexts::HandshakingOff, 120, 360, 3375},
        {WindowTexts::HandshakingSoftware, 120, 720, 3375},
        {WindowTexts::HandshakingHardwareDefault, 120, 1080, 3375},
    };
    // The baud rate buttons are taller (375) than those of the other four groups (255).
    optBaudrate = makeGroup(Frame1, "optBaudrate", baud, 375, this, &frmSetting::optBaudrate_Click);
    optDatabits = makeGroup(Frame2, "optDatabits", data, 255, this, &frmSetting::optDatabits_Click);
    optParity = makeGroup(Frame3, "optParity", parity, 255, this, &frmSetting::optParity_Click);
    optStopbits = makeGroup(Frame4, "optStopbits", stop, 255, this, &frmSetting::optStopbits_Click);
    optHandshaking = makeGroup(Frame5, "optHandshaking", handshaking, 255, this, &frmSetting::optHandshaking_Click);

    cmdLoaddefault = makeButton(this, "cmdLoaddefault", WindowTexts::SettingsLoadDefault, twipsRect(120, 5760, 1335, 615));
    cmdOK = makeButton(this, "cmdOK", WindowTexts::Ok, twipsRect(1800, 5760, 1455, 615));
    cmdCancel = makeButton(this, "cmdCancel", WindowTexts::SettingsCancel, twipsRect(3600, 5760, 1335, 615));
    connect(cmdOK, &QPushButton::clicked, this, &frmSetting::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetting::cmdCancel_Click);
    // "Load default" has no handler: pressing it changes nothing.

    QList<QWidget *> order;
    // Tab order runs through every option, group by group, then OK before "Load default" and
    // Cancel. With 9+5+5+3+3 options and 3 buttons, that makes 28 widgets chained by 27 calls.
    for (const OptionGroup *group : {&optBaudrate, &optDatabits, &optParity, &optStopbits, &optHandshaking})
        for (QRadioButton *option : *group)
            order << option;
    order << cmdOK << cmdLoaddefault << cmdCancel;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    Form_Load();
}

// Checks each group's default by index: stop bits 2 is "2", baud 4 is 19200, data bits 4 is 8
// bits, handshaking 2 is hardware, parity 0 is none. Each is the entry whose caption is a *Default
// text.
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
    // An index outside the group changes nothing: index 5 in the three stop-bit buttons leaves the
    // group as it was.
    if (index < 0 || index >= group.size())
        return;
    // The chosen button is checked before the others are cleared, so even a click that unchecked
    // it ends with it checked.
    group[index]->setChecked(true);
    for (int i = 0; i < group.size(); ++i) {
        if (i != index)
            group[i]->setChecked(false);
    }
}

// Returns the lowest checked index; -1 only when no button of the group is checked.
int frmSetting::selectedIndex(const OptionGroup &group)
{
    for (int i = 0; i < group.size(); ++i) {
        if (group[i]->isChecked())
            return i;
    }
    return -1;
}

// OK and Cancel both only hide the window; the choices stay on the buttons either way.
void frmSetting::cmdOK_Click() { hide(); }
void frmSetting::cmdCancel_Click() { hide(); }
// Each slot receives the index that makeGroup() bound to the clicked button and applies the group
// rule with it.
void frmSetting::optBaudrate_Click(qint16 index) { selectOption(optBaudrate, index); }
void frmSetting::optDatabits_Click(qint16 index) { selectOption(optDatabits, index); }
void frmSetting::optParity_Click(qint16 index) { selectOption(optParity, index); }
void frmSetting::optStopbits_Click(qint16 index) { selectOption(optStopbits, index); }
void frmSetting::optHandshaking_Click(qint16 index) { selectOption(optHandshaking, index); }
