#pragma once
#include <QString>

// The programming animation: "Flash memory is programming! Please wait"
// followed by k dots and 6 - k blanks (46 characters for every k).
QString programmingText(int dots);

// The text that follows `current`: 1 -> 2 -> ... -> 6 -> 0 dots, and the
// 1-dot text after any other text.
QString nextProgrammingText(const QString &current);
