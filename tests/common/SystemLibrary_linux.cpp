// GNU libc, which every Linux program links.

#include "SystemLibrary.h"

SystemLibrary systemLibrary()
{
    return {QStringLiteral("libc.so.6"), "strlen", QStringLiteral("libflash-firmware-none.so.9"), false};
}

std::size_t lengthBy(AnyFunction function, const char *text)
{
    return reinterpret_cast<std::size_t (*)(const char *)>(function)(text);
}
