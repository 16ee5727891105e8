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
};

QTEST_GUILESS_MAIN(tst_SiblingDatabase)
#include "tst_SiblingDatabase.moc"
