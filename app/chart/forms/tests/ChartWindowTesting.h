#pragma once

// What the chart window tests share: a program folder of the case's own, the
// lookup tables and row definitions the window reads, stage records filled
// directly, and strips that record what is drawn on them.

#include "ChartStrip.h"
#include "DFrmChartDR.h"
#include "RecordingCanvas.h"
#include "RowDefinitions.h"
#include "State.h"
#include "TestProgramFolder.h"

#include <QImage>
#include <QLabel>
#include <QList>

#include <memory>

Q_DECLARE_METATYPE(StageRecords)

namespace charttest {

// The PPD row's classes (below 4, 4-5, 6 and deeper) and the furcation row's
// colours, as the template holds them for the first and third entry rows.
inline void makeRowDefinitions()
{
    for (auto &kind : gSubExam)
        kind = std::make_unique<CSubExam>();
    gSubExam[0]->setGradationPart(0, 1);
    gSubExam[0]->setGradationPart(1, 4);
    gSubExam[0]->setGradationPart(2, 6);
    for (int i = 0; i < 3; ++i)
        gSubExam[2]->setGradationPart(i, 11 + i);
    for (int i = 0; i < 4; ++i) {
        gSubExam[2]->setBrightness(i, 0x101010 * (i + 1));
        gSubExam[2]->setValueColor(i, 0x0000F0 + i);
    }
}

inline void releaseRowDefinitions()
{
    for (auto &kind : gSubExam)
        kind.reset();
}

// A program folder, the lookup tables and the row definitions for as long as
// it lives.
struct ChartFixture
{
    ChartFixture()
    {
        InitToothImageNames();
        InitFurcationKinds();
        makeRowDefinitions();
        gCountImplants = 0;
    }
    ~ChartFixture()
    {
        releaseRowDefinitions();
        gCountImplants = 0;
    }
    platform::TestProgramFolder folder;
};

inline TStageData presentStage()
{
    TStageData stage;
    stage.nExist = -1;
    stage.dExamDate = QDateTime(QDate(2023, 4, 10), QTime(0, 0));
    stage.szCommentDR = QStringLiteral("初診時");
    return stage;
}

// Present slots, every value empty.
inline StageRecords withSlots(std::initializer_list<int> slotList)
{
    StageRecords records;
    for (int slot : slotList)
        records[slot] = presentStage();
    return records;
}

// How many pixels of the image have the colour.
inline int countColor(const QImage &image, QRgb color)
{
    int n = 0;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            n += line[x] == color;
    }
    return n;
}

// The eight strips draw on recording canvases; their recordings, by strip.
inline std::array<platform::RecordingCanvas *, 8> recordStrips(DFrmChartDR &window)
{
    std::array<platform::RecordingCanvas *, 8> canvases {};
    for (int i = 0; i < 8; ++i) {
        auto canvas = std::make_unique<platform::RecordingCanvas>();
        // A strip of 8175 x 1425 twips.
        canvas->area = QSizeF(8175 / 1440.0 * 25.4, 1425 / 1440.0 * 25.4);
        canvases[i] = canvas.get();
        window.PicPocket[i]->setCanvas(std::move(canvas));
    }
    return canvases;
}

} // namespace charttest

#include "ADODBMain.h"
#include "DVMain.h"
#include "Database.h"
#include "EntryState.h"

#include <QDir>
#include <QFile>

namespace charttest {

// The pictures the build drew, copied into the program folder's BMP folder;
// false when there are none or one could not be copied.
inline bool copyToothPictures(const platform::TestProgramFolder &folder, const QString &pictureDir)
{
    QDir bmp(folder.file(QStringLiteral("BMP")));
    if (!bmp.mkpath(QStringLiteral(".")))
        return false;
    const QStringList pictures = QDir(pictureDir).entryList({QStringLiteral("*.gif")}, QDir::Files);
    if (pictures.isEmpty())
        return false;
    for (const QString &name : pictures) {
        if (!QFile::copy(pictureDir + u'/' + name, bmp.filePath(name)))
            return false;
    }
    return true;
}

// The record objects the window reads and writes, the tooth positions and
// the row definitions as the member database in use holds them; false when a
// definition is missing. releaseRecordObjects() takes them back.
inline bool makeRecordObjects()
{
    gClinicCode = std::make_unique<CClinicCode>();
    gNextAutoNumber = std::make_unique<CNextAutoNumber>();
    gPatient = std::make_unique<CPatient>();
    gCharge = std::make_unique<CCharge>();
    for (auto &buffer : gExamData)
        buffer = std::make_unique<CExamData>();
    CreateToothPositions();
    return readRowDefinitions();
}

inline void releaseRecordObjects()
{
    ReleaseRecordObjects();
    ReleaseToothPositions();
}

constexpr qint32 SampleCase = 98;

// The sample case as a new member finds it: a copy of the template as the
// database in use, the row definitions read from it, the pictures the build
// drew copied into the case's program folder, and the case's four stages and
// captions in the window.
inline bool loadSampleCase(const platform::TestProgramFolder &folder, const QString &templatePath,
    const QString &pictureDir, DFrmChartDR &window)
{
    const QString db = folder.file(QStringLiteral("Kolm-DB-123456.MDB"));
    if (!QFile::copy(templatePath, db))
        return false;
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gDataSource = QStringLiteral("Data Source=") + db;

    if (!copyToothPictures(folder, pictureDir) || !readRowDefinitions())
        return false;

    const ExamListText list = ReadExamList(SampleCase);
    for (int slot = 0; slot < list.szStageCaptions.size() && slot < 4; ++slot)
        window.LblStage[slot]->setText(list.szStageCaptions[slot]);
    ReadStageData(SampleCase, window.tStage);
    return std::all_of(window.tStage.begin(), window.tStage.end(), [](const TStageData &s) { return s.nExist == -1; });
}

} // namespace charttest
