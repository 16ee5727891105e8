#include "SiblingDatabase.h"

#include <QTest>

class tst_SiblingDatabase : public QObject
{
    Q_OBJECT
private slots:
    void literalsFollowTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("writable");

        QTest::newRow("Access file") << 1 << QStringLiteral("\"翠嶺会\"") << QStringLiteral("#2023/04/05#")
                                     << QStringLiteral("UpDate") << false;
        QTest::newRow("SQL Server 2") << 2 << QStringLiteral("'翠嶺会'") << QStringLiteral("'2023/04/05'")
                                      << QStringLiteral("UpDateTime") << true;
        QTest::newRow("SQL Server 3") << 3 << QStringLiteral("'翠嶺会'") << QStringLiteral("'2023/04/05'")
                                      << QStringLiteral("UpDateTime") << true;
    }

    void literalsFollowTheKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, stamp);
        QFETCH(bool, writable);
        QCOMPARE(SiblingTextLiteral(SiblingSocietyGroupName(), qint16(kind)), text);
        QCOMPARE(SiblingDateLiteral(QDateTime(QDate(2023, 4, 5), QTime(0, 0)), qint16(kind)), date);
        QCOMPARE(SiblingStampColumn(qint16(kind)), stamp);
        QCOMPARE(SiblingDbWritable(qint16(kind)), writable);
    }

    void aDateWithATimeCarriesIt()
    {
        const QDateTime value(QDate(2023, 4, 5), QTime(9, 7, 3));
        QCOMPARE(SiblingDateLiteral(value, 1), QStringLiteral("#2023/04/05 09:07:03#"));
        QCOMPARE(SiblingDateLiteral(value, 2), QStringLiteral("'2023/04/05 09:07:03'"));
    }

    void aQuoteInsideAFixedTextCannotEndIt()
    {
        QCOMPARE(SiblingTextLiteral(QStringLiteral("a\"b'c"), 1), QStringLiteral("\"a\"\"b'c\""));
        QCOMPARE(SiblingTextLiteral(QStringLiteral("a\"b'c"), 2), QStringLiteral("'a\"b''c'"));
    }
};

QTEST_GUILESS_MAIN(tst_SiblingDatabase)
#include "tst_SiblingDatabase.moc"
