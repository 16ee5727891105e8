#include "State.h"

quint32 gFormBackColor = 0xF8ECF9;
qint32 gIdPrefix = 1;

std::unique_ptr<CClinicCode> gClinicCode;
std::unique_ptr<CNextAutoNumber> gNextAutoNumber;
std::unique_ptr<CMaster> gMaster;
std::array<std::unique_ptr<CExamData>, 12> gExamData;
