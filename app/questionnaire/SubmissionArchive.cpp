/*
 * Checks the stored questionnaires and packs a submission file into an encrypted archive.
 * CheckAllCases reads each patient's row and passes it to CheckStoredPatientAdd, which translates
 * it into the answers CheckPatientAddText expects. BuildSubmitArchive works under a hidden
 * temporary name and renames the result at the end, so an interrupted build leaves only files that
 * RemoveStaleSubmitFiles recognises by pattern. The name builders and that pattern must therefore
 * change together.
 */
#include "SubmissionArchive.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "PatientAddStore.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "QuestionnaireCheck.h"
#include "State.h"
#include "VbCompat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>

namespace {

std::optional<qint16> inRange(qint16 value, qint16 low, qint16 high)
{
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

int countOnes(const QString &flags, int length)
{
    // Flags past length are ignored, and a shorter text counts just the characters it has.
    return int(flags.left(length).count(QLatin1Char('1')));
}

} // namespace

QString SubmitZipFileName(const QString &category, const QString &memberNo, const QDateTime &when)
{
    return category + QLatin1Char('_') + memberNo + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_HHmm_"))
        + QStringLiteral("Kolm-DB") + QStringLiteral(".zip");
}

QString SubmitCopyFileName(const QString &zipFileName)
{
    // Drops the last three characters and keeps the dot, so the name passed in must end in a
    // three-letter extension.
    return zipFileName.left(zipFileName.size() - 3) + QStringLiteral("MDB");
}

QString SubmitLogFile()
{
    return platform::joinPath(gDataFolder, QStringLiteral("\\Log_Error.txt"));
}

QStringList CheckStoredPatientAdd(const CPatientAdd &row)
{
    // The stored values are put to the window's own check as the answers
    // they stand for, so both checks keep one order and one wording.
    QuestionnaireAnswers a;
    // "2001/05/01" becomes "200105". Any other non-empty text becomes "-", which is no month, so
    // it is reported as wrong rather than as missing.
    const QString birth = row.szBirthDay;
    if (birth.isEmpty())
        a.szBirthDay.clear();
    else if (birth.size() == 10 && platform::cDate(birth).has_value())
        a.szBirthDay = platform::cDate(birth)->toString(QStringLiteral("yyyyMM"));
    else
        a.szBirthDay = QStringLiteral("-");
    a.nSex = inRange(row.nSex, 0, 1);
    // Needs exactly ten flags with at least one that is not "0"; a text of another length counts
    // as nothing ticked.
    a.bChiefComplaint = row.szChiefComplaint.size() == 10 && row.szChiefComplaint != QString(10, QLatin1Char('0'));
    a.nSmokingHistory = inRange(row.nSmokingHistory, 0, 3);
    a.nMedicalHistory = inRange(row.nMedicalHistory, 0, 1);
    // The unset value -9 must become blank text, because "-9" would pass the check as a number.
    a.szMissingToothNum = row.nMissingToothNum < 0 ? QString() : QString::number(row.nMissingToothNum);
    a.nKolmDiagnosis = inRange(row.nKolmDiagnosis, 1, 3);
    a.bDiagnosisDetails = row.nKolmDiagnosis == 1;
    a.nKolmDiagnosisLW = inRange(row.nKolmDiagnosisLW, 1, 2);
    a.nKolmDiagnosisCA = inRange(row.nKolmDiagnosisCA, 1, 2);
    a.nNewDiagnosisStage = inRange(row.nNewDiagnosisStage, 1, 4);
    a.nNewDiagnosisGrade = inRange(row.nNewDiagnosisGrade, 1, 3);
    a.nPerioSurgeryTreatment = inRange(row.nPerioSurgeryTreatment, 0, 1);
    // Only the answers 0 and 1 can contradict the ticks: any other stored
    // answer is counted as agreeing with them.
    a.bDiseaseName = a.nMedicalHistory ? countOnes(row.szDiseaseName, 22) > 0 : false;
    a.nIngestion = inRange(row.nIngestion, 0, 1);
    a.bMedicineName = a.nIngestion ? countOnes(row.szMedicineName, 12) > 0 : false;

    QStringList messages;
    // Skipping empty parts drops the blank line that CheckPatientAddText puts before the disease
    // mismatch.
    const QStringList lines = CheckPatientAddText(a).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int end = line.indexOf(QChar(u'。'));
        messages << QStringLiteral("  ") + (end < 0 ? line : line.left(end + 1));
    }
    return messages;
}

SubmitCheck CheckAllCases(platform::DbConnection &conn)
{
    SubmitCheck check;
    // The numbers are collected first, so the recordset is out of scope before ReadPatientAdd uses
    // the same connection.
    QList<qint32> ids;
    {
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID<=30 ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext())
            ids << rs->value(QStringLiteral("ID")).toInt();
    }
    check.cases = int(ids.size());
    const QString prefix = QStringLiteral("患者番号:");
    for (const qint32 id : ids) {
        CPatientAdd row;
        // A case without a row gets this single line instead of one message for every unanswered
        // question, and still counts in cases.
        if (!ReadPatientAdd(conn, id, row)) {
            check.lines << prefix + QString::number(id) + QStringLiteral("  追加情報が入力されていません。");
            continue;
        }
        for (const QString &message : CheckStoredPatientAdd(row))
            check.lines << prefix + QString::number(id) + message;
    }
    return check;
}

void RemoveStaleSubmitFiles(const QString &folder)
{
    // The leading dot and the anchored ending keep finished archives from matching. The names of a
    // build still running do match, so this must not run during one.
    static const QRegularExpression stale(
        QStringLiteral("^\\.[A-Z]_\\d{6}_\\d{8}_\\d{4}_Kolm-DB\\.(zip\\.building|MDB\\.copying(-journal)?)$"));
    const QDir dir(folder);
    // Names starting with a dot are hidden on Unix, and entryList leaves them out unless
    // QDir::Hidden is given.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (stale.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

QString SubmitArchiver()
{
    const QString own = platform::appFile(QStringLiteral("\\7za"));
    if (QFileInfo(own).isFile())
        return own;
    // Gives an empty text when no archiver is found, which BuildSubmitArchive answers with false.
    return QStandardPaths::findExecutable(QStringLiteral("7za"));
}

bool BuildSubmitArchive(
    const QString &archiver, const QString &zipPath, const QString &content, const QString &password)
{
    if (archiver.isEmpty())
        return false;
    const QFileInfo target(zipPath);
    // The archiver adds to an archive that exists: it always starts from none.
    const QString building = platform::joinPath(
        target.absolutePath(), QStringLiteral(".") + target.fileName() + QStringLiteral(".building"));
    QFile::remove(building);
    platform::ChildProcess process;
    // "-p" without a value has the archiver read the password from its input.
    if (!process.start(archiver,
            {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES256"), QStringLiteral("-p"),
                building, content})) {
        return false;
    }
    // The line break ends the password the archiver is waiting for.
    process.writeInput(password.toUtf8() + '\n');
    // Waiting in short turns lets pending events be handled while the archiver runs.
    while (!process.waitForEnd(20))
        platform::doEvents();
    const bool done = process.exitCode() == 0 && QFileInfo(building).isFile();
    // std::rename replaces an existing archive in one step, whereas QFile::rename refuses an
    // existing target. Any exit code but 0 discards the new file.
    if (!done || std::rename(QFile::encodeName(building).constData(), QFile::encodeName(zipPath).constData()) != 0) {
        QFile::remove(building);
        return false;
    }
    return true;
}
