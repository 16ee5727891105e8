#include "DVMainStart.h"

#include "ADODBMain.h"
#include "ChartWindow.h"
#include "Clock.h"
#include "ContactData.h"
#include "CPatientTable.h"
#include "Common.h"
#include "DFrmPlayWave.h"
#include "DFrmSplash.h"
#include "DFrmInput.h"
#include "DVMain.h"
#include "ImportTabs.h"
#include "EntryState.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RecordIds.h"
#include "Registry.h"
#include "State.h"
#include "ToolWindow.h"
#include "UpdaterSwap.h"
#include "UpdateJournal.h"
#include "UpgradeDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <sys/stat.h>

namespace {

// Held for the whole run: a second start finds it taken.
std::unique_ptr<QLockFile> g_instanceLock;
QPointer<QWidget> g_entryWindow;

bool anotherInstanceRuns()
{
    ReleaseInstanceLock();
    g_instanceLock = std::make_unique<QLockFile>(platform::appFile(QStringLiteral("\\DVKolmDB.lock")));
    g_instanceLock->setStaleLockTime(0);
    if (g_instanceLock->tryLock(0))
        return false;
    g_instanceLock.reset();
    return true;
}

QWidget *showEntryWindow()
{
    // The window shows itself as it loads and is the hub of the run from here on.
    return new DFrmInput;
}

void createRecordObjects()
{
    gClinicCode = std::make_unique<CClinicCode>();
    gPatient = std::make_unique<CPatient>();
    gPatientAdd = std::make_unique<CPatientAdd>();
    gNextAutoNumber = std::make_unique<CNextAutoNumber>();
    gCharge = std::make_unique<CCharge>();
    gMaster = std::make_unique<CMaster>();
    for (auto &exam : gExamData)
        exam = std::make_unique<CExamData>();
    for (auto &definition : gSubExam)
        definition = std::make_unique<CSubExam>();
    CreateToothPositions();
}

// The member file as the damage check of its first read-write open found it.
bool memberFileDamaged()
{
    MainDbWork work;
    return work.isOpen() && MainDbFileDamaged();
}

// The journal the start last handed to the version-up program, by its
// digest, in the program folder's own store: found again at a later start,
// it means the version-up program could not undo it.
const QString kSettingsKey = QStringLiteral("Software\\Kolm-DB\\Settings");
const QString kHandedJournal = QStringLiteral("UpdateJournalHandedOver");

// A journal left by a version-up run that was cut short. One the version-up
// program can follow, and has not been given before, goes to it (true: the
// program ends). Any other (empty, cut short, already tried) would only send
// the member back and forth between the two programs: this program opens
// and says what to do instead.
bool handOverUpdateJournal()
{
    const QString path = platform::appFile(UpdaterJournalName);
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const auto text = platform::readUpdateJournalFile(path);
    const bool followable
        = text && (platform::parseUpdateJournal(*text).has_value() || platform::isEarlierUpdateJournal(*text));
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(text.value_or(QByteArray()), QCryptographicHash::Sha256).toHex());
    const auto handed
        = platform::Registry::queryValue(platform::Registry::HKEY_LOCAL_MACHINE, kSettingsKey, kHandedJournal);
    const bool triedBefore = handed && handed->text == digest;
    // Handed over only when the store keeps the mark: otherwise nothing
    // would stop the next start from handing it over again.
    if (followable && !triedBefore
        && platform::Registry::createKey(platform::Registry::HKEY_LOCAL_MACHINE, kSettingsKey)
        && platform::Registry::setValue(platform::Registry::HKEY_LOCAL_MACHINE, kSettingsKey, kHandedJournal,
            {platform::Registry::REG_SZ, digest, 0})) {
        platform::msgBox(QStringLiteral("前回のバージョンアップが中断されています。") + QStringLiteral("\r\n")
                + QStringLiteral("バージョンアッププログラムを起動して元に戻します。"),
            platform::vbExclamation, QStringLiteral("バージョンアップ"));
        StartUpdater();
        return true;
    }
    platform::msgBox(
        QStringLiteral("前回のバージョンアップが中断されましたが、元に戻すことができませんでした。\r\n"
                       "プログラムのファイルに、古いものと新しいものが混ざっているおそれがあります。\r\n\r\n"
                       "プログラムを再インストールしてください。検査データはそのまま残ります。\r\n\r\n")
            + path,
        platform::vbExclamation, QStringLiteral("バージョンアップ"));
    return false;
}

} // namespace

void ReleaseInstanceLock()
{
    g_instanceLock.reset();
}

QWidget *EntryWindow()
{
    return g_entryWindow;
}

bool Main()
{
    if (anotherInstanceRuns()) {
        platform::msgBox(QStringLiteral("すでに起動されています。プログラムを終了します。"), platform::vbCritical,
                         QStringLiteral("２重起動"));
        return false;
    }
    // Program files half old and half new are not run while the version-up
    // program can still put the old ones back.
    if (handOverUpdateJournal())
        return false;
    gFormBackColor = 0xF8ECF9;

    const QString seed = platform::appFile(QStringLiteral("\\Kolm-DB.MDB"));
    if (!CheckFile(seed)) {
        CopyFile(platform::appFile(QStringLiteral("\\Kolm-DB_ORG.MDB")), seed);
        platform::waitMs(1000);
    }

    gStartCancelled = false;
    {
        DFrmSplash splash;
        platform::execDialog(splash);
    }
    if (gStartCancelled)
        return false;

    LoadSiblingSettings();
    if (!CheckDbVersion()) {
        platform::msgBox(QStringLiteral("データベースのバージョンが一致しません。"), platform::vbCritical,
                         QStringLiteral("バージョンエラー"));
        return false;
    }
    WriteVersionFile();

    bool damaged = false;
    try {
        createRecordObjects();
        // A file of the Windows program is taken over before anything writes
        // to it; one that cannot be is not worked on (the reason was shown).
        if (!TakeOverAccessFile()) {
            EndProgram(1);
            return false;
        }
        damaged = memberFileDamaged();
        if (damaged) {
            // Nothing can be written into it: no upkeep, but the program
            // opens, so that a backup can be restored over it or a copy made.
            ReportDamagedMemberFile();
            InitClinicCode();
        } else {
            gMaster->CheckTable();
            gPatientAdd->CheckTable();
            InitClinicCode();
            UpgradeDatabase();
        }
    } catch (const platform::DbError &error) {
        // A database that cannot be brought up to date is not worked on; a
        // damaged one (the member was told) still opens.
        if (!damaged) {
            ShowStartupDbError(error);
            EndProgram(1);
            return false;
        }
    }
    InitToothNames();
    InitToothImageNames();
    InitFurcationKinds();

    DFrmPlayWave::Load();
    gVoiceOn = -1;
    gStartDate = QDateTime(platform::clock().now().date(), QTime(0, 0));
    gCountImplants = 0;
    gFirstLoad = 1;

    InstallToolWindow();
    InstallImportTabs();
    DFrmInput::showChartWindow = ShowChartWindow;
    g_entryWindow = showEntryWindow();
    return true;
}
