/*
 * Checks the program's Ed25519 code against the openssl command-line tool in both directions: the
 * tool signs and the program verifies, then the program signs and the tool verifies. Keys, message
 * and the tool's signature are made once in initTestCase, which QTest runs before the data
 * functions, and stay in a temporary directory that the later tests read. The tool must be found
 * on the PATH.
 */
#include "Signature.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives the tool's exit code, or -1 when it could not start, crashed or ran beyond 30 seconds, so
// a comparison with 0 covers these as well. The arguments go without a shell and need no quoting.
int openssl(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_Signature : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        // The pair "a" makes the signature to verify; "b" serves as the wrong key there and as the
        // program's own signing key later.
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
            QCOMPARE(openssl({"genpkey", "-algorithm", "ed25519", "-out", path(name + ".pem")}), 0);
            QCOMPARE(openssl({"pkey", "-in", path(name + ".pem"), "-pubout", "-out", path(name + ".pub")}), 0);
        }
        // An X25519 key is well-formed PEM with a key just as long, but meant for key agreement:
        // only its algorithm tells it from an Ed25519 one.
        QCOMPARE(openssl({"genpkey", "-algorithm", "x25519", "-out", path("x.pem")}), 0);
        QCOMPARE(openssl({"pkey", "-in", path("x.pem"), "-pubout", "-out", path("x.pub")}), 0);
        QFile message(path("message"));
        QVERIFY(message.open(QIODevice::WriteOnly));
        // The tests repeat these bytes as literals, the two spaces and the newline included; a
        // change here must be made there too.
        message.write("abc  pk.zip\n");
        // Closed before the tool runs, as the bytes may still be in the buffer until then.
        message.close();
        // A signature as the openssl tool makes it by hand.
        QCOMPARE(openssl({"pkeyutl", "-sign", "-rawin", "-inkey", path("a.pem"), "-in", path("message"), "-out",
                     path("message.sig")}),
            0);
    }

    void verify_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<bool>("valid");
        const QString pem = QString::fromLatin1(readAll(path("a.pub")));
        // The public key is 44 bytes in DER, 60 characters in base64, which fits on one PEM line;
        // section 1 is that line between the header and the footer.
        const QString body = pem.section(QLatin1Char('\n'), 1, 1);
        QTest::newRow("PEM text") << pem << QByteArray("abc  pk.zip\n") << "message.sig" << true;
        QTest::newRow("base64 body alone") << body << QByteArray("abc  pk.zip\n") << "message.sig" << true;
        QTest::newRow("one byte changed") << pem << QByteArray("abd  pk.zip\n") << "message.sig" << false;
        QTest::newRow("another key") << QString::fromLatin1(readAll(path("b.pub"))) << QByteArray("abc  pk.zip\n")
                                     << "message.sig" << false;
        QTest::newRow("no key") << QString() << QByteArray("abc  pk.zip\n") << "message.sig" << false;
        // Neither PEM nor base64: the answer is a plain false, as for a wrong signature.
        QTest::newRow("not base64") << "not a key!" << QByteArray("abc  pk.zip\n") << "message.sig" << false;
        QTest::newRow("a key of another kind")
            << QString::fromLatin1(readAll(path("x.pub"))) << QByteArray("abc  pk.zip\n") << "message.sig" << false;
        QTest::newRow("signature cut short") << pem << QByteArray("abc  pk.zip\n") << "short" << false;
        QTest::newRow("no signature") << pem << QByteArray("abc  pk.zip\n") << "none" << false;
    }
    void verify()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, message);
        QFETCH(QString, signature);
        QFETCH(bool, valid);
        QByteArray bytes = readAll(path("message.sig"));
        // Guards the rows that expect false: with the signature file missing they would pass for
        // the wrong reason.
        QCOMPARE(bytes.size(), 64);
        // "short" and "none" are not files but changes to the good signature: 63 bytes instead of
        // 64, or no bytes.
        if (signature == "short")
            bytes.chop(1);
        if (signature == "none")
            bytes.clear();
        QCOMPARE(platform::verifyEd25519(key, message, bytes), valid);
    }

    void signsAsOpensslVerifies()
    {
        QString error;
        // Signs the same bytes that the message file holds, since the tool checks the signature
        // against that file.
        const QByteArray signature = platform::signEd25519(path("b.pem"), "abc  pk.zip\n", &error);
        QCOMPARE(signature.size(), 64);
        QFile file(path("ours.sig"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(signature);
        file.close();
        QCOMPARE(openssl({"pkeyutl", "-verify", "-pubin", "-inkey", path("b.pub"), "-rawin", "-in", path("message"),
                     "-sigfile", path("ours.sig")}),
            0);
        // The setting value the release tool prints is the public file's body.
        QCOMPARE(platform::ed25519PublicKeyText(path("b.pem")),
            QString::fromLatin1(readAll(path("b.pub"))).section(QLatin1Char('\n'), 1, 1));
        // A key of the wrong kind gives no signature, and the error names the kind that is needed.
        QVERIFY(platform::signEd25519(path("x.pem"), "abc", &error).isEmpty());
        QVERIFY(error.contains("Ed25519"));
        QVERIFY(platform::signEd25519(path("missing.pem"), "abc", &error).isEmpty());
    }
};

QTEST_MAIN(tst_Signature)
#include "tst_Signature.moc"
