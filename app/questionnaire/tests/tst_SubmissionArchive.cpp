/*
 * Checks what goes with a submission: the names of the archive and of the database copy, the rules
 * a stored questionnaire row has to meet, and the lines of the hand-over file. For the rules,
 * every table row holds a function that spoils a freshly built complete row in one respect, so the
 * expected messages come from that change alone. The row lives only in memory; no database is
 * opened.
 */
#include "SubmissionArchive.h"

#include "ContactData.h"
#include "TextFile.h"

#include <QTest>

#include <functional>

using Fill = std::function<void(CPatientAdd &)>;
// Lets a function be a column of the rules table. The lambdas are wrapped in Fill because each has
// a type of its own, which Qt Test could not store under one column.
Q_DECLARE_METATYPE(Fill)

namespace {

// Every required answer given.
CPatientAdd complete()
{
    CPatientAdd row;
    row.ClearBuffer();
    row.szBirthDay = QStringLiteral("1980/04/01");
    row.nSex = 0;
    row.szChiefComplaint = QStringLiteral("0000000001");
    row.nSmokingHistory = 3;
    row.nMedicalHistory = 1;
    // The second of the 22 boxes is ticked, in agreement with the history answer 1. Changing only
    // one of the two creates a contradiction.
    row.szDiseaseName = QStringLiteral("0100000000000000000000");
    row.nMissingToothNum = 0;
    // Diagnosis 1 makes the four detail answers below it necessary.
    row.nKolmDiagnosis = 1;
    row.nKolmDiagnosisLW = 2;
    row.nKolmDiagnosisCA = 1;
    row.nNewDiagnosisStage = 4;
    row.nNewDiagnosisGrade = 3;
    row.nPerioSurgeryTreatment = 1;
    row.nIngestion = 0;
    return row;
}

} // namespace

class tst_SubmissionArchive : public QObject
{
    Q_OBJECT

private slots:
    void names()
    {
        // The 59 seconds show that the time is cut to the minute and not rounded: 21:30:59 gives
        // 2130.
        const QString zip = SubmitZipFileName(
            QStringLiteral("S"), QStringLiteral("123456"), QDateTime(QDate(2026, 12, 14), QTime(21, 30, 59)));
        QCOMPARE(zip, QStringLiteral("S_123456_20261214_2130_Kolm-DB.zip"));
        QCOMPARE(SubmitCopyFileName(zip), QStringLiteral("S_123456_20261214_2130_Kolm-DB.MDB"));
    }

