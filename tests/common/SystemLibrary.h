#pragma once
// What the test of run-time libraries binds on each platform, one half per
// platform (SystemLibrary_linux.cpp, SystemLibrary_win.cpp): a library that
// every computer of the platform has, a function of it that counts the
// bytes of a C string, and a library that no computer has.

#include <QString>

#include <cstddef>

struct SystemLibrary
{
    QString name;                  // libc.so.6, kernel32.dll
    const char *lengthFunction;    // strlen, lstrlenA
    QString nowhere;               // a file name no system has
    bool tellsMissingFileApart;    // whether the system says "no such file" apart from other reasons
};

SystemLibrary systemLibrary();

// Calls the length function, bound as `function`, on `text` (its type is
// the platform's own).
using AnyFunction = void (*)();
std::size_t lengthBy(AnyFunction function, const char *text);
