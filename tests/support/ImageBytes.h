#pragma once
// The bytes of a test image, shared by the tests of every platform.

#include <QByteArray>

// `size` bytes whose content shows any loss or reordering.
QByteArray imageBytes(qint64 size);
