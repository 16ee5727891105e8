// Conversion of an old-format member database.

#include "CPatient.h"

qint16 CPatient::CheckTable()
{
    return 0;
}
