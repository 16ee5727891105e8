#pragma once

// The contact data of the version-up tab and its hand-over to the version-up
// program: the file "\Info.txt" in the program folder and the program's start.

#include <QString>
#include <QStringList>

// "\Info.txt" in the program folder.
QString InfoFilePath();

// The four lines of the file: each label padded with blanks so that the
// full-width colon stands in the fifteenth column, then the box's text as it
// stands (blanks kept).
QStringList InfoFileLines(const QString &memberNo, const QString &clinic, const QString &tanto, const QString &mail);

// Writes the lines (CP932, CR LF) to a new file beside path and renames it
// over path, so the version-up program never reads half a file. False when
// it could not be written; an earlier file then stays as it was.
bool WriteInfoFile(const QString &path, const QStringList &lines);

// The version-up program in the program folder.
QString UpdaterProgramPath();
// Starts it without arguments and without waiting; false when it could not
// be started.
bool StartUpdater();
