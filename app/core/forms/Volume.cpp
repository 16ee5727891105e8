/*
 * Fills fixed-size lists with the trimmed names of the sound devices and looks up the default
 * ones, taking both from platform::sound().
 */
#include "Volume.h"

#include "Sound.h"
#include "VbCompat.h"

namespace {

qint16 fillList(const QStringList &names, SoundDeviceList &list)
{
    qint16 count = 0;
    for (const QString &name : names) {
        // Names from the 22nd on are dropped, and the count returned never exceeds the 21 slots.
        if (count >= qint16(list.size()))
            break;
        list[count++] = platform::vbTrim(name);
    }
    return count;
}

} // namespace

qint16 ListMixerDevices(
    qint16 &nPlayCount, SoundDeviceList &szPlayDevice, qint16 &nRecCount, SoundDeviceList &szRecDevice)
{
    // Emptied first, so that slots beyond the new count hold no names from an earlier call.
    szPlayDevice.fill(QString());
    szRecDevice.fill(QString());
    nPlayCount = fillList(platform::sound().outputDevices(), szPlayDevice);
    nRecCount = fillList(platform::sound().inputDevices(), szRecDevice);
    // One kind is enough for 0, so a caller that needs playback has to check nPlayCount as well.
    return (nPlayCount == 0 && nRecCount == 0) ? -1 : 0;
}

qint16 GetDefaultSoundDevices(QString &szPlayDevice, QString &szRecDevice)
{
    // The system names its default devices itself; there is no per-version
    // lookup to do.
    szPlayDevice = platform::vbTrim(platform::sound().defaultOutputDevice());
    szRecDevice = platform::vbTrim(platform::sound().defaultInputDevice());
    return (szPlayDevice.isEmpty() || szRecDevice.isEmpty()) ? -1 : 0;
}
