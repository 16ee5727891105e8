#pragma once

#include <QWidget>

// The control's property page. It has nothing to edit: every property of a
// cell is set by its host at run time.
class CToothButtonPropPage : public QWidget
{
    Q_OBJECT

public:
    explicit CToothButtonPropPage(QWidget *parent = nullptr);
    ~CToothButtonPropPage() override;

    // The page's type name, as registered.
    static QString typeName();
};
