#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class WindowAutomation;
}

namespace pdfsave {

// The title of the PDF printer's save dialog the helper fills in.
QString dialogTitle();

// Where the PDF goes: the two arguments, or the defaults when there are not
// exactly two.
struct Target
{
    QString folder;
    QString fileName;
    QString path() const;
};
Target targetFromArguments(const QStringList &arguments);

// True when the folder exists.
bool CheckFolder(const QString &folder);
// Deletes a regular file (read-only ones too); false for a blank path, a
// missing file or anything that is not a regular file. A failure is shown in
// a message box and gives false.
bool DeleteFile(const QString &path);

// What one run counted, as its log shows it.
struct RunResult
{
    int nI = 0;
    int nA = 0;
    int nk = 0;
    QString typed;
};

// One run of the helper: waits for the save dialog, types the target path
// into it, presses Enter, waits for it to close and writes LogPDF.txt.
RunResult run(const QStringList &arguments, platform::WindowAutomation &windows);

} // namespace pdfsave
