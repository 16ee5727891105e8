#pragma once

// The closing message of a print job, from what the printer object's last
// document came to.

// The completion message when output was made (on the PDF printer: a file
// with content under its name); nothing when the user declined the PDF save
// dialog; otherwise the message that nothing could be printed.
void ReportPrintOutcome();
