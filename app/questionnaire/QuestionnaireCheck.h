#pragma once

// The questionnaire's rules that need no widget: the birth month and number
// boxes as the window reads them, and the completeness check of an answer set.

#include <QDate>
#include <QString>

#include <optional>

// A box's text as it stands after the box is left: full-width letters,
// digits, signs and blanks made half-width, then the blanks trimmed.
QString NormalizeEntryText(const QString &text);

// The date text a birth-month box stands for: its characters 1-4, "/",
// characters 5-6 and "/01"; the empty text for a blank box.
QString YearMonthDateText(const QString &boxText);
// The month of such a date text: four digits of year, a month 1 to 12 of one
// or two digits, day 01. Nothing for any other text.
std::optional<QDate> ReadYearMonthDate(const QString &dateText);
// True for six characters that make a month (yyyymm).
bool IsYearMonthText(const QString &boxText);
// The stored birth month as "yyyy/mm/dd", or the empty text when it is no date.
QString StoredDateText(const QString &stored);
// The birth month "yyyymm" the box shows for a stored text; empty when it is no date.
QString YearMonthBoxText(const QString &stored);

// The number a number box's text reads as; nothing for a blank text or one
// that is no number.
std::optional<double> NumberBoxNumber(const QString &text);

// A number box against its stored value (-9 for none): whether it differs and
// the value to store. Throws VbError for a text that is no number or a number
// beyond 16 bits.
struct NumberBoxValue
{
    bool changed = false;
    qint16 value = -9;
};
NumberBoxValue ReadNumberBox(qint16 stored, const QString &text);

// What the completeness check looks at. A choice list with no entry chosen is
// nothing; a chosen entry gives its item code.
struct QuestionnaireAnswers
{
    QString szBirthDay; // the birth-month box, trimmed and narrowed
    std::optional<qint16> nSex;
    bool bChiefComplaint = false; // a chief-complaint box is ticked
    std::optional<qint16> nSmokingHistory;
    std::optional<qint16> nMedicalHistory;
    QString szMissingToothNum;
    std::optional<qint16> nKolmDiagnosis;
    bool bDiagnosisDetails = false; // the first diagnosis entry is chosen
    std::optional<qint16> nKolmDiagnosisLW;
    std::optional<qint16> nKolmDiagnosisCA;
    std::optional<qint16> nNewDiagnosisStage;
    std::optional<qint16> nNewDiagnosisGrade;
    std::optional<qint16> nPerioSurgeryTreatment;
    bool bDiseaseName = false; // a disease box is ticked
    std::optional<qint16> nIngestion;
    bool bMedicineName = false; // a drug box is ticked
};

// Every problem of the answers, one message a line (an empty line before the
// disease mismatch when other messages come first); empty when none.
QString CheckPatientAddText(const QuestionnaireAnswers &answers);
