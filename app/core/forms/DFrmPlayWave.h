#pragma once

#include "Volume.h"

#include <QWidget>

#include <array>

class QTimer;

// The hidden voice player. Prompts are queued and played one after another,
// each given its whole length before the next one starts, so fast typing
// never cuts a prompt off and never blocks the user interface. One player is
// loaded at start-up and stays for the whole run; it is never shown.
//
// A queue entry is the full path of a wave file (ending in ".wav", any case)
// or a number, a pause in milliseconds. Anything else passes in 5 ms.
class DFrmPlayWave : public QWidget
{
    Q_OBJECT

public:
    // The ring holds one slot more than may be pending, so the write index
    // never catches up with the read index.
    static constexpr int kRingSize = 101;
    static constexpr qint32 kMaxPending = 100;

    // The player of the run, nullptr while it is not loaded.
    static DFrmPlayWave *Loaded();
    // Loads the player (hidden) unless it is loaded already.
    static DFrmPlayWave &Load();
    // Unloads the player: stops and releases its sound, then waits 500 ms.
    static void Unload();

    ~DFrmPlayWave() override;

    // Appends one entry. Nothing happens when set-up found no playback device;
    // with 100 entries pending the entry is dropped.
    void StockWaveFile(const QString &szEntry);
    // Chooses the playback device (the system's default one) and opens it.
    void SetDirectSound();
    // Stops and empties the queue and stops the current sound.
    void ClearWaveFile();

    // The timer's interval in milliseconds, 0 while it is stopped.
    qint32 TimerInterval() const;
    const std::array<QString, kRingSize> &WaveQueue() const { return szWaveFile; }
    qint32 WriteIndex() const { return lWriteIndex; }
    qint32 ReadIndex() const { return lReadIndex; }
    qint32 MaxIndex() const { return lMaxIndex; }
    qint32 WaveCount() const { return lWaveCount; }
    bool IsBusy() const { return bBusy; }
    bool IsSoundReady() const { return bSoundReady; }
    qint16 PlayDeviceCount() const { return nPlayDevice; }
    qint16 RecDeviceCount() const { return nRecDevice; }
    const SoundDeviceList &PlayDevices() const { return szPlayDevice; }
    const SoundDeviceList &RecDevices() const { return szRecDevice; }

public slots:
    // One tick of the play timer: starts the next entry.
    void TimerPlay_Timer();

private:
    DFrmPlayWave();
    void Form_Load();
    void Form_Unload();
    void PlayNextWave();
    void SetTimerInterval(qint32 ms);

    QTimer *TimerPlay = nullptr;

    std::array<QString, kRingSize> szWaveFile;
    qint32 lWriteIndex = 0;
    qint32 lReadIndex = 0;
    qint32 lMaxIndex = kRingSize - 1;
    qint32 lWaveCount = 0;
    bool bBusy = false;

    qint16 nPlayDevice = 0;
    SoundDeviceList szPlayDevice;
    qint16 nRecDevice = 0;
    SoundDeviceList szRecDevice;
    // An output device is open: wave entries can sound.
    bool bSoundReady = false;

    static DFrmPlayWave *s_loaded;
};
