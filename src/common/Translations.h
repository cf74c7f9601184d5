#pragma once
// The operator's language: the programs show their texts in the language
// the system names (on Linux LANGUAGE, LC_ALL, LC_MESSAGES, LANG; on
// Windows the user's display language) where a catalogue for it exists,
// and in English otherwise.

#include <QString>

namespace Translations {

// Where the catalogues are, beside the program: on Linux share/flash-firmware/
// translations above the folder of the program file, in the installed
// package (/usr/bin) and in the build tree (build/bin) alike; on Windows
// the translations folder inside the program's folder.
QString catalogueFolder();

// Whether the system asks for the program's own English whatever language
// is named: the C locale on Linux. Never on Windows, where the user's
// display language alone decides.
bool messagesInC();

// Loads the catalogue of the system's language into the running
// application, and with it that language's number form (common/Formats).
// Call it once, right after the application is made.
void install();

}  // namespace Translations
