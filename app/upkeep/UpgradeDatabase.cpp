#include "UpgradeDatabase.h"

#include "ADODBMain.h"
#include "CPatient.h"
#include "Clock.h"
#include "ExamUpgrade.h"
#include "Prompt.h"
#include "RecordFields.h"
#include "SampleRefresh.h"
#include "SiblingStages.h"
#include "State.h"
#include "VbCompat.h"
#include "UpkeepSteps.h"

#include <array>
#include <functional>

namespace {

using UpkeepSteps::attempt;
using UpkeepSteps::holdsNumber;

using platform::CursorType;
using platform::DbError;
using platform::LockType;

const QString kCrLf = QStringLiteral("\r\n");

// Stage texts by stage number 0 to 4.
const std::array<QString, 5> &stageTexts()
{
    static const std::array<QString, 5> texts = {QStringLiteral(""), QStringLiteral("初診時"),
        QStringLiteral("基本治療終了時"), QStringLiteral("ＳＰＴ移行時"), QStringLiteral("最新ＳＰＴ時")};
    return texts;
}

// Row 4's captions decide whether the table is of an older release: a caption
// without a value is taken as right, an empty one is not.
bool captionIsCurrent(const QVariant &caption)
{
    return caption.isNull() || caption.toString() == stageTexts()[4];
}

void reportStageRowError(const DbError &error)
{
    platform::msgBox(QStringLiteral("データベースの更新(UpgradeComTypeTable)でエラーが発生しました。") + kCrLf + kCrLf
            + QLatin1Char('<') + QString::number(error.number) + QLatin1String("> ") + error.description,
        platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
}

} // namespace

void UpgradeDatabase()
{
    {
        // The conversion only needs a patient object; the shared one is made at
        // start-up, a spare one serves when it is not there.
        CPatient spare;
        (gPatient ? *gPatient : spare).CheckTable();
    }
    RefreshSamplePatients();
    UpgradeSubExamTable();
    try {
        UpgradeComTypeTable();
    } catch (const DbError &error) {
        // The stage rows are as they were (the rebuild runs in one
        // transaction); the remaining steps wait for the next start.
        reportStageRowError(error);
        return;
    }
    UpgradeExamComments();
    UpgradeExamData();
    SyncSiblingStages();
}

void UpgradeSubExamTable()
{
    MainDbWork work;
    if (!work.isOpen())
        return;

    // PPD: the third grading threshold of older releases was 7.
    attempt([] {
        auto rs = gConn->openRecordset(
            QStringLiteral("SELECT * FROM TSubExam WHERE ID=?"), {2}, CursorType::Dynamic, LockType::Pessimistic);
        if (!rs->eof() && holdsNumber(rs->value(QStringLiteral("GradPart2")), 7)) {
            rs->setValue(QStringLiteral("GradPart2"), qint16(6));
            rs->update();
        }
    });

    // PCR: no plaque is recorded on missing teeth, implants or pontics.
    attempt([] {
        auto rs = gConn->openRecordset(
            QStringLiteral("SELECT * FROM TSubExam WHERE ID=?"), {3}, CursorType::Dynamic, LockType::Pessimistic);
        if (!rs->eof() && !holdsNumber(rs->value(QStringLiteral("Status")), 0x1000)) {
            rs->setValue(QStringLiteral("Status"), qint16(0x1000));
            rs->update();
        }
    });
}

void UpgradeComTypeTable()
{
    MainDbWork work;
    if (!work.isOpen())
        return;

    {
        auto rs = gConn->openRecordset(
            QStringLiteral("SELECT * FROM TComType WHERE ID=?"), {0}, CursorType::Dynamic, LockType::Pessimistic);
        if (rs->eof()) {
            rs->addNew();
            rs->setValue(QStringLiteral("ID"), qint16(0));
            rs->setValue(QStringLiteral("Comment"), stageTexts()[0]);
            rs->setValue(QStringLiteral("CommentDR"), stageTexts()[0]);
            rs->setValue(QStringLiteral("CommentDH"), stageTexts()[0]);
            rs->setValue(QStringLiteral("DR"), true);
            rs->setValue(QStringLiteral("DH"), true);
            rs->update();
        }
    }

    bool rebuild = false;
    {
        auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TComType WHERE ID=?"), {4});
        if (!rs->eof()) {
            rebuild = !captionIsCurrent(rs->value(QStringLiteral("CommentDR")))
                || !captionIsCurrent(rs->value(QStringLiteral("CommentDH")));
        }
    }
    if (!rebuild)
        return;

    // All or nothing: the stage list must never be found empty or half built.
    platform::DbTransaction transaction(*gConn);
    auto rs = gConn->openRecordset(
        QStringLiteral("SELECT * FROM TComType"), {}, CursorType::Dynamic, LockType::Pessimistic);
    // Deleting a row brings the next one under the cursor.
    while (!rs->eof())
        rs->deleteCurrent();
    for (int id = 0; id < int(stageTexts().size()); ++id) {
        const QString &text = stageTexts()[id];
        rs->addNew();
        rs->setValue(QStringLiteral("ID"), qint16(id));
        rs->setValue(QStringLiteral("Comment"), text);
        rs->setValue(QStringLiteral("CommentDR"), text);
        rs->setValue(QStringLiteral("CommentDH"), text);
        rs->setValue(QStringLiteral("DR"), true);
        rs->setValue(QStringLiteral("DH"), true);
        rs->update();
    }
    transaction.commit();
}

void UpgradeExamComments()
{
    const std::array<QString, 5> &texts = stageTexts();
    MainDbWork work;
    if (!work.isOpen())
        return;

    std::unique_ptr<platform::Recordset> rs;
    if (!attempt([&] {
            rs = gConn->openRecordset(
                QStringLiteral("SELECT * FROM TExamData"), {}, CursorType::Dynamic, LockType::Pessimistic);
        }))
        return;
    for (; !rs->eof(); rs->moveNext()) {
        qint16 n = -1;
        QString c;
        const bool read = attempt([&] {
            n = RecordFields::toInteger(rs->value(QStringLiteral("CommentID")));
            const QVariant comment = rs->value(QStringLiteral("Comment"));
            c = platform::vbTrim(comment.isNull() ? QString() : comment.toString());
        });
        // A stage number the program never writes has no text to follow; such
        // a row is left as it is.
        if (!read || n < 0 || n >= qint16(texts.size()))
            continue;
        if (c == texts[n])
            continue;
        const bool written = attempt([&] {
            QDateTime now = platform::clock().now();
            now = now.addMSecs(-now.time().msec());
            rs->setValue(QStringLiteral("Comment"), texts[n]);
            rs->setValue(QStringLiteral("UpDate"), now);
            rs->update();
        });
        if (!written)
            rs->cancelUpdate();
    }
}
