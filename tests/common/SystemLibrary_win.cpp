// kernel32.dll, which every Windows process has loaded.

#include "SystemLibrary.h"

#include <windows.h>

SystemLibrary systemLibrary()
{
    return {QStringLiteral("kernel32.dll"), "lstrlenA", QStringLiteral("flash-firmware-none.dll"), true};
}

std::size_t lengthBy(AnyFunction function, const char *text)
{
    return std::size_t(reinterpret_cast<int(WINAPI *)(LPCSTR)>(function)(text));
}
