#pragma once

#include "ADODBMain.h"
#include "Database.h"
#include "State.h"

// The four entry rows' definitions (gSubExam) as the member database in use
// holds them; false when one is missing.
inline bool readRowDefinitions()
{
    platform::DbConnection conn;
    conn.setConnectionString(MainConnectionString());
    conn.open();
    for (int i = 0; i < 4; ++i) {
        gSubExam[i] = std::make_unique<CSubExam>();
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TSubExam WHERE DisplayRow=?"), {i + 1});
        if (rs->eof())
            return false;
        gSubExam[i]->RecSetGet(*rs);
    }
    return true;
}
