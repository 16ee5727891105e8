#pragma once

#include "Database.h"

#include <QString>

#include <memory>

// The five database connections of the program, each shared by many pieces
// of work: a counted open and close around each piece, and a keep-open and
// close-all around long operations that pin the connection for their length.

using DbConnectionPtr = std::shared_ptr<platform::DbConnection>;

// Open, pinned and nesting count of one slot.
struct DbSlotState
{
    qint16 open = 0;
    qint16 pinned = 0;
    qint16 count = 0;
};

extern QString gDbFileName;   // "\Kolm-DB-<member>.MDB" of the member database in use
extern QString gDataSource;   // "Data Source=" + member folder + file
extern DbConnectionPtr gConn; // 1: member database
extern DbSlotState gConnState;

extern QString gConvDataSource;
extern DbConnectionPtr gConvConn; // 2: old-format database under conversion
extern DbSlotState gConvConnState;

extern qint16 gLinkDbKind;      // sibling product: 0 none, 1 Access file, 2 and 3 SQL Server catalogues
extern QString gLinkPath;       // the sibling product's install folder
extern QString gLinkDataSource; // the sibling product's data source text
extern DbConnectionPtr gLinkConn; // 3: the sibling product's database
extern DbSlotState gLinkConnState;

extern QString gOrgDataSource;   // the template database
extern DbConnectionPtr gOrgConn; // 4: the template database
extern DbSlotState gOrgConnState;

extern QString gOldChartDataSource;
extern DbConnectionPtr gOldChartConn; // 5: the older chart program's database
extern DbSlotState gOldChartConnState;

bool OpenMainDBKeep();
bool OpenMainDB();
bool CloseMainDBAll();
bool CloseMainDB();
bool OpenConvDBKeep();
bool CloseConvDBAll();
bool OpenLinkDB();
bool CloseLinkDB();
bool OpenOrgDB();
bool CloseOrgDB();
bool OpenOldChartDBKeep();
bool CloseOldChartDBAll();
bool CloseOldChartDB();

// A piece of work on the member database: the counted open when it starts,
// the counted close on every path when it ends, errors included.
class MainDbWork
{
public:
    MainDbWork()
        : m_open(OpenMainDB())
    {
    }
    ~MainDbWork()
    {
        if (m_open)
            CloseMainDB();
    }
    MainDbWork(const MainDbWork &) = delete;
    MainDbWork &operator=(const MainDbWork &) = delete;

    // False when the database could not be opened (the program is ending).
    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
};

// Whether the member database in use was found damaged in this run (by the
// check of its first read-write open, or by any read). Nothing can be written
// into such a file.
bool MainDbFileDamaged();

// Tells the member that the member database in use is damaged: nothing typed
// can be kept in it, and a backup can be put back on the data tab. Said
// before the member types anything into it.
void ReportDamagedMemberFile();

// Whether a failed read of the member database is the damage the member has
// already been told of for the file in use: a window filling itself then
// shows what it could read and no box of its own that would only say the same.
bool DamageAlreadyReported(const platform::DbError &error);

// The box of a failed database step: "[Error:n] " and the error's text, with
// Retry and Cancel; returns the answer.
int ShowDbRetryBox(const platform::DbError &error);

// Connection texts of the slots (they carry passwords: never log or show them).
QString MainConnectionString();
QString ConvConnectionString();
QString LinkConnectionString();
QString OrgConnectionString();
QString OldChartConnectionString();

// The SQL Server instance that serves the sibling product's catalogues, or the
// empty text when none can be named.
QString GetSqlServerName();
