#pragma once

#include <QString>

// Settings of the program kept in the machine's registry store under
// "Software\Kolm-DB\Settings"; each has the value the product ships with as
// its default, so a site can change a password without a new build.
QString MemberDbPassword();   // the member databases, the template and their copies
QString OldChartDbPassword(); // the older chart program's database
QString SiblingSqlUser();     // the sibling product's SQL Server login
QString SiblingSqlPassword();
QString SubmitArchivePassword(); // the submission archive, as the society opens it
