/*
 * Builds repeatable test content from a shift-and-xor sequence and writes it into files in a
 * temporary folder, so a given size always yields the same bytes.
 */
#include "TestImages.h"

#include <QFile>

QByteArray imageBytes(qint64 size)
{
    QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
    // Position-dependent bytes, so a lost, doubled or swapped chunk shows.
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // XORing in i / 200 changes each 200-byte run differently; for example, bytes 400 to 599
        // carry 2, so a moved chunk no longer matches.
        bytes[static_cast<int>(i)] = static_cast<char>(x ^ static_cast<quint32>(i / 200));
    }
    return bytes;
}

QString makeImageFile(const QTemporaryDir &dir, qint64 size, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(imageBytes(size));
    return path;
}
