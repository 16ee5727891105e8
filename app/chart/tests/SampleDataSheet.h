#pragma once

// The four stages of sample case 98 from a copy of the template, printed as
// the data sheet places them: one block per present stage at its slot.

#include "DataSheetPrint.h"
#include "Database.h"
#include "ADODBMain.h"
#include "PrintBasicModule.h"
#include "State.h"
#include "StageRecords.h"
#include "TestProgramFolder.h"
#include "RowDefinitions.h"

#include <QFile>

#include <algorithm>

namespace sheettest {

inline constexpr qint32 SampleCase = 98;
inline constexpr float SlotLeft = 12.0f;
inline float slotTop(int slot)
{
    return 26.5f + 63.0f * float(slot);
}

// The template as the member database in use, its row definitions read and
// the case's stages filled; false when any of it fails or a stage is absent.
inline bool loadSampleStages(const platform::TestProgramFolder &folder, const QString &templatePath,
    StageRecords &stages)
{
    const QString db = folder.file(QStringLiteral("Kolm-DB-123456.MDB"));
    if (!QFile::copy(templatePath, db))
        return false;
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gDataSource = QStringLiteral("Data Source=") + db;
    if (!readRowDefinitions())
        return false;
    ReadStageData(SampleCase, stages);
    return std::all_of(stages.begin(), stages.end(), [](const TStageData &s) { return s.nExist == -1; });
}

// The blocks on the printer page, as the data sheet draws them.
inline void printSampleBlocks(const StageRecords &stages)
{
    InitPrinter();
    for (int slot = 0; slot < StageSlotCount; ++slot) {
        if (stages[slot].nExist == -1)
            PrintExamDataBlock(SlotLeft, slotTop(slot), stages[slot]);
    }
}

} // namespace sheettest
