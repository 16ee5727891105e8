// Stand-ins for handlers of the entry window that are not written yet. Each
// goes when the real one is added; until then they keep the window safe.

#include "DFrmInput.h"

// Nothing is stored yet: every caller treats false as a save that did not
// happen and leaves the examination on show as it is.
bool DFrmInput::SaveExam(qint32, const QString &, qint32)
{
    return false;
}
