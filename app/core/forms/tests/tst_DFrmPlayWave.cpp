/*
 * Drives the voice prompt player by hand, with a fake clock and a fake sound output in place of
 * real time and a real device. StockWaveFile() puts wave paths or pause lengths into a ring queue
 * and starts the timer at 5 ms; each TimerPlay_Timer() call then takes one entry and sets the
 * interval until the next. The tests advance the clock by that interval and call the timer method
 * themselves through tick() or drain(), so the intervals are the waits being checked. The player
 * is a single shared form, which cleanup() unloads before the fakes go.
 */
#include "DFrmPlayWave.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FakeSound.h"
#include "PlayVoice.h"
#include "State.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace platform;

class tst_DFrmPlayWave : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeSound> m_sound;
    std::unique_ptr<FakePrompt> m_prompt;
    // Clock reading at the start of the case; expected start times are counted from here.
    QDateTime m_start;

    // A wave in the case's wave folder: a 44-byte header and the samples.
    QString wave(
        const QString &name, qint64 dataBytes = 2156, quint16 channels = 1, quint32 rate = 22050, quint16 bits = 16)
    {
        const QString path = m_folder->file(QStringLiteral("wave/") + name);
        // QVERIFY cannot be used in a function that returns a value, so a failed write ends the
        // run with qFatal().
        if (!writeFileBytes(path, makeWaveBytes(dataBytes, channels, rate, bits)))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Milliseconds of the fake clock since the case began.
    qint64 elapsed() const { return m_start.msecsTo(m_clock->current); }

    // Runs the player's timer until it stops, letting each interval pass on
    // the fake clock first. Gives the intervals it ran with.
    QList<qint32> drain(DFrmPlayWave &form)
    {
        // The interval is noted before each tick, because the tick replaces it. The limit of 1000
        // rounds ends the loop if the timer never gets to 0; the longest queue here needs 101.
        QList<qint32> intervals;
        for (int guard = 0; form.TimerInterval() > 0 && guard < 1000; ++guard) {
            intervals.append(form.TimerInterval());
            m_clock->current = m_clock->current.addMSecs(form.TimerInterval());
            form.TimerPlay_Timer();
        }
        return intervals;
    }

    // One tick, after the running interval.
    void tick(DFrmPlayWave &form)
    {
        // With the timer stopped the interval is 0 and the clock stays where it is.
        m_clock->current = m_clock->current.addMSecs(form.TimerInterval());
        form.TimerPlay_Timer();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        // The wave folder has to exist before wave() can write into it.
        QDir(m_folder->path()).mkpath(QStringLiteral("wave"));
        m_clock = std::make_unique<FakeClock>();
        m_start = m_clock->current;
        m_sound = std::make_unique<FakeSound>();
        m_prompt = std::make_unique<FakePrompt>();
        // Turns the voice on; with 0, PlayVoice() does nothing.
        gVoiceOn = -1;
    }
    void cleanup()
    {
        // Unloading uses both the clock and the sound output, so it comes before either fake is
        // destroyed.
        DFrmPlayWave::Unload();
        QVERIFY(m_prompt->shown.isEmpty());
        gVoiceOn = 0;
        m_prompt.reset();
        m_sound.reset();
        m_clock.reset();
        m_folder.reset();
    }

    void loadsOnceAndOpensTheDefaultOutput()
    {
        QVERIFY(!DFrmPlayWave::Loaded());
        DFrmPlayWave &form = DFrmPlayWave::Load();
        // A second Load() must give the same object, since the queue is shared by all callers.
        QCOMPARE(&DFrmPlayWave::Load(), &form);
        QCOMPARE(DFrmPlayWave::Loaded(), &form);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.TimerInterval(), 0);
        // This is the highest index and not the size: slots run from 0 to 100, one more than the
        // 100 entries that may wait.
        QCOMPARE(form.MaxIndex(), 100);
        QCOMPARE(form.WaveCount(), 0);
        QCOMPARE(form.PlayDeviceCount(), qint16(1));
        QCOMPARE(form.PlayDevices()[0], QStringLiteral("Speakers (Test Audio)"));
        QCOMPARE(form.RecDeviceCount(), qint16(1));
        QCOMPARE(m_sound->openRequests, QStringList {QStringLiteral("Speakers (Test Audio)")});
        QVERIFY(form.IsSoundReady());
    }

    // The default device is the first output whose trimmed description
    // starts with the default name; with none, the system's own default.
    void deviceChoice_data()
    {
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QString>("opened");
        // The second name keeps its leading blanks on purpose, and "Speakers" fits both it and the
        // third.
        const QStringList two {QStringLiteral("HDMI Output"), QStringLiteral("  Speakers (USB Audio)"),
            QStringLiteral("Speakers (USB Audio) #2")};
        // The first match wins. Blanks are ignored for the comparison, but the device is opened by
        // its untrimmed description.
        QTest::newRow("prefix, blanks trimmed") << two << QStringLiteral("Speakers") << two[1];
        // The description has to start with the default name and not the other way round, so the
        // shorter second name does not match.
        QTest::newRow("whole name") << two << QStringLiteral("Speakers (USB Audio) #2") << two[2];
        QTest::newRow("no match") << two << QStringLiteral("Headphones") << QString();
        // Every text starts with an empty string, so an empty default name must be handled apart
        // or the HDMI output would be chosen.
        QTest::newRow("no default") << two << QString() << QString();
    }
    void deviceChoice()
    {
        QFETCH(QStringList, outputs);
        QFETCH(QString, defaultName);
        m_sound->outputs = outputs;
        m_sound->defaultOutput = defaultName;
        DFrmPlayWave::Load();
        // value(0) also gives an empty string when no request was made, so the count below is
        // needed to show that one was.
        QTEST(m_sound->openRequests.value(0), "opened");
        QCOMPARE(m_sound->openRequests.size(), 1);
    }

    // The whole file, header included, at its byte rate, halves to even, plus 50 ms.
    void waitPerSound_data()
    {
        QTest::addColumn<qint64>("dataBytes");
        QTest::addColumn<quint16>("channels");
        QTest::addColumn<quint32>("rate");
        QTest::addColumn<quint16>("bits");
        QTest::addColumn<qint32>("wait");
        // 88200 + 44 = 88244 bytes at 44100 per second last 2000.998 ms, rounded to 2001, and 50
        // more make 2051.
        QTest::newRow("88,244 bytes at 44,100 per second") << 88200ll << quint16(1) << 22050u << quint16(16) << 2051;
        // The byte rate is 44100 * 2 channels * 2 bytes = 176400, so 176500 bytes give 1000.57 ms,
        // rounded to 1001, plus 50.
        QTest::newRow("stereo 44.1 kHz") << 176456ll << quint16(2) << 44100u << quint16(16) << 1051;
        // 1001 bytes at 2000 per second are 500.5 ms. The tie goes to the even 500, giving 550.
        QTest::newRow("half down to even") << 957ll << quint16(1) << 2000u << quint16(8) << 550;
        // 1003 bytes are 501.5 ms, where the even neighbour is 502, giving 552.
        QTest::newRow("half up to even") << 959ll << quint16(1) << 2000u << quint16(8) << 552;
        // Only the 44 header bytes count: 0.998 ms rounds to 1, plus 50.
        QTest::newRow("header only") << 0ll << quint16(1) << 22050u << quint16(16) << 51;
    }
    void waitPerSound()
    {
        QFETCH(qint64, dataBytes);
        QFETCH(quint16, channels);
        QFETCH(quint32, rate);
        QFETCH(quint16, bits);
        const QString path = wave(QStringLiteral("a.wav"), dataBytes, channels, rate, bits);
        DFrmPlayWave &form = DFrmPlayWave::Load();
        form.StockWaveFile(path);
        // Queuing does not play at once; the first entry is taken by a tick 5 ms later.
        QCOMPARE(form.TimerInterval(), 5);
        tick(form);
        QCOMPARE(m_sound->playedPaths(), QStringList {path});
        QTEST(form.TimerInterval(), "wait");
        tick(form);
        QCOMPARE(form.TimerInterval(), 0); // stops one tick after the queue ran empty
        QVERIFY(!form.IsBusy());
    }

    // Each prompt gets its whole length before the next starts; pauses hold
    // the queue without sound; the order is kept.
    void promptsFollowEachOther()
    {
        const QString a = wave(QStringLiteral("a.wav"), 88200); // 2051 ms
        // 4410 bytes at 44100 per second are 100 ms, plus 50. The upper-case extension must be
        // accepted as a wave too.
        const QString b = wave(QStringLiteral("b.WAV"), 4366); // 4410 bytes: 150 ms
        DFrmPlayWave &form = DFrmPlayWave::Load();
        form.StockWaveFile(a);
        form.StockWaveFile(b);
        form.StockWaveFile(QStringLiteral("500"));
        form.StockWaveFile(a);

        // The leading 5 is the wait before the first tick; each later value is the length of the
        // entry just taken. The tick after the last one finds the queue empty and stops the timer.
        QCOMPARE(drain(form), (QList<qint32> {5, 2051, 150, 500, 2051}));
        QCOMPARE(m_sound->played.size(), 3);
        QCOMPARE(m_sound->playedPaths(), (QStringList {a, b, a}));
        QCOMPARE(m_start.msecsTo(m_sound->played[0].at), 5);
        // The second sound may start only when the full 2051 ms of the first have passed.
        QCOMPARE(m_start.msecsTo(m_sound->played[1].at), 5 + 2051);
        QCOMPARE(m_start.msecsTo(m_sound->played[2].at), 5 + 2051 + 150 + 500);
        QCOMPARE(elapsed(), 5 + 2051 + 150 + 500 + 2051);
        QCOMPARE(form.WaveCount(), 0);
    }

    void entryWithoutSound_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qint32>("wait");
        QTest::newRow("pause") << QStringLiteral("500") << 500;
        // Ties round to the even number here as well: 12.5 becomes 12 and 13.5 becomes 14.
        QTest::newRow("pause, half to even") << QStringLiteral("12.5") << 12;
        QTest::newRow("pause, half up to even") << QStringLiteral("13.5") << 14;
        // An interval of 0 means a stopped timer, so a pause is held to at least 1 ms or the
        // entries after it would never be taken.
        QTest::newRow("pause of nothing") << QStringLiteral("0") << 1;
        QTest::newRow("negative pause") << QStringLiteral("-20") << 1;
        // This reads as a number but does not fit a qint32 interval, so it is passed over with the
        // 5 ms used for entries that cannot be played.
        QTest::newRow("pause beyond range") << QStringLiteral("1E12") << 5;
        QTest::newRow("empty") << QString() << 5;
        QTest::newRow("other text") << QStringLiteral("click1") << 5;
        QTest::newRow("missing file") << QStringLiteral("/no/such/folder/x.wav") << 5;
        QTest::newRow("empty file") << QStringLiteral("empty.wav") << 5;
        QTest::newRow("not a wave") << QStringLiteral("text.wav") << 5;
    }
    void entryWithoutSound()
    {
        QFETCH(QString, entry);
        writeFileBytes(m_folder->file(QStringLiteral("wave/empty.wav")), QByteArray());
        writeFileBytes(m_folder->file(QStringLiteral("wave/text.wav")), "RIFF but no wave at all");
        // The data rows are built without knowing the folder of the case, so bare file names get
        // their full path here. The absolute path of the missing file is left as it is.
        if (entry.endsWith(QStringLiteral(".wav")) && !entry.startsWith(QLatin1Char('/')))
            entry = m_folder->file(QStringLiteral("wave/") + entry);
        const QString next = wave(QStringLiteral("next.wav"));

        DFrmPlayWave &form = DFrmPlayWave::Load();
        form.StockWaveFile(entry);
        // A playable entry behind the silent one shows that the silent one does not block the
        // queue.
        form.StockWaveFile(next);
        tick(form);
        QVERIFY(m_sound->played.isEmpty());
        QTEST(form.TimerInterval(), "wait");
        QCOMPARE(form.WaveCount(), 1);
        // The queue goes on with the next entry.
        tick(form);
        QCOMPARE(m_sound->playedPaths(), QStringList {next});
    }

    // At most 100 entries wait; the 101st is dropped until one has played.
    // The ring's indexes wrap after 100 and the order survives it.
    void queueLimitAndRing()
    {
        // Plain numbers are queued as pauses, so each entry can be recognised by its interval and
        // no files are needed.
        DFrmPlayWave &form = DFrmPlayWave::Load();
        for (int i = 0; i < 101; ++i)
            form.StockWaveFile(QString::number(1000 + i));
        QCOMPARE(form.WaveCount(), 100);
        // Entries 1000 to 1099 fill slots 0 to 99 and the write index stands on slot 100. That
        // slot is free, yet 1100 is refused: the limit is the count of waiting entries.
        QCOMPARE(form.WriteIndex(), 100);
        QVERIFY(std::find(form.WaveQueue().begin(), form.WaveQueue().end(), QStringLiteral("1100"))
            == form.WaveQueue().end());

        tick(form); // plays the pause 1000
        QCOMPARE(form.TimerInterval(), 1000);
        QCOMPARE(form.WaveCount(), 99);
        QVERIFY(form.WaveQueue()[0].isEmpty()); // played entries are reset
        QCOMPARE(form.ReadIndex(), 1);

        form.StockWaveFile(QStringLiteral("7"));
        form.StockWaveFile(QStringLiteral("8")); // full again: dropped
        QCOMPARE(form.WaveCount(), 100);
        // "7" went into slot 100, the last one, so the write index wrapped to 0.
        QCOMPARE(form.WriteIndex(), 0);
        QCOMPARE(form.WaveQueue()[100], QStringLiteral("7"));

        const QList<qint32> intervals = drain(form);
        // The running pause of 1000 comes first, then the 99 waiting entries 1001 to 1099, then 7
        // from slot 100: 101 intervals.
        QCOMPARE(intervals.size(), 101);
        QCOMPARE(intervals[0], 1000);
        QCOMPARE(intervals[99], 1099);
        QCOMPARE(intervals[100], 7);
        // The read index wraps after slot 100 too and meets the write index at 0.
        QCOMPARE(form.ReadIndex(), 0);
        QCOMPARE(form.WaveCount(), 0);
        QVERIFY(std::all_of(
            form.WaveQueue().begin(), form.WaveQueue().end(), [](const QString &entry) { return entry.isEmpty(); }));
    }

    // While an entry is being started, a nested tick does nothing and a new
    // entry may still be queued.
    void busyWhileStarting()
    {
        const QString a = wave(QStringLiteral("a.wav"));
        const QString b = wave(QStringLiteral("b.wav"));
        DFrmPlayWave &form = DFrmPlayWave::Load();
        bool busyInside = false;
        // Called by the fake output from inside the tick that starts a sound, which is the moment
        // when the player is busy.
        m_sound->onPlay = [&](const QString &path) {
            // Without this, b would queue itself again each time it is played.
            if (path != a)
                return;
            busyInside = form.IsBusy();
            form.TimerPlay_Timer();
            form.StockWaveFile(b);
        };
        form.StockWaveFile(a);
        tick(form);
        QVERIFY(busyInside);
        QVERIFY(!form.IsBusy());
        QCOMPARE(m_sound->playedPaths(), QStringList {a});
        QCOMPARE(form.WaveCount(), 1);
        // Moved on by one only, so the nested tick took nothing from the queue.
        QCOMPARE(form.ReadIndex(), 1);
        drain(form);
        QCOMPARE(m_sound->playedPaths(), (QStringList {a, b}));
    }

    void playVoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sounds");
        QTest::newRow("value") << QStringLiteral("3.wav") << true;
        QTest::newRow("kanji name") << QStringLiteral("無.wav") << true;
        QTest::newRow("missing") << QStringLiteral("warp.wav") << false;
        // An empty name is queued as an empty entry and not as the path of the wave folder.
        QTest::newRow("empty") << QString() << false;
    }
    void playVoice()
    {
        QFETCH(QString, name);
        QFETCH(bool, sounds);
        wave(QStringLiteral("3.wav"));
        wave(QStringLiteral("無.wav"));
        QVERIFY(!DFrmPlayWave::Loaded());
        // No player exists yet; PlayVoice() has to load it by itself.
        PlayVoice(name);
        DFrmPlayWave *form = DFrmPlayWave::Loaded();
        QVERIFY(form);
        QCOMPARE(form->WaveCount(), 1);
        const QString expected = name.isEmpty() ? QString() : m_folder->path() + QStringLiteral("/wave/") + name;
        QCOMPARE(form->WaveQueue()[0], expected);
        tick(*form);
        // A name without a file still takes its place in the queue and is passed over when its
        // turn comes.
        QCOMPARE(m_sound->played.size(), sounds ? 1 : 0);
        if (!sounds)
            QCOMPARE(form->TimerInterval(), 5);
    }

    void voiceOffPlaysNothing()
    {
        wave(QStringLiteral("3.wav"));
        gVoiceOn = 0;
        PlayVoice(QStringLiteral("3.wav"));
        // With the voice off the player is not even loaded. The second call below covers a player
        // that already exists.
        QVERIFY(!DFrmPlayWave::Loaded());
        DFrmPlayWave &form = DFrmPlayWave::Load();
        PlayVoice(QStringLiteral("3.wav"));
        QCOMPARE(form.WaveCount(), 0);
        QCOMPARE(form.TimerInterval(), 0);
        QVERIFY(m_sound->played.isEmpty());
    }

    // Without a playback device nothing is opened and prompts are dropped at the queue.
    void noOutputDeviceStaysSilent()
    {
        m_sound->outputs.clear();
        m_sound->defaultOutput.clear();
        // The player is loaded all the same, but nothing enters its queue, so the timer never
        // starts.
        PlayVoice(QStringLiteral("3.wav"));
        DFrmPlayWave &form = *DFrmPlayWave::Loaded();
        QCOMPARE(form.PlayDeviceCount(), qint16(0));
        QVERIFY(m_sound->openRequests.isEmpty());
        QCOMPARE(form.WaveCount(), 0);
        QCOMPARE(form.TimerInterval(), 0);
        form.TimerPlay_Timer();
        QVERIFY(m_sound->played.isEmpty());
    }

    // An output that cannot be opened: entries pass without sound at 5 ms.
    void outputNotOpened()
    {
        const QString a = wave(QStringLiteral("a.wav"), 88200);
        m_sound->defaultOutput.clear(); // and so no default output to open
        DFrmPlayWave &form = DFrmPlayWave::Load();
        QVERIFY(!form.IsSoundReady());
        form.StockWaveFile(a);
        form.StockWaveFile(a);
        // One 5 for the wait before the first tick and one for each entry. The 2051 ms that the
        // file would last are not waited for when it makes no sound.
        QCOMPARE(drain(form), (QList<qint32> {5, 5, 5}));
        QVERIFY(m_sound->played.isEmpty());
    }

    void clearWaveFile()
    {
        const QString a = wave(QStringLiteral("a.wav"));
        DFrmPlayWave &form = DFrmPlayWave::Load();
        for (int i = 0; i < 3; ++i)
            form.StockWaveFile(a);
        // One sound has started and two entries still wait, so clearing has to stop the output as
        // well as empty the queue.
        tick(form);
        form.ClearWaveFile();
        QCOMPARE(form.TimerInterval(), 0);
        QCOMPARE(form.WaveCount(), 0);
        // Both indexes go back to 0, whereas before the call they stood at 1 and 3.
        QCOMPARE(form.ReadIndex(), 0);
        QCOMPARE(form.WriteIndex(), 0);
        QCOMPARE(form.MaxIndex(), 100);
        QVERIFY(!form.IsBusy());
        QCOMPARE(m_sound->stops, 1);
        QVERIFY(std::all_of(
            form.WaveQueue().begin(), form.WaveQueue().end(), [](const QString &entry) { return entry.isEmpty(); }));
        // A tick already on its way finds nothing to do.
        form.TimerPlay_Timer();
        // Still the one sound from before the clearing.
        QCOMPARE(m_sound->played.size(), 1);
        QCOMPARE(form.WaveCount(), 0);
    }

    void unloadReleasesTheSound()
    {
        // An entry is still waiting and the timer is set, so this unloads a player that has work
        // left.
        DFrmPlayWave::Load().StockWaveFile(QStringLiteral("500"));
        DFrmPlayWave::Unload();
        QVERIFY(!DFrmPlayWave::Loaded());
        QVERIFY(!m_sound->isOpen);
        // No tick was run, so this single 500 ms pause was made on the clock during unloading.
        QCOMPARE(m_clock->pauses, QList<int> {500});
    }
};

QTEST_MAIN(tst_DFrmPlayWave)
#include "tst_DFrmPlayWave.moc"
