/*
 * Checks how CExamData and its helper functions turn examination values and tooth status words
 * into fixed-width column texts and back, and how they number sites and teeth. The 192 value bytes
 * are spread over four Data columns of 48 three-character groups, and the 32 status words fill Bui
 * with six-character groups. The first tests work on these texts alone; the later ones write rows
 * with RecSetPut into an SQLite file and read them with RecSetGet or SetLastBui. Arrays are filled
 * with marker values before a read, to tell cleared, stored and untouched entries apart.
 * ClearBuffer takes its dates from the clock, so the database tests create a FakeClock first.
 */
#include "CExamData.h"

#include "Database.h"
#include "FakeClock.h"
#include "TestProgramFolder.h"
#include "VbCompat.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace platform;

namespace {

using Pieces = std::array<QVariant, ExamValuePieceCount>;

// A list shorter than four yields invalid variants for the rest, which stand for Null columns.
Pieces toPieces(const QVariantList &list)
{
    Pieces pieces;
    for (int k = 0; k < ExamValuePieceCount; ++k)
        pieces[k] = list.value(k);
    return pieces;
}

// count values first, first + 1, ... each in its three characters.
QString valueText(int first, int count)
{
    // valueText(1, 48) gives "  1  2" up to " 48", 144 characters, a full Data column. Values must
    // stay below 1000, since rightJustified does not shorten a longer number and the groups after
    // it would shift.
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::number(first + i).rightJustified(3, QLatin1Char(' '));
    return text;
}

// 192 bytes: fill, with runs of first, first + 1, ... from the given indices.
QByteArray bytes(std::initializer_list<std::array<int, 3>> runs, char fill = 0)
{
    QByteArray result(ExamValueCount, fill);
    // A run {48, 50, 48} puts 50 to 97 into bytes 48 to 95. The caller has to keep at + count
    // within the 192 bytes.
    for (const auto &[at, first, count] : runs) {
        for (int i = 0; i < count; ++i)
            result[at + i] = char(first + i);
    }
    return result;
}

// Copies the array into a type that QCOMPARE can compare and print. The bytes are copied, so the
// result does not depend on values afterwards.
QByteArray toBytes(const ExamValues &values)
{
    return QByteArray(reinterpret_cast<const char *>(values.data()), int(values.size()));
}

QList<int> toList(const ToothStatusWords &words)
{
    return QList<int>(words.begin(), words.end());
}

// Fills the list up to 32 words with 0, the word for a tooth that is present.
QList<int> wordsWith(const QList<int> &first)
{
    QList<int> words = first;
    words.resize(ExamToothCount, 0);
    return words;
}

// An invalid variant, used in the test tables for a column that is Null.
const QVariant Null;

// A member database with only the examination table, as the template declares it.
QString createExamDb(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Kolm-DB-123456.MDB");
    {
        // A connection name of its own keeps this one apart from the connections the tests open
        // later. The inner block ends the life of db and query before removeDatabase, which Qt
        // requires because a connection must not be removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("create"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot create %s", qPrintable(path));
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral(
                "CREATE TABLE TExamData (ID INTEGER, PatientID INTEGER, ExamDate DATETIME, Row INTEGER, "
                "Examination INTEGER, SubExam INTEGER, Data1 TEXT(144), Data2 TEXT(144), Data3 TEXT(144), "
                "Data4 TEXT(144), Bui TEXT(192), PocketFree SMALLINT, StartTime DATETIME, EndTime DATETIME, "
                "ChargeID INTEGER, IsPrinted BIT, \"UpDate\" DATETIME, CommentID SMALLINT, Comment TEXT)")))
            qFatal("%s", qPrintable(query.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("create"));
    return path;
}

void openDb(DbConnection &conn, const QString &path)
{
    // The text has the form of a Jet connection string although the file is SQLite; the path must
    // come last, after Data Source.
    conn.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=x;Data Source=") + path);
    conn.open();
}

void insertRow(DbConnection &conn, const CExamData &exam)
{
    auto rs = conn.openRecordset(
        QStringLiteral("SELECT * FROM TExamData WHERE ID=?"), {exam.lID}, CursorType::Dynamic, LockType::Pessimistic);
    // The table has no primary key, so a repeated ID would go in unnoticed without this check. A
    // failing QVERIFY leaves only this helper, and the calling test goes on.
    QVERIFY(rs->eof());
    // addNew has to come before RecSetPut, which fills the new record, and update then stores it.
    rs->addNew();
    exam.RecSetPut(*rs);
    rs->update();
}

std::unique_ptr<Recordset> readRow(DbConnection &conn, qint32 id)
{
    return conn.openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE ID=?"), {id});
}

// One row of an examination with every member set and every value kind in use.
CExamData sampleRow(qint32 row, qint32 subExam)
{
    CExamData exam;
    // Sets all dates to the clock's time and all bytes to 128. dUpDate is not set again below, so
    // it keeps the clock's time, which makes the record repeatable under a FakeClock.
    exam.ClearBuffer();
    exam.lID = 10000100 + row;
    exam.lPatientID = 7;
    exam.dExamDate = QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30));
    exam.lRow = row;
    exam.lExamination = 2;
    exam.lSubExam = subExam;
    // Mobility keeps its bytes past the 32 teeth at "no value".
    const int used = row == 1 ? ExamToothCount : ExamValueCount;
    // The factor 37 is odd, so the 192 results are all different and a shifted or swapped group is
    // noticed. For row 0 the bytes run 0, 37, 74, and index 7 gives 259 % 256 = 3.
    for (int i = 0; i < used; ++i)
        exam.bData[i] = quint8((i * 37 + row * 11) % 256);
    // The flag is the top bit of the word, so it becomes -32768 as qint16. It takes all six
    // characters of its group in Bui.
    exam.nBui[0] = qint16(ToothMissing);
    exam.nBui[7] = ToothDeciduous;
    exam.nBui[16] = ToothImplant;
    exam.nBui[20] = ToothPontic;
    exam.nBui[30] = ToothOtherKind | ToothDeciduous;
    exam.PocketFree = -3;
    exam.dStartTime = QDateTime(QDate(2024, 5, 6), QTime(10, 0, 1));
    exam.dEndTime = QDateTime(QDate(2024, 5, 6), QTime(10, 45, 59));
    exam.lChargeID = 1;
    // Odd rows are printed and even rows are not, so both stored forms of the flag occur among the
    // six rows.
    exam.bIsPrinted = row % 2 == 1;
    exam.nCommentID = 3;
    exam.szComment = QStringLiteral("ＳＰＴ移行時");
    return exam;
}

