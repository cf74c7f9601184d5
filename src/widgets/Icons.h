/*
 * Declares the builders of the program icon and the About box picture.
 */
#pragma once
#include <QIcon>
#include <QPixmap>

QIcon programIcon();
QPixmap aboutPicture();
