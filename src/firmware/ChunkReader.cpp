#include "ChunkReader.h"

#include "RegularFile.h"

bool ChunkReader::open(const NativePath &path)
{
    m_file.close();
    m_error.clear();
    // Unbuffered: each chunk is read from the file as it is now, not from a
    // copy read ahead earlier. The file may have been replaced since the
    // check, so it is checked to be a regular file again.
    qint64 length = 0;
    if (!openRegularFile(path, m_file, length, m_error)) {
        m_atEnd = true;
        return false;
    }
    m_atEnd = m_file.atEnd();
    return true;
}

bool ChunkReader::atEnd() const
{
    return m_atEnd;
}

bool ChunkReader::read(QByteArray &chunk)
{
    chunk.resize(ChunkSize);
    const qint64 n = m_file.read(chunk.data(), ChunkSize);
    if (n < 0) {
        chunk.clear();
        m_error = m_file.errorString();
        m_atEnd = true;
        return false;
    }
    chunk.resize(static_cast<int>(n));
    m_atEnd = n == 0 || m_file.atEnd();
    return true;
}

void ChunkReader::close()
{
    m_file.close();
    m_atEnd = true;
}