// Compares the members that have a column. bRecExist and bIsModified have none and are checked by
// the callers.
void compareRecords(const CExamData &actual, const CExamData &expected)
{
    QCOMPARE(actual.lID, expected.lID);
    QCOMPARE(actual.lPatientID, expected.lPatientID);
    QCOMPARE(actual.dExamDate, expected.dExamDate);
    QCOMPARE(actual.lRow, expected.lRow);
    QCOMPARE(actual.lExamination, expected.lExamination);
    QCOMPARE(actual.lSubExam, expected.lSubExam);
    QCOMPARE(toBytes(actual.bData), toBytes(expected.bData));
    QCOMPARE(toList(actual.nBui), toList(expected.nBui));
    QCOMPARE(actual.PocketFree, expected.PocketFree);
    QCOMPARE(actual.dStartTime, expected.dStartTime);
    QCOMPARE(actual.dEndTime, expected.dEndTime);
    QCOMPARE(actual.lChargeID, expected.lChargeID);
    QCOMPARE(actual.bIsPrinted, expected.bIsPrinted);
    QCOMPARE(actual.dUpDate, expected.dUpDate);
    QCOMPARE(actual.nCommentID, expected.nCommentID);
    QCOMPARE(actual.szComment, expected.szComment);
}

} // namespace

