#pragma once

#include <QString>

#include <functional>

// Brings the cases of the older chart program (patients 1 to 30 and their
// examination rows) into the member database. The older file is only read,
// through connection slot 5; the member database changes whole or not at all.

enum class OldChartImportMode {
    DeleteAll,   // every case up to 30 goes first
    SameNumbers, // only the cases whose numbers the older file holds go first
};

struct OldChartImportResult
{
    enum Outcome {
        Done,          // committed; the offer flag is "1"
        NotOldChartFile, // refused before anything was touched
        Failed,        // rolled back; the member database is as it was
        Ended,         // a connection could not be opened and the user gave up
    };
    Outcome outcome = Failed;
    int errorNumber = 0;
    QString errorText;
    int patients = 0;
    int examRows = 0;
};

// Whether a file is a member database of ours (its layout would pass the
// column test, and importing it would rewrite the cases with themselves).
using MemberFileTest = std::function<bool(const QString &path)>;

// Runs the import from the file at path (as the tab shows it) in the mode.
// Before anything is deleted the file must open (a damaged file, or one that
// is no database, is Failed with the opening error, checked once and without
// the connection manager's offer to try again), must not be the database in
// use nor a member database, and must hold TPatient and TExamData with every
// column the import reads. The older rows are read first; the deletions and appends then
// run in one transaction on the member database, new examination IDs from the
// counter inside it, and the start-up import offer is switched off (row 0 of
// TClinicCode) in that same transaction. Both connections are closed again on
// every road.
OldChartImportResult ImportOldChart(const QString &path, OldChartImportMode mode, const MemberFileTest &isMemberFile);

// Steps of the import a test may watch (or end the process at): the deletions
// are done, one examination row is appended, everything is written but not
// yet committed, the commit is done.
enum class OldChartImportStep { Deleted, ExamRowAppended, BeforeCommit, Committed };
void setOldChartImportProbe(std::function<void(OldChartImportStep)> probe);
