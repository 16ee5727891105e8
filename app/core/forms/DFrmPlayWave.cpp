#include "DFrmPlayWave.h"

#include "Clock.h"
#include "Common.h"
#include "Sound.h"
#include "VbCompat.h"

#include <QTimer>

#include <cmath>
#include <limits>

DFrmPlayWave *DFrmPlayWave::s_loaded = nullptr;

namespace {

// The wait after an entry that does not sound, and the first tick after the
// queue was idle.
constexpr qint32 kShortWaitMs = 5;
// Room after each prompt before the next one starts.
constexpr qint32 kAfterSoundMs = 50;

} // namespace

DFrmPlayWave *DFrmPlayWave::Loaded()
{
    return s_loaded;
}

DFrmPlayWave &DFrmPlayWave::Load()
{
    if (!s_loaded) {
        s_loaded = new DFrmPlayWave();
        s_loaded->Form_Load();
    }
    return *s_loaded;
}

void DFrmPlayWave::Unload()
{
    if (!s_loaded)
        return;
    DFrmPlayWave *form = s_loaded;
    form->Form_Unload();
    s_loaded = nullptr;
    delete form;
}

DFrmPlayWave::DFrmPlayWave()
    : QWidget(nullptr)
    , TimerPlay(new QTimer(this))
{
    setObjectName(QStringLiteral("DFrmPlayWave"));
    connect(TimerPlay, &QTimer::timeout, this, &DFrmPlayWave::TimerPlay_Timer);
}

DFrmPlayWave::~DFrmPlayWave()
{
    TimerPlay->stop();
    if (bSoundReady)
        platform::sound().closeOutput();
    if (s_loaded == this)
        s_loaded = nullptr;
}

void DFrmPlayWave::Form_Load()
{
    // Never shown; kept off screen should anything show it.
    setAttribute(Qt::WA_DontShowOnScreen);
    move(x(), -2000 / 15);

    SetTimerInterval(0);
    szWaveFile.fill(QString());
    lWriteIndex = 0;
    lReadIndex = 0;
    lMaxIndex = kRingSize - 1;
    lWaveCount = 0;
    bBusy = false;

    SetDirectSound();
}

void DFrmPlayWave::Form_Unload()
{
    SetTimerInterval(0);
    platform::sound().stop();
    platform::sound().closeOutput();
    bSoundReady = false;
    platform::doEvents();
    // Gives the sound system a moment to let go of the device.
    platform::waitMs(500);
}

void DFrmPlayWave::SetDirectSound()
{
    if (ListMixerDevices(nPlayDevice, szPlayDevice, nRecDevice, szRecDevice) != 0 || nPlayDevice == 0) {
        // Without a playback device the player stays silent for the whole run.
        nPlayDevice = 0;
        return;
    }

    QString szDefaultPlay;
    QString szDefaultRec;
    GetDefaultSoundDevices(szDefaultPlay, szDefaultRec);

    platform::sound().closeOutput();
    bSoundReady = false;

    // The default device by its name; the system's own default when no
    // output description starts with it.
    QString szDeviceId;
    if (!szDefaultPlay.isEmpty()) {
        const QStringList outputs = platform::sound().outputDevices();
        for (const QString &description : outputs) {
            if (platform::vbTrim(description).left(szDefaultPlay.size()) == szDefaultPlay) {
                szDeviceId = description;
                break;
            }
        }
    }
    bSoundReady = platform::sound().openOutput(szDeviceId);
}

void DFrmPlayWave::StockWaveFile(const QString &szEntry)
{
    if (nPlayDevice == 0)
        return;
    if (lWaveCount < kMaxPending) {
        szWaveFile[lWriteIndex] = szEntry;
        lWriteIndex = lWriteIndex >= lMaxIndex ? 0 : lWriteIndex + 1;
        ++lWaveCount;
    }
    if (TimerInterval() == 0)
        SetTimerInterval(kShortWaitMs);
}

void DFrmPlayWave::ClearWaveFile()
{
    SetTimerInterval(0);
    szWaveFile.fill(QString());
    lWriteIndex = 0;
    lReadIndex = 0;
    lWaveCount = 0;
    lMaxIndex = kRingSize - 1;
    bBusy = false;
    if (bSoundReady)
        platform::sound().stop();
}

qint32 DFrmPlayWave::TimerInterval() const
{
    return TimerPlay->isActive() ? TimerPlay->interval() : 0;
}

void DFrmPlayWave::SetTimerInterval(qint32 ms)
{
    // As with a form timer: 0 stops it, any other interval starts counting anew.
    if (ms <= 0)
        TimerPlay->stop();
    else
        TimerPlay->start(ms);
}

void DFrmPlayWave::TimerPlay_Timer()
{
    PlayNextWave();
}

void DFrmPlayWave::PlayNextWave()
{
    // A tick that comes while an entry is being started (from the message
    // processing below) leaves it alone.
    if (nPlayDevice == 0 || bBusy)
        return;
    bBusy = true;

    if (lWaveCount <= 0) {
        // The queue has run empty: the timer rests until the next entry.
        SetTimerInterval(0);
        bBusy = false;
        return;
    }
    platform::doEvents();
    // Emptied meanwhile (ClearWaveFile): nothing is left to take.
    if (lWaveCount <= 0) {
        lWaveCount = 0;
        SetTimerInterval(0);
        bBusy = false;
        return;
    }

    const QString szEntry = szWaveFile[lReadIndex];
    qint32 lWait = kShortWaitMs;
    if (szEntry.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) {
        const qint32 lSize = GetFileSize(szEntry);
        platform::WaveFormat format;
        if (lSize > 0 && bSoundReady && platform::readWaveFormat(szEntry, format)) {
            // The whole file, header included, at the wave's byte rate.
            try {
                const qint64 ms = qint64(platform::cLng(std::fabs(double(lSize) * 1000.0 / format.avgBytesPerSec)));
                lWait = qint32(qMin<qint64>(ms + kAfterSoundMs, std::numeric_limits<qint32>::max()));
            } catch (const platform::VbError &) {
                lWait = kShortWaitMs;
            }
            platform::sound().play(szEntry);
        }
    } else if (platform::isNumeric(szEntry)) {
        try {
            lWait = platform::cLng(platform::toNumber(szEntry).value_or(kShortWaitMs));
        } catch (const platform::VbError &) {
            lWait = kShortWaitMs;
        }
        // A pause of nothing would stop the timer with entries still waiting.
        if (lWait < 1)
            lWait = 1;
    }

    szWaveFile[lReadIndex].clear();
    lReadIndex = lReadIndex >= lMaxIndex ? 0 : lReadIndex + 1;
    --lWaveCount;

    SetTimerInterval(lWait);
    platform::doEvents();
    bBusy = false;
}
