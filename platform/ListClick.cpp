/*
 * Keeps one ListClick per list, created as its child on the first connection, and sends both the
 * user's choices and selectListIndex through its click signal, so a handler is connected once.
 */
#include "ListClick.h"

#include <QComboBox>
#include <QListWidget>

namespace platform {

namespace {

// Searches direct children, so that one belonging to a nested widget is not taken; null when none
// exists and create is false.
ListClick *clickOf(QObject *list, bool create)
{
    auto *existing = list->findChild<ListClick *>(QString(), Qt::FindDirectChildrenOnly);
    if (existing || !create)
        return existing;
    return new ListClick(list);
}

} // namespace

void onListClick(QComboBox *combo, QObject *context, std::function<void()> handler)
{
    ListClick *click = clickOf(combo, true);
    QObject::connect(click, &ListClick::click, context, handler);
    // The user's own choice arrives as activated.
    QObject::connect(combo, &QComboBox::activated, click, &ListClick::click);
}

void onListClick(QListWidget *list, QObject *context, std::function<void()> handler)
{
    ListClick *click = clickOf(list, true);
    QObject::connect(click, &ListClick::click, context, handler);
    QObject::connect(list, &QListWidget::itemClicked, click, [click] { emit click->click(); });
}

// setCurrentIndex does not emit activated, so the handler runs once.
void selectListIndex(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index);
    if (ListClick *click = clickOf(combo, false))
        emit click->click();
}

void selectListIndex(QListWidget *list, int row)
{
    list->setCurrentRow(row);
    if (ListClick *click = clickOf(list, false))
        emit click->click();
}

} // namespace platform
