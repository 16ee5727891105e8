#pragma once

#include <QDateTime>
#include <QString>

// The member's settings file "Kolm.INI" in the member folder. It remembers one
// thing, the folder backups go to, as the line "BackUpPath=<folder>"; the
// backup dialog and the tool window's data tab read and write it alike.

// gDataFolder + "/Kolm.INI".
QString KolmIniFile();
// The folder proposed when none is set: the program folder + "/" + member number.
QString DefaultBackupFolder();

// The value of the last "BackUpPath" line of the file into folder (unchanged
// when the file has none). Lines are trimmed of blanks; empty lines, lines
// starting with "'" and lines without "=" are skipped; the key is the exact,
// case-sensitive text before the first "=" and the value all after it. False
// when the file cannot be read.
bool ReadBackUpPathValue(const QString &iniFile, QString &folder);
// Replaces the file by the one line "BackUpPath=" + folder (CP932, CR LF).
bool WriteBackUpPathValue(const QString &iniFile, const QString &folder);

// The reading and writing pair of both windows: labelText is the text of the
// window's folder label, backupFolder its backup-folder variable.
//
// Read: a missing file is written with the default; otherwise backupFolder
// takes the stored value. The label shows backupFolder. A stored program
// folder is replaced by the default, in the label and in the file.
void ReadBackupPathSetting(QString &labelText, QString &backupFolder);
// Write: the label's text (the default when it is blank) goes to the file and
// into backupFolder; the label itself is left as it is.
void WriteBackupPathSetting(const QString &labelText, QString &backupFolder);

// True when the folder's name comes back unchanged from the settings file,
// which holds CP932 text: another name would send backups somewhere else.
bool FitsSettingsFile(const QString &folder);

// Name of the database in use without folder and extension ("Kolm-DB-123456").
QString DbBaseName();
// Dated name for a copy of the database in use, to the minute:
// DbBaseName() + "_yyyymmdd_hhnn" + ".MDB".
QString DatedDatabaseCopyName(const QDateTime &when);
