#pragma once
// Picking list entries in window tests as a user does.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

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
