/*
 * Checks the lookup tables for tooth names, pictures and furcation kinds, which three init
 * functions fill once before the tests. Indexes 0 to 31 run 18 to 11, 21 to 28, 48 to 41 and 31 to
 * 38. Left-side teeth reuse the picture names of the right side.
 */
#include "State.h"

#include <QTest>

class tst_State : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitToothNames();
        InitToothImageNames();
        InitFurcationKinds();
    }

    void pictures_data()
    {
        QTest::addColumn<int>("t");
        QTest::addColumn<QString>("crown");
        QTest::addColumn<QString>("root");
        // Crown and root can come from different teeth: index 0 pairs the crown of 18 with the
        // root of 17, index 3 that of 15 with 14.
        QTest::newRow("18") << 0 << "18_b_h.gif" << "17_b_r.gif";
        QTest::newRow("15") << 3 << "15_b_h.gif" << "14_b_r.gif";
        QTest::newRow("11") << 7 << "11_b_h.gif" << "11_b_r.gif";
        QTest::newRow("21 mirrors 11") << 8 << "11_b_h.gif" << "11_b_r.gif";
        QTest::newRow("25") << 12 << "15_b_h.gif" << "14_b_r.gif";
        QTest::newRow("28") << 15 << "18_b_h.gif" << "17_b_r.gif";
        QTest::newRow("48") << 16 << "48_b_h.gif" << "48_b_r.gif";
        QTest::newRow("31 mirrors 41") << 24 << "41_b_h.gif" << "41_b_r.gif";
        QTest::newRow("38 mirrors 48") << 31 << "48_b_h.gif" << "48_b_r.gif";
    }
    void pictures()
    {
        QFETCH(int, t);
        QFETCH(QString, crown);
        QFETCH(QString, root);
        QCOMPARE(gToothImageBH[t], crown);
        QCOMPARE(gToothImageBR[t], root);
        // The other face differs only in its middle part, 18_b_h.gif becoming 18_l_h.gif.
        // QString(crown) makes a copy, because replace changes its object in place.
        QCOMPARE(gToothImageLH[t], QString(crown).replace(QStringLiteral("_b_"), QStringLiteral("_l_")));
        QCOMPARE(gToothImageLR[t], QString(root).replace(QStringLiteral("_b_"), QStringLiteral("_l_")));
    }

    void namesAndFurcations()
    {
        QCOMPARE(gToothName[0], QStringLiteral("8"));
        QCOMPARE(gToothName[8], QStringLiteral("1"));
        QCOMPARE(gToothNameDeciduous[3], QStringLiteral("E"));
        QCOMPARE(gToothNameDeciduous[28], QStringLiteral("E"));
        const QList<int> molarsUp = {0, 1, 2, 13, 14, 15};
        const QList<int> premolarsUp = {3, 4, 11, 12};
        const QList<int> molarsDown = {16, 17, 18, 29, 30, 31};
        for (int t = 0; t < 32; ++t) {
            // Walks all 32 teeth, so those without a furcation are checked too: index 5, for
            // instance, is in none of the lists and must give -1.
            const int expected = molarsUp.contains(t) ? 3 : premolarsUp.contains(t) ? 21 : molarsDown.contains(t) ? 22 : -1;
            QCOMPARE(int(gFurcationKind[t]), expected);
        }
    }
};

QTEST_MAIN(tst_State)
#include "tst_State.moc"
