// Leaving the entry window: the end of the program (backup question, then the
// backup dialog or the compaction window, which ends it) and the hand-over to
// the tool window.

#include "DFrmInput.h"

#include "ADODBMain.h"
#include "CToothPosition.h"
#include "ColorfulButton.h"
#include "DFrmBackup.h"
#include "DFrmCompact.h"
#include "DVMain.h"
#include "EntryState.h"
#include "Prompt.h"
#include "State.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QTimer>

namespace {

// Form_QueryUnload's ways of closing: the title bar or system menu, and code.
constexpr int kCloseByUser = 0;
constexpr int kCloseByCode = 1;

} // namespace

qint16 DFrmInput::toolWindowInputOK = 0;
qint32 DFrmInput::lPatientAtToolWindow = -1;
QString DFrmInput::szEntryAtToolWindow;
DFrmInput::GridCursor DFrmInput::nCursorAtToolWindow;

void DFrmInput::connectExit()
{
    connect(CmdEnd, &QPushButton::clicked, this, &DFrmInput::CmdEnd_Click);
    connect(CmdImport, &QPushButton::clicked, this, &DFrmInput::CmdImport_Click);
}

void DFrmInput::CmdEnd_Click()
{
    if (bModified && askSaveChanges()) {
        if (!SaveWithPrompt())
            return;
    }
    bExitApp = 1;
    bModified = false;
    close();
}

void DFrmInput::CmdImport_Click()
{
    // Where the user was on the grid, for the return.
    const GridCursor cursorBefore = gridCursor();
    if (bModified) {
        if (askSaveChanges()) {
            if (!SaveWithPrompt())
                return;
        } else {
            dropChanges();
        }
    }
    // The questionnaire may be edited from an examination of the first visit only.
    toolWindowInputOK = CmbStage->currentText() == QStringLiteral("初診時") ? 1 : 0;
    if (!showToolWindow)
        return;
    lPatientAtToolWindow = gPatientId;
    szEntryAtToolWindow = CmbEntry->currentText();
    nCursorAtToolWindow = cursorBefore;
    // -1: the tool window picks its own tab.
    showToolWindow(-1);
    bExitApp = 0;
    close();
}

void DFrmInput::closeEvent(QCloseEvent *event)
{
    bool cancel = false;
    // Only the window system's close is the user's: closes from code (the end
    // button, the tool window) are unloads.
    Form_QueryUnload(cancel, event->spontaneous() ? kCloseByUser : kCloseByCode);
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload(cancel);
}

void DFrmInput::Form_QueryUnload(bool &Cancel, int UnloadMode)
{
    if (UnloadMode != kCloseByUser)
        return;
    if (bModified
        && platform::msgBox(QStringLiteral("データが保存されていません。終了してもよろしいですか？　　"),
               // いいえ by default: Enter is the grid's key to the next site.
               platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2, QStringLiteral("確認"))
            != platform::vbYes) {
        Cancel = true;
        return;
    }
    bExitApp = 1;
}

void DFrmInput::Form_Unload(bool &)
{
    if (bExitApp != 1)
        return;
    // The end is under way: a second close of the window does not start it again.
    bExitApp = 0;
    // The window takes no more input: the shared objects its handlers work on
    // go now, and the windows that follow yield to the event loop.
    TimerLoad->stop();
    hide();
    setEnabled(false);
    // The file is copied or compacted next: no connection may stay open on it.
    CloseMainDBAll();
    ReleaseRecordObjects();
    ReleaseToothPositions();
    const int answer = platform::msgBox(QStringLiteral("データのバックアップを実行しますか？"),
        platform::vbYesNo | platform::vbExclamation, QStringLiteral("バックアップ確認"));
    if (answer == platform::vbYes)
        DFrmBackup::Show();
    else
        DFrmCompact::Show();
}
