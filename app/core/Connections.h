#pragma once

#include <QString>

// Connection data of the databases the program reaches besides the member file.
extern QString gOrgDataSource;  // the template database
extern qint16 gLinkDbKind;      // sibling product: 0 none, 1 Access file, 2 and 3 SQL Server catalogues
extern QString gLinkPath;       // the sibling product's install folder
extern QString gLinkDataSource; // the sibling product's data source text

// The SQL Server instance that serves the sibling product's catalogues, or the
// empty text when none can be named.
QString GetSqlServerName();
