#pragma once

#include <QtGlobal>

// Shared state of the main program, alive for the whole run.
extern quint32 gFormBackColor; // back colour of every window, &H00BBGGRR
extern qint32 gIdPrefix;       // prefix of record IDs
