#include "DFrmChartDR.h"

void DFrmChartDR::PrintChartBlock(float left, float top, qint16 half)
{
    Q_UNUSED(left);
    Q_UNUSED(top);
    Q_UNUSED(half);
}
