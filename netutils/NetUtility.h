#pragma once

// Free procedures shared by the network programs: the program's log with
// size rotation, running a program hidden, the firewall rules, files and
// folders, key=value files and dotted version texts. Every path is built
// from the program folder.

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QLockFile;

// What differs between the two programs: their log names and firewall rule.
struct NetProgram
{
    QString logFile; // "\Log_KolmDB.txt"
    QString rotatedPrefix; // "\Log_KolmDB_" followed by the date and ".txt"
    QString ruleName;
    QString executable; // the file name the firewall rule admits
};
extern const NetProgram kVersionUpProgram;
extern const NetProgram kUploadProgram;
// Chooses the program whose names the procedures use (the upload program's
// until set).
void SetNetProgram(const NetProgram &program);
QString UpdateLogPath();
// Takes the program's lock file in the program folder ("\Name.lock"); nothing
// when another copy of the program holds it.
std::unique_ptr<QLockFile> LockProgramInstance(const QString &lockFile);

// Logs above this size are copied to the day's copy and emptied before the next line.
constexpr qint64 kUpdateLogLimit = 204800;
// The longest a hidden program may run before it is stopped.
constexpr int kRunLimitMs = 600000;

void WriteUpdateLog(const QString &text);
void ClearUpdateLog();
// Runs the program with its arguments (no shell) without a window and waits
// for its end while the windows repaint. 0 when it ran to its end (its exit
// status in exitCode, -1 for a crash), -1 when it could not be started or was
// stopped at the time limit. input, when given, is fed to the program's
// standard input (a password stays off its argument list); output, when
// given, receives what the program writes to its standard output.
// fileSizeLimit, when above 0, is the largest file the program may write
// (a write beyond it ends the program).
qint16 RunAndWaitHidden(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
    int limitMs = kRunLimitMs, const QByteArray *input = nullptr, QByteArray *output = nullptr,
    qint64 fileSizeLimit = 0);
QString GetTempFolder();
void AddFirewallRules();
bool IsWow64();
bool IsFilePresent(const QString &path);
// Replaces the target with a copy of the source; the target is swapped only
// once the copy is whole. False when the texts are equal or the copy did not
// happen.
bool CopyFileOver(const QString &source, const QString &target);
void DeleteFileQuiet(const QString &path);
void MakeFolderPath(const QString &folder);
bool RemoveFolder(const QString &folder);
bool CopyFolderAll(const QString &source, const QString &target, int replace);
// The files directly in source, all but the running program's own executable.
bool CopyFolderFiles(const QString &source, const QString &target);
std::array<qint16, 4> ParseVersionText(const QString &text);
// k (1 to 4) at the first differing number when a's is greater, -k when it
// is smaller, 0 when all four are equal.
qint16 CompareVersionText(const QString &a, const QString &b);
// The value of the first "key=" line, "" when none. readable, when given,
// tells whether an existing file could be read; a file longer than
// kKeyFileMaxBytes is not.
constexpr qint64 kKeyFileMaxBytes = 64 * 1024;
QString ReadKeyValue(const QString &path, const QString &key, bool *readable = nullptr);

// A name holding a character that is not shown as written: a control
// character (C0, DEL or C1) or a bidirectional embedding, override or isolate,
// which would make a list or log show the name's parts in another order.
bool HasHiddenCharacters(const QString &name);
// The name as a line can show it: each such character as "<U+XXXX>".
QString VisibleName(const QString &name);
