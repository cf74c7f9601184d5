#pragma once
// Window geometry is given in twips; 15 twips are one device-independent
// pixel. Qt's high-DPI scaling maps those pixels onto the screen.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

inline int twips(int t) { return static_cast<int>(std::lround(t / 15.0)); }
inline int toTwips(int pixels) { return pixels * 15; }
inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
inline QSize twipsSize(int width, int height) { return QSize(twips(width), twips(height)); }
inline QPoint twipsPoint(int left, int top) { return QPoint(twips(left), twips(top)); }
