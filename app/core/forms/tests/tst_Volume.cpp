/*
 * Checks the listing of sound devices and the lookup of the default ones against a fake sound
 * system whose device names each test sets. Both functions return their results through reference
 * parameters, so the tests fill these with stale values first and then look for leftovers. A
 * return value of 0 stands for success and -1 for nothing usable found.
 */
#include "FakeSound.h"
#include "Volume.h"

#include <QTest>

using namespace platform;

class tst_Volume : public QObject
{
    Q_OBJECT
private slots:
    void listMixerDevices_data()
    {
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<qint16>("result");
        QTest::addColumn<qint16>("playCount");
        QTest::addColumn<qint16>("recCount");
        QStringList many;
        // 23 names are two more than the 21 places of the list.
        for (int i = 0; i < 23; ++i)
            many.append(QStringLiteral("Output %1").arg(i));
        // The blanks around Speakers check that names are trimmed before they are stored.
        QTest::newRow("both kinds") << QStringList {QStringLiteral(" Speakers "), QStringLiteral("HDMI")}
                                    << QStringList {QStringLiteral("Microphone")} << qint16(0) << qint16(2)
                                    << qint16(1);
        QTest::newRow("playback only") << QStringList {QStringLiteral("Speakers")} << QStringList() << qint16(0)
                                       << qint16(1) << qint16(0);
        QTest::newRow("recording only") << QStringList() << QStringList {QStringLiteral("Microphone")} << qint16(0)
                                        << qint16(0) << qint16(1);
        QTest::newRow("none") << QStringList() << QStringList() << qint16(-1) << qint16(0) << qint16(0);
        // The surplus is cut off without an error: the result stays 0 and the count is 21, not 23.
        QTest::newRow("more than the list holds") << many << QStringList() << qint16(0) << qint16(21) << qint16(0);
    }
    void listMixerDevices()
    {
        QFETCH(QStringList, outputs);
        QFETCH(QStringList, inputs);
        FakeSound sound;
        sound.outputs = outputs;
        sound.inputs = inputs;
        // 99 and "old" are values no row expects, so a count or entry that is not written shows up
        // as a failure.
        qint16 playCount = 99;
        qint16 recCount = 99;
        SoundDeviceList play;
        SoundDeviceList rec;
        play.fill(QStringLiteral("old"));
        rec.fill(QStringLiteral("old"));
        QTEST(ListMixerDevices(playCount, play, recCount, rec), "result");
        QTEST(playCount, "playCount");
        QTEST(recCount, "recCount");
        // Walks the whole list, not just the counted part: entries past the count must have been
        // emptied.
        for (int i = 0; i < 21; ++i) {
            QCOMPARE(play[i], i < playCount ? outputs[i].trimmed() : QString());
            QCOMPARE(rec[i], i < recCount ? inputs[i].trimmed() : QString());
        }
    }

    void defaultDevices_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint16>("result");
        QTest::newRow("both") << QStringLiteral("Speakers ") << QStringLiteral("Microphone") << qint16(0);
        // One missing device makes the result -1, yet the name of the other is still delivered, as
        // the checks on play and rec show.
        QTest::newRow("no input") << QStringLiteral("Speakers") << QString() << qint16(-1);
        QTest::newRow("no output") << QString() << QStringLiteral("Microphone") << qint16(-1);
    }
    void defaultDevices()
    {
        QFETCH(QString, output);
        QFETCH(QString, input);
        FakeSound sound;
        sound.defaultOutput = output;
        sound.defaultInput = input;
        QString play = QStringLiteral("old");
        QString rec = QStringLiteral("old");
        QTEST(GetDefaultSoundDevices(play, rec), "result");
        QCOMPARE(play, output.trimmed());
        QCOMPARE(rec, input);
    }
};

QTEST_MAIN(tst_Volume)
#include "tst_Volume.moc"
