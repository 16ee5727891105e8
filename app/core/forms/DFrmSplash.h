#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace platform {
class DbError;
} // namespace platform

// A member number is exactly six ASCII digits: it names a folder, a file and
// an archive, so nothing that could change a path may pass.
bool IsMemberNumber(const QString &text);
// The sign-in's message for a number that breaks that rule.
void ShowMemberNumberError();

// The message of a start that cannot prepare the member database; the caller
// then ends the program.
void ShowStartupDbError(const platform::DbError &error);

// The member sign-in window: asks for the six-digit member number, fixes the
// member folder and database for the run, and makes both for a new member.
class DFrmSplash : public QDialog
{
    Q_OBJECT
public:
    explicit DFrmSplash(QWidget *parent = nullptr);

    QLineEdit *TxtKolmCode = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *CmdCansel = nullptr;
    QCheckBox *ChkDoc = nullptr;
    QWidget *explanation = nullptr; // the panel below the fold

    void CmdOK_Click();
    void CmdCansel_Click();
    void ChkDoc_Click();

    static constexpr int kFullHeight = 10200 / 15; // twips to pixels
    static constexpr int kFoldedHeight = 4700 / 15;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    static qint16 IsDocInfoOpen();
    static void SaveDocInfo(qint16 open);
    void applyPanel(bool open);
    // Makes the member database from the seed; false when the program is to end.
    bool makeMemberDatabase();
    void refuse(const QString &text, const QString &title);
};
