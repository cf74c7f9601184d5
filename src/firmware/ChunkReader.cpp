#include "ChunkReader.h"

#include "common/Texts.h"

#include <algorithm>
#include <cstring>

void ChunkReader::open(const QByteArray &image)
{
    close();
    m_error.clear();
    m_changed = false;
    m_image = image;
    m_limit = image.size();
    m_position = 0;
    m_atEnd = m_image.isEmpty();
}

bool ChunkReader::open(const NativePath &path, const FileIdentity &checked, qint64 limit)
{
    close();
    m_error.clear();
    m_changed = false;
    m_fromFile = true;
    m_limit = limit;
    m_position = 0;
    // Unbuffered: each chunk is read from the file as it is now, and looked
    // at right after. The file may have been replaced since the check, so
    // it is checked to be a regular file again.
    qint64 length = 0;
    if (!openRegularFile(path, m_file, length, m_error)) {
        m_atEnd = true;
        return false;
    }
    m_identity = checked.isValid() ? checked : identityOf(m_file);
    if (!stillAsChecked()) {
        m_file.close();
        m_atEnd = true;
        return false;
    }
    if (m_limit < 0)
        m_limit = m_identity.size;
    m_atEnd = m_limit <= 0;
    return true;
}

bool ChunkReader::stillAsChecked()
{
    if (identityOf(m_file) == m_identity)
        return true;
    m_changed = true;
    m_error = Texts::FileChangedSinceCheck;
    return false;
}

bool ChunkReader::atEnd() const
{
    return m_atEnd;
}

bool ChunkReader::read(QByteArray &chunk)
{
    const qint64 wanted = std::min<qint64>(ChunkSize, m_limit - m_position);
    if (!m_fromFile) {
        // Into the caller's buffer: nothing is allocated while nobody else
        // holds it.
        const int n = static_cast<int>(std::max<qint64>(0, wanted));
        chunk.resize(n);
        if (n > 0)
            std::memcpy(chunk.data(), m_image.constData() + m_position, static_cast<size_t>(n));
        m_position += n;
        m_atEnd = m_position >= m_limit;
        return true;
    }
    chunk.resize(static_cast<int>(std::max<qint64>(0, wanted)));
    const qint64 n = chunk.isEmpty() ? 0 : m_file.read(chunk.data(), chunk.size());
    if (n < 0) {
        chunk.clear();
        m_error = m_file.errorString();
        m_atEnd = true;
        return false;
    }
    // Looked at after reading: a change that came before or during the read
    // shows here, so bytes of a changed file never go out.
    if (!stillAsChecked()) {
        chunk.clear();
        m_atEnd = true;
        return false;
    }
    chunk.resize(static_cast<int>(n));
    m_position += n;
    m_atEnd = n == 0 || m_position >= m_limit;
    return true;
}

void ChunkReader::close()
{
    m_file.close();
    m_image.clear();
    m_fromFile = false;
    m_atEnd = true;
}
