/*
 * Checks the functions that read the entry boxes of the questionnaire and word the messages about
 * its answers. They are called with plain values, so no database or window is set up. The tests
 * come in pairs: a function ending in _data fills a table, and Qt Test runs the function of the
 * same name once per row, which fetches the columns and compares the results. The message rows
 * start from complete() or from an earlier case and change only what their rule needs.
 */
#include "QuestionnaireCheck.h"
#include "VbCompat.h"

#include <QTest>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The answers of a questionnaire that passes every rule.
QuestionnaireAnswers complete()
{
    QuestionnaireAnswers a;
    a.szBirthDay = QStringLiteral("198004");
    a.nSex = 0;
    a.bChiefComplaint = true;
    a.nSmokingHistory = 0;
    // No history and no drugs agree with the disease and drug flags, which are left unset here, so
    // the two contradiction rules stay quiet until a case changes one side.
    a.nMedicalHistory = 0;
    a.szMissingToothNum = QStringLiteral("2");
    a.nKolmDiagnosis = 2;
    a.nPerioSurgeryTreatment = 0;
    a.nIngestion = 0;
    return a;
}

} // namespace

// Lets Qt Test carry the answers as a column of the messages table.
Q_DECLARE_METATYPE(QuestionnaireAnswers)

class tst_QuestionnaireCheck : public QObject
{
    Q_OBJECT

private slots:
    void yearMonth_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("sixDigitMonth"); // the box's own check and V1
        QTest::addColumn<QString>("stored"); // what a save stores, empty: nothing

