#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// A topmost notice shown without waiting while long work goes on; it closes
// itself after nInterval milliseconds (never with -1, after 60000 below 1).
// The caller sets szMessage and nInterval, calls Show(), does its work and
// may call Unload(), which is harmless once the notice has closed itself.
class DFrmMessageS : public QWidget
{
    Q_OBJECT
public:
    static QString szMessage;
    static qint32 nInterval;

    // Loads and shows the notice; a notice still open is shown as it is.
    static DFrmMessageS *Show();
    static void Unload();
    // The notice on screen, nullptr when none.
    static DFrmMessageS *current();

    QLabel *LblMessage = nullptr;
    QLabel *LblStatus = nullptr;
    QTimer *Timer1 = nullptr;

    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit DFrmMessageS(QWidget *parent = nullptr);
    void Form_Load();
    void Form_Unload();

    static QPointer<DFrmMessageS> s_current;
};
