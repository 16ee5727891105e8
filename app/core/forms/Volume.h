#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The sound devices of the machine, by name: the playback and recording
// devices and the ones the system uses by default.

// Room for the device names of one kind; devices beyond it are not listed.
using SoundDeviceList = std::array<QString, 21>;

// Lists the playback devices and the recording devices (trimmed names from
// index 0). 0, or -1 when neither kind has a device.
qint16 ListMixerDevices(
    qint16 &nPlayCount, SoundDeviceList &szPlayDevice, qint16 &nRecCount, SoundDeviceList &szRecDevice);

// Names of the default playback and recording devices. 0, or -1 when one of
// them cannot be found (its name is left empty).
qint16 GetDefaultSoundDevices(QString &szPlayDevice, QString &szRecDevice);
