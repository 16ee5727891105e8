#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QListWidget;
class QTimer;

// The last window of every normal exit: compacts the database in use, shows
// its progress line by line and then ends the program on the third tick of a
// one-second countdown.
class DFrmCompact : public QWidget
{
    Q_OBJECT
public:
    explicit DFrmCompact(QWidget *parent = nullptr);

    // Shows the window modeless and runs its load: the compaction is over and
    // the countdown running when this returns.
    static DFrmCompact *Show();
    // The window on screen, nullptr when none.
    static DFrmCompact *current();

    QGroupBox *Frame1 = nullptr;
    QListWidget *LstStatus = nullptr;
    QLabel *Image1 = nullptr;
    std::array<QLabel *, 2> Label1 = {};
    QTimer *Timer1 = nullptr;

    // The end countdown: 2 when the compaction work is over.
    qint16 nEndCount = 0;

    void Form_Load();
    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addStatus(const QString &line);

    bool m_countingDown = false;
    static QPointer<DFrmCompact> s_current;
};
