#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QIODevice;

namespace platform {

// The format block and the sample data of a wave file, as its RIFF header
// tells them.
struct WaveFormat
{
    quint16 formatTag = 0; // 1 = PCM
    quint16 channels = 0;
    quint32 samplesPerSec = 0;
    quint32 avgBytesPerSec = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    qint64 dataOffset = 0; // where the samples start in the file
    qint64 dataLength = 0; // bytes of samples present (a header that claims more is cut to the file)

    // Playing time of the samples in milliseconds.
    double durationMs() const { return avgBytesPerSec ? dataLength * 1000.0 / avgBytesPerSec : 0.0; }
};

// Reads a RIFF "WAVE" header: the "fmt " and "data" chunks, in any order and
// with any other chunks between them. False when the bytes are not a wave
// that can be played (no format or data chunk, no channels, no byte rate).
bool readWaveFormat(QIODevice &device, WaveFormat &format);
bool readWaveFormat(const QString &path, WaveFormat &format);

// The sound output of the programs: the playback and recording devices by
// description, one open output, and wave files played once on it. Playing
// never waits for the end of a sound.
class SoundBackend
{
public:
    virtual ~SoundBackend() = default;
    virtual QStringList outputDevices() const = 0;
    virtual QStringList inputDevices() const = 0;
    // Descriptions of the devices the system uses by default; empty when none.
    virtual QString defaultOutputDevice() const = 0;
    virtual QString defaultInputDevice() const = 0;
    // Opens the output with this description, the default output when empty.
    // False when there is no such output.
    virtual bool openOutput(const QString &description) = 0;
    virtual void closeOutput() = 0;
    // Starts the wave file once from its start on the open output, replacing
    // the sound played before. False (and silence) when no output is open or
    // the file is not a playable wave.
    virtual bool play(const QString &path) = 0;
    // Stops the sound played last.
    virtual void stop() = 0;
};

// Qt Multimedia's devices and QSoundEffect. With no output device it stays silent.
class SystemSound : public SoundBackend
{
public:
    SystemSound();
    ~SystemSound() override;

    QStringList outputDevices() const override;
    QStringList inputDevices() const override;
    QString defaultOutputDevice() const override;
    QString defaultInputDevice() const override;
    bool openOutput(const QString &description) override;
    void closeOutput() override;
    bool play(const QString &path) override;
    void stop() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The sound output in use; a SystemSound unless a test set another.
SoundBackend &sound();
// Sets the sound output in use (nullptr restores the system one). Not owned.
void setSoundBackend(SoundBackend *backend);

} // namespace platform
