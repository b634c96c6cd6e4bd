/*
 * Presents a byte range of a file as a read-only sequential device.
 */
#include "WaveDataDevice.h"

namespace rb::gui {

WaveDataDevice::WaveDataDevice(const QString& path, qint64 offset, qint64 bytes, QObject* parent)
    : QIODevice(parent), m_file(path), m_offset(offset), m_bytes(bytes) {}

bool WaveDataDevice::open(OpenMode mode) {
    // The file is positioned at the data before the device reports itself open; a failed open or
    // seek leaves the device closed.
    if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_offset)) return false;
    m_read = 0;
    return QIODevice::open(mode | QIODevice::ReadOnly);
}

void WaveDataDevice::close() {
    m_file.close();
    QIODevice::close();
}

qint64 WaveDataDevice::readData(char* data, qint64 maxSize) {
    // Reads stop at the declared length: with 1000 bytes declared and 900 read, a 4096-byte
    // request gets 100.
    const qint64 want = qMin(maxSize, m_bytes - m_read);
    if (want <= 0) return 0;
    const qint64 got = m_file.read(data, want);
    if (got <= 0) {
        // The file got shorter since its header was read: it ends here.
        m_bytes = m_read;
        return 0;
    }
    m_read += got;
    return got;
}

} // namespace rb::gui
