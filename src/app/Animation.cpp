/*
 * Builds the programming animation's text, a fixed message plus dots padded with blanks to one
 * width, and steps it.
 */
#include "Animation.h"

#include "widgets/WindowTexts.h"

QString programmingText(int dots)
{
    return WindowTexts::ProgrammingText + QString(dots, QLatin1Char('.')) + QString(6 - dots, QLatin1Char(' '));
}

QString nextProgrammingText(const QString &current)
{
    for (int k = 1; k <= 6; ++k) {
        if (current == programmingText(k))
            return programmingText((k + 1) % 7);
    }
    return programmingText(1);
}