    void rules_data()
    {
        QTest::addColumn<Fill>("fill");
        QTest::addColumn<QStringList>("messages");
        // Puts the two blanks in front of the text that every expected message starts with.
        const auto m = [](const char *text) { return QStringLiteral("  ") + QString::fromUtf8(text); };
        QTest::newRow("complete") << Fill([](CPatientAdd &) {}) << QStringList();
        // A cleared row gives the eight messages for missing answers, but none about diagnosis
        // details or contradictions.
        QTest::newRow("all unset") << Fill([](CPatientAdd &r) { r.ClearBuffer(); })
                                   << QStringList {m("生年月が入されていません。"), m("性別が選択されていません。"),
                                          m("主訴が選択されていません。"), m("喫煙歴が選択されていません。"),
                                          m("既往歴が選択されていません。"),
                                          m("喪失歯数（智歯を除く) が入力されていません。"),
                                          m("診断が選択されていません。"), m("歯周外科治療が選択されていません。")};
        QTest::newRow("birth no date") << Fill([](CPatientAdd &r) { r.szBirthDay = QStringLiteral("1980/13/01"); })
                                       << QStringList {m("生年月が間違っています。")};
        // The six-digit form typed in the box is not valid in a stored row, which holds a full
        // date such as 1980/04/01.
        QTest::newRow("birth short") << Fill([](CPatientAdd &r) { r.szBirthDay = QStringLiteral("198004"); })
                                     << QStringList {m("生年月が間違っています。")};
        // Values outside the choices count as no answer. Smoking history 3 passes in complete(),
        // so 4 lies just beyond its end.
        QTest::newRow("out of range") << Fill([](CPatientAdd &r) {
            r.nSex = 2;
            r.nSmokingHistory = 4;
            r.nPerioSurgeryTreatment = -1;
        })
                                      << QStringList {m("性別が選択されていません。"),
                                             m("喫煙歴が選択されていません。"),
                                             m("歯周外科治療が選択されていません。")};
        // A single "1" does not count as a ticked complaint, unlike the ten-digit text in
        // complete().
        QTest::newRow("complaint short") << Fill([](CPatientAdd &r) { r.szChiefComplaint = QStringLiteral("1"); })
                                         << QStringList {m("主訴が選択されていません。")};
        QTest::newRow("diagnosis 1, details unset")
            << Fill([](CPatientAdd &r) {
                   // The details fail in different ways: unset, above the range, zero, and above
                   // the range again. Grade 4 is refused although stage 4 passes in complete(), so
                   // the two have different upper limits.
                   r.nKolmDiagnosisLW = -9;
                   r.nKolmDiagnosisCA = 3;
                   r.nNewDiagnosisStage = 0;
                   r.nNewDiagnosisGrade = 4;
               })
            << QStringList {m("Kolm診断名 限局/広汎が選択されていません。"),
                   m("Kolm診断名 慢性/侵襲が選択されていません。"), m("新分類診断名 ステージが選択されていません。"),
                   m("新分類診断名 グレードが選択されていません。")};
        // With diagnosis 2 the same four details may stay unset.
        QTest::newRow("diagnosis 2, details unset") << Fill([](CPatientAdd &r) {
            r.nKolmDiagnosis = 2;
            r.nKolmDiagnosisLW = -9;
            r.nKolmDiagnosisCA = -9;
            r.nNewDiagnosisStage = -9;
            r.nNewDiagnosisGrade = -9;
        }) << QStringList();
        QTest::newRow("history yes, no disease")
            << Fill([](CPatientAdd &r) { r.szDiseaseName = QString(22, QLatin1Char('0')); })
            << QStringList {m("既往歴の回答と病名チェックに矛盾があります。")};
        // Without a history answer there is nothing to contradict, so the ticked disease adds no
        // second message.
        QTest::newRow("history unset, diseases ticked")
            << Fill([](CPatientAdd &r) { r.nMedicalHistory = -9; }) << QStringList {m("既往歴が選択されていません。")};
        QTest::newRow("history no, disease ticked") << Fill([](CPatientAdd &r) { r.nMedicalHistory = 0; })
                                                    << QStringList {m("既往歴の回答と病名チェックに矛盾があります。")};
        // The text has 23 characters and only the last is ticked. Just the first 22 count, so the
        // answer no stands uncontradicted.
        QTest::newRow("a tick past the 22 boxes") << Fill([](CPatientAdd &r) {
            r.nMedicalHistory = 0;
            r.szDiseaseName = QString(22, QLatin1Char('0')) + QLatin1Char('1');
        }) << QStringList();
        QTest::newRow("drugs yes, none ticked") << Fill([](CPatientAdd &r) { r.nIngestion = 1; })
                                                << QStringList {m("服薬の回答と薬名チェックに矛盾があります。")};
        // An unset drug answer is accepted in a stored row even with a drug ticked, and it brings
        // no message of its own.
        QTest::newRow("drugs unset, one ticked") << Fill([](CPatientAdd &r) {
            r.nIngestion = -9;
            r.szMedicineName = QStringLiteral("100000000000");
        }) << QStringList();
        // Zero missing teeth is a valid answer, as complete() shows; the refusal starts below it.
        QTest::newRow("missing teeth below 0") << Fill([](CPatientAdd &r) { r.nMissingToothNum = -1; })
                                               << QStringList {m("喪失歯数（智歯を除く) が入力されていません。")};
    }

    void rules()
    {
        QFETCH(Fill, fill);
        QFETCH(QStringList, messages);
        CPatientAdd row = complete();
        fill(row);
        QCOMPARE(CheckStoredPatientAdd(row), messages);
    }

    // The colon of every line of the hand-over file stands in column 15.
    void infoLines()
    {
        const QStringList lines
            = InfoFileLines(QStringLiteral(" 1"), QStringLiteral("a"), QStringLiteral("b"), QString());
        QCOMPARE(lines.size(), 4);
        // The width is counted in CP932, where a full-width character takes two bytes. Four of
        // them and six blanks make 14, and so do the four characters and "E-mail" of the last
        // label.
        for (const QString &line : lines)
            QCOMPARE(platform::cp932Length(line.left(line.indexOf(QStringLiteral("：")))), 14);
        QCOMPARE(lines[0], QStringLiteral("会員番号      ： 1"));
        // An empty value still gives its line, which then ends at the colon.
        QCOMPARE(lines[3], QStringLiteral("担当者のE-mail："));
    }
};

QTEST_MAIN(tst_SubmissionArchive)
#include "tst_SubmissionArchive.moc"
