#pragma once

// What the entry window's tests share: a member database in the case's
// program folder, the window opened as a user finds it, and list picks made
// as a user makes them.

#include "ADODBMain.h"
#include "DFrmInput.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestProgramFolder.h"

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

// Picks a list entry as a user does: opens the list, goes to the entry and
// takes it with Enter.
inline void pick(QComboBox *combo, int index)
{
    combo->setFocus(Qt::MouseFocusReason);
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QVERIFY(view->isVisible());
    view->setCurrentIndex(view->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!view->isVisible());
    // The closed list hands the focus back to its window.
    combo->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(combo->window()));
    QCoreApplication::processEvents();
}

// The place of the entry carrying that item data, -1 when none does.
inline int entryOf(const QComboBox *combo, int itemData)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toInt() == itemData)
            return i;
    }
    return -1;
}
