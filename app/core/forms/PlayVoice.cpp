#include "PlayVoice.h"

#include "DFrmPlayWave.h"
#include "ProgramFolder.h"
#include "State.h"

void PlayVoice(const QString &szFileName)
{
    if (!gVoiceOn)
        return;
    // An empty name stays empty: it only holds the queue for a moment.
    const QString path = szFileName.isEmpty() ? QString() : platform::appFile(QStringLiteral("\\wave\\") + szFileName);
    DFrmPlayWave::Load().StockWaveFile(path);
}
