/*
 * Checks the CP932 conversions against fixed byte strings, and the line writer and reader against
 * a real file in a temporary program folder. Each conversion row runs in both directions, so its
 * text must survive the round trip unchanged.
 */
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QFile>
#include <QTest>

using namespace platform;

class tst_TextFile : public QObject
{
    Q_OBJECT
private slots:
    void cp932_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("stage name") << QStringLiteral("ＳＰＴ移行時") << QByteArray::fromHex("8272826f827388da8d738e9e");
        // Microsoft's table: wave dash as U+FF5E, NEC circled digits and symbols.
        QTest::newRow("wave dash and NEC signs") << QStringLiteral("～①㈱") << QByteArray::fromHex("81608740878a");
        QTest::newRow("ascii") << QStringLiteral("Version=1.0.1") << QByteArrayLiteral("Version=1.0.1");
    }
    void cp932()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeCp932(text), bytes);
        QCOMPARE(decodeCp932(bytes), text);
        // The length counts encoded bytes, not characters: the six full-width characters of the
        // first row give 12.
        QCOMPARE(cp932Length(text), int(bytes.size()));
    }

    void unmappableBecomesQuestionMark()
    {
        // The emoji is two UTF-16 units in a QString, yet it must give a single question mark.
        QCOMPARE(encodeCp932(QStringLiteral("a😀b")), QByteArrayLiteral("a?b"));
    }

    void linesWithCrLf()
    {
        TestProgramFolder folder;
        const QString path = folder.file(QStringLiteral("t.txt"));
        QVERIFY(writeTextLines(path, {QStringLiteral("一"), QStringLiteral("two")}));
        QVERIFY(writeTextLines(path, {QStringLiteral("三")}, true));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Opened without QIODevice::Text, so the CR LF pairs are compared as stored; the second
        // write must have appended.
        QCOMPARE(file.readAll(), QByteArray::fromHex("88ea0d0a74776f0d0a8e4f0d0a"));
        QStringList lines;
        QVERIFY(readTextLines(path, lines));
        QCOMPARE(lines, QStringList({QStringLiteral("一"), QStringLiteral("two"), QStringLiteral("三")}));
        QVERIFY(!readTextLines(folder.file(QStringLiteral("missing.txt")), lines));
    }
};

QTEST_MAIN(tst_TextFile)
#include "tst_TextFile.moc"
