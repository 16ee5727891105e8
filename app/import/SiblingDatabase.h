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

// A fixed text written into a query on the sibling database of the kind:
// between double quotes for an Access file, single quotes for SQL Server,
// the quote doubled inside. Values from data or the user are bound instead.
QString SiblingTextLiteral(const QString &text, qint16 kind);

// A fixed date written so: yyyy/mm/dd, a blank and the time of day when the
// value carries one; between "#" signs for an Access file, single quotes for
// SQL Server.
QString SiblingDateLiteral(const QDateTime &value, qint16 kind);

// The time-stamp column of TTreatMG and TExamStatus: "UpDate" in an Access
// file, "UpDateTime" on SQL Server.
QString SiblingStampColumn(qint16 kind);

// Access files cannot be written here; only the SQL Server kinds can.
bool SiblingDbWritable(qint16 kind);
