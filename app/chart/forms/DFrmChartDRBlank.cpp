#include "DFrmChartDR.h"

void DFrmChartDR::BtnBlankPrint_Click()
{
}
