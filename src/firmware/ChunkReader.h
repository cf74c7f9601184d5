#pragma once
// Reads the firmware file front to back, one chunk at a time.

#include "firmware/NativePath.h"

#include <QByteArray>
#include <QFile>
#include <QString>

constexpr int ChunkSize = 200;

class ChunkReader
{
public:
    // Opens the file for reading if it is a regular file; false with error()
    // set when it cannot.
    bool open(const NativePath &path);
    bool atEnd() const;
    // The next up to ChunkSize bytes; false with error() set on a read error.
    bool read(QByteArray &chunk);
    void close();
    QString error() const { return m_error; }

private:
    QFile m_file;
    QString m_error;
    bool m_atEnd = true;
};