        QTest::newRow("month") << "198004" << true << "1980/04/01";
        QTest::newRow("december") << "202212" << true << "2022/12/01";
        // The two readings differ here: the box check wants six digits and refuses "19804", yet a
        // save still reads it as year 1980, month 4 and stores the first of April.
        QTest::newRow("five characters") << "19804" << false << "1980/04/01";
        QTest::newRow("year only") << "1980" << false << "";
        QTest::newRow("month 00") << "202200" << false << "";
        QTest::newRow("month 13") << "202213" << false << "";
        QTest::newRow("letters") << "19a004" << false << "";
        QTest::newRow("blank inside") << "1980 4" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }

    void yearMonth()
    {
        QFETCH(QString, box);
        QFETCH(bool, sixDigitMonth);
        QFETCH(QString, stored);
        QCOMPARE(IsYearMonthText(box), sixDigitMonth);
        const auto month = ReadYearMonthDate(YearMonthDateText(box));
        // A text that gives no month yields no date, which is compared as an empty string, the
        // table's mark for nothing stored.
        QCOMPARE(month ? month->toString(QStringLiteral("yyyy/MM/dd")) : QString(), stored);
    }

    void storedBirthMonth_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("stored form") << "1980/04/01" << "1980/04/01" << "198004";
        // A stored date with one-digit parts is brought to the two-digit form, and the box text
        // drops the day: "1980/4/1" gives "1980/04/01" and "198004". Text that is no date gives an
        // empty string for both.
        QTest::newRow("one-digit month") << "1980/4/1" << "1980/04/01" << "198004";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("no date") << "unknown" << "" << "";
    }

    void storedBirthMonth()
    {
        QFETCH(QString, stored);
        QFETCH(QString, dateText);
        QFETCH(QString, boxText);
        QCOMPARE(StoredDateText(stored), dateText);
        QCOMPARE(YearMonthBoxText(stored), boxText);
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::newRow("blanks around full-width digits") << "  １７０ " << "170";
        QTest::newRow("full-width month") << "１９８００４" << "198004";
        QTest::newRow("full-width blanks around") << "　１７０　" << "170";
        QTest::newRow("mixed blanks") << " 　６５４３２１　 " << "654321";
        QTest::newRow("full-width blank only") << "　" << "";
        // Blanks of either width are removed only at the ends. One between digits stays, but comes
        // out as an ordinary blank.
        QTest::newRow("blank inside kept") << "１　２" << "1 2";
    }

    void normalize()
    {
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QCOMPARE(NormalizeEntryText(typed), read);
    }

    void numberBox_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("value");

        QTest::newRow("same") << 5 << "5" << false << 5;
        // Zero is a real answer and is shown as "0". An empty box stands for -9, so the two must
        // not be mixed up.
        QTest::newRow("zero shown as 0") << 0 << "0" << false << 0;
        QTest::newRow("emptied") << 5 << "" << true << -9;
        QTest::newRow("emptied to blanks") << 5 << "  " << true << -9;
        QTest::newRow("emptied to full-width blanks") << 5 << "　　" << true << -9;
        QTest::newRow("full-width blanks around") << -9 << "　１７　" << true << 17;
        // An empty box over a stored -9 is no change, whereas emptying a box that held 5 is a
        // change to -9.
        QTest::newRow("still empty") << -9 << "" << false << -9;
        QTest::newRow("first answer") << -9 << "3" << true << 3;
        QTest::newRow("full-width") << -9 << "１７" << true << 17;
        // The change flag does not come from comparing numbers alone: 12.5 rounds to the even 12,
        // the stored value, and still counts as changed. 13.5 rounds to 14, the even neighbour on
        // the other side.
        QTest::newRow("decimal stays a change") << 12 << "12.5" << true << 12;
        QTest::newRow("half to even") << 12 << "13.5" << true << 14;
        QTest::newRow("negative") << 1 << "-2" << true << -2;
    }

    void numberBox()
    {
        QFETCH(int, stored);
        QFETCH(QString, text);
        QFETCH(bool, changed);
        QFETCH(int, value);
        const NumberBoxValue result = ReadNumberBox(qint16(stored), text);
        QCOMPARE(result.changed, changed);
        QCOMPARE(int(result.value), value);
    }

    void numberBoxRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        // 40000 lies above 32767, the largest 16-bit value, and must raise an error instead of
        // wrapping to a negative number. Text that is no number raises a different one.
        QTest::newRow("beyond 16 bits") << "40000" << 6;
        QTest::newRow("no number") << "abc" << 13;
    }

    void numberBoxRefuses()
    {
        QFETCH(QString, text);
        QFETCH(int, error);
        try {
            ReadNumberBox(1, text);
            // Reached only if ReadNumberBox() returns, so a value accepted by mistake fails the
            // test instead of passing unnoticed.
            QFAIL("no error");
        } catch (const platform::VbError &e) {
            QCOMPARE(e.number, error);
        }
    }

    void messages_data()
    {
        QTest::addColumn<QuestionnaireAnswers>("answers");
        QTest::addColumn<QString>("text");

        QTest::newRow("complete") << complete() << QString();
        // Default answers bring eight messages, one per line in the order of the rules, with no
        // line break after the last. The drug question is unset as well but has no message of its
        // own.
        QTest::newRow("nothing chosen")
            << QuestionnaireAnswers()
            << QStringLiteral("生年月が入されていません。西暦年４桁月２桁を入力してください。\r\n"
                              "性別が選択されていません。\r\n"
                              "主訴が選択されていません。\r\n"
                              "喫煙歴が選択されていません。\r\n"
                              "既往歴が選択されていません。\r\n"
                              "喪失歯数（智歯を除く) が入力されていません。\r\n"
                              "診断が選択されていません。\r\n"
                              "歯周外科治療が選択されていません。");

        // A month that is filled in but wrong gets another text than an empty one. For the missing
        // teeth below, "abc" gets the same text as an empty box.
        QuestionnaireAnswers badMonth = complete();
        badMonth.szBirthDay = QStringLiteral("19804");
        QTest::newRow("V1 five characters")
            << badMonth << QStringLiteral("生年月が間違っています。西暦年４桁月２桁を再入力してください。");

        QuestionnaireAnswers notNumber = complete();
        notNumber.szMissingToothNum = QStringLiteral("abc");
        QTest::newRow("V6 no number") << notNumber << QStringLiteral("喪失歯数（智歯を除く) が入力されていません。");

        QuestionnaireAnswers details = complete();
        // With the details flag set, diagnosis 1 asks for four more answers, each with its own
        // message. The next case fills in all four and expects silence.
        details.bDiagnosisDetails = true;
        details.nKolmDiagnosis = 1;
        QTest::newRow("V8a-d") << details
                               << QStringLiteral("Kolm診断名 限局/広汎が選択されていません。\r\n"
                                                 "Kolm診断名 慢性/侵襲が選択されていません。\r\n"
                                                 "新分類診断名 ステージが選択されていません。\r\n"
                                                 "新分類診断名 グレードが選択されていません。");
        QuestionnaireAnswers detailsGiven = details;
        detailsGiven.nKolmDiagnosisLW = 1;
        detailsGiven.nKolmDiagnosisCA = 1;
        detailsGiven.nNewDiagnosisStage = 1;
        detailsGiven.nNewDiagnosisGrade = 2;
        QTest::newRow("V8 answered") << detailsGiven << QString();

        // A history is claimed but no disease is ticked. With no other message before it, the
        // contradiction text stands without a leading line break.
        QuestionnaireAnswers diseaseAlone = complete();
        diseaseAlone.nMedicalHistory = 1;
        QTest::newRow("V10 alone") << diseaseAlone << QStringLiteral("既往歴の回答と病名チェックに矛盾があります。");

        // After messages of the other kind, a blank line sets the contradiction apart, hence the
        // two line breaks in the expected text.
        QuestionnaireAnswers diseaseAfter = diseaseAlone;
        diseaseAfter.nSex.reset();
        QTest::newRow("V10 after another")
            << diseaseAfter
            << QStringLiteral("性別が選択されていません。\r\n\r\n既往歴の回答と病名チェックに矛盾があります。");

        // The opposite contradiction, a ticked disease under the answer no, gives the same
        // message.
        QuestionnaireAnswers boxesWithoutAnswer = complete();
        boxesWithoutAnswer.bDiseaseName = true;
        QTest::newRow("V10 boxes under no") << boxesWithoutAnswer
                                            << QStringLiteral("既往歴の回答と病名チェックに矛盾があります。");

        // An unset drug answer with a ticked drug counts as a contradiction here. The check of the
        // stored row in tst_SubmissionArchive.cpp lets the same combination pass.
        QuestionnaireAnswers drugNoEntry = complete();
        drugNoEntry.nIngestion.reset();
        drugNoEntry.bMedicineName = true;
        QTest::newRow("V11 no entry, a drug") << drugNoEntry
                                              << QStringLiteral("服薬の回答と薬名チェックに矛盾があります。");

        // Two contradictions follow each other with a single line break; the blank line belongs
        // only between them and the other messages.
        QuestionnaireAnswers bothMismatch = diseaseAlone;
        bothMismatch.nIngestion = 1;
        QTest::newRow("V10 and V11") << bothMismatch
                                     << QStringLiteral("既往歴の回答と病名チェックに矛盾があります。\r\n"
                                                       "服薬の回答と薬名チェックに矛盾があります。");
    }

    void messages()
    {
        QFETCH(QuestionnaireAnswers, answers);
        QFETCH(QString, text);
        QCOMPARE(CheckPatientAddText(answers), text);
    }
};

QTEST_MAIN(tst_QuestionnaireCheck)
#include "tst_QuestionnaireCheck.moc"
