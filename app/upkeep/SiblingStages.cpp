#include "SiblingStages.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "RecordFields.h"
#include "SiblingDatabase.h"
#include "VbCompat.h"

#include <optional>
#include <utility>

QVector<TSiblingStage> gSiblingStages;
qint16 gOldStage3Kind = 0;

namespace {

QString stageText(int code)
{
    return SiblingStageText(code);
}

// The group key of the last load, kept only when that load found the
// society's group and read all its stage rows: a rewrite built on less would
// replace rows it never saw, or write into another group.
std::optional<qint32> gWholeGroupId;

// The counted close of the sibling connection on every path.
class LinkDbWork
{
public:
    ~LinkDbWork() { CloseLinkDB(); }
};

void logRewriteFailure(const platform::DbError &error)
{
    WriteAccessLog(QStringLiteral("連携DBのステージ名更新を取り消しました [Error:") + QString::number(error.number)
        + QStringLiteral("] ") + error.description);
}

} // namespace

void SyncSiblingStages()
{
    // Until a check or a rewrite says otherwise, the statuses are read as they are.
    gSiblingOldNaming.reset();
    if (gLinkDbKind <= 0)
        return;
    try {
        if (LoadSiblingStages() && !CheckSiblingStages())
            RewriteSiblingStages();
    } catch (const platform::DbError &) {
        // The sibling database is another product's: start-up goes on without it.
    }
}

bool LoadSiblingStages()
{
    gWholeGroupId.reset();
    if (!OpenLinkDB())
        return true;
    LinkDbWork work;
    // Rows of an earlier load must not stand for a database that no longer holds them.
    gSiblingStages.clear();
    try {
        auto groups = gLinkConn->openRecordset(
            QStringLiteral("SELECT * FROM TTreatLG WHERE LGName=?"), {SiblingSocietyGroupName()});
        const qint32 groupId = groups->eof() ? -1 : RecordFields::toLong(groups->value(QStringLiteral("IDLG")));
        groups->close();
        if (groupId == -1)
            return true;

        auto stages
            = gLinkConn->openRecordset(QStringLiteral("SELECT * FROM TTreatMG WHERE IDLG=? ORDER BY IDMG"), {groupId});
        for (; !stages->eof(); stages->moveNext()) {
            TSiblingStage stage;
            stage.IDLG = groupId;
            stage.IDMG = RecordFields::toLong(stages->value(QStringLiteral("IDMG")));
            stage.MGName = platform::vbTrim(NullToEmpty(stages->value(QStringLiteral("MGName"))));
            gSiblingStages.append(stage);
        }
        stages->close();
        gWholeGroupId = groupId;
    } catch (const platform::DbError &) {
        // The check sees the rows read so far; the rewrite will not run on them.
    }
    return true;
}

bool CheckSiblingStages()
{
    bool pass = gSiblingStages.size() == 4;
    for (int i = 0; pass && i < gSiblingStages.size(); ++i) {
        const TSiblingStage &stage = gSiblingStages.at(i);
        if (stage.IDMG >= 1 && stage.IDMG <= 4 && stage.MGName != stageText(stage.IDMG))
            pass = false;
    }
    if (pass) {
        gOldStage3Kind = 0;
        return true;
    }
    for (const TSiblingStage &stage : std::as_const(gSiblingStages)) {
        if (stage.IDMG != 3)
            continue;
        if (stage.MGName == QStringLiteral("ＳＰＴ①"))
            gOldStage3Kind = 1;
        else if (stage.MGName == QStringLiteral("メインテナンス①"))
            gOldStage3Kind = 2;
        else if (stage.MGName == QStringLiteral("ＳＰＴ移行時"))
            gOldStage3Kind = 3;
    }
    return false;
}

void RewriteSiblingStages()
{
    if (!gWholeGroupId)
        return;
    const qint32 group = *gWholeGroupId;
    // The import reads the statuses as this rewrite leaves them until it is done.
    gSiblingOldNaming = SiblingOldNaming {group, gOldStage3Kind};
    if (!SiblingDbWritable(gLinkDbKind)) {
        WriteAccessLog(QStringLiteral("連携DBはAccess形式のためステージ名を更新できません"));
        return;
    }
    if (!OpenLinkDB())
        return;
    LinkDbWork work;
    const QString stamp = SiblingStampColumn(gLinkDbKind);
    const QDateTime now = platform::clock().now();
    try {
        // Stage rows and statuses change together or not at all: a group left
        // with the new stages but old statuses would pass the check for good.
        platform::DbTransaction transaction(*gLinkConn);

        auto stages = gLinkConn->openRecordset(QStringLiteral("SELECT * FROM TTreatMG WHERE IDLG=?"), {group},
            platform::CursorType::Dynamic, platform::LockType::Pessimistic);
        while (!stages->eof())
            stages->deleteCurrent();
        for (int i = 0; i < 4; ++i) {
            stages->addNew();
            stages->setValue(QStringLiteral("IDLG"), group);
            stages->setValue(QStringLiteral("IDMG"), qint16(i + 1));
            stages->setValue(QStringLiteral("MGName"), stageText(i + 1));
            stages->setValue(stamp, now);
            stages->update();
        }
        stages->close();

        auto statuses = gLinkConn->openRecordset(QStringLiteral("SELECT * FROM TExamStatus WHERE TreatLGID=?"), {group},
            platform::CursorType::Dynamic, platform::LockType::Pessimistic);
        for (; !statuses->eof(); statuses->moveNext()) {
            const QVariant oldCode = statuses->value(QStringLiteral("TreatMGID"));
            bool numeric = false;
            const qint32 code = oldCode.toInt(&numeric);
            if (const auto change = SiblingStatusRewrite(numeric ? code : -1, gOldStage3Kind)) {
                if (change->first != code)
                    statuses->setValue(QStringLiteral("TreatMGID"), change->first);
                statuses->setValue(QStringLiteral("TreatMG"), change->second);
            }
            statuses->setValue(stamp, now);
            statuses->update();
        }
        statuses->close();

        transaction.commit();
        gSiblingOldNaming.reset();
    } catch (const platform::DbError &error) {
        logRewriteFailure(error);
    }
}
