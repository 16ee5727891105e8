/*
 * Tests the wave header reader on files built byte by byte in memory, then on disk, and after that
 * the refusals of the system's sound output and the exchange of the backend in use. The builders
 * nest: fmtBody makes the format block, chunk wraps a body with its name and length, and riff puts
 * the file header before the chunks. This lets a row leave out, shorten or reorder parts that a
 * proper writer would not.
 */
#include "FakeSound.h"
#include "Sound.h"
#include "TestProgramFolder.h"

#include <QAudioDevice>
#include <QBuffer>
#include <QMediaDevices>
#include <QTest>
#include <QtEndian>

using namespace platform;

namespace {

// The length field counts the body alone, not the padding: a body of 7 bytes says 7 but takes 8 +
// 7 + 1 = 16 bytes. The name must have four characters, hence the space in "fmt ".
QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray bytes(id, 4);
    char size[4];
    qToLittleEndian<quint32>(quint32(body.size()), size);
    bytes.append(size, 4);
    bytes.append(body);
    if (body.size() & 1)
        bytes.append('\0');
    return bytes;
}

// The 16 bytes of a PCM format block, little-endian: tag 1, channels, sample rate, bytes per
// second, bytes per sample frame, bits per sample. Extra bytes follow as zeros.
QByteArray fmtBody(quint16 channels, quint32 rate, quint16 bits, int extra = 0)
{
    QByteArray body(16 + extra, '\0');
    qToLittleEndian<quint16>(1, body.data());
    qToLittleEndian<quint16>(channels, body.data() + 2);
    qToLittleEndian<quint32>(rate, body.data() + 4);
    // For example, 8000 samples of one 16-bit channel make 8000 * 1 * 16 / 8 = 16000 bytes per
    // second.
    qToLittleEndian<quint32>(rate * channels * bits / 8, body.data() + 8);
    qToLittleEndian<quint16>(quint16(channels * bits / 8), body.data() + 12);
    qToLittleEndian<quint16>(bits, body.data() + 14);
    return body;
}

QByteArray riff(const QByteArray &chunks, const char *form = "WAVE")
{
    QByteArray bytes("RIFF");
    char size[4];
    // The RIFF length leaves out the first 8 bytes, but counts the four of the form name.
    qToLittleEndian<quint32>(quint32(4 + chunks.size()), size);
    bytes.append(size, 4);
    bytes.append(form, 4);
    bytes.append(chunks);
    return bytes;
}

} // namespace

class tst_Sound : public QObject
{
    Q_OBJECT
private slots:
    // Values are written with their exact types (quint16(1), 44100u, 44ll), as QTest does not
    // convert them to the column's type. In the rows marked false the numbers are not compared.
    void waveHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint16>("channels");
        QTest::addColumn<quint32>("avgBytesPerSec");
        QTest::addColumn<qint64>("dataOffset");
        QTest::addColumn<qint64>("dataLength");

        // The samples start at 44: 12 bytes of file header, 8 + 16 of the format chunk and 8 of
        // the data chunk's head.
        QTest::newRow("prompt format") << makeWaveBytes(88200) << true << quint16(1) << 44100u << 44ll << 88200ll;
        QTest::newRow("cd stereo") << makeWaveBytes(1000, 2, 44100, 16) << true << quint16(2) << 176400u << 44ll
                                   << 1000ll;
        // A list chunk of odd length before the samples: padded to even.
        const QByteArray listed
            = riff(chunk("fmt ", fmtBody(1, 8000, 8)) + chunk("LIST", QByteArray(7, 'x')) + chunk("data", "abcd"));
        // Offset 60 is 12 + 24 + 16 + 8, with 16 for the list chunk and its padding; a reader that
        // forgot the padding would look for the next chunk one byte early.
        QTest::newRow("odd chunk before data") << listed << true << quint16(1) << 8000u << 60ll << 4ll;
        // An extended format block (cbSize and more) is skipped as a whole.
        QTest::newRow("extended fmt") << riff(chunk("fmt ", fmtBody(1, 8000, 16, 4)) + chunk("data", "abcd")) << true
                                      << quint16(1) << 16000u << 48ll << 4ll;
        // The samples start at 12 + 8 = 20, and the reader has to go on past them to find the
        // format.
        QTest::newRow("data before fmt") << riff(chunk("data", "ab") + chunk("fmt ", fmtBody(1, 8000, 8))) << true
                                         << quint16(1) << 8000u << 20ll << 2ll;
        // A streamed recording's placeholder length: the samples end with the file.
        QTest::newRow("placeholder length")
            << makeWaveBytes(100, 1, 22050, 16, 0xFFFFFFFF) << true << quint16(1) << 44100u << 44ll << 100ll;
        // A length of zero is still a valid wave; only a missing data chunk is refused.
        QTest::newRow("no samples") << makeWaveBytes(0) << true << quint16(1) << 44100u << 44ll << 0ll;

