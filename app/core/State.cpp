#include "State.h"

quint32 gFormBackColor = 0xF8ECF9;
qint32 gIdPrefix = 1;
