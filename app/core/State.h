#pragma once

#include "CCharge.h"
#include "CClinicCode.h"
#include "CExamData.h"
#include "CMaster.h"
#include "CNextAutoNumber.h"
#include "CPatient.h"
#include "CPatientAdd.h"
#include "CSubExam.h"
#include "FormLook.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>

// Shared state of the main program, alive for the whole run.
extern qint32 gIdPrefix;       // prefix of record IDs
extern QString gMemberNo;       // the six-digit member number signed in
extern QString gDataFolder;     // member folder: program folder + "/" + member number
extern bool gStartCancelled;    // the sign-in window was cancelled
extern qint32 gPatientId;      // patient number chosen on the entry window, -1 for none
extern qint16 gCountImplants;  // 1: implants count as present teeth in the statistics
extern QDateTime gStartDate;   // today at start; later the examination date chosen on the entry window
extern qint16 gFirstLoad;      // 1 until the entry window has loaded once
extern qint16 gVoiceOn;        // -1: voice prompts are played; set at start-up
extern qint32 gSiteChoice;     // answer of the site question: 201 all sites, 200 sites not yet examined, -999 cancelled
extern QDateTime CalendarDate; // date the date picker starts from and, after OK, the date picked
extern qint32 gChargeId;       // TCharge row of the input order in use; the entry window sets 1
extern QString gDbBaseName;    // file name of the database in use without folder and extension

// Lookup arrays by tooth index 0-31, built once at start-up.
extern std::array<QString, 32> gToothName;           // tooth digit
extern std::array<QString, 32> gToothNameDeciduous;  // tooth digit or deciduous letter
extern std::array<QString, 32> gToothImageBH;        // buccal crown picture
extern std::array<QString, 32> gToothImageLH;        // lingual crown picture
extern std::array<QString, 32> gToothImageBR;        // buccal root picture
extern std::array<QString, 32> gToothImageLR;        // lingual root picture
extern std::array<qint16, 32> gFurcationKind;        // 3 upper molar, 21 upper premolar, 22 lower molar, -1 none

void InitToothNames();
void InitToothImageNames();
void InitFurcationKinds();

// Shared record buffers, made at start-up and released at the end.
extern std::unique_ptr<CClinicCode> gClinicCode;
extern std::unique_ptr<CNextAutoNumber> gNextAutoNumber;
extern std::unique_ptr<CMaster> gMaster;
extern std::unique_ptr<CPatient> gPatient;
extern std::unique_ptr<CPatientAdd> gPatientAdd;
extern std::array<std::unique_ptr<CExamData>, 12> gExamData;
extern std::unique_ptr<CCharge> gCharge;                   // input order of the entry grid
extern std::array<std::unique_ptr<CSubExam>, 4> gSubExam;  // kind shown on entry grid row i
