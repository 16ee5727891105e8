/*
 * Clears, reads and writes one questionnaire row and describes the layout of its table, all driven
 * by the Fields table. An entry ties a column name to a member pointer whose type decides how the
 * value is converted, cleared and stored. A read also turns single answer codes into flag strings;
 * that changes the members only, and the row itself follows when RecSetPut assigns it and the
 * caller updates it. Since one table serves all of these, a new column needs an entry there as
 * well as a member in the class.
 */
#include "CPatientAdd.h"

#include "Clock.h"
#include "Common.h"
#include "Database.h"
#include "RecordFields.h"
#include "VbCompat.h"

#include <iterator>
#include <variant>


namespace {

using LongMember = qint32 CPatientAdd::*;
using IntegerMember = qint16 CPatientAdd::*;
using TextMember = QString CPatientAdd::*;
using DateMember = QDateTime CPatientAdd::*;
using Member = std::variant<LongMember, IntegerMember, TextMember, DateMember>;

// What a read does right after the column: questions that earlier releases
// stored as one code, and flag strings that have gained options since.
enum class AfterRead { Nothing, ChiefComplaint, DiseaseName, Malocclusion };

// The alternative held by member stands for the column type, and the settings that do not apply to
// that type stay at their defaults.
struct Field
{
    const char *name;
    Member member;
    int size = 0; // Text columns: the column's length
    int flags = 0; // flag strings: the number of options (cleared to that many "0")
    qint16 columnDefault = 0; // Integer columns
    AfterRead after = AfterRead::Nothing;
};

Field longColumn(const char *name, LongMember member)
{
    return {name, member};
}

// columnDefault reaches Columns() only. ClearBuffer gives NoAnswer, -9, to the Integer members
// whatever stands here, so MissingToothNum has the column default 0 but is cleared to -9.
Field integerColumn(const char *name, IntegerMember member, qint16 columnDefault = -1)
{
    return {name, member, 0, 0, columnDefault};
}

// size limits what may be stored, while flags is the number of options in use: DiseaseName has
// room for 50 characters and uses 22.
Field textColumn(const char *name, TextMember member, int size, int flags = 0, AfterRead after = AfterRead::Nothing)
{
    return {name, member, size, flags, 0, after};
}

Field dateColumn(const char *name, DateMember member)
{
    return {name, member};
}

using C = CPatientAdd;

// Column order is the order of the reads and writes; the conversions depend on
// the code column being read before its flags.
const Field Fields[] = {
    longColumn("ID", &C::ID),
    textColumn("FirstExamDay", &C::szFirstExamDay, 10),
    textColumn("BirthDay", &C::szBirthDay, 10),
    integerColumn("Sex", &C::nSex),
    integerColumn("ChiefComplaint", &C::nChiefComplaint),
    textColumn("ChiefComplaint2", &C::szChiefComplaint, 20, C::ChiefComplaintFlags, AfterRead::ChiefComplaint),
    textColumn("Height", &C::szHeight, 10),
    textColumn("Weight", &C::szWeight, 10),
    integerColumn("SmokingHistory", &C::nSmokingHistory),
    textColumn("PackDay", &C::szPackDay, 10),
    textColumn("SmokingYear", &C::szSmokingYear, 10),
    integerColumn("MedicalHistory", &C::nMedicalHistory),
    textColumn("DiseaseName", &C::szDiseaseName, 50, C::DiseaseFlags, AfterRead::DiseaseName),
    integerColumn("Ingestion", &C::nIngestion),
    textColumn("MedicineName", &C::szMedicineName, 50, C::MedicineFlags),
    integerColumn("FinalEducation", &C::nFinalEducation),
    integerColumn("MedicalExamHistYear", &C::nMedicalExamHistYear),
    integerColumn("PeriodontalTreatment", &C::nPeriodontalTreatment),
    integerColumn("PeriodontalDiseaseFamily", &C::nPeriodontalDiseaseFamily),
    integerColumn("BrushTeethDay", &C::nBrushTeethDay, 0),
    integerColumn("AuxiliaryTool", &C::nAuxiliaryTool),
    integerColumn("MissingToothNum", &C::nMissingToothNum, 0),
    integerColumn("DentalCariesNum", &C::nDentalCariesNum, 0),
    integerColumn("TreatmentFinishedNum", &C::nTreatmentFinishedNum, 0),
    integerColumn("LowerPositionalRelation", &C::nLowerPositionalRelation),
    integerColumn("LowerPositionalRelationR", &C::nLowerPositionalRelationR),
    integerColumn("LowerPositionalRelationL", &C::nLowerPositionalRelationL),
    integerColumn("Malocclusion", &C::nMalocclusion),
    textColumn("Malocclusion2", &C::szMalocclusion, 20, C::MalocclusionFlags, AfterRead::Malocclusion),
    integerColumn("TeethRow", &C::nTeethRow),
    integerColumn("SideMoveRightContactNum", &C::nSideMoveRightContactNum, 0),
    integerColumn("SideMoveLeftContactNum", &C::nSideMoveLeftContactNum, 0),
    integerColumn("FrontMoveContactNum", &C::nFrontMoveContactNum, 0),
    integerColumn("OcclusalTrauma", &C::nOcclusalTrauma),
    textColumn("PrematureContact", &C::szPrematureContact, 50, C::ToothFlags),
    textColumn("BalancingSideInterference", &C::szBalancingSideInterference, 50, C::ToothFlags),
    textColumn("Fremitus", &C::szFremitus, 50, C::ToothFlags),
    integerColumn("Bruxism", &C::nBruxism),
    integerColumn("MouthBreathing", &C::nMouthBreathing),
    integerColumn("FoodImpaction", &C::nFoodImpaction),
    integerColumn("OrthodonticTreatmentHistory", &C::nOrthodonticTreatmentHistory),
    integerColumn("BoneResorptionAll", &C::nBoneResorptionAll),
    textColumn("BoneResorptionMaxPer", &C::szBoneResorptionMaxPer, 10),
    textColumn("BoneResorptionMaxTh", &C::szBoneResorptionMaxTh, 50, C::ToothFlags),
    integerColumn("KolmDiagnosis", &C::nKolmDiagnosis),
    integerColumn("KolmDiagnosisLW", &C::nKolmDiagnosisLW),
    integerColumn("KolmDiagnosisCA", &C::nKolmDiagnosisCA),
    integerColumn("NewDiagnosisStage", &C::nNewDiagnosisStage),
    integerColumn("NewDiagnosisGrade", &C::nNewDiagnosisGrade),
    integerColumn("PerioSurgeryTreatment", &C::nPerioSurgeryTreatment),
    textColumn("AblativeTherapy", &C::szAblativeTherapy, 50, C::ToothFlags),
    textColumn("TissueAdhesionTherapy", &C::szTissueAdhesionTherapy, 50, C::ToothFlags),
    textColumn("PerioTissueRegenTherapy", &C::szPerioTissueRegenTherapy, 50, C::ToothFlags),
    textColumn("PerioPlasticSurgery", &C::szPerioPlasticSurgery, 50, C::ToothFlags),
    integerColumn("YobiIntA", &C::nYobiIntA, 0),
    integerColumn("YobiIntB", &C::nYobiIntB, 0),
    integerColumn("YobiIntC", &C::nYobiIntC, 0),
    textColumn("YobiStrA", &C::szYobiStrA, 50),
    textColumn("YobiStrB", &C::szYobiStrB, 50),
    textColumn("YobiStrC", &C::szYobiStrC, 50),
    dateColumn("UpDateTime", &C::dUpdateTime),
};
// Stops the build when an entry is dropped or added without adjusting the count; it does not
// notice a name paired with the wrong member.
static_assert(std::size(Fields) == 61);

QString zeros(int count)
{
    return QString(count, QLatin1Char('0'));
}

// Fills a flag string up to its options; a longer one is kept as stored.
void padFlags(QString &flags, int count)
{
    // The zeros go at the end, so the options already stored keep their positions: 20 characters
    // with a count of 22 gain "00".
    if (flags.size() < count)
        flags += zeros(count - flags.size());
}

// Earlier releases answered the question with one code 1..count. Such a code
// wins over whatever flags the row holds, and is cleared so the next save
// stores the answer only once.
void moveCodeToFlags(qint16 &code, QString &flags, int count)
{
    // The range test keeps code - 1 inside the string and lets 0 and NoAnswer pass as no code.
    // With code 3 and count 5 the flags become "00100" and the code 0.
    if (code >= 1 && code <= count) {
        flags = zeros(count);
        flags[code - 1] = QLatin1Char('1');
        code = 0;
    } else {
        // A code outside the range stays as it is, and the flags are only filled up.
        padFlags(flags, count);
    }
}

} // namespace

