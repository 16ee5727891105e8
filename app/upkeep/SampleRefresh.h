#pragma once

#include <QtGlobal>

// The sample patients 98 and 99 and their examinations, put back from the
// template database when the marker file "UpdateSample.txt" lies in the
// program folder. The marker is removed afterwards.
void RefreshSamplePatients();

// Copies the chart number, reading, birth date and sex of one template patient
// into the member's patient row (added when missing); the member's other
// columns stay.
void CopySamplePatient(qint32 sourceId, qint32 targetId);

// Replaces the member's examination rows of targetId with copies of the
// template's rows of sourceId, under new record IDs.
void CopySampleExams(qint32 sourceId, qint32 targetId);
