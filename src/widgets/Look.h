#pragma once
// The look of the windows: fonts with their stand-ins, text colours, frames.
#include <QFont>

// The fonts the windows name, with metric-compatible stand-ins where the
// named face is not installed.
QFont msSansSerif(double pointSize, bool bold = false);
QFont arial(double pointSize);

class QWidget;
class QColor;
// The text colour of an enabled control; a disabled one keeps the greyed look.
void setTextColour(QWidget *widget, const QColor &colour);

class QGroupBox;
// A frame whose caption sits on its top border, leaving the inside free for
// the controls placed in it. Being styled, the frame does not pass its
// window's font on to the controls in it: give them the font themselves.
void setFrameLook(QGroupBox *frame);