// A new object is not yet in the state without answers: its codes are 0 and its flag strings empty
// until ClearBuffer or a read fills them.
CPatientAdd::CPatientAdd()
    : dUpdateTime(platform::vbZeroDate())
{
}

void CPatientAdd::ClearBuffer()
{
    for (const Field &f : Fields) {
        if (const auto m = std::get_if<LongMember>(&f.member)) {
            // m points to a member pointer, so the inner dereference gives the member pointer and
            // ->* applies it to this object. get_if returns null for an entry of another type,
            // which moves on to the next test.
            this->**m = 0;
        } else if (const auto m = std::get_if<IntegerMember>(&f.member)) {
            this->**m = NoAnswer;
        } else if (const auto m = std::get_if<TextMember>(&f.member)) {
            // A text with options starts with one "0" per option, ten for ChiefComplaint2; a plain
            // text such as Height starts empty.
            this->**m = f.flags > 0 ? zeros(f.flags) : QString();
        } else if (const auto m = std::get_if<DateMember>(&f.member)) {
            const QDateTime now = platform::clock().now();
            this->**m = now.addMSecs(-now.time().msec()); // the database keeps seconds
        }
    }
}

void CPatientAdd::RecSetGet(platform::Recordset &rs)
{
    for (const Field &f : Fields) {
        const QVariant value = rs.value(QString::fromLatin1(f.name));
        if (const auto m = std::get_if<LongMember>(&f.member))
            this->**m = RecordFields::toLong(value);
        else if (const auto m = std::get_if<IntegerMember>(&f.member))
            this->**m = RecordFields::toInteger(value);
        else if (const auto m = std::get_if<TextMember>(&f.member))
            this->**m = NullToEmpty(value);
        else if (const auto m = std::get_if<DateMember>(&f.member))
            this->**m = RecordFields::toDate(value);

        // Runs after the member is set, in entry order: ChiefComplaint comes just before
        // ChiefComplaint2, so its code is from this row by now. With the entries swapped, the code
        // held from before the read would be moved instead.
        switch (f.after) {
        // Other flag strings, such as MedicineName, keep the length they were stored with.
        case AfterRead::Nothing:
            break;
        case AfterRead::ChiefComplaint:
            moveCodeToFlags(nChiefComplaint, szChiefComplaint, ChiefComplaintFlags);
            break;
        case AfterRead::DiseaseName:
            // DiseaseName has no single code to move, only options to fill up.
            padFlags(szDiseaseName, DiseaseFlags);
            break;
        case AfterRead::Malocclusion:
            moveCodeToFlags(nMalocclusion, szMalocclusion, MalocclusionFlags);
            break;
        }
    }
}

