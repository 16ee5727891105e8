// Value entry of the entry window: value buttons, keys, cell and label clicks,
// tooth status and PCR buttons.

#include "DFrmInput.h"

void DFrmInput::connectValueEntry()
{
}
