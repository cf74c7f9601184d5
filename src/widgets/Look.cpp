/*
 * Builds fonts with fallback family lists, sets a widget's text colour and styles group boxes so
 * the caption sits on the top border.
 */
#include "Look.h"

#include <QStringList>

QFont msSansSerif(double pointSize, bool bold)
{
    QFont f;
    // Qt tries the families in order, so a face that is not installed falls through to the next
    // one listed.
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

QFont arial(double pointSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(pointSize);
    return f;
}

#include <QPalette>
#include <QWidget>

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // Only the Active and Inactive groups get the colour, so the Disabled group keeps its greyed
    // text.
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    widget->setPalette(palette);
}

#include <QGroupBox>

void setFrameLook(QGroupBox *frame)
{
    // The top margin makes room for the title, which is placed in that margin.
    frame->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }"));
}
