#include "PdfSaveHelper.h"

#include "Printers.h"

#include "Automation.h"
#include "Clock.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace pdfsave {

namespace {

constexpr int kStepMs = 200;
constexpr int kLastFind = 100;
constexpr int kLastActivate = 25;
constexpr int kLastCloseCheck = 50;

} // namespace

QString dialogTitle()
{
    return QStringLiteral("印刷結果を名前を付けて保存");
}

QString Target::path() const
{
    return platform::joinPath(folder, fileName);
}

Target targetFromArguments(const QStringList &arguments)
{
    // The arguments arrive as a list, so the text is never split or
    // unquoted again: what the caller passed is what gets typed.
    if (arguments.size() == 2)
        return {arguments.at(0), arguments.at(1)};
    return {platform::appFile(QStringLiteral("PDF")), QStringLiteral("BrenloPDF.pdf")};
}

bool CheckFolder(const QString &folder)
{
    return QFileInfo(folder).isDir();
}

bool DeleteFile(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    struct stat st {};
    // A link, a folder or a device at the target path is left alone.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QFile file(path);
    if (file.remove() || !QFileInfo::exists(path))
        return true;
    const int number = (errno == EACCES || errno == EPERM) ? 70 : 75;
    platform::msgBox(QStringLiteral("ファイル削除(DeleteFile)でエラーが発生しました。") + QStringLiteral("\r\n\r\n<")
                         + QString::number(number) + QStringLiteral("> ") + file.errorString(),
                     platform::vbOKOnly);
    return false;
}

RunResult run(const QStringList &arguments, platform::WindowAutomation &windows)
{
    platform::doEvents();
    const QString title = dialogTitle();
    const Target target = targetFromArguments(arguments);
    RunResult result;
    result.typed = target.path();

    // One level only: a missing parent stays missing.
    if (!CheckFolder(target.folder))
        QDir().mkdir(target.folder);
    // Earlier sheets that a job killed or cancelled left aside come back
    // under their names before this job looks at its own.
    platform::restoreAsidePdfs(target.folder);
    const QString log = platform::joinPath(target.folder, QStringLiteral("LogPDF.txt"));
    platform::writeTextLines(log, {QStringLiteral("Start")});

    for (result.nI = 0; result.nI <= kLastFind; ++result.nI) {
        if (!windows.windowExists(title)) {
            platform::doEvents();
            platform::waitMs(kStepMs);
            continue;
        }
        for (result.nA = 0; result.nA <= kLastActivate; ++result.nA) {
            platform::waitMs(kStepMs);
            platform::doEvents();
            if (windows.activateWindow(title))
                break;
        }
        // The earlier file goes out of the way only once the name is in the
        // dialog and just before Enter, so that the dialog does not ask about
        // replacing it: moved aside, so that it comes back when the sheet is
        // not written (the PDF printer puts it back as soon as the dialog
        // closes); deleted only when it cannot be moved. A dialog gone before
        // the name is in leaves it where it is.
        bool moved = false;
        if (windows.sendText(title, result.typed)) {
            moved = platform::movePdfAside(target.path());
            if (!moved)
                DeleteFile(target.path());
        }
        windows.sendEnter(title);
        for (result.nk = 0; result.nk <= kLastCloseCheck; ++result.nk) {
            if (!windows.windowExists(title))
                break;
            platform::doEvents();
            platform::waitMs(kStepMs);
        }
        // The dialog was cancelled, or its program went away: the earlier
        // sheet is not left aside (a name taken meanwhile keeps the new file).
        if (moved)
            platform::restoreAsidePdfs(target.folder);
        break;
    }

    platform::writeTextLines(log,
                             {QStringLiteral("End  nI=%1 nA=%2 nk=%3 szKey=%4")
                                  .arg(result.nI)
                                  .arg(result.nA)
                                  .arg(result.nk)
                                  .arg(result.typed)},
                             true);
    return result;
}

} // namespace pdfsave
