#pragma once

// What every window of the suite's programs shares, the main program's and
// the small programs' beside it: the back colour, the place on the screen,
// staying on top, and the computer's name they show and report.

#include <QString>
#include <QtGlobal>

class QWidget;

extern quint32 gFormBackColor; // back colour of every window, &H00BBGGRR

QString GetComputerNameText();
int SetTopMost(QWidget *window);
// Both give the window the back colour as well.
void CenterForm(QWidget *window);
void PlaceFormTop(QWidget *window);
