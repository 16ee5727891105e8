/*
 * Pins down how RetryPolicy runs a step that throws DbError: silent repeats a second apart, then a
 * Retry or Cancel question, and a filter for errors the caller handles itself. FakeClock and
 * FakePrompt are created before the policy runs, and their records are read afterwards.
 */
#include "FakeClock.h"
#include "FakePrompt.h"
#include "RetryPolicy.h"

#include <QTest>

using namespace platform;

class tst_RetryPolicy : public QObject
{
    Q_OBJECT
private slots:
    void tenSilentRetriesThenTheQuestion()
    {
        FakeClock clock;
        FakePrompt prompt;
        // Used in this order: Retry brings one more try, and Cancel then makes run return false.
        prompt.answers << vbRetry << vbCancel;
        int tries = 0;
        RetryPolicy policy(QStringLiteral("テーブル作成エラー（TPatientAdd）"));
        const bool done = policy.run([&] {
            ++tries;
            throw DbError(-2147467259, QStringLiteral("ロックされています。"));
        });
        QVERIFY(!done);
        // 1 + 10 silent repeats, then one more after Retry (asked again at once).
        QCOMPARE(tries, 12);
        // Only the silent repeats wait; the try after Retry adds no pause.
        QCOMPARE(clock.pauses, QList<int>(10, 1000));
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.last().title, QStringLiteral("エラー"));
        QCOMPARE(prompt.last().style, int(vbRetryCancel | vbExclamation));
        QCOMPARE(prompt.last().text,
                 QStringLiteral("<-2147467259> ロックされています。\r\n\r\nテーブル作成エラー（TPatientAdd）"));
    }

    void aStepThatRecoversIsNotAskedAbout()
    {
        FakeClock clock;
        FakePrompt prompt;
        int tries = 0;
        RetryPolicy policy(QStringLiteral("x"));
        QVERIFY(policy.run([&] {
            if (++tries < 4)
                throw DbError(1, QStringLiteral("busy"));
        }));
        // Three failures cost three pauses of 1000 ms and leave 10 - 3 = 7 repeats.
        QCOMPARE(tries, 4);
        QCOMPARE(clock.waitedMs, 3000);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(policy.retriesLeft(), 7);
    }

    void errorsHandledByNumberPassThrough()
    {
        FakeClock clock;
        FakePrompt prompt;
        RetryPolicy policy(QStringLiteral("x"));
        // The second function picks out error 3265, so run lets it through at once, without a
        // pause or a question.
        QVERIFY_THROWS_EXCEPTION(DbError, policy.run([] { throw DbError(3265, QStringLiteral("no item")); },
                                                     [](const DbError &e) { return e.number == 3265; }));
        QCOMPARE(clock.waitedMs, 0);
        QVERIFY(prompt.shown.isEmpty());
    }
};

QTEST_MAIN(tst_RetryPolicy)
#include "tst_RetryPolicy.moc"
