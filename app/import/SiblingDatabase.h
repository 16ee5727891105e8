#pragma once

// What the program relies on in the sibling product's database, reached
// through the sibling slot of the connection manager (gLinkConn, gLinkDbKind).

#include <QDateTime>
#include <QVariant>
#include <QString>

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
// versions and a date in others) as a date; invalid when it is none.
QDate SiblingDateOf(const QVariant &value);

// The bounds of one calendar day, for matching stored dates by their date part
// whatever time of day they carry: from the day's start, before the next's.
QVariantList DayBounds(const QDate &day);
