#pragma once
// Hands out the firmware image front to back, one chunk at a time: from the
// image held in memory since the check, or, for a file of another size, from
// the file itself, which must stay as it was checked.

#include "common/NativePath.h"
#include "firmware/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

constexpr int ChunkSize = 200;

class ChunkReader
{
public:
    // Hands out `image`.
    void open(const QByteArray &image);
    // Reads the regular file `path`, at most `limit` bytes (all of it when
    // negative). With a valid `checked` identity the file must be that
    // file, unchanged, now and at every chunk; without one it must stay as
    // it is when opened. False with error() set when it cannot be read or
    // has changed already.
    bool open(const NativePath &path, const FileIdentity &checked = {}, qint64 limit = -1);
    bool atEnd() const;
    // The next up to ChunkSize bytes; false with error() set on a read
    // error or when the file changed (then changed() is true and the chunk
    // is dropped: nothing read after a change is handed out).
    bool read(QByteArray &chunk);
    void close();
    QString error() const { return m_error; }
    bool changed() const { return m_changed; }

private:
    bool stillAsChecked();

    QByteArray m_image;
    bool m_fromFile = false;
    QFile m_file;
    FileIdentity m_identity;
    qint64 m_limit = 0;
    qint64 m_position = 0;
    QString m_error;
    bool m_changed = false;
    bool m_atEnd = true;
};
