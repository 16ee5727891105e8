#pragma once

#include <QObject>

#include <array>

class ColorfulButton;
class DFrmImport;
class QFileDialog;
class QGroupBox;
class QLabel;
class QRadioButton;
class QWidget;

// Tab 2 of the tool window: the import from the older chart program. The
// path label is the tab's only state; each opening of the tool window starts
// from the default path and the delete-all mode.
class OldChartImportTab : public QObject
{
    Q_OBJECT

public:
    OldChartImportTab(DFrmImport &window, QWidget *page);

    // The tab of a tool window, nullptr when it has none.
    static OldChartImportTab *of(const DFrmImport &window);

    QLabel *Label60 = nullptr;
    QLabel *LblImpKolmChart = nullptr;
    ColorfulButton *CmdPathImpKolmChart = nullptr;
    QLabel *Label110 = nullptr;
    QLabel *Label104 = nullptr;
    QLabel *Label107 = nullptr;
    QLabel *Label106 = nullptr;
    QLabel *Label108 = nullptr;
    QLabel *Label105 = nullptr;
    QLabel *Label109 = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 2> OptBefore {};
    ColorfulButton *CmdImpKolmChart = nullptr;
    QFileDialog *ComDlg = nullptr; // made when first used

    // The window's load: the default place of the older database.
    void Load();
    void CmdPathImpKolmChart_Click();
    void CmdImpKolmChart_Click();

private:
    DFrmImport &m_window;
};
