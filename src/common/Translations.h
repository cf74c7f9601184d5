#pragma once
// The operator's language: the programs show their texts in the language
// the system names (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) where a catalogue
// for it exists, and in English otherwise.

#include <QString>

namespace Translations {

// Where the catalogues are, beside the program: share/flash-firmware/
// translations above the folder of the program file, in the installed
// package (/usr/bin) and in the build tree (build/bin) alike.
QString catalogueFolder();

// Loads the catalogue of the system's language into the running
// application, and with it that language's number form (common/Formats).
// Call it once, right after the application is made.
void install();

}  // namespace Translations
