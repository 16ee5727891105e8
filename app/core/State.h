#pragma once

#include "CClinicCode.h"
#include "CExamData.h"
#include "CMaster.h"
#include "CNextAutoNumber.h"

#include <QtGlobal>

#include <array>
#include <memory>

// Shared state of the main program, alive for the whole run.
extern quint32 gFormBackColor; // back colour of every window, &H00BBGGRR
extern qint32 gIdPrefix;       // prefix of record IDs

// Shared record buffers, made at start-up and released at the end.
extern std::unique_ptr<CClinicCode> gClinicCode;
extern std::unique_ptr<CNextAutoNumber> gNextAutoNumber;
extern std::unique_ptr<CMaster> gMaster;
extern std::array<std::unique_ptr<CExamData>, 12> gExamData;
