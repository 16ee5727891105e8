#pragma once

#include <QString>

// Start-up and shutdown of the main program.

// Ends the program at once from any place: the shared objects are released,
// nothing else is shown, the database is not compacted.
void EndProgram();
void ReleaseRecordObjects();

// True when the member database's version number is 1000 or more.
bool CheckDbVersion();
// Writes "\VersionKolmDB.txt" for the version-up program.
void WriteVersionFile();
// The program's version as "major.minor.revision".
QString GetAppVersionText();
