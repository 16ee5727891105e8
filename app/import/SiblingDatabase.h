#pragma once

// What the program relies on in the sibling product's database, reached
// through the sibling slot of the connection manager (gLinkConn, gLinkDbKind).

#include <QDateTime>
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
