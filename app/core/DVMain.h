#pragma once

#include <QString>

// Start-up and shutdown of the main program.

// Ends the program at once from any place: the shared objects are released,
// nothing else is shown, the database is not compacted. The normal ends (the
// member's own exit, a change of member number, the start of the version-up
// program) give status 0; an end forced by an error gives a non-zero one, so a
// caller or script can tell them apart.
void EndProgram(int exitCode = 0);
void ReleaseRecordObjects();

// True when the member database's version number is 1000 or more.
bool CheckDbVersion();
// Writes "\VersionKolmDB.txt" for the version-up program.
void WriteVersionFile();
// The program's version as "major.minor.revision".
QString GetAppVersionText();
