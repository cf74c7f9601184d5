#pragma once
// The firmware file chosen in the window.

#include "common/NativePath.h"

namespace FileProcess {

// Full path of the selected firmware file, as the file system names it;
// written only by the file selection.
extern NativePath FilePath;

}  // namespace FileProcess
