/*
 * Builds the program icon and About picture from bundled Qt resources.
 */
#include "Icons.h"

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/program-icon.png"));
}

QPixmap aboutPicture()
{
    return QPixmap(QStringLiteral(":/about-picture.png"));
}
