#pragma once

#include <QPushButton>

// A command button whose face colour the program sets (the entry window
// colours its mode and tooth-status buttons to match what they stand for).
class ColorfulButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ColorfulButton(const QString &caption = QString(), QWidget *parent = nullptr);

    // Face colour as a Windows colour value &H00BBGGRR.
    quint32 BackColor() const { return m_backColor; }
    void setBackColor(quint32 bbggrr);

private:
    quint32 m_backColor = 0;
};
