/*
 * Builds the About window in code: a fixed-size window whose controls are placed in twips through
 * twipsSize, twipsRect and twips, with a scaled picture, centred plain-text labels, a rule and an
 * OK button. The constructor lays everything out, wires OK to cmdOK_Click and finishes by calling
 * Form_Load, which positions the window. OK, and Escape or Return through keyPressEvent, only hide
 * the window, while WA_DeleteOnClose makes a close from the title bar delete it.
 */
#include "AboutBox.h"

#include "widgets/Look.h"
#include "widgets/Icons.h"
#include "widgets/WindowTexts.h"
#include "widgets/Twips.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

frmAbout::frmAbout(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // A title-bar close deletes the widget; hide() from cmdOK_Click does not, so the object
    // outlives an OK.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(WindowTexts::AboutCaption);
    setWindowIcon(programIcon());
    // Fixed at 5280 by 6075 twips, converted to pixels by twipsSize, so the twips geometry below
    // always fits.
    setFixedSize(twipsSize(5280, 6075));
    setFont(msSansSerif(8.25));  // the default for controls that name no font

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(0, 0, 5295, 3375));
    Picture1->setPixmap(aboutPicture());
    // The pixmap is stretched to the label's 5295 by 3375 twips rectangle, whatever its own size.
    Picture1->setScaledContents(true);
    // Tab focus lets the picture take part in the tab order set below, so Tab moves between it and
    // OK.
    Picture1->setFocusPolicy(Qt::TabFocus);

    // Every text label is centred and plain text, so a '<' in any of the texts is shown as written
    // and not read as markup.
    auto label = [this](const char *name, const QString &text, QRect geometry) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(geometry);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    Label1 = label("Label1", WindowTexts::AboutMaker, twipsRect(120, 3600, 5055, 375));
    // Only the maker's line overrides the window's default font, at 12 points bold.
    Label1->setFont(msSansSerif(12, true));
    Label2 = label("Label2", WindowTexts::AboutAddress, twipsRect(120, 3960, 5055, 255));
    Label3 = label("Label3", WindowTexts::AboutPhone, twipsRect(120, 4200, 5055, 255));
    Label5 = label("Label5", WindowTexts::aboutWeb(WindowTexts::MakerWebAddress), twipsRect(120, 4440, 5055, 255));
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    // Width is 4920 - 240 = 4680 twips from x = 240; the height is 1 pixel, not twips, so the rule
    // stays one pixel thick.
    Line1->setGeometry(twips(240), twips(4800), twips(4920 - 240), 1);
    Label6 = label("Label6", WindowTexts::AboutVersion, twipsRect(120, 4920, 5055, 255));
    Label4 = label("Label4", WindowTexts::AboutCredits, twipsRect(120, 5160, 5055, 255));

    cmdOK = new QPushButton(WindowTexts::Ok, this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(2040, 5520, 1335, 495));
    // OK is kept from being the default so Return is not consumed by the button; keyPressEvent
    // handles it instead.
    cmdOK->setAutoDefault(false);
    cmdOK->setDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    QWidget::setTabOrder(Picture1, cmdOK);

    // Runs once, after every control exists.
    Form_Load();
}

void frmAbout::Form_Load()
{
    // With Qt::Window the widget is top-level, so this is a screen position of 4000 by 3500 twips.
    move(twips(4000), twips(3500));
}

void frmAbout::cmdOK_Click()
{
    hide();
}

void frmAbout::keyPressEvent(QKeyEvent *event)
{
    // OK is neither the default nor the cancel button, yet the box has no
    // other answer: Escape and Return close it as OK does.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only the bare key, or the keypad's Enter which carries KeypadModifier, closes the box;
        // Shift+Escape and the like fall through to QWidget.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            cmdOK_Click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
