// Saving, deleting, the patient/date/stage fields, the file menu and leaving
// the entry window.

#include "DFrmInput.h"

// Nothing is stored yet: every caller treats false as a save that did not
// happen and leaves the examination on show as it is.
bool DFrmInput::SaveExam(qint32, const QString &, qint32)
{
    return false;
}

void DFrmInput::connectStorage()
{
}
