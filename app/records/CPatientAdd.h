#pragma once

// One row of TPatientAdd: the society's questionnaire for one case patient.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace platform {
class Recordset;
} // namespace platform

class CPatientAdd
{
public:
    // An answer code that holds this means the question was not answered.
    static constexpr qint16 NoAnswer = -9;

    // Options of the check-list questions; each flag string holds one "0" or
    // "1" per option.
    static constexpr int ChiefComplaintFlags = 10;
    static constexpr int DiseaseFlags = 22;
    static constexpr int MedicineFlags = 12;
    static constexpr int MalocclusionFlags = 5;
    static constexpr int ToothFlags = 32; // character t + 1 is tooth index t

    CPatientAdd();

    qint32 ID = 0; // patient number, the key
    QString szFirstExamDay;
    QString szBirthDay; // "yyyy/mm/01"
    qint16 nSex = 0;
    qint16 nChiefComplaint = 0; // one code 1-10 from earlier releases, 0 once moved to the flags
    QString szChiefComplaint;
    QString szHeight;
    QString szWeight;
    qint16 nSmokingHistory = 0;
    QString szPackDay;
    QString szSmokingYear;
    qint16 nMedicalHistory = 0;
    QString szDiseaseName;
    qint16 nIngestion = 0;
    QString szMedicineName;
    qint16 nFinalEducation = 0;
    qint16 nMedicalExamHistYear = 0;
    qint16 nPeriodontalTreatment = 0;
    qint16 nPeriodontalDiseaseFamily = 0;
    qint16 nBrushTeethDay = 0;
    qint16 nAuxiliaryTool = 0;
    qint16 nMissingToothNum = 0;
    qint16 nDentalCariesNum = 0;
    qint16 nTreatmentFinishedNum = 0;
    qint16 nLowerPositionalRelation = 0; // earlier releases' single code, carried through
    qint16 nLowerPositionalRelationR = 0;
    qint16 nLowerPositionalRelationL = 0;
    qint16 nMalocclusion = 0; // one code 1-5 from earlier releases, 0 once moved to the flags
    QString szMalocclusion;
    qint16 nTeethRow = 0;
    qint16 nSideMoveRightContactNum = 0;
    qint16 nSideMoveLeftContactNum = 0;
    qint16 nFrontMoveContactNum = 0;
    qint16 nOcclusalTrauma = 0;
    QString szPrematureContact;
    QString szBalancingSideInterference;
    QString szFremitus;
    qint16 nBruxism = 0;
    qint16 nMouthBreathing = 0;
    qint16 nFoodImpaction = 0;
    qint16 nOrthodonticTreatmentHistory = 0;
    qint16 nBoneResorptionAll = 0;
    QString szBoneResorptionMaxPer; // plain text, not flags
    QString szBoneResorptionMaxTh;
    qint16 nKolmDiagnosis = 0;
    qint16 nKolmDiagnosisLW = 0;
    qint16 nKolmDiagnosisCA = 0;
    qint16 nNewDiagnosisStage = 0;
    qint16 nNewDiagnosisGrade = 0;
    qint16 nPerioSurgeryTreatment = 0;
    QString szAblativeTherapy;
    QString szTissueAdhesionTherapy;
    QString szPerioTissueRegenTherapy;
    QString szPerioPlasticSurgery;
    qint16 nYobiIntA = 0;
    qint16 nYobiIntB = 0;
    qint16 nYobiIntC = 0;
    QString szYobiStrA;
    QString szYobiStrB;
    QString szYobiStrC;
    QDateTime dUpdateTime;

    // Every member to the state without answers: codes -9, flag strings all
    // "0", other texts empty, ID 0, dUpdateTime the current time.
    void ClearBuffer();
    // Copies the current row in, column by column, moving the single codes of
    // earlier releases into their flag strings and filling short flag strings
    // up. A failing column's DbError goes to the caller; members before it
    // hold the new values, the rest keep theirs.
    void RecSetGet(platform::Recordset &rs);
    // Assigns every column of the current row exactly as the members hold it;
    // the caller adds or positions the row before and updates it after. A text
    // longer than its column throws DbError at that column.
    void RecSetPut(platform::Recordset &rs) const;

    // Upkeep of the table itself. Statuses: 0 done, 2104 not done;
    // GetStatusTable gives -1 for a missing table and 1 for one that lacks
    // KolmDiagnosis (an earlier release's layout).
    // Creates a missing table; rebuilds and converts an older one.
    qint16 CheckTable();
    qint16 GetStatusTable();
    // The current layout under the given name, with its key.
    qint16 CreateTable(const QString &tableName);
    // A table that does not exist counts as dropped.
    qint16 DeleteTable(const QString &tableName);
    // Every row of source into destination, column by column by name.
    qint16 CopyTable(const QString &sourceTable, const QString &destinationTable);
    // Carries the answers of rows copied from an older layout over to the
    // current questions; the members keep the last row.
    qint16 ConvertTable();

    // The table's layout, in column order.
    enum class ColumnType { Long, Integer, Text, Date };
    struct Column
    {
        QString name;
        ColumnType type;
        int size; // characters, for Text columns; 0 otherwise
        QVariant defaultValue; // the column default; null for none
    };
    static const QList<Column> &Columns();
};
