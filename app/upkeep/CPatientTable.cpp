// Conversion of an old-format member database, and the take-over of a member
// database that came over from the Windows program as an Access file (which
// can only be read here). Either way the member's data ends up in a file of
// the current layout, made from the template: an old-format file gives its
// cases, a member database of the current layout every table it holds.
//
// Safety: nothing is deleted or replaced before the dated backup copy exists
// and holds the same bytes as the working file. The new file is built beside
// the working file and only renamed over it once every row is in, so a failure
// (or the program ending) at any step leaves the old file as it was.

#include "CPatient.h"
#include "CPatientTable.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "Database.h"
#include "DiskSync.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RecordFields.h"
#include "RecordIds.h"
#include "SqliteBackend.h"
#include "VbCompat.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cstdio>
#include <exception>
#include <functional>
#include <initializer_list>

namespace {

// Patient numbers above this are the sample patients (and anything else the
// old file kept there); the template brings its own.
const int kHighestCase = 30;
const QString kMarkerName = QStringLiteral("\\Kolm-DB.MDB");
const QString kTemplateName = QStringLiteral("\\Kolm-DB_ORG.MDB");
const QString kCrLf = QStringLiteral("\r\n");
const qint64 kCompareChunk = 1 << 20;

std::function<void(ConversionStep)> g_probe;

// The working file: the data source of the member connection, which is the
// data folder followed by the database file name.
QString workingPath()
{
    return platform::DbConnection::dataSourcePath(gDataSource.trimmed());
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    while (!first.atEnd()) {
        const QByteArray x = first.read(kCompareChunk);
        if (x.isEmpty() || x != second.read(kCompareChunk))
            return false;
    }
    return true;
}

// ---- Layout of TPatient -------------------------------------------------------

QString normalType(const QString &type)
{
    return type.simplified().toUpper();
}

// Jet's Text column; a memo is not one.
bool isUnicodeText(const QString &type)
{
    static const QRegularExpression pattern(QStringLiteral("^(TEXT|N?VARCHAR) ?(\\( ?\\d+ ?\\))?$"));
    return pattern.match(normalType(type)).hasMatch();
}

bool isSmallInteger(const QString &type, bool access)
{
    const QString name = normalType(type);
    if (name == QLatin1String("SHORT INTEGER") || name == QLatin1String("SMALLINT"))
        return true;
    // The Access provider names Jet's Byte, Integer and Long alike "INTEGER",
    // so in an Access file the width cannot be seen.
    return access && name == QLatin1String("INTEGER");
}

struct PatientLayout
{
    bool birthDayIsText = false;
    bool sexIsSmallInteger = false;
    bool current() const { return birthDayIsText && sexIsSmallInteger; }
};

// A table or column that cannot be read counts as the old layout.
PatientLayout readLayout(platform::DbConnection &conn, bool access)
{
    PatientLayout layout;
    try {
        for (const platform::ColumnInfo &column : conn.columns(QStringLiteral("TPatient"))) {
            if (column.name.compare(QLatin1String("BirthDay"), Qt::CaseInsensitive) == 0)
                layout.birthDayIsText = isUnicodeText(column.type);
            else if (column.name.compare(QLatin1String("Sex"), Qt::CaseInsensitive) == 0)
                layout.sexIsSmallInteger = isSmallInteger(column.type, access);
        }
    } catch (const platform::DbError &) {
    }
    return layout;
}

// 1 for a working file of the old layout, 0 for the current one, -1 when no
// "Kolm-DB.MDB" lies beside it (such a folder is never converted).
int CheckOldFormat(const QString &dataFolder)
{
    // Found regardless of case, as on the file system the file came from.
    if (CheckDir(platform::joinPath(dataFolder, kMarkerName), 0).isEmpty())
        return -1;
    // A refused open ends the program; nothing is to be changed then.
    if (!OpenMainDB())
        return 0;
    const PatientLayout layout = readLayout(*gConn, false);
    CloseMainDB();
    return layout.current() ? 0 : 1;
}

// ---- What a file is -------------------------------------------------------------

// The tables every member database holds; TMaster, TPatientAdd and TImage may
// be missing (the template or the program makes them).
const char *const kMemberTables[] = {"TPatient", "TExamData", "TSubExam", "TComType", "TCharge", "TClinicCode",
    "TClinic", "TNextAutoNumber", "TVersion"};

// Every table of the current layout, in the order they are copied.
const char *const kLayoutTables[] = {"TVersion", "TComType", "TSubExam", "TCharge", "TClinicCode", "TClinic",
    "TNextAutoNumber", "TMaster", "TPatient", "TPatientAdd", "TExamData", "TImage"};

QString findTable(const QStringList &tables, const QString &name)
{
    for (const QString &table : tables) {
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    return QString();
}

// Row 1 of TVersion with a version this program reads.
bool hasVersionRow(platform::DbConnection &conn)
{
    auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TVersion WHERE ID=?"), {1});
    if (rs->eof())
        return false;
    const auto number = [&](const char *column) {
        const QVariant value = rs->value(QLatin1String(column));
        return value.isNull() ? 0 : value.toLongLong();
    };
    return number("Major") * 10000 + number("Minor") * 1000 + number("Revision") >= 1000;
}

enum class FileKind {
    Member, // the tables of a member database, TPatient of the current layout
    MemberOldLayout, // a file of ours with the tables of a member database, TPatient of the old layout
    OldFormat, // TPatient of the old layout and the marker beside the file
    Foreign, // anything else, or no database at all
};

void openFile(platform::DbConnection &conn, const QString &path)
{
    conn.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;") + platform::DbConnection::dataSourceText(path));
    conn.open();
}

// Every table of a member database and a version row this program reads,
// whatever the layout of TPatient.
bool hasMemberTables(platform::DbConnection &conn, const QStringList &tables)
{
    for (const char *table : kMemberTables) {
        if (!tables.contains(QLatin1String(table), Qt::CaseInsensitive))
            return false;
    }
    return hasVersionRow(conn);
}

FileKind classify(const QString &path)
{
    try {
        platform::DbConnection conn;
        openFile(conn, path);
        const bool access = platform::isAccessFile(path);
        const QStringList tables = conn.tableNames();
        const bool member = hasMemberTables(conn, tables);
        const bool current = readLayout(conn, access).current();
        if (member && current)
            return FileKind::Member;
        const bool marker
            = !CheckDir(platform::joinPath(QFileInfo(path).absolutePath(), kMarkerName), 0).isEmpty();
        if (marker && !current && tables.contains(QStringLiteral("TPatient"), Qt::CaseInsensitive)
            && tables.contains(QStringLiteral("TExamData"), Qt::CaseInsensitive))
            return FileKind::OldFormat;
        // A file of ours may stay in the old layout; a file of the Windows
        // program cannot be worked on unless it is taken over.
        if (member && !access)
            return FileKind::MemberOldLayout;
    } catch (const platform::DbError &) {
    }
    return FileKind::Foreign;
}

// ---- Copying the rows ------------------------------------------------------------

QString FixedCommentText(qint32 stage)
{
    switch (stage) {
    case 1:
        return QStringLiteral("初診時");
    case 2:
        return QStringLiteral("基本治療終了時");
    case 3:
        return QStringLiteral("ＳＰＴ移行時");
    case 4:
        return QStringLiteral("最新ＳＰＴ時");
    default:
        return QString();
    }
}

using ColumnTypes = QHash<QString, QString>; // lower-case name -> declared type

ColumnTypes columnTypes(platform::DbConnection &conn, const QString &table)
{
    ColumnTypes types;
    for (const platform::ColumnInfo &column : conn.columns(table))
        types.insert(column.name.toLower(), normalType(column.type));
    return types;
}


// Writes the old value into the new row. An empty (Null) old value leaves the
// column's default, so that the record classes, which read texts and numbers
// without a Null test, can read the row.
void putOld(platform::Recordset &row, const ColumnTypes &types, const QString &column, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return;
    row.setValue(column, RecordFields::asColumnValue(value, types.value(column.toLower())));
}

void copyOld(platform::Recordset &row, const ColumnTypes &types, const platform::Recordset &old,
    std::initializer_list<const char *> columns)
{
    for (const char *name : columns) {
        const QString column = QLatin1String(name);
        putOld(row, types, column, old.value(column));
    }
}

// The old Yes/No sex: True alone means male.
qint16 sexFromYesNo(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number == -1 ? 1 : 0;
}

// The old birth date as "yyyy/mm/dd"; a text that reads as no date stays as
// it is, and a patient without one gets today's date.
QString birthDayFromDate(const QVariant &value, const QDateTime &now)
{
    if (value.isNull() || !value.isValid())
        return now.toString(QStringLiteral("yyyy/MM/dd"));
    QDateTime date = platform::fromDbDate(value);
    if (!date.isValid() && value.typeId() == QMetaType::QString) {
        if (const std::optional<QDateTime> read = platform::cDate(value.toString()))
            date = *read;
    }
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : value.toString();
}

void copyPatients(const PatientLayout &layout, const QDateTime &now)
{
    auto old = gConvConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID<=?"), {kHighestCase});
    if (old->eof())
        return;
    const ColumnTypes types = columnTypes(*gConn, QStringLiteral("TPatient"));
    auto row = gConn->openRecordset(
        QStringLiteral("SELECT * FROM TPatient"), {}, platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    while (!old->eof()) {
        row->addNew();
        copyOld(*row, types, *old, {"ID", "KalteNumber", "Ruby", "Name"});
        const QVariant birthDay = old->value(QStringLiteral("BirthDay"));
        if (layout.birthDayIsText)
            putOld(*row, types, QStringLiteral("BirthDay"), birthDay);
        else
            row->setValue(QStringLiteral("BirthDay"), birthDayFromDate(birthDay, now));
        const QVariant sex = old->value(QStringLiteral("Sex"));
        if (layout.sexIsSmallInteger)
            putOld(*row, types, QStringLiteral("Sex"), sex);
        else
            row->setValue(QStringLiteral("Sex"), sexFromYesNo(sex));
        copyOld(*row, types, *old,
            {"TEL", "Post", "Address1", "Address2", "NextExamDate", "LastExamDate", "Lock", "AppName"});
        row->setValue(QStringLiteral("UpDate"), now);
        row->update();
        old->moveNext();
    }
    row->close();
    old->close();
}

// Examination rows are taken whether or not their patient row was; each gets
// a new ID from the new file's counter, in the order the old file gives them.
void copyExaminations(const QDateTime &now)
{
    auto old = gConvConn->openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE PatientID<=?"), {kHighestCase});
    if (old->eof())
        return;
    const ColumnTypes types = columnTypes(*gConn, QStringLiteral("TExamData"));
    auto row = gConn->openRecordset(
        QStringLiteral("SELECT * FROM TExamData"), {}, platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    while (!old->eof()) {
        row->addNew();
        row->setValue(QStringLiteral("ID"), GetNextId(QStringLiteral("TExamData")));
        copyOld(*row, types, *old,
            {"PatientID", "ExamDate", "Row", "Examination", "SubExam", "Data1", "Data2", "Data3", "Data4", "Bui",
                "StartTime", "EndTime", "ChargeID", "IsPrinted", "PocketFree", "CommentID"});
        // An empty stage number stops the copy, as it always did.
        row->setValue(
            QStringLiteral("Comment"), FixedCommentText(RecordFields::toLong(old->value(QStringLiteral("CommentID")))));
        row->setValue(QStringLiteral("UpDate"), now);
        row->update();
        old->moveNext();
    }
    row->close();
    old->close();
}

// Fills the member database (the new file) from the file at the source path,
// read through the conversion slot, in one transaction. 0 when every row is
// in, -1 at the first error; the rows of a failed fill are rolled back.
int fillFrom(const QString &source, const std::function<void()> &fill)
{
    gConvDataSource = platform::DbConnection::dataSourceText(source);
    if (!OpenConvDBKeep())
        return -1;
    if (!OpenMainDBKeep()) {
        CloseConvDBAll();
        return -1;
    }
    try {
        platform::DbTransaction transaction(*gConn);
        fill();
        if (g_probe)
            g_probe(ConversionStep::Filled);
        transaction.commit();
    } catch (const platform::DbError &) {
        return -1;
    } catch (const std::exception &) {
        return -1;
    }
    CloseMainDBAll();
    CloseConvDBAll();
    return 0;
}

// Copies the cases of the file at the source path into the member database.
int ImportOldDatabase(const QString &source, bool access)
{
    return fillFrom(source, [access] {
        QDateTime now = platform::clock().now();
        now = now.addMSecs(-now.time().msec()); // the database keeps whole seconds
        const PatientLayout layout = readLayout(*gConvConn, access);
        copyPatients(layout, now);
        copyExaminations(now);
    });
}

// A table the new file lacks (one the program makes itself) is made with the
// source's columns, in the types of our files.
QString ourColumnType(const QString &accessType)
{
    const QString type = normalType(accessType);
    if (type.startsWith(QLatin1String("TEXT")))
        return type + QStringLiteral(" DEFAULT ''");
    if (type == QLatin1String("LONGTEXT"))
        return QStringLiteral("LONGTEXT DEFAULT ''");
    if (type == QLatin1String("YESNO"))
        return QStringLiteral("YESNO INTEGER DEFAULT 0");
    if (type == QLatin1String("INTEGER"))
        return QStringLiteral("LONG INTEGER DEFAULT 0"); // wide enough for Byte, Integer and Long
    if (type == QLatin1String("REAL"))
        return QStringLiteral("DOUBLE DEFAULT 0");
    if (type == QLatin1String("DATETIME"))
        return QStringLiteral("DATETIME");
    return QStringLiteral("BLOB");
}

void createLike(const QString &table, const QList<platform::ColumnInfo> &columns)
{
    QStringList definitions;
    for (const platform::ColumnInfo &column : columns)
        definitions << platform::quoteIdentifier(column.name) + QLatin1Char(' ') + ourColumnType(column.type);
    gConn->execute(QStringLiteral("CREATE TABLE %1 (%2)")
                       .arg(platform::quoteIdentifier(table), definitions.join(QStringLiteral(", "))));
}

// Every row of one table as it stands, converted to the new columns' types; a
// Null stays Null, as the member's program kept it.
void copyRows(const QString &from, const QString &to)
{
    const ColumnTypes types = columnTypes(*gConn, to);
    auto old = gConvConn->openRecordset(QStringLiteral("SELECT * FROM ") + platform::quoteIdentifier(from));
    for (; !old->eof(); old->moveNext()) {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const QString &column : old->fieldNames()) {
            if (!types.contains(column.toLower()))
                continue;
            const QVariant value = old->value(column);
            names << platform::quoteIdentifier(column);
            marks << QStringLiteral("?");
            values << (value.isNull() || !value.isValid()
                    ? QVariant()
                    : RecordFields::asColumnValue(value, types.value(column.toLower())));
        }
        if (names.isEmpty())
            gConn->execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(platform::quoteIdentifier(to)));
        else
            gConn->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(platform::quoteIdentifier(to), names.join(QLatin1Char(',')),
                                   marks.join(QLatin1Char(','))),
                values);
    }
}

// Copies every table of the current layout that the member database at the
// source path holds into the member database, in place of the template's
// rows; the counters then lie beyond every copied ID. notFound receives the
// tables of the layout the source does not hold: what they held, if the
// source's catalogue lost them, is only in the source.
int ImportMemberDatabase(const QString &source, QStringList &notFound)
{
    notFound.clear();
    return fillFrom(source, [&notFound] {
        notFound.clear();
        const QStringList sourceTables = gConvConn->tableNames();
        const QStringList targetTables = gConn->tableNames();
        for (const char *name : kLayoutTables) {
            const QString from = findTable(sourceTables, QLatin1String(name));
            if (from.isEmpty()) {
                notFound << QLatin1String(name);
                continue;
            }
            QString to = findTable(targetTables, QLatin1String(name));
            if (to.isEmpty()) {
                to = QLatin1String(name);
                createLike(to, gConvConn->columns(from));
            } else {
                gConn->execute(QStringLiteral("DELETE FROM ") + platform::quoteIdentifier(to));
            }
            copyRows(from, to);
        }
        RaiseCountersBeyondIds();
    });
}

// ---- Files ----------------------------------------------------------------------

// The dated copy of the old file. A copy of the same minute is replaced only
// when it holds these very bytes (a repeated attempt on the same file); a copy
// of another file keeps its place and this one carries the seconds as well.
QString chooseBackupPath(const QString &working, const QString &dataFolder, const QDateTime &now)
{
    for (const char *format : {"yyyyMMdd_HHmm", "yyyyMMdd_HHmmss"}) {
        const QString path = platform::joinPath(
            dataFolder, QStringLiteral("\\Kolm-DB_") + now.toString(QLatin1String(format)) + QStringLiteral(".mdb"));
        const QFileInfo info(path);
        if (!info.exists() || (info.isFile() && sameBytes(working, path)))
            return path;
    }
    return QString();
}

// The file being built and the journal its engine keeps beside it. Either may
// be left by a take-over that was cut off; a stale journal must never meet a
// new file of the same name.
void removeBuilding(const QString &building)
{
    QFile::remove(building + QStringLiteral("-journal"));
    QFile::remove(building);
}

// Puts the finished file in place of the working file in one step.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// What a table holds, in the words of the windows that show it.
QString tableCaption(const QString &table)
{
    if (table == QLatin1String("TPatientAdd"))
        return QStringLiteral("TPatientAdd（追加情報）");
    if (table == QLatin1String("TImage"))
        return QStringLiteral("TImage（画像・連絡先）");
    if (table == QLatin1String("TMaster"))
        return QStringLiteral("TMaster（選択リスト）");
    return table;
}

// A table the old file did not show is named, with the dated copy that still
// holds the file as it was: a damaged catalogue can hide a table that the
// member filled.
void showSuccess(const QStringList &notFound, const QString &backup)
{
    QString text = QStringLiteral("旧形式のデータベースを最新形式に変換しました。");
    if (notFound.isEmpty()) {
        platform::msgBox(text, platform::vbOKOnly | platform::vbInformation, QStringLiteral("変換完了"));
        return;
    }
    QStringList captions;
    for (const QString &table : notFound)
        captions << tableCaption(table);
    text += kCrLf + kCrLf + QStringLiteral("次の表は元のファイルに見つからなかったため、引き継がれていません。") + kCrLf
        + captions.join(QStringLiteral("、")) + kCrLf + kCrLf
        + QStringLiteral("元のファイルは次の名前で残してあります。") + kCrLf + backup;
    platform::msgBox(text, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("変換完了"));
}

void showFailure()
{
    platform::msgBox(QStringLiteral("旧形式のデータベースを最新形式に変換できませんでした。") + kCrLf + kCrLf
            + QStringLiteral("翠嶺会事務局へ連絡をお願いします。"),
        platform::vbOKOnly | platform::vbCritical, QStringLiteral("変換エラー"));
}

enum class Conversion { OldFormat, WholeFile };

// Backs the working file up, builds the new file beside it from the template,
// fills it and renames it over the working file; reports the outcome. True
// when the working file is the new file.
bool convert(const QString &working, Conversion conversion, bool access)
{
    const QString dataFolder = QFileInfo(working).absolutePath();
    // No connection may hold the working file while it is copied and replaced.
    CloseMainDBAll();
    CloseConvDBAll();

    const QString templatePath = platform::appFile(kTemplateName);
    const QString building = platform::joinPath(
        dataFolder, QStringLiteral("\\.") + QFileInfo(working).fileName() + QStringLiteral(".converting"));
    const QString backup = chooseBackupPath(working, dataFolder, platform::clock().now());
    removeBuilding(building);

    bool backedUp = false;
    bool converted = false;
    QStringList notFound;
    if (!backup.isEmpty() && CheckFile(templatePath)) {
        if (CopyFile(working, backup)) {
            // The dated copy is all that keeps what the new file leaves out:
            // it is on the disk before the working file is replaced.
            backedUp = sameBytes(working, backup) && SyncToDiskOrSay(backup) && SyncToDiskOrSay(dataFolder);
            if (!backedUp)
                DeleteFile(backup); // a copy not known whole must not pass for the old file
        }
    }
    if (backedUp && CopyFile(templatePath, building)) {
        // The new file keeps the member file's permissions (owner only), not
        // the template's, and can be written.
        QFile::setPermissions(building, QFile::permissions(working) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The member connection works on the new file while it is filled; the
        // old file is read from its backup copy through the conversion slot.
        const QString memberSource = gDataSource;
        gDataSource = platform::DbConnection::dataSourceText(building);
        const int imported = conversion == Conversion::WholeFile ? ImportMemberDatabase(backup, notFound)
                                                                 : ImportOldDatabase(backup, access);
        CloseMainDBAll();
        CloseConvDBAll();
        gDataSource = memberSource;
        // The new file is whole on the disk before it takes the working
        // file's name, and the rename is, before the take-over counts as done.
        converted = imported == 0 && SyncToDiskOrSay(building) && replaceFile(building, working)
            && SyncToDiskOrSay(dataFolder);
    }

    if (converted) {
        showSuccess(notFound, backup);
        return true;
    }
    if (backedUp) {
        // Let the engine let go of both files before they are touched.
        platform::waitMs(1000);
        removeBuilding(building);
        if (!sameBytes(working, backup))
            CopyFile(backup, working);
    }
    showFailure();
    return false;
}

} // namespace

void setConversionProbe(std::function<void(ConversionStep)> probe)
{
    g_probe = std::move(probe);
}

namespace MemberDatabase {

bool isMemberDatabase(const QString &path)
{
    return classify(path) != FileKind::Foreign;
}

bool holdsMemberTables(const QString &path)
{
    try {
        platform::DbConnection conn;
        openFile(conn, path);
        return hasMemberTables(conn, conn.tableNames());
    } catch (const platform::DbError &) {
        return false;
    }
}

} // namespace MemberDatabase

bool TakeOverAccessFile()
{
    const QString working = workingPath();
    if (working.isEmpty() || !CheckFile(working) || !platform::isAccessFile(working))
        return true;
    CloseMainDBAll(); // the layout is read on a connection of its own
    switch (classify(working)) {
    case FileKind::Member:
        return convert(working, Conversion::WholeFile, true);
    case FileKind::OldFormat:
        return convert(working, Conversion::OldFormat, true);
    case FileKind::MemberOldLayout:
    case FileKind::Foreign:
        break;
    }
    // Not a member database this program can take over: nothing is backed up
    // or replaced.
    showFailure();
    return false;
}

qint16 CPatient::CheckTable()
{
    const QString working = workingPath();
    if (working.isEmpty() || !CheckFile(working))
        return 0;
    // A file of the Windows program cannot be written here: it is taken over.
    if (platform::isAccessFile(working)) {
        TakeOverAccessFile();
        return 0;
    }
    if (CheckOldFormat(QFileInfo(working).absolutePath()) != 1)
        return 0;
    convert(working, Conversion::OldFormat, false);
    return 0;
}
