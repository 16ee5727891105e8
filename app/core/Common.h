#pragma once

// Free procedures shared by every window and module of the main program:
// files and folders, starting programs, the access log, text and form helpers,
// the printer dialog and the registry.

#include "FormLook.h"
#include "Registry.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QComboBox;
class QDate;
class QWidget;

// ---- Files, folders and processes -------------------------------------------

bool CheckFolder(const QString &folder);
bool CheckFile(const QString &file);
bool MakeFolder(const QString &folder);
// mode 1 deletes an existing destination first.
bool CopyFolder(const QString &source, const QString &destination, int mode);
bool DeleteFolder(const QString &folder);
bool CopyFile(const QString &source, const QString &target);
bool DeleteFile(const QString &file);
bool RenameFile(const QString &file, const QString &newPath);
// attributes 16 looks for a folder, anything else for a file; the name part may
// hold "*" and "?" (files only).
QString CheckDir(const QString &path, int attributes);
qint32 GetFileSize(const QString &file);

QString GetFileName(const QString &path);
// True when an error stopped it.
bool SplitPath(const QString &path, QString &folder, QString &name);

// Starts a program with its arguments and waits for its end while the windows
// stay alive. True when the program could not be started.
bool RunAndWait(const QString &program, const QStringList &arguments, int windowStyle);

QString GetSpecialFolderPath(int folderId);
QString GetDesktopFolder();
QString GetProgramFilesFolder();

void WriteAccessLog(const QString &text);

// ---- Text, form and printer utilities ---------------------------------------

// Fills fields from index 0; the vector's size is the room the caller gives.
qint16 SplitQuotedFields(const QString &line, QChar delimiter, QVector<QString> &fields);
// What is wrong with a number typed into a box, without a word to the user:
// 0 a number or nothing, -1 no number, -2 a number written with commas.
qint16 NumericTextProblem(const QString &text);
// The same, with its message shown.
qint16 CheckNumericText(const QString &text);
qint16 CountCommas(const QVariant &value);
QString GetOsVersionName();
QString NullToEmpty(const QVariant &value);
void SelectAllText(QWidget *input);
bool SelectPrinter();
qint16 CalcAge(const QDate &birthday);
void SelectComboByItemData(QComboBox *combo, qint32 value, bool selectFirst = true);
// The list turns with the wheel only while it has the focus; otherwise the
// wheel goes on to what holds it.
void KeepWheelToFocusedList(QComboBox *combo);

// ---- Registry ----------------------------------------------------------------

// Value types of RegReadValue and RegWriteValue: 1 a string, 4 a 32-bit number.
constexpr int REG_SZ = platform::Registry::REG_SZ;
constexpr int REG_DWORD = platform::Registry::REG_DWORD;

QString ReadBrenloRegValue(const QString &product, const QString &section, const QString &valueName,
                           const QString &defaultValue);
QString ReadVelmRegValue(const QString &product, const QString &section, const QString &valueName,
                         const QString &defaultValue);
void WriteVelmRegValue(const QString &product, const QString &section, const QString &valueName,
                       const QString &value);
QVariant RegReadValue(platform::Registry::Hive hive, const QString &keyPath, const QString &valueName, int valueType,
                      const QVariant &defaultValue);
bool RegWriteValue(platform::Registry::Hive hive, const QString &keyPath, const QString &valueName, int valueType,
                   const QVariant &value);
qint32 GetLegacyDefaultPrinterMode();
qint32 SetLegacyDefaultPrinterMode(qint32 mode);

qint16 GetSiblingDbKind(const QString &maker);
void LoadSiblingSettings();

// The folder on the desktop that receives the PDF sheets and the submission archive.
QString GetOutputFolder();
