/*
 * Turns the outcome of the printer's last document into a closing message box, so it has to run
 * once that document has ended; an empty document gets the same error as a failed one.
 */
#include "PrintJobOutcome.h"

#include "Printers.h"
#include "Prompt.h"

using platform::Canvas;

void ReportPrintOutcome()
{
    switch (platform::printer().lastDocumentOutcome()) {
    case Canvas::DocumentOutcome::Made:
        platform::msgBox(QStringLiteral("プリンタへの出力が完了しました。　　"), platform::vbInformation,
            QStringLiteral("完了"));
        break;
    case Canvas::DocumentOutcome::Cancelled:
        break;
    case Canvas::DocumentOutcome::Nothing:
    case Canvas::DocumentOutcome::Failed:
        platform::msgBox(
            QStringLiteral("プリンタへの出力ができませんでした。"), platform::vbCritical, QStringLiteral("エラー"));
        break;
    }
}