class tst_CExamData : public QObject
{
    Q_OBJECT
private slots:
    void newAndClearedRecord()
    {
        CExamData exam;
        // 128 is the byte for "no value"; 0 is a value of its own and could not serve as the empty
        // mark.
        QCOMPARE(toBytes(exam.bData), QByteArray(ExamValueCount, char(128)));
        QCOMPARE(toList(exam.nBui), wordsWith({}));
        QCOMPARE(exam.dExamDate, vbZeroDate());
        QCOMPARE(exam.dUpDate, vbZeroDate());
        QVERIFY(!exam.bRecExist && !exam.bIsModified);

        FakeClock clock(QDateTime(QDate(2024, 1, 31), QTime(9, 5, 7, 250)));
        exam = sampleRow(2, 13);
        // These two flags describe the record's state and not its contents, so ClearBuffer must
        // leave them set.
        exam.bRecExist = true;
        exam.bIsModified = true;
        exam.ClearBuffer();
        // The clock's 250 milliseconds are dropped from the dates.
        const QDateTime now(QDate(2024, 1, 31), QTime(9, 5, 7));
        for (const QDateTime &date : {exam.dExamDate, exam.dStartTime, exam.dEndTime, exam.dUpDate})
            QCOMPARE(date, now);
        QCOMPARE(toBytes(exam.bData), QByteArray(ExamValueCount, char(128)));
        QCOMPARE(toList(exam.nBui), wordsWith({}));
        QVERIFY(exam.lID == 0 && exam.lRow == 0 && exam.PocketFree == 0 && !exam.bIsPrinted);
        QVERIFY(exam.szComment.isEmpty());
        QVERIFY(exam.bRecExist && exam.bIsModified);
    }

