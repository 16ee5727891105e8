#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The copier's small progress window: a message and a meter of squares that
// grows from 2 to 24 in steps of 2 and starts over.
class DFrmMessage : public QWidget
{
    Q_OBJECT
public:
    explicit DFrmMessage(QWidget *parent = nullptr);

    void Form_Load();
    void Timer1_Timer();
    void Form_Unload();

    QLabel *LblMessage = nullptr;
    QLabel *LblMeter = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Centres a window on its screen.
void CenterWindow(QWidget *window);
