#pragma once

// What the program relies on in the sibling product's database, reached
// through the sibling slot of the connection manager (gLinkConn, gLinkDbKind).

#include <QDateTime>
#include <QVariant>
#include <QString>

#include <optional>
#include <utility>

// Kinds of the sibling database (gLinkDbKind).
enum SiblingDbKind : qint16 {
    SiblingDbNone = 0, // no sibling product found
    SiblingDbAccess = 1, // an Access file: read only here
    SiblingDbSqlHalv = 2, // SQL Server catalogue
    SiblingDbSqlDvex = 3, // SQL Server catalogue
};

// The name of the society's stage group in TTreatLG.
QString SiblingSocietyGroupName();

// Texts and dates reach a query on the sibling database only as bound values,
// whatever its kind: each engine then reads them in its own way.

// The time-stamp column of TTreatMG and TExamStatus: "UpDate" in an Access
// file, "UpDateTime" on SQL Server.
QString SiblingStampColumn(qint16 kind);

// Access files cannot be written here; only the SQL Server kinds can.
bool SiblingDbWritable(qint16 kind);

// This program's stage texts, by code 1 to 4.
QString SiblingStageText(qint32 code);

// How an examination status of the society's group is brought in line with
// the four stages, by its old code and the group's old naming (0 none
// recognised, 1 "ＳＰＴ①", 2 "メインテナンス①", 3 "ＳＰＴ移行時"): the new code
// and text, or nothing when the status stays as it is.
std::optional<std::pair<qint32, QString>> SiblingStatusRewrite(qint32 oldCode, qint16 oldNaming);

// The society's group while its statuses still carry an old naming that
// could not be rewritten in the sibling database (an Access file, or a
// rewrite that failed); nothing once they are in line.
struct SiblingOldNaming
{
    qint32 group = 0;
    qint16 naming = 0;
};
extern std::optional<SiblingOldNaming> gSiblingOldNaming;

// The stage a sibling status stands for in this program: read as the rewrite
// would have left it while that is outstanding, and 0 for anything that is
// not one of the four stages.
qint32 SiblingStageOf(const QVariant &group, const QVariant &code);

// The sibling slot's counted open for one piece of work and its close on every
// path; not open when no sibling product is configured.
class SiblingDbWork
{
public:
    SiblingDbWork();
    ~SiblingDbWork();
    SiblingDbWork(const SiblingDbWork &) = delete;
    SiblingDbWork &operator=(const SiblingDbWork &) = delete;
    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
};

// A date or date text of the sibling database (BirthDay is text in some of its
// versions and a date in others) as a date; a text is read as the old-format
// conversion reads it ("1950/3/5", "1950年3月5日", with a time of day or not).
// Invalid when it is none.
QDate SiblingDateOf(const QVariant &value);

// The bounds of one calendar day, for matching stored dates by their date part
// whatever time of day they carry: from the day's start, before the next's.
QVariantList DayBounds(const QDate &day);