    void examValueText_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("one, two and three digits") << QList<int> {5, 12, 128} << QStringLiteral("  5 12128");
        QTest::newRow("zero and 255") << QList<int> {0, 255} << QStringLiteral("  0255");
        QTest::newRow("untouched bytes hold 128") << QList<int> {} << QStringLiteral("128128");
    }
    // The text has 192 groups of three characters, 576 in all, whatever the values are. Bytes 5,
    // 12 and 128 become "  5", " 12" and "128", with no separator between them.
    void examValueText()
    {
        QFETCH(QList<int>, values);
        QFETCH(QString, prefix);
        CExamData exam;
        for (int i = 0; i < values.size(); ++i)
            exam.bData[i] = quint8(values[i]);
        const QString text = ExamValueText(exam.bData);
        QCOMPARE(text.size(), 576);
        QVERIFY2(text.startsWith(prefix), qPrintable(text.left(12)));
        QCOMPARE(text.right(3), QStringLiteral("128"));
    }

    // Each column owns a fixed range of 48 bytes: Data1 starts at 0, Data2 at 48, Data3 at 96 and
    // Data4 at 144. A short or Null column must therefore not pull the later ones forward.
    void readExamValueText_data()
    {
        QTest::addColumn<QVariantList>("pieces");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Data1 only") << QVariantList {valueText(1, 48), "", "", ""} << bytes({{0, 1, 48}});
        QTest::newRow("five characters") << QVariantList {"  5 7", "", "", ""} << bytes({{0, 5, 1}, {1, 7, 1}});
        QTest::newRow("0, 255 and 128 read as stored")
            << QVariantList {"  0255128", "", "", ""} << bytes({{0, 0, 1}, {1, 255, 1}, {2, 128, 1}});
        QTest::newRow("Null Data2 keeps later columns in place") << QVariantList {valueText(1, 48), Null,
            valueText(101, 48), valueText(151, 48)} << bytes({{0, 1, 48}, {96, 101, 48}, {144, 151, 48}});
        QTest::newRow("short Data1 keeps Data2 in place")
            << QVariantList {"  5 7", valueText(50, 48), "", ""} << bytes({{0, 5, 1}, {1, 7, 1}, {48, 50, 48}});
        QTest::newRow("Null Data1") << QVariantList {Null, valueText(60, 48), Null, Null} << bytes({{48, 60, 48}});
        // Four empty texts are accepted and give zeros, while four Nulls are an error, as the
        // failure table shows.
        QTest::newRow("all empty") << QVariantList {"", "", "", ""} << bytes({});
    }
    void readExamValueText()
    {
        QFETCH(QVariantList, pieces);
        QFETCH(QByteArray, expected);
        ExamValues values;
        // The 77s must all disappear: bytes for which no text exists become 0, not 128.
        values.fill(77);
        ReadExamValueText(toPieces(pieces), values);
        QCOMPARE(toBytes(values), expected);
    }

    void readExamValueTextFails_data()
    {
        QTest::addColumn<QVariantList>("pieces");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("expected");
        // The groups are "  1", "  2", three blanks and "  3". The blank one raises 13, so 1 and 2
        // are stored and the valid 3 after it is not reached.
        QTest::newRow("three blanks as third group")
            << QVariantList {"  1  2     3", "", "", ""} << 13 << bytes({{0, 1, 2}});
        QTest::newRow("above 255") << QVariantList {"  4256", "", "", ""} << 6 << bytes({{0, 4, 1}});
        QTest::newRow("letters") << QVariantList {Null, " x1", "", ""} << 13 << bytes({});
        // The 49th group is refused with error 9 and does not spill into the first byte of Data2.
        QTest::newRow("49 groups in one column")
            << QVariantList {valueText(1, 48) + "  9", "", "", ""} << 9 << bytes({{0, 1, 48}});
        // This check comes before the array is cleared, so the old bytes survive; in the other
        // rows everything not yet read is 0.
        QTest::newRow("all four Null keeps the old bytes")
            << QVariantList {Null, Null, Null, Null} << 94 << QByteArray(ExamValueCount, 77);
    }
    void readExamValueTextFails()
    {
        QFETCH(QVariantList, pieces);
        QFETCH(int, error);
        QFETCH(QByteArray, expected);
        ExamValues values;
        values.fill(77);
        try {
            ReadExamValueText(toPieces(pieces), values);
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.number, error);
        }
        QCOMPARE(toBytes(values), expected);
    }

    void toothStatusText_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("group");
        QTest::newRow("present") << 0 << QStringLiteral("     0");
        QTest::newRow("deciduous") << int(ToothDeciduous) << QStringLiteral("  1024");
        QTest::newRow("missing") << int(qint16(ToothMissing)) << QStringLiteral("-32768");
        // The two flags add up to -32768 + 1024 = -31744. The cast to qint16 matters because the
        // text holds the signed number.
        QTest::newRow("missing deciduous") << int(qint16(ToothMissing | ToothDeciduous)) << QStringLiteral("-31744");
        QTest::newRow("implant") << int(ToothImplant) << QStringLiteral("  8192");
    }
    void toothStatusText()
    {
        QFETCH(int, word);
        QFETCH(QString, group);
        ToothStatusWords words {};
        words[3] = qint16(word);
        const QString text = ToothStatusText(words);
        QCOMPARE(text.size(), 192);
        // Word 3 starts at character 3 * 6 = 18.
        QCOMPARE(text.mid(18, 6), group);
        ToothStatusWords back;
        // The 9s differ from both the tested word and the zeros around it, so a word the reader
        // skipped would be noticed.
        back.fill(9);
        ReadToothStatusText(text, back);
        QCOMPARE(toList(back), toList(words));
    }

    // The text is cut into groups of six, and the words are cleared before the first is stored.
    // Error 9 stands for a 33rd group, 6 for a number outside qint16 and 13 for text that is no
    // number.
    void readToothStatusText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("empty: every tooth present") << QString() << 0 << wordsWith({});
        // The last group has five characters, "    7", and is still read.
        QTest::newRow("short last group") << QStringLiteral("-32768  1024    7") << 0 << wordsWith({-32768, 1024, 7});
        QTest::newRow("33 groups") << QStringLiteral("     1").repeated(33) << 9 << QList<int>(32, 1);
        // The groups are "     5" and "-32769"; the first is stored before the second proves one
        // too low.
        QTest::newRow("below -32768") << QStringLiteral("     5-32769") << 6 << wordsWith({5});
        QTest::newRow("not a number") << QStringLiteral("  12a ") << 13 << wordsWith({});
    }
    void readToothStatusText()
    {
        QFETCH(QString, text);
        QFETCH(int, error);
        QFETCH(QList<int>, expected);
        ToothStatusWords words;
        words.fill(9);
        int number = 0;
        try {
            ReadToothStatusText(text, words);
        } catch (const DbError &e) {
            number = e.number;
        }
        QCOMPARE(number, error);
        QCOMPARE(toList(words), expected);
    }

    // Six cells per tooth form two rows of three. B lies in cells 0 to 2 in quadrants 0 and 1 and
    // in 3 to 5 in the others, and L is the reverse. M takes the last column in quadrants 0 and 2
    // and the first in 1 and 3, with D mirrored. BM in quadrant 2 is thus 3 + 2 = 5.
    void siteNumbering_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("cells"); // cell position per quadrant
        QTest::newRow("BM") << QStringLiteral("BM") << QList<int> {2, 0, 5, 3};
        QTest::newRow("BC") << QStringLiteral("BC") << QList<int> {1, 1, 4, 4};
        QTest::newRow("BD") << QStringLiteral("BD") << QList<int> {0, 2, 3, 5};
        QTest::newRow("LM") << QStringLiteral("LM") << QList<int> {5, 3, 2, 0};
        QTest::newRow("LC") << QStringLiteral("LC") << QList<int> {4, 4, 1, 1};
        QTest::newRow("LD") << QStringLiteral("LD") << QList<int> {3, 5, 0, 2};
    }
    void siteNumbering()
    {
        QFETCH(QString, code);
        QFETCH(QList<int>, cells);
        const int m = SiteCodeNumber(code);
        QCOMPARE(SiteCodeName(m), code);
        for (int q = 0; q < 4; ++q) {
            QCOMPARE(SiteCellPosition(q, m), cells[q]);
            // The two cell functions must undo each other in each quadrant, just as the code and
            // name functions do above.
            QCOMPARE(SiteCodeAtCell(q, cells[q]), m);
            // Uses the last tooth of each quadrant, 7, 15, 23 and 31. The highest result is 31 * 6
            // + 5 = 191, the last value byte.
            QCOMPARE(SiteIndex(8 * q + 7, m), (8 * q + 7) * 6 + m);
        }
    }

    // Digits fall from 8 to 1 in quadrants 0 and 2 and rise from 1 to 8 in 1 and 3. Index 11 is
    // the fourth tooth of quadrant 1, hence 4, or D when deciduous.
    void toothDigit_data()
    {
        QTest::addColumn<int>("t");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("digit");
        QTest::newRow("18") << 0 << 0 << "8";
        QTest::newRow("11") << 7 << 0 << "1";
        QTest::newRow("11 deciduous") << 7 << int(ToothDeciduous) << "A";
        QTest::newRow("24 deciduous") << 11 << int(ToothDeciduous) << "D";
        // There is no letter for a sixth deciduous tooth, so the flag is ignored here.
        QTest::newRow("26 deciduous keeps its digit") << 13 << int(ToothDeciduous) << "6";
        // ToothDigit names a missing tooth all the same; leaving it blank is up to
        // GetRestToothStr.
        QTest::newRow("48 missing still named") << 16 << int(qint16(ToothMissing)) << "8";
        QTest::newRow("31 deciduous") << 24 << int(ToothDeciduous) << "A";
        QTest::newRow("38") << 31 << 0 << "8";
        QTest::newRow("outside") << 32 << 0 << "";
    }
    void toothDigit()
    {
        QFETCH(int, t);
        QFETCH(int, word);
        QFETCH(QString, digit);
        const QChar c = ToothDigit(t, qint16(word));
        // An index outside the teeth gives a null character, which is turned into an empty string
        // for the comparison.
        QCOMPARE(c.isNull() ? QString() : QString(c), digit);
        QCOMPARE(ToothQuadrant(t), t < 32 ? t / 8 : -1);
    }

    // The first number past each range gives -1 or an empty name. Codes are case-sensitive, so
    // "bm" is unknown.
    void numberingBounds()
    {
        QCOMPARE(SiteIndex(32, 0), -1);
        QCOMPARE(SiteIndex(0, 6), -1);
        QCOMPARE(SiteCellPosition(4, 0), -1);
        QCOMPARE(SiteCodeNumber(u"bm"), -1);
        QVERIFY(SiteCodeName(6).isEmpty());
    }

    void restTeeth_data()
    {
        QTest::addColumn<QList<int>>("changes"); // tooth index, word, ...
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("hi");
        QTest::addColumn<QString>("low");
        QTest::newRow("all present") << QList<int> {} << 32 << "8765432112345678"
                                     << "8765432112345678";
        // Missing and implant teeth both count as absent, so 32 - 2 = 30 remain and both places
        // hold a blank. The deciduous tooth counts and shows its letter.
        QTest::newRow("18 missing, 11 deciduous, 48 implant")
            << QList<int> {0, qint16(ToothMissing), 7, ToothDeciduous, 16, ToothImplant} << 30 << " 765432A12345678"
            << " 765432112345678";
        // Index 8 is a pontic and becomes the blank in the ninth place of the upper text.
        // ToothOtherKind alone does not make a tooth absent, so 31 remain.
        QTest::newRow("pontic absent, other kinds present")
            << QList<int> {8, ToothPontic, 9, ToothOtherKind, 24, ToothOtherKind | ToothDeciduous} << 31
            << "87654321 2345678"
            << "87654321A2345678";
    }
    void restTeeth()
    {
        QFETCH(QList<int>, changes);
        QFETCH(int, count);
        QFETCH(QString, hi);
        QFETCH(QString, low);
        CExamData exam;
        // The list holds pairs of tooth index and word; the bound keeps a trailing single entry
        // from being read as a pair.
        for (int i = 0; i + 1 < changes.size(); i += 2)
            exam.nBui[changes[i]] = qint16(changes[i + 1]);
        QCOMPARE(int(exam.GetRestToothCount()), count);
        // The preset "x" shows that the texts are replaced and not appended to.
        QString szHi = QStringLiteral("x");
        QString szLow;
        exam.GetRestToothStr(szHi, szLow);
        QCOMPARE(szHi, hi);
        QCOMPARE(szLow, low);
    }

    void sixRowsRoundTrip()
    {
        TestProgramFolder folder;
        FakeClock clock;
        DbConnection conn;
        openDb(conn, createExamDb(folder.path()));
        // Pairs of row number and sub-examination. The row number also makes the ID, so it must
        // not repeat.
        const QList<std::pair<int, int>> kinds = {{0, 2}, {1, 1}, {2, 13}, {3, 3}, {9, 2}, {10, 2}};
        QList<CExamData> written;
        for (const auto &[row, subExam] : kinds) {
            written << sampleRow(row, subExam);
            insertRow(conn, written.last());
        }
        for (const CExamData &expected : written) {
            auto rs = readRow(conn, expected.lID);
            QVERIFY(!rs->eof());
            // All four columns are full because RecSetPut writes each of the 192 bytes, including
            // those that hold 128.
            for (const char *column : {"Data1", "Data2", "Data3", "Data4"})
                QCOMPARE(rs->value(QLatin1String(column)).toString().size(), 144);
            QCOMPARE(rs->value(QStringLiteral("Bui")).toString().size(), 192);
            // True is stored as -1, not 1, so code that compares the column with 1 would miss it.
            QCOMPARE(rs->value(QStringLiteral("IsPrinted")).toInt(), expected.bIsPrinted ? -1 : 0);
            CExamData back;
            // RecSetGet leaves this flag to its caller; the check below expects it still set and
            // bIsModified still false.
            back.bRecExist = true;
            back.RecSetGet(*rs);
            compareRecords(back, expected);
            QVERIFY(back.bRecExist && !back.bIsModified);
        }
    }

    // The rows follow the reading order: Data columns, Bui, UpDate, CommentID, Comment. The flags
    // say which members already hold the stored row when the error comes; the others keep their
    // markers.
    void recSetGetStopsAtFailingColumn_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("valuesAfter"); // empty: as stored
        QTest::addColumn<bool>("buiRead");
        QTest::addColumn<bool>("commentIdRead");
        QTest::newRow("three blanks as third group of Data1")
            << QStringLiteral("Data1='  1  2     3'") << 13 << bytes({{0, 1, 2}}) << false << false;
        QTest::newRow("all Data Null") << QStringLiteral("Data1=NULL, Data2=NULL, Data3=NULL, Data4=NULL") << 94
                                       << QByteArray(ExamValueCount, 77) << false << false;
        QTest::newRow("Null Bui") << QStringLiteral("Bui=NULL") << 94 << QByteArray() << false << false;
        // The text "later" is no date, which gives 13. Bui has been read by then, but CommentID
        // has not.
        QTest::newRow("UpDate no date") << QStringLiteral("\"UpDate\"='later'") << 13 << QByteArray() << true << false;
        QTest::newRow("Null Comment") << QStringLiteral("Comment=NULL") << 94 << QByteArray() << true << true;
    }
    void recSetGetStopsAtFailingColumn()
    {
        QFETCH(QString, change);
        QFETCH(int, error);
        QFETCH(QByteArray, valuesAfter);
        QFETCH(bool, buiRead);
        QFETCH(bool, commentIdRead);
        TestProgramFolder folder;
        FakeClock clock;
        DbConnection conn;
        openDb(conn, createExamDb(folder.path()));
        const CExamData stored = sampleRow(0, 2);
        insertRow(conn, stored);
        // The row is damaged after it was written, as RecSetPut itself would not produce these
        // contents.
        conn.execute(QStringLiteral("UPDATE TExamData SET ") + change);

        CExamData exam;
        exam.lRow = 99;
        exam.bData.fill(77);
        exam.nBui.fill(5);
        exam.nCommentID = 4;
        exam.szComment = QStringLiteral("old");
        auto rs = readRow(conn, stored.lID);
        try {
            exam.RecSetGet(*rs);
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.number, error);
        }
        QCOMPARE(exam.lRow, stored.lRow);
        // An empty expectation means that the Data columns were read in full. Otherwise the bytes
        // show a read that broke off, or the untouched 77s.
        QCOMPARE(toBytes(exam.bData), valuesAfter.isEmpty() ? toBytes(stored.bData) : valuesAfter);
        QCOMPARE(toList(exam.nBui), buiRead ? toList(stored.nBui) : QList<int>(32, 5));
        QCOMPARE(int(exam.nCommentID), commentIdRead ? int(stored.nCommentID) : 4);
        // Comment comes last, so the old text survives each of these errors, including the one
        // Comment raises itself.
        QCOMPARE(exam.szComment, QStringLiteral("old"));
    }

    // The search takes the newest row 0 of the patient that is strictly older than the given date.
    void setLastBui_data()
    {
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("word0");
        // The date equals that of the patient's first row to the second, so that row must not
        // count.
        QTest::newRow("only rows on or after the date") << QDateTime(QDate(2024, 1, 10), QTime(9, 0)) << false << 0;
        QTest::newRow("between the two") << QDateTime(QDate(2024, 3, 1), QTime(0, 0)) << true << 1;
        // The two June rows are newer but have another row number or another patient, so the March
        // row with word 2 wins.
        QTest::newRow("after both") << QDateTime(QDate(2024, 12, 31), QTime(0, 0)) << true << 2;
    }
    void setLastBui()
    {
        QFETCH(QDateTime, before);
        QFETCH(bool, found);
        QFETCH(int, word0);
        TestProgramFolder folder;
        FakeClock clock;
        DbConnection conn;
        openDb(conn, createExamDb(folder.path()));
        // Patient 7's PPD rows carry word 1 then 2; a later mobility row and
        // another patient's row carry 3 and must not count.
        const struct
        {
            qint32 id, patient, row;
            QDate date;
            qint16 word;
        } rows[] = {
            {1, 7, 0, QDate(2024, 1, 10), 1},
            {2, 7, 0, QDate(2024, 3, 10), 2},
            {3, 7, 1, QDate(2024, 6, 1), 3},
            {4, 8, 0, QDate(2024, 6, 1), 3},
        };
        for (const auto &r : rows) {
            CExamData exam;
            // ClearBuffer resets the ID and dates, so it must run before the members are set.
            exam.ClearBuffer();
            exam.lID = r.id;
            exam.lPatientID = r.patient;
            exam.lRow = r.row;
            exam.dExamDate = QDateTime(r.date, QTime(9, 0));
            exam.nBui.fill(r.word);
            insertRow(conn, exam);
        }
        CExamData exam;
        ToothStatusWords words;
        words.fill(9);
        QCOMPARE(exam.SetLastBui(conn, 7, before, words), found);
        // When nothing is found the words are set to 0 and the 9s do not remain, so the result
        // means "all present" even if the return value is ignored.
        QCOMPARE(toList(words), QList<int>(32, word0));
    }
};

// These tests need no window system, so a plain core application is enough.
QTEST_GUILESS_MAIN(tst_CExamData)
#include "tst_CExamData.moc"
