/*
 * Turns entry-box text into dates and numbers, and a set of answers into a list of complaints. A
 * birth month goes through one chain: the box text is rebuilt as a date text, which is then split
 * and tested part by part. CheckPatientAddText appends its messages in a fixed order, and
 * CheckStoredPatientAdd reuses them by splitting the result at the line breaks. No state is kept
 * between calls.
 */
#include "QuestionnaireCheck.h"

#include "VbCompat.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The code that names diseases or drugs in the medical-history and medication answers.
constexpr qint16 kAnswerWithNames = 1;

// Accepts only 0 to 9, where QChar::isDigit would also pass full-width and other scripts' digits.
// Empty text is refused, so the loop cannot approve it by default.
bool asciiDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

void add(QString &text, const QString &message, const QString &separator = kCrLf)
{
    if (!text.isEmpty())
        text += separator;
    text += message;
}

} // namespace

QString NormalizeEntryText(const QString &text)
{
    // Narrowed before the trim, so that full-width blanks go with the others.
    return platform::vbTrim(platform::toNarrow(text));
}

QString YearMonthDateText(const QString &boxText)
{
    if (NormalizeEntryText(boxText).isEmpty())
        return QString();
    // "202405" gives "2024/05/01". Nothing is verified here: "2024/5" gives "2024//5/01", which
    // ReadYearMonthDate refuses because it splits into four parts.
    return boxText.left(4) + QStringLiteral("/") + boxText.mid(4, 2) + QStringLiteral("/01");
}

std::optional<QDate> ReadYearMonthDate(const QString &dateText)
{
    const QStringList parts = dateText.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0].size() != 4 || !asciiDigits(parts[0]) || parts[1].size() > 2
        || !asciiDigits(parts[1]) || parts[2] != QStringLiteral("01"))
        return std::nullopt;
    const int month = parts[1].toInt();
    const QDate date(parts[0].toInt(), month, 1);
    // QDate takes an impossible month without failing and is merely invalid; it also has no year
    // 0, so "0000/01/01" is refused here.
    if (month < 1 || month > 12 || !date.isValid())
        return std::nullopt;
    return date;
}

bool IsYearMonthText(const QString &boxText)
{
    // The length is tested separately because "20245" becomes "2024/5/01", which ReadYearMonthDate
    // accepts.
    return boxText.size() == 6 && ReadYearMonthDate(YearMonthDateText(boxText)).has_value();
}

QString StoredDateText(const QString &stored)
{
    const auto date = platform::cDate(stored);
    if (!date)
        return QString();
    return date->toString(QStringLiteral("yyyy/MM/dd"));
}

QString YearMonthBoxText(const QString &stored)
{
    const auto date = platform::cDate(stored);
    if (!date)
        return QString();
    return date->toString(QStringLiteral("yyyyMM"));
}

std::optional<double> NumberBoxNumber(const QString &text)
{
    const QString narrow = NormalizeEntryText(text);
    if (narrow.isEmpty())
        return std::nullopt;
    return platform::toNumber(narrow);
}

NumberBoxValue ReadNumberBox(qint16 stored, const QString &text)
{
    constexpr qint16 kEmpty = -9;
    // A blank box changes the record only if a number was stored: 5 gives {true, -9}, while -9
    // gives {false, -9}.
    if (NormalizeEntryText(text).isEmpty())
        return {stored != kEmpty, kEmpty};
    const auto number = NumberBoxNumber(text);
    if (!number)
        throw platform::VbError {13, QStringLiteral("型が一致しません。")};
    const qint16 value = platform::cInt(*number);
    // The typed number is compared before its conversion to 16 bits, so 12.5 against a stored 12
    // counts as changed.
    return {stored == kEmpty || *number != double(stored), value};
}

QString CheckPatientAddText(const QuestionnaireAnswers &a)
{
    QString text;
    const QString &birth = a.szBirthDay;
    if (birth.isEmpty())
        add(text, QStringLiteral("生年月が入されていません。西暦年４桁月２桁を入力してください。"));
    else if (!IsYearMonthText(birth))
        add(text, QStringLiteral("生年月が間違っています。西暦年４桁月２桁を再入力してください。"));
    if (!a.nSex)
        add(text, QStringLiteral("性別が選択されていません。"));
    if (!a.bChiefComplaint)
        add(text, QStringLiteral("主訴が選択されていません。"));
    if (!a.nSmokingHistory)
        add(text, QStringLiteral("喫煙歴が選択されていません。"));
    if (!a.nMedicalHistory)
        add(text, QStringLiteral("既往歴が選択されていません。"));
    const QString missing = NormalizeEntryText(a.szMissingToothNum);
    if (missing.isEmpty() || !platform::isNumeric(missing))
        add(text, QStringLiteral("喪失歯数（智歯を除く) が入力されていません。"));
    if (!a.nKolmDiagnosis)
        add(text, QStringLiteral("診断が選択されていません。"));
    // The four detail answers are required only with the first diagnosis; otherwise their absence
    // goes unreported.
    if (a.bDiagnosisDetails) {
        if (!a.nKolmDiagnosisLW)
            add(text, QStringLiteral("Kolm診断名 限局/広汎が選択されていません。"));
        if (!a.nKolmDiagnosisCA)
            add(text, QStringLiteral("Kolm診断名 慢性/侵襲が選択されていません。"));
        if (!a.nNewDiagnosisStage)
            add(text, QStringLiteral("新分類診断名 ステージが選択されていません。"));
        if (!a.nNewDiagnosisGrade)
            add(text, QStringLiteral("新分類診断名 グレードが選択されていません。"));
    }
    if (!a.nPerioSurgeryTreatment)
        add(text, QStringLiteral("歯周外科治療が選択されていません。"));
    // A missing answer counts as one without names, so a ticked disease box then yields both the
    // missing-answer message and the mismatch.
    const bool diseaseAnswer = a.nMedicalHistory.value_or(-9) == kAnswerWithNames;
    if (diseaseAnswer != a.bDiseaseName)
        add(text, QStringLiteral("既往歴の回答と病名チェックに矛盾があります。"), kCrLf + kCrLf);
    // Unlike the medical history, a missing medication answer has no message of its own; it shows
    // up only when a drug box is ticked.
    const bool medicineAnswer = a.nIngestion.value_or(-9) == kAnswerWithNames;
    if (medicineAnswer != a.bMedicineName)
        add(text, QStringLiteral("服薬の回答と薬名チェックに矛盾があります。"));
    return text;
}
