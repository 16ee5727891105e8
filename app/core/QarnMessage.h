#pragma once

#include <QString>
#include <QtGlobal>

// The program's numbered messages: confirmations and error reports that any
// window shows by number alone. Line breaks inside the texts are a single CR.

// What the box for a number shows: caption, text and message-box style
// (VB's MsgBox flags).
struct QarnMessageText
{
    QString title;
    QString text;
    int style = 0;
};

// Builds the box for a number without showing it.
QarnMessageText QarnMessageFor(qint16 number);

// Shows the message for a number and returns the pressed button (1 OK, 2 Cancel).
qint16 ShowMessage(const qint16 &number);

// One routine per range of numbers; only ShowMessage calls them.
qint16 ShowConfirmMessage(const qint16 &number);
qint16 ShowOperationError(const qint16 &number);
qint16 ShowDatabaseError(const qint16 &number);
qint16 ShowCompactError(const qint16 &number);
qint16 ShowFileError(const qint16 &number);
qint16 ShowOtherError(const qint16 &number);
qint16 ShowUndefinedError(const qint16 &number);

// CR followed by " [Message No.<number>]".
QString MessageNoSuffix(qint16 number);
// " [No.<number>]".
QString NoSuffix(qint16 number);
