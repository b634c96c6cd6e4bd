#pragma once
#include <QFile>
#include <QIODevice>

namespace rb::gui {

// The sound of a WAV file as a read-only stream: the bytes of its data chunk and nothing else,
// for a sound output to pull from.
class WaveDataDevice : public QIODevice {
public:
    WaveDataDevice(const QString& path, qint64 offset, qint64 bytes, QObject* parent = nullptr);
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read >= m_bytes && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile m_file;
    qint64 m_offset;
    qint64 m_bytes;
    qint64 m_read = 0;
};

} // namespace rb::gui
