#include "DFrmChartDR.h"

void DFrmChartDR::BtnPrintChart_Click(qint16 index)
{
    Q_UNUSED(index);
}

void DFrmChartDR::BtnPrintData_Click(qint16 index)
{
    PrintDataSheet(index);
}

void DFrmChartDR::PrintDataSheet(qint16 index)
{
    Q_UNUSED(index);
}