        QTest::newRow("empty") << QByteArray() << false << quint16(0) << 0u << 0ll << 0ll;
        QTest::newRow("text") << QByteArray("not a sound at all, just text") << false << quint16(0) << 0u << 0ll << 0ll;
        QTest::newRow("other riff form") << riff(chunk("fmt ", fmtBody(1, 8000, 8)) + chunk("data", "ab"), "AVI ")
                                         << false << quint16(0) << 0u << 0ll << 0ll;
        QTest::newRow("no data chunk") << riff(chunk("fmt ", fmtBody(1, 8000, 8))) << false << quint16(1) << 8000u
                                       << 0ll << 0ll;
        QTest::newRow("no fmt chunk") << riff(chunk("data", "abcd")) << false << quint16(0) << 0u << 20ll << 4ll;
        // Twelve bytes are fewer than the 16 that a format block needs.
        QTest::newRow("short fmt") << riff(chunk("fmt ", QByteArray(12, '\1')) + chunk("data", "ab")) << false
                                   << quint16(0) << 0u << 0ll << 0ll;
        // A sample rate of 0 gives 0 bytes per second, by which no duration could be worked out.
        QTest::newRow("no byte rate") << riff(chunk("fmt ", fmtBody(1, 0, 16)) + chunk("data", "ab")) << false
                                      << quint16(1) << 0u << 0ll << 0ll;
        // The format body starts at byte 20, so 10 of its 16 bytes are left.
        QTest::newRow("cut in the header") << makeWaveBytes(10).left(30) << false << quint16(0) << 0u << 0ll << 0ll;
    }
    void waveHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        WaveFormat format;
        QCOMPARE(readWaveFormat(buffer, format), valid);
        // What the reader left in the format after a refusal is not part of the test.
        if (!valid)
            return;
        QTEST(format.channels, "channels");
        QTEST(format.avgBytesPerSec, "avgBytesPerSec");
        QTEST(format.dataOffset, "dataOffset");
        QTEST(format.dataLength, "dataLength");
        QCOMPARE(format.formatTag, quint16(1));
    }

    void waveFileOnDisk()
    {
        TestProgramFolder folder;
        // A name outside ASCII, so that the path's encoding is tried as well.
        const QString path = folder.file(QStringLiteral("無.wav"));
        QVERIFY(writeFileBytes(path, makeWaveBytes(88200)));
        WaveFormat format;
        QVERIFY(readWaveFormat(path, format));
        QCOMPARE(format.samplesPerSec, 22050u);
        QCOMPARE(format.bitsPerSample, quint16(16));
        QCOMPARE(format.blockAlign, quint16(2));
        // 88200 bytes at 44100 bytes per second last two seconds.
        QCOMPARE(format.durationMs(), 2000.0);

        QVERIFY(!readWaveFormat(folder.file(QStringLiteral("missing.wav")), format));
        QVERIFY(!readWaveFormat(QString(), format));
        // A directory exists but cannot be read as a file, and is refused like a missing one.
        QVERIFY(!readWaveFormat(folder.path(), format));
    }

    // Whatever devices this machine has, nothing sounds through an output
    // that was never opened, a missing device is not opened, and a file that
    // is not a wave never plays.
    void systemSoundRefuses()
    {
        TestProgramFolder folder;
        const QString wave = folder.file(QStringLiteral("a.wav"));
        const QString text = folder.file(QStringLiteral("b.wav"));
        QVERIFY(writeFileBytes(wave, makeWaveBytes(100)));
        QVERIFY(writeFileBytes(text, "plain text"));

        SystemSound system;
        // The file is a good wave, so the refusal comes from the output not being open.
        QVERIFY(!system.play(wave));
        QVERIFY(!system.openOutput(QStringLiteral("No such output device 7f3a")));
        // An empty name asks for the default device. The expected answer is taken from Qt, so the
        // test also holds on a machine without sound.
        QCOMPARE(system.openOutput(QString()), !QMediaDevices::defaultAudioOutput().isNull());
        QCOMPARE(system.defaultOutputDevice().isEmpty(), QMediaDevices::defaultAudioOutput().isNull());
        if (!system.defaultOutputDevice().isEmpty())
            QVERIFY(system.outputDevices().contains(system.defaultOutputDevice()));
        // Where a default device exists the output is open by now, so these refusals rest on the
        // files. The good wave is not played in this state, which keeps the test silent.
        QVERIFY(!system.play(text));
        QVERIFY(!system.play(folder.file(QStringLiteral("missing.wav"))));
        system.stop();
        system.closeOutput();
        // Closing brings back the state before the first open.
        QVERIFY(!system.play(wave));
    }

    void backendInUse()
    {
        SoundBackend *before = &sound();
        QVERIFY(dynamic_cast<SystemSound *>(before));
        {
            // The fake takes the backend's place while it lives and gives it back when destroyed,
            // so the inner block must end before the last comparison.
            FakeSound fake;
            QCOMPARE(&sound(), static_cast<SoundBackend *>(&fake));
        }
        QCOMPARE(&sound(), before);
    }
};

QTEST_MAIN(tst_Sound)
#include "tst_Sound.moc"
