#pragma once

#include "Clock.h"
#include "Sound.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <cstring>
#include <functional>

namespace platform {

// A sound output for tests: devices as the test lists them, and a record of
// every sound started, with the time of the clock in use. A file plays only
// when it is a wave the real parser accepts, as with the real output.
class FakeSound : public SoundBackend
{
public:
    FakeSound() { setSoundBackend(this); }
    ~FakeSound() override { setSoundBackend(nullptr); }

    struct Played
    {
        QString path;
        QDateTime at;
        WaveFormat format;
    };

    QStringList outputs {QStringLiteral("Speakers (Test Audio)")};
    QStringList inputs {QStringLiteral("Microphone (Test Audio)")};
    QString defaultOutput = QStringLiteral("Speakers (Test Audio)");
    QString defaultInput = QStringLiteral("Microphone (Test Audio)");

    bool isOpen = false;
    QString openedOutput; // the description asked for; empty for the default
    QStringList openRequests; // every description asked for, in order
    int closes = 0;
    int stops = 0;
    QList<Played> played;
    // Runs inside play(), after the sound is recorded (to act while the player works).
    std::function<void(const QString &)> onPlay;

    QStringList outputDevices() const override { return outputs; }
    QStringList inputDevices() const override { return inputs; }
    QString defaultOutputDevice() const override { return defaultOutput; }
    QString defaultInputDevice() const override { return defaultInput; }

    bool openOutput(const QString &description) override
    {
        openRequests.append(description);
        isOpen = description.isEmpty() ? !defaultOutput.isEmpty() : outputs.contains(description);
        openedOutput = isOpen ? description : QString();
        return isOpen;
    }
    void closeOutput() override
    {
        ++closes;
        isOpen = false;
        openedOutput.clear();
    }
    bool play(const QString &path) override
    {
        WaveFormat format;
        if (!isOpen || !readWaveFormat(path, format))
            return false;
        played.append({path, clock().now(), format});
        if (onPlay)
            onPlay(path);
        return true;
    }
    void stop() override { ++stops; }

    QStringList playedPaths() const
    {
        QStringList paths;
        for (const Played &p : played)
            paths.append(p.path);
        return paths;
    }
};

// The bytes of a PCM wave file: a 44-byte header and dataBytes of silence.
// dataSizeField, when given, is written as the data chunk's length instead.
inline QByteArray makeWaveBytes(qint64 dataBytes, quint16 channels = 1, quint32 samplesPerSec = 22050,
    quint16 bitsPerSample = 16, qint64 dataSizeField = -1)
{
    const quint16 blockAlign = quint16(channels * bitsPerSample / 8);
    QByteArray bytes(44, '\0');
    char *h = bytes.data();
    memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + dataBytes), h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(channels, h + 22);
    qToLittleEndian<quint32>(samplesPerSec, h + 24);
    qToLittleEndian<quint32>(samplesPerSec * blockAlign, h + 28);
    qToLittleEndian<quint16>(blockAlign, h + 32);
    qToLittleEndian<quint16>(bitsPerSample, h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(dataSizeField < 0 ? dataBytes : dataSizeField), h + 40);
    bytes.append(QByteArray(dataBytes, '\0'));
    return bytes;
}

inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace platform
