#pragma once

// Fills in the second value (faces not yet examined) of the PCR rows where it
// is unset, clears the PCR values of implants and pontics, and stamps the
// database version 1.0.1.
void UpgradeExamData();
