#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the hospital code (six digits: three for the practice, three for
// the person in charge) and stores it in the clinic-code row and in every case
// patient. Closing by either button emits closedToEntry(); the program shows
// the examination entry window on it. Unloading frees the window.
class DFrmClinicCode : public QWidget
{
    Q_OBJECT
public:
    explicit DFrmClinicCode(QWidget *parent = nullptr);

    QLabel *Label61 = nullptr;
    QLineEdit *TxtClinicCode = nullptr;
    QLabel *Label67 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label63 = nullptr;
    QLabel *Label1 = nullptr;
    QFrame *Line1 = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdEnd = nullptr;

    void CmdSave_Click();
    void CmdEnd_Click();

signals:
    // The window closed by one of its buttons: the entry window comes next.
    void closedToEntry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    // Writes the code to the clinic-code row and the case patients, all or
    // nothing. False when nothing was stored.
    bool storeClinicCode(const QString &code);
    void refuse(const QString &text, const QString &title);
    void closeToEntry();
};
