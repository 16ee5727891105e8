/*
 * Walks the chunks of a RIFF file to fill a WaveFormat, and plays such files through one
 * QSoundEffect at a time. openOutput picks the device that play later uses, so play returns false
 * until an open has succeeded. play accepts a file only after readWaveFormat has, then replaces
 * the previous effect. Callers reach the backend through sound(), which prefers the one given to
 * setSoundBackend.
 */
#include "Sound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

#include <cstring>

namespace platform {

namespace {

// A short read counts as a failure, just like a read error (-1).
bool readExactly(QIODevice &device, char *buffer, qint64 size)
{
    return device.read(buffer, size) == size;
}

} // namespace

bool readWaveFormat(QIODevice &device, WaveFormat &format)
{
    format = WaveFormat();
    char riff[12];
    if (!readExactly(device, riff, 12) || memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
        return false;

    const qint64 fileEnd = device.size();
    bool haveFormat = false;
    bool haveData = false;
    // Stops as soon as both chunks are known, in whichever order they come; chunks of other kinds
    // are skipped by their size.
    while (!(haveFormat && haveData)) {
        char header[8];
        if (!readExactly(device, header, 8))
            break;
        const quint32 size = qFromLittleEndian<quint32>(header + 4);
        const qint64 start = device.pos();
        if (memcmp(header, "fmt ", 4) == 0) {
            // Only the 16 common bytes are read. A longer block, say 18 bytes starting at 20, is
            // still passed whole, because the next position (38) is counted from start.
            char block[16];
            if (size < 16 || !readExactly(device, block, 16))
                return false;
            format.formatTag = qFromLittleEndian<quint16>(block);
            format.channels = qFromLittleEndian<quint16>(block + 2);
            format.samplesPerSec = qFromLittleEndian<quint32>(block + 4);
            format.avgBytesPerSec = qFromLittleEndian<quint32>(block + 8);
            format.blockAlign = qFromLittleEndian<quint16>(block + 12);
            format.bitsPerSample = qFromLittleEndian<quint16>(block + 14);
            haveFormat = true;
        } else if (memcmp(header, "data", 4) == 0) {
            // With samples from byte 44 of a 1044-byte file and a claimed size of 0xFFFFFFFF,
            // dataLength becomes 1000.
            format.dataOffset = start;
            // Recorders that stream write a placeholder length; the file decides.
            format.dataLength = qMin<qint64>(size, qMax<qint64>(0, fileEnd - start));
            haveData = true;
        }
        // Chunks are padded to an even length.
        const qint64 next = start + qint64(size) + (size & 1);
        // The sum is 64-bit, so a huge claimed size cannot wrap round to an earlier position.
        // Running past the end only ends the walk: a last data chunk cut short still counts if the
        // format came before it.
        if (next > fileEnd || !device.seek(next))
            break;
    }
    return haveFormat && haveData && format.channels > 0 && format.avgBytesPerSec > 0;
}

bool readWaveFormat(const QString &path, WaveFormat &format)
{
    // Reset here too, since a file that cannot be opened never reaches the other overload.
    format = WaveFormat();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    return readWaveFormat(file, format);
}

// ---- SystemSound ---------------------------------------------------------------

struct SystemSound::Private
{
    QAudioDevice device;
    bool open = false;
    // Owned by the application object, so that it goes before Qt Multimedia does.
    QPointer<QSoundEffect> effect;

    // Deleting the effect clears the QPointer, as does its deletion by the application object, so
    // a repeated call does nothing.
    void release()
    {
        if (effect) {
            effect->stop();
            delete effect.data();
        }
    }
};

SystemSound::SystemSound()
    : d(std::make_unique<Private>())
{
}

SystemSound::~SystemSound()
{
    d->release();
}

static QStringList descriptions(const QList<QAudioDevice> &devices)
{
    QStringList names;
    for (const QAudioDevice &device : devices)
        names.append(device.description());
    return names;
}

QStringList SystemSound::outputDevices() const
{
    return descriptions(QMediaDevices::audioOutputs());
}

QStringList SystemSound::inputDevices() const
{
    return descriptions(QMediaDevices::audioInputs());
}

QString SystemSound::defaultOutputDevice() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return device.isNull() ? QString() : device.description();
}

QString SystemSound::defaultInputDevice() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    return device.isNull() ? QString() : device.description();
}

bool SystemSound::openOutput(const QString &description)
{
    // Closing comes first, so a failed open leaves no output open and the old sound ended.
    closeOutput();
    QAudioDevice chosen;
    if (description.isEmpty()) {
        chosen = QMediaDevices::defaultAudioOutput();
    } else {
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        for (const QAudioDevice &device : outputs) {
            // Where several devices share a description, the first one listed is taken.
            if (device.description() == description) {
                chosen = device;
                break;
            }
        }
    }
    if (chosen.isNull())
        return false;
    d->device = chosen;
    d->open = true;
    return true;
}

void SystemSound::closeOutput()
{
    d->release();
    d->device = QAudioDevice();
    d->open = false;
}

bool SystemSound::play(const QString &path)
{
    // A machine without any output device stays silent.
    if (!d->open || QMediaDevices::defaultAudioOutput().isNull() || !QCoreApplication::instance())
        return false;
    // Serves only as a check; a rejected file leaves the earlier sound playing, because the
    // release comes after it.
    WaveFormat format;
    if (!readWaveFormat(path, format))
        return false;
    d->release();
    d->effect = new QSoundEffect(d->device, QCoreApplication::instance());
    d->effect->setLoopCount(1);
    d->effect->setSource(QUrl::fromLocalFile(path));
    // Starts once the file is loaded; nothing here waits for it.
    d->effect->play();
    return true;
}

void SystemSound::stop()
{
    // The effect itself is kept until the next play, close or destruction.
    if (d->effect)
        d->effect->stop();
}

// ---- The backend in use -------------------------------------------------------

namespace {
SoundBackend *g_backend = nullptr;
} // namespace

SoundBackend &sound()
{
    if (g_backend)
        return *g_backend;
    // Built on the first call that finds no backend set, then kept for later ones.
    static SystemSound systemSound;
    return systemSound;
}

void setSoundBackend(SoundBackend *backend)
{
    g_backend = backend;
}

} // namespace platform
