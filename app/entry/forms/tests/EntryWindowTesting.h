#pragma once

// What the entry window's tests share: a member database in the case's
// program folder, the window opened as a user finds it, and list picks made
// as a user makes them.

#include "ADODBMain.h"
#include "DFrmInput.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestProgramFolder.h"

#include "ListPicks.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

// Copies the template as the member's database and points the program at it;
// returns the file's path.
inline QString placeMemberDatabase(const platform::TestProgramFolder &folder, const QString &member,
                                   const QString &fileName)
{
    QDir(folder.path()).mkpath(member);
    gDataFolder = folder.file(QStringLiteral("\\") + member);
    gDbFileName = QStringLiteral("\\") + fileName;
    const QString db = platform::joinPath(gDataFolder, gDbFileName);
    if (!QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), db))
        qWarning("the template could not be copied to %s", qPrintable(db));
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gDataSource = QStringLiteral("Data Source=") + db;
    gMemberNo = member;
    return db;
}

// The entry window as it shows itself, active.
inline DFrmInput *openEntryWindow()
{
    auto *window = new DFrmInput;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("entry window not active");
    return window;
}

