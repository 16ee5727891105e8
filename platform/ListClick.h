#pragma once

#include <QObject>

#include <functional>

class QComboBox;
class QListWidget;

namespace platform {

// A list's Click runs whenever its selection is set, by the user or by code,
// even to the entry already selected; several windows rely on that to reload
// what an entry shows. Qt only signals changes, so windows connect their Click
// handler here and code selects entries through selectListIndex.
class ListClick : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void click();
};

void onListClick(QComboBox *combo, QObject *context, std::function<void()> handler);
void onListClick(QListWidget *list, QObject *context, std::function<void()> handler);

// Selects the entry (or none with -1) and runs the list's Click handler.
void selectListIndex(QComboBox *combo, int index);
void selectListIndex(QListWidget *list, int row);

} // namespace platform