void CPatientAdd::RecSetPut(platform::Recordset &rs) const
{
    for (const Field &f : Fields) {
        const QString name = QString::fromLatin1(f.name);
        if (const auto m = std::get_if<LongMember>(&f.member)) {
            rs.setValue(name, this->**m);
        } else if (const auto m = std::get_if<IntegerMember>(&f.member)) {
            rs.setValue(name, int(this->**m));
        } else if (const auto m = std::get_if<TextMember>(&f.member)) {
            const QString &text = this->**m;
            // Checked before the assignment: a text that is too long throws with the earlier
            // columns already assigned, so the caller must not go on to update the row.
            RecordFields::checkTextFits(name, text, f.size);
            // A null QString would be bound as Null; the column holds the empty text.
            rs.setValue(name, text.isNull() ? QString(QLatin1String("")) : text);
        } else if (const auto m = std::get_if<DateMember>(&f.member)) {
            rs.setValue(name, this->**m);
        }
    }
}

const QList<CPatientAdd::Column> &CPatientAdd::Columns()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // usable and later calls cost no rebuild.
    static const QList<Column> columns = [] {
        QList<Column> list;
        for (const Field &f : Fields) {
            // Starts as a Long without a default; the branches below replace what differs, and a
            // Date column keeps the null default.
            Column column {QString::fromLatin1(f.name), ColumnType::Long, 0, QVariant()};
            if (std::holds_alternative<LongMember>(f.member)) {
                column.defaultValue = 0;
            } else if (std::holds_alternative<IntegerMember>(f.member)) {
                column.type = ColumnType::Integer;
                column.defaultValue = int(f.columnDefault);
            } else if (std::holds_alternative<TextMember>(f.member)) {
                column.type = ColumnType::Text;
                column.size = f.size;
                column.defaultValue = QString(QLatin1String(""));
            } else {
                column.type = ColumnType::Date;
            }
            list << column;
        }
        return list;
    }();
    return columns;
}
