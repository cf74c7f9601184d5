#pragma once
// Image files for the tests of every platform (built into testserve).

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A file of `size` bytes whose content shows any loss or reordering.
QString makeImageFile(const QTemporaryDir &dir, qint64 size, const QString &name = QStringLiteral("image.bin"));
QByteArray imageBytes(qint64 size);
