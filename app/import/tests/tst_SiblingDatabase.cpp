/*
 * Checks the helpers that interpret a sibling database's values without opening one: the column
 * and write rules of each kind, the parsing of stored birth dates, and the turning of stage codes
 * into stages 0 to 4. Each test runs once per row of its _data function. The stage test also sets
 * the global gSiblingOldNaming, which SiblingStageOf reads codes by, and clears it at the end so
 * that no naming is left behind.
 */
#include "SiblingDatabase.h"

#include <QTest>

class tst_SiblingDatabase : public QObject
{
    Q_OBJECT
private slots:
    void kindDecidesStampAndWrites_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("writable");

        QTest::newRow("Access file") << 1 << QStringLiteral("UpDate") << false;
        QTest::newRow("SQL Server 2") << 2 << QStringLiteral("UpDateTime") << true;
        QTest::newRow("SQL Server 3") << 3 << QStringLiteral("UpDateTime") << true;
    }

    void kindDecidesStampAndWrites()
    {
        QFETCH(int, kind);
        QFETCH(QString, stamp);
        QFETCH(bool, writable);
        QCOMPARE(SiblingStampColumn(qint16(kind)), stamp);
        QCOMPARE(SiblingDbWritable(qint16(kind)), writable);
        QCOMPARE(SiblingSocietyGroupName(), QStringLiteral("翠嶺会"));
    }

    void dateTexts_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDate>("date");

        // Every accepted form has to come out as this one day. The later rows expect an invalid
        // QDate, also for a day the calendar lacks, such as 30 February.
        const QDate day(1950, 3, 5);
        QTest::newRow("yyyy/MM/dd") << QVariant(QStringLiteral("1950/03/05")) << day;
        QTest::newRow("yyyy-MM-dd") << QVariant(QStringLiteral("1950-03-05")) << day;
        QTest::newRow("without leading zeros") << QVariant(QStringLiteral("1950/3/5")) << day;
        QTest::newRow("with a time of day") << QVariant(QStringLiteral("1950/03/05 0:00:00")) << day;
        QTest::newRow("年月日") << QVariant(QStringLiteral("1950年3月5日")) << day;
        QTest::newRow("dots") << QVariant(QStringLiteral("1950.3.5")) << day;
        QTest::newRow("blanks around") << QVariant(QStringLiteral(" 1950/03/05 ")) << day;
        QTest::newRow("a date value") << QVariant(QDateTime(day, QTime(0, 0))) << day;
        QTest::newRow("digits only") << QVariant(QStringLiteral("19500305")) << QDate();
        QTest::newRow("an era date") << QVariant(QStringLiteral("昭和25年3月5日")) << QDate();
        QTest::newRow("a time alone") << QVariant(QStringLiteral("10:30")) << QDate();
        QTest::newRow("no such day") << QVariant(QStringLiteral("1950/02/30")) << QDate();
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << QDate();
        QTest::newRow("Null") << QVariant() << QDate();
    }

    void dateTexts()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDate, date);
        QCOMPARE(SiblingDateOf(stored), date);
    }

    void stagesAsThisProgramReadsThem_data()
    {
        QTest::addColumn<int>("naming"); // -1: the statuses are in line
        QTest::addColumn<QVariant>("group");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("stages");

        // Codes and stages are matched by position. Under naming 2 the codes 5 and 6 become stages
        // 3 and 4 while 3 and 4 become 0; code 7 and -1 give 0 under every naming.
        const QList<int> codes = {0, 1, 2, 3, 4, 5, 6, 7, -1};
        QTest::newRow("in line") << -1 << QVariant(2) << codes << QList<int> {0, 1, 2, 3, 4, 0, 0, 0, 0};
        QTest::newRow("ＳＰＴ①") << 1 << QVariant(2) << codes << QList<int> {0, 1, 2, 3, 4, 0, 0, 0, 0};
        QTest::newRow("メインテナンス①") << 2 << QVariant(2) << codes << QList<int> {0, 1, 2, 0, 0, 3, 4, 0, 0};
        QTest::newRow("ＳＰＴ移行時") << 3 << QVariant(2) << codes << QList<int> {0, 1, 2, 3, 4, 0, 0, 0, 0};
        QTest::newRow("unknown naming") << 0 << QVariant(2) << codes << QList<int> {0, 1, 2, 3, 4, 0, 0, 0, 0};
        // The old naming is set for group 2, so a status of group 1 keeps codes 3 and 4 as stages
        // 3 and 4.
        QTest::newRow("another group") << 2 << QVariant(1) << codes << QList<int> {0, 1, 2, 3, 4, 0, 0, 0, 0};
        QTest::newRow("no group") << 2 << QVariant() << codes << QList<int> {0, 1, 2, 3, 4, 0, 0, 0, 0};
    }

    void stagesAsThisProgramReadsThem()
    {
        QFETCH(int, naming);
        QFETCH(QVariant, group);
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, stages);
        // -1 leaves the optional empty, which is different from naming 0, a naming that is set but
        // unknown.
        if (naming >= 0)
            gSiblingOldNaming = SiblingOldNaming {2, qint16(naming)};
        else
            gSiblingOldNaming.reset();
        QList<int> read;
        for (int code : codes)
            read << SiblingStageOf(group, code);
        QCOMPARE(read, stages);
        // A Null code and a text that is no number both read as stage 0.
        QCOMPARE(SiblingStageOf(group, QVariant()), 0);
        QCOMPARE(SiblingStageOf(group, QStringLiteral("x")), 0);
        gSiblingOldNaming.reset();
    }
};

QTEST_GUILESS_MAIN(tst_SiblingDatabase)
#include "tst_SiblingDatabase.moc"
