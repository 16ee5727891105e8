#pragma once

// The content upkeep of the member database, run at every start and after
// another database file has been opened. Every step looks at the data itself
// and writes only what differs, so a run over an up-to-date file writes nothing.

// Runs the seven steps in their fixed order: old-format conversion, sample
// patients, examination kinds, stage rows, stage texts, PCR values and
// version stamp, sibling stage names. A database error of the stage rows is
// reported in a message box and ends the run there.
void UpgradeDatabase();

// The PPD grading threshold 7 becomes 6; the PCR row takes input on present
// teeth and the fourth kind only (Status &H1000).
void UpgradeSubExamTable();

// Adds a missing stage row 0; rebuilds the table as the five stage rows when
// row 4 carries another caption. Errors are thrown to the caller
// (platform::DbError); a rebuild that fails leaves the table as it was.
void UpgradeComTypeTable();

// Sets the stage text of every examination row to the text of its stage number.
void UpgradeExamComments();
