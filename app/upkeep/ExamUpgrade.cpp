#include "ExamUpgrade.h"

#include "ADODBMain.h"
#include "CExamData.h"
#include "UpkeepSteps.h"

#include <functional>
#include <memory>

namespace {

using UpkeepSteps::attempt;
using UpkeepSteps::holdsNumber;

using platform::CursorType;
using platform::DbError;
using platform::LockType;

// The PCR row keeps the faces not yet examined this far behind the face bits.
constexpr int kUnexaminedOffset = 48;
constexpr quint8 kAllFacesUnexamined = 15;
constexpr quint8 kAllFacesExamined = 0;

constexpr qint32 kMajor = 1;
constexpr qint32 kMinor = 0;
constexpr qint32 kRevision = 1;

// Applies the two rules to every tooth of a PCR row; true when a value changed.
bool upgradePcrRow(CExamData &exam)
{
    bool changed = false;
    for (int t = 0; t < ExamToothCount; ++t) {
        quint8 &plaque = exam.bData[t];
        quint8 &unexamined = exam.bData[kUnexaminedOffset + t];
        // Rows from before the second value existed: a tooth with a plaque value
        // was examined on every face, one without on none.
        if (unexamined == ExamNoValue) {
            unexamined = plaque == ExamNoValue ? kAllFacesUnexamined : kAllFacesExamined;
            changed = true;
        }
        // Plaque is recorded on natural teeth only.
        if ((quint16(exam.nBui[t]) & (ToothImplant | ToothPontic)) != 0 && plaque != ExamNoValue) {
            plaque = ExamNoValue;
            unexamined = kAllFacesUnexamined;
            changed = true;
        }
    }
    return changed;
}

} // namespace

void UpgradeExamData()
{
    auto exam = std::make_unique<CExamData>();
    MainDbWork work;
    if (!work.isOpen())
        return;

    std::unique_ptr<platform::Recordset> rs;
    if (attempt([&] {
            rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE SubExam=?"), {3},
                CursorType::Dynamic, LockType::Pessimistic);
        })) {
        for (; !rs->eof(); rs->moveNext()) {
            // A row that cannot be read whole is left alone: writing the record
            // back would put another row's leftovers into it.
            if (!attempt([&] { exam->RecSetGet(*rs); }))
                continue;
            if (!upgradePcrRow(*exam))
                continue;
            if (!attempt([&] {
                    exam->RecSetPut(*rs);
                    rs->update();
                }))
                rs->cancelUpdate();
        }
        rs->close();
    }

    // The stamp is written only where it differs, so that a run over an
    // up-to-date file writes nothing.
    attempt([] {
        auto version = gConn->openRecordset(
            QStringLiteral("SELECT * FROM TVersion WHERE ID=?"), {1}, CursorType::Dynamic, LockType::Pessimistic);
        if (version->eof())
            return;
        if (holdsNumber(version->value(QStringLiteral("Major")), kMajor)
            && holdsNumber(version->value(QStringLiteral("Minor")), kMinor)
            && holdsNumber(version->value(QStringLiteral("Revision")), kRevision))
            return;
        version->setValue(QStringLiteral("Major"), kMajor);
        version->setValue(QStringLiteral("Minor"), kMinor);
        version->setValue(QStringLiteral("Revision"), kRevision);
        version->update();
    });
}
