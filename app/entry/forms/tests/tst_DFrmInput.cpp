#include "ADODBMain.h"
#include "CExamData.h"
#include "CPatientAdd.h"
#include "ChartWindow.h"
#include "Color.h"
#include "ColorfulButton.h"
#include "DFrmChartDR.h"
#include "DFrmCompact.h"
#include "DFrmImport.h"
#include "DFrmInput.h"
#include "EntryWindowTesting.h"
#include "DVMain.h"
#include "DeactivatingPrompt.h"
#include "EntryState.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "State.h"
#include "TestProgramFolder.h"
#include "TypingPrompt.h"
#include "ToolWindow.h"
#include "ToothButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <map>

using namespace platform;

namespace {

const QString kMember = QStringLiteral("123456");

// One examination as stored: the value rows by Row number and the status words.
struct StoredExam
{
    std::map<int, ExamValues> rows;
    ToothStatusWords bui {};
};

StoredExam readStoredExam(const QString &file, int patient, const QDate &date)
{
    StoredExam exam;
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    auto rs = conn.openRecordset(
        QStringLiteral("SELECT Row, Data1, Data2, Data3, Data4, Bui FROM TExamData WHERE PatientID=? AND ExamDate=?"),
        {patient, QDateTime(date, QTime(0, 0))});
    for (; !rs->eof(); rs->moveNext()) {
        ExamValues values {};
        ReadExamValueText({rs->value(QStringLiteral("Data1")), rs->value(QStringLiteral("Data2")),
                              rs->value(QStringLiteral("Data3")), rs->value(QStringLiteral("Data4"))},
            values);
        exam.rows[rs->value(QStringLiteral("Row")).toInt()] = values;
        ReadToothStatusText(rs->value(QStringLiteral("Bui")).toString(), exam.bui);
    }
    return exam;
}

qint32 shown(quint8 stored)
{
    return stored == ExamNoValue ? -1 : qint32(stored);
}

quint32 background(const QWidget *widget, QPalette::ColorRole role = QPalette::Window)
{
    return toVbColor(widget->palette().color(role));
}

// The label colour a tooth of this status word carries.
quint32 statusColor(qint16 word)
{
    const quint16 bits = quint16(word);
    if (bits & 0x2000)
        return 0x80FFFF;
    if (bits & 0x4000)
        return 0xC0C0FF;
    if (bits & 0x1000)
        return 0xE080E0;
    if (bits & 0x8000)
        return 0xFF8080;
    return 0xFFFFFF;
}

// The point of a cell that reports position p: 0-2 the upper row, 3-5 the lower.
QPoint sitePoint(const ToothButton *cell, int p)
{
    const int column = p % 3;
    const int x = cell->width() * (2 * column + 1) / 6;
    const int y = p < 3 ? cell->height() / 4 : cell->height() * 3 / 4;
    return QPoint(x, y);
}

// What the file holds of a patient: its row and its examination rows, value by value.
QStringList storedPatient(const QString &file, int patient)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    QStringList result;
    for (const QString &query : {QStringLiteral("SELECT * FROM TPatient WHERE ID=? ORDER BY ID"),
             QStringLiteral("SELECT * FROM TExamData WHERE PatientID=? ORDER BY ID")}) {
        auto rs = conn.openRecordset(query, {patient});
        for (; !rs->eof(); rs->moveNext()) {
            QStringList values;
            for (const QString &name : rs->fieldNames())
                values << rs->value(name).toString();
            result << values.join(QLatin1Char('|'));
        }
    }
    return result;
}

QString storedHospitalNumber(const QString &file, int patient)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    auto rs = conn.openRecordset(QStringLiteral("SELECT KalteNumber FROM TPatient WHERE ID=?"), {patient});
    return rs->eof() ? QString() : rs->value(QStringLiteral("KalteNumber")).toString();
}

// A click as the window system delivers it, so that the mouse button is
// known to be down while the press lasts.
void clickThroughWindow(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
    QCoreApplication::processEvents();
}

// Types into a text box as a user would.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Picks a list entry with the mouse: a click opens the list, a click on the
// entry takes it.
void pickWithMouse(QComboBox *combo, int index)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QPoint at = view->visualRect(view->model()->index(index, 0)).center();
    QTest::mouseMove(view->viewport(), at);
    // The list ignores a release that comes too soon after it opened.
    for (int i = 0; i < 100 && view->isVisible(); ++i) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        if (view->isVisible())
            QTest::qWait(10);
    }
    QVERIFY(!view->isVisible());
    combo->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(combo->window()));
    QCoreApplication::processEvents();
}

// A prompt that gives the focus back to a widget while its message is up, as
// a window that turns active again does.
class RefocusPrompt : public FakePrompt
{
public:
    QWidget *refocus = nullptr;
    int messageBox(const MessageBoxRequest &request) override
    {
        const int answer = FakePrompt::messageBox(request);
        if (refocus && shown.size() < 10) {
            QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(refocus, &back);
            refocus->setFocus(Qt::MouseFocusReason);
        }
        return answer;
    }
};

// A prompt that lets timers and posted events run while its question is
// open, as the event loop of a real message box does.
class LoopingPrompt : public FakePrompt
{
public:
    int messageBox(const MessageBoxRequest &request) override
    {
        const int answer = FakePrompt::messageBox(request);
        if (shown.size() < 10) {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        }
        return answer;
    }
};

// ---- The real message box and the window system -------------------------------------------

// The window system's close of a window (the title bar's ×, Alt+F4, the
// window manager's close), as Qt meets it, with the modality checks it
// makes. (What Qt answers is no guide: it reports a close it dropped for a
// blocked window as accepted.)
void closeByWindowSystem(QWindow *window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
}

// A double click as the window system delivers it.
void doubleClickThroughWindow(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
    QCoreApplication::processEvents();
}

// A turn of the wheel over a widget, as the window system delivers it.
void wheelThroughWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWindowSystemInterface::handleWheelEvent(
        window->windowHandle(), at, window->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep));
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

// Types on a window as the window system delivers the keys.
void typeThroughWindow(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// Counts the events of the kinds given that reach a window or its widgets.
class EventsReaching : public QObject
{
public:
    EventsReaching(QWidget *window, QList<QEvent::Type> types)
        : m_window(window)
        , m_types(std::move(types))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventsReaching() override { QCoreApplication::instance()->removeEventFilter(this); }
    EventsReaching(const EventsReaching &) = delete;
    EventsReaching &operator=(const EventsReaching &) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_window && m_types.contains(event->type())
            && (watched == m_window->windowHandle()
                || (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window)))
            ++count;
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QList<QEvent::Type> m_types;
};

// The clicks and wheel turns that reach a window.
std::unique_ptr<EventsReaching> pointerInputReaching(QWidget *window)
{
    return std::make_unique<EventsReaching>(window,
        QList<QEvent::Type> {
            QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::Wheel});
}

// The user at the program's real message boxes. Each box on show gets a
// turn every 20 ms; act says what the user does on it (nothing yet, type,
// click behind it, answer it), given the box, the order it came in (0: the
// first) and its turn (0: the first). A turn runs from the event loop, not
// from the poll, so that a second box it brings up gets turns of its own.
// Every box that came is recorded as it shows, also one that a key closed
// before its first turn. A box still unanswered after 10 s is answered
// with its last button, and noted.
class BoxUser : public QObject
{
public:
    using Act = std::function<void(QMessageBox *box, int order, int turn)>;

    explicit BoxUser(Act act)
        : m_act(std::move(act))
    {
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, &BoxUser::poll);
        m_poll.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~BoxUser() override { QCoreApplication::instance()->removeEventFilter(this); }
    BoxUser(const BoxUser &) = delete;
    BoxUser &operator=(const BoxUser &) = delete;

    QStringList titles;
    QStringList texts;
    bool timedOut = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                seen(box);
        }
        return false;
    }

private:
    void seen(QMessageBox *box)
    {
        // A box is a local of the prompt: a later one may take the address
        // of one gone, so the mark sits on the box itself.
        if (box->property("testOrder").isValid())
            return;
        box->setProperty("testOrder", int(titles.size()));
        titles << box->windowTitle();
        texts << box->text();
    }

    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("testTurnRunning").toBool())
            return;
        seen(box);
        const int order = box->property("testOrder").toInt();
        const int turn = box->property("testTurn").toInt();
        box->setProperty("testTurn", turn + 1);
        if (turn > 500) {
            timedOut = true;
            box->buttons().constLast()->click();
            return;
        }
        box->setProperty("testTurnRunning", true);
        const QPointer<QMessageBox> guard(box);
        QTimer::singleShot(0, this, [this, guard, order, turn] {
            if (!guard)
                return;
            m_act(guard, order, turn);
            if (guard)
                guard->setProperty("testTurnRunning", false);
        });
    }

    Act m_act;
    QTimer m_poll;
};

// Makes every repaint of a window take a while, as on a loaded machine.
class StalledPaint : public QObject
{
public:
    StalledPaint(QWidget *window, std::function<void()> stall)
        : m_window(window)
        , m_stall(std::move(stall))
    {
    }
    ~StalledPaint() override { stop(); }
    StalledPaint(const StalledPaint &) = delete;
    StalledPaint &operator=(const StalledPaint &) = delete;

    void start() { QCoreApplication::instance()->installEventFilter(this); }
    void stop() { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && m_window
            && (watched == m_window || watched == m_window->windowHandle()))
            m_stall();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_stall;
};

// Clicks one of a box's buttons as the user does, through the box's window.
void answerBox(QMessageBox *box, QMessageBox::StandardButton which)
{
    QAbstractButton *button = box->button(which);
    if (!button) {
        qWarning("the box %s has no such button", qPrintable(box->windowTitle()));
        button = box->buttons().constLast();
    }
    clickThroughWindow(button);
}

// Every value the cells show, cell by cell.
QList<QList<qint32>> gridValues(const DFrmInput *w)
{
    QList<QList<qint32>> values;
    for (const ToothButton *cell : w->Th) {
        QList<qint32> own;
        for (int n = 0; n < 4; ++n) {
            for (int p = 0; p < 6; ++p)
                own << cell->Data(n, p);
        }
        own << cell->PlaqueData() << cell->PlaqueUnTreat();
        values << own;
    }
    return values;
}

} // namespace

class tst_DFrmInput : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompt> m_prompt;
    QString m_db;
    QPointer<DFrmInput> m_window;

    void setClinicName(const QString &name)
    {
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        conn.execute(QStringLiteral("DELETE FROM TClinicCode"));
        conn.execute(
            QStringLiteral("INSERT INTO TClinicCode (ID, ClinicCode, ClinicName) VALUES (0, ?, ?)"), {kMember, name});
        gClinicCode->szClinicCode = kMember;
        gClinicCode->szClinicName = name;
    }

    QString storedClinicName()
    {
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        auto rs = conn.openRecordset(QStringLiteral("SELECT ClinicName FROM TClinicCode WHERE ID=0"));
        return rs->eof() ? QString() : rs->value(QStringLiteral("ClinicName")).toString();
    }

    // The cell the cursor of the current row marks.
    static ToothButton *cursorCell(DFrmInput *w)
    {
        return w->Th[w->nCurrentRow * 32 + gToothPosition[w->nCurrentRow]->nNowTooth];
    }

    DFrmInput *openWindow()
    {
        m_window = openEntryWindow();
        return m_window;
    }

    // Patient 98 with the examination of that stage on show.
    DFrmInput *openSample(int stage = 1)
    {
        DFrmInput *w = openWindow();
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98));
        if (stage != 1)
            pick(w->CmbEntry, entryOf(w->CmbEntry, stage));
        return w;
    }

    void checkCellsShow(DFrmInput *w, const StoredExam &exam)
    {
        for (int t = 0; t < 32; ++t) {
            const int q = ToothQuadrant(t);
            const ToothButton *pocket = w->Th[t];
            const ToothButton *mobility = w->Th[32 + t];
            const ToothButton *furcation = w->Th[64 + t];
            const ToothButton *plaque = w->Th[96 + t];
            QCOMPARE(pocket->ExamMode(), 3);
            QCOMPARE(mobility->ExamMode(), 1);
            QCOMPARE(furcation->ExamMode(), 6);
            QCOMPARE(plaque->ExamMode(), 4);
            for (int m = 0; m < 6; ++m) {
                const int p = SiteCellPosition(q, m);
                const int site = SiteIndex(t, m);
                QCOMPARE(pocket->Data(0, p), shown(exam.rows.at(0)[site]));
                QCOMPARE(pocket->Data(1, p), shown(exam.rows.at(9)[site]));
                QCOMPARE(pocket->Data(2, p), shown(exam.rows.at(10)[site]));
                QCOMPARE(furcation->Data(0, p), shown(exam.rows.at(2)[site]));
            }
            QCOMPARE(furcation->Root(), gFurcationKind[t]);
            QCOMPARE(mobility->Data(0, 0), shown(exam.rows.at(1)[t]));
            const quint8 faces = exam.rows.at(3)[t];
            if (faces == ExamNoValue) {
                QCOMPARE(plaque->PlaqueData(), -1);
                QCOMPARE(plaque->PlaqueUnTreat(), 15);
            } else {
                const int untreated = exam.rows.at(3)[48 + t] & 15;
                QCOMPARE(plaque->PlaqueUnTreat(), untreated);
                QCOMPARE(plaque->PlaqueData(), faces & ~untreated & 15);
            }
        }
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutions();
        InitToothNames();
        InitToothImageNames();
        InitFurcationKinds();
    }

    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
        m_prompt = std::make_unique<FakePrompt>();
        m_db = placeMemberDatabase(*m_folder, kMember, QStringLiteral("Kolm-DB-") + kMember + QStringLiteral(".MDB"));
        QVERIFY(QFile::exists(m_db));

        gClinicCode = std::make_unique<CClinicCode>();
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        gPatient = std::make_unique<CPatient>();
        gCharge = std::make_unique<CCharge>();
        for (auto &buffer : gExamData)
            buffer = std::make_unique<CExamData>();
        for (auto &kind : gSubExam)
            kind = std::make_unique<CSubExam>();
        CreateToothPositions();
        setClinicName(QStringLiteral("1"));
        gPatientId = -1;
        gFirstLoad = 0;
        gChargeId = 0;
        DFrmInput::showToolWindow = nullptr;
    }

    void cleanup()
    {
        setPromptHandler(m_prompt.get());
        // What a road left: the chart and tool windows, an entry window the
        // tool window brought back.
        if (ChartWindow())
            ChartWindow()->close();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<DFrmImport *>(widget) || (qobject_cast<DFrmInput *>(widget) && widget != m_window))
                widget->deleteLater();
        }
        DFrmInput::showChartWindow = nullptr;
        DFrmImport::showEntryWindow = nullptr;
        if (m_window)
            m_window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_window;
        resetSlots();
        ReleaseRecordObjects();
        ReleaseToothPositions();
        DFrmInput::showToolWindow = nullptr;
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

    // ---- Set-up ------------------------------------------------------------------------

    void load()
    {
        DFrmInput *w = openWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Kolm-DB"));
        QVERIFY(w->isVisible());
        QCOMPARE(w->LblHead->text(),
            QStringLiteral("翠嶺会 専門医・認定医・認定歯科衛生士用 歯周検査ソフト　Kolm-Chart-DB "
                           "Ver.1 (")
                + GetAppVersionText() + QStringLiteral(")"));
        QCOMPARE(gChargeId, 1);
        QCOMPARE(w->CmbOutNo->count(), 32);
        QCOMPARE(w->CmbOutNo->itemText(0), QStringLiteral("1"));
        QCOMPARE(w->CmbOutNo->itemData(29).toInt(), 30);
        QCOMPARE(w->CmbOutNo->itemText(30), QStringLiteral("98"));
        QCOMPARE(w->CmbOutNo->itemData(31).toInt(), 99);
        QCOMPARE(w->CmbOutNo->currentIndex(), -1);
        QVERIFY(w->CmbOutNo->currentText().isEmpty());
        QCOMPARE(w->CmbOutNo->maxVisibleItems(), 32);
        QCOMPARE(w->CmbEntry->count(), 0);
        QVERIFY(w->TxtY->text().isEmpty());

        // The stages, with the empty stage 0 first and nothing chosen.
        QCOMPARE(w->CmbStage->count(), 5);
        QCOMPARE(w->CmbStage->currentIndex(), -1);
        const QStringList stages = {QString(), QStringLiteral("初診時"), QStringLiteral("基本治療終了時"),
            QStringLiteral("ＳＰＴ移行時"), QStringLiteral("最新ＳＰＴ時")};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w->CmbStage->itemText(i), stages[i]);
            QCOMPARE(w->CmbStage->itemData(i).toInt(), i);
            QCOMPARE(w->szStageName[i], stages[i]);
        }

        // The order settings and the four kinds of the grid rows.
        QCOMPARE(gCharge->ID, 1);
        QCOMPARE(gCharge->szPlaquePattern.size(), 32);
        const int ids[4] = {2, 1, 13, 3};
        const int modes[4] = {3, 1, 6, 4};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(gSubExam[r]->ID, ids[r]);
            QCOMPARE(gSubExam[r]->lMode, modes[r]);
            QCOMPARE(gSubExam[r]->nDisplayRow, r + 1);
        }

        // Every cell set up and coloured as its row's kind.
        for (int i = 0; i < 128; ++i) {
            const ToothButton *cell = w->Th[i];
            const CSubExam &kind = *gSubExam[i / 32];
            QCOMPARE(cell->SystemType(), 1);
            QCOMPARE(cell->ExamIndex(), 0);
            QCOMPARE(cell->record().ToothIndex, i);
            for (int k = 0; k < 4; ++k) {
                QCOMPARE(cell->record().ValueColor[k], kind.ValueColor(k));
                QCOMPARE(cell->record().Brightness[k], (kind.Brightness(k) & 0xFF) * 0x010101);
            }
            for (int k = 0; k < 3; ++k)
                QCOMPARE(cell->record().GradationPart[k], kind.GradationPart(k));
            QCOMPARE(w->LblTh[i]->text(), gToothName[i % 32]);
        }
        QCOMPARE(w->CmdMT->BackColor(), 0xFF8080u);
        QCOMPARE(w->CmdImplant->BackColor(), 0x80FFFFu);
        QCOMPARE(w->CmdPontic->BackColor(), 0xC0C0FFu);
        QCOMPARE(w->CmdBloodMode->BackColor(), 0x8080FFu);
        QCOMPARE(w->CmdHainouMode->BackColor(), 0xC0FFFFu);
        QCOMPARE(w->bModified, false);
        QCOMPARE(w->nBloodMode, qint16(0));
        QCOMPARE(w->nHainouMode, qint16(0));
        QVERIFY(!w->TimerLoad->isActive());
        QCOMPARE(gConnState.open, qint16(0)); // the load leaves the database closed
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        const std::pair<const char *, const char *> rows[] = {
            {"Label1", "患者番号"},
            {"Label3", "病院用患者番号"},
            {"Label2", "症例番号"},
            {"Label7", "申請者氏名"},
            {"Label4", "検査データ"},
            {"Label6", "治療ステージ"},
            {"CmdPrevStage", "前へ"},
            {"CmdNextStage", "後へ"},
            {"LblNowExam0", "ＰＰＤ   赤数字=BOP(+)　黄背景=排膿"},
            {"LblNowExam1", "動揺度 ： Miller"},
            {"LblNowExam2", "根分岐部病変 ： Lindhe & Nyman　"},
            {"LblNowExam3", "ＰＣＲ ： O'Leary　　"},
            {"CmdSave", "保存"},
            {"CmdEnd", "終了"},
            {"CmdImport", "追加情報／ツール"},
            {"CmdChartDR", "表示／印刷"},
            {"CmdAdd", "検査データ追加"},
            {"CmdDate", "検査日指定"},
            {"CmdDelPatient", "１患者 削除"},
            {"CmdDelExamData", "表示データ 削除"},
            {"CmdMT", "ＭＴ"},
            {"CmdImplant", "ｲﾝﾌﾟﾗﾝﾄ"},
            {"CmdPontic", "ﾎﾟﾝﾃｨｯｸ"},
            {"CmdFile", "ファイル"},
            {"CmdImage", "口腔画像"},
            {"CmdStyleDRS071", "専門医 様式７－１"},
            {"CmdVal0", "0"},
            {"CmdVal15", "15"},
            {"CmdVal16", "16 以上"},
            {"CmdPL0", "PCR４面(+)"},
            {"CmdPL1", "PCR４面(-)"},
            {"CmdPL2", "PCR全歯(+)"},
            {"CmdPL3", "PCR全歯(-)"},
            {"CmdBlood", "出血"},
            {"CmdBloodMode", " 出血　一括"},
            {"CmdHainou", "排膿"},
            {"CmdHainouMode", " 排膿　一括"},
            {"CmdFurcationNone", "病変なし"},
            {"CmdNot", "  検査   データ クリア"},
            {"mnuCreate", "新規作成"},
            {"mnuOpen", "開く"},
            {"mnuSave", "コピーを作成"},
        };
        for (const auto &[name, caption] : rows)
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(caption);
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        DFrmInput *w = openWindow();
        QObject *control = w->findChild<QObject *>(name);
        QVERIFY2(control, qPrintable(name));
        QVariant text = control->property("text");
        QCOMPARE(text.toString(), caption);
        if (auto *widget = qobject_cast<QWidget *>(control))
            QVERIFY(widget->isVisible());
    }

    void caseNumberTip()
    {
        DFrmInput *w = openWindow();
        QCOMPARE(w->TxtApplyNo->toolTip(),
            QStringLiteral("申請書に印刷する症例番号を指定します。未記入の場合は、患者番号が印刷されます。"));
    }

    void dbPath_data()
    {
        QTest::addColumn<bool>("seed");
        QTest::newRow("member file") << false;
        QTest::newRow("seed file") << true;
    }
    void dbPath()
    {
        QFETCH(bool, seed);
        if (seed) {
            gDataFolder = m_folder->path();
            gDbFileName = QStringLiteral("\\Kolm-DB.MDB");
        }
        DFrmInput *w = openWindow();
        QCOMPARE(w->LblPath->text(), QStringLiteral("使用中ファイル ： ") + joinPath(gDataFolder, gDbFileName));
        QCOMPARE(background(w->LblPath, QPalette::WindowText), seed ? 0x000000u : 0x0000FFu);
        QCOMPARE(w->LblPath->font().pointSize(), seed ? 9 : 11);
        QCOMPARE(gDbBaseName, seed ? QStringLiteral("Kolm-DB") : QStringLiteral("Kolm-DB-123456"));
    }

    void versionBox()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        QTest::mouseClick(w->LblHead, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text,
            QStringLiteral("    詳細バージョンは、Ver.") + GetAppVersionText() + QStringLiteral(" です。"));
        QCOMPARE(prompt.last().style, int(vbOKOnly));
        QCOMPARE(prompt.last().title, appTitle()); // the program's own
    }

    void importOffer_data()
    {
        QTest::addColumn<QString>("clinicName");
        QTest::addColumn<bool>("asked");
        QTest::newRow("0") << QStringLiteral("0") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("no number") << QStringLiteral("abc") << true;
        QTest::newRow("declined") << QStringLiteral("1") << false;
        QTest::newRow("number first") << QStringLiteral("2 x") << false;
    }
    void importOffer()
    {
        QFETCH(QString, clinicName);
        QFETCH(bool, asked);
        setClinicName(clinicName);
        FakePrompt &prompt = *m_prompt;
        prompt.answers.enqueue(vbNo);
        gFirstLoad = 1;
        DFrmInput *w = openWindow();
        QCOMPARE(gFirstLoad, qint16(0));
        QVERIFY(w->TimerLoad->isActive());
        QCOMPARE(w->TimerLoad->interval(), 100);
        QVERIFY(w->TimerLoad->isSingleShot());
        QCOMPARE(prompt.shown.size(), 0); // not before the window is up
        w->TimerLoad_Timer();
        QVERIFY(!w->TimerLoad->isActive());
        QCOMPARE(prompt.shown.size(), asked ? 1 : 0);
        if (!asked)
            return;
        QCOMPARE(prompt.last().title, QStringLiteral("インポート確認"));
        QCOMPARE(prompt.last().style, int(vbYesNo | vbInformation));
        QVERIFY(
            prompt.last().text.startsWith(QStringLiteral("<追加情報／ツール>の<旧版Kolm-Chartインポート>"
                                                         "を表示しますか？\r\n\r\n■表示／実行する必要がある場合\r\n")));
        QVERIFY(prompt.last().text.endsWith(
            QStringLiteral("（自動継続）\r\n\r\n「旧版Kolm-Chartインポート」を表示し、実行しますか？")));
        // Declined: never again.
        QCOMPARE(gClinicCode->szClinicName, QStringLiteral("1"));
        QCOMPARE(storedClinicName(), QStringLiteral("1"));
        QVERIFY(m_window);
    }

    void importOfferOnlyAtFirstLoad()
    {
        setClinicName(QStringLiteral("0"));
        gFirstLoad = 0;
        DFrmInput *w = openWindow();
        QVERIFY(!w->TimerLoad->isActive());
    }

    void importOfferYes_data()
    {
        QTest::addColumn<bool>("hooked");
        QTest::newRow("tool window there") << true;
        QTest::newRow("no tool window yet") << false;
    }
    void importOfferYes()
    {
        QFETCH(bool, hooked);
        setClinicName(QStringLiteral("0"));
        FakePrompt &prompt = *m_prompt;
        prompt.answers.enqueue(vbYes);
        QList<int> tabs;
        if (hooked)
            DFrmInput::showToolWindow = [&tabs](int tab) { tabs << tab; };
        gFirstLoad = 1;
        DFrmInput *w = openWindow();
        w->TimerLoad_Timer();
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(storedClinicName(), QStringLiteral("0")); // the offer comes again at the next start
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (hooked) {
            QCOMPARE(tabs, QList<int> {2});
            QVERIFY(!m_window); // made room for the tool window
        } else {
            QVERIFY(m_window && m_window->isVisible());
        }
    }

    // ---- Patient and examination choice ------------------------------------------------------

    void pickPatient()
    {
        DFrmInput *w = openWindow();
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98));
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("98"));
        QCOMPARE(gPatientId, 98);
        QCOMPARE(gPatient->ID, 98);
        QCOMPARE(w->TxtInNo->text(), QStringLiteral("0098"));
        QCOMPARE(w->TxtApplyNo->text(), QStringLiteral("見本症例1"));
        const QStringList entries = {QStringLiteral("2023/04/10  初診時"), QStringLiteral("2023/07/03  基本治療終了時"),
            QStringLiteral("2023/10/02  ＳＰＴ移行時"), QStringLiteral("2024/04/08  最新ＳＰＴ時")};
        QCOMPARE(w->CmbEntry->count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w->CmbEntry->itemText(i), entries[i]);
            QCOMPARE(w->CmbEntry->itemData(i).toInt(), i + 1);
        }
        // The earliest is shown.
        QCOMPARE(w->CmbEntry->currentIndex(), 0);
        QCOMPARE(w->TxtY->text(), QStringLiteral("2023"));
        QCOMPARE(w->TxtM->text(), QStringLiteral("04"));
        QCOMPARE(w->TxtD->text(), QStringLiteral("10"));
        QCOMPARE(w->CmbStage->currentText(), QStringLiteral("初診時"));
        QCOMPARE(w->bNewExam, false);
        QCOMPARE(w->bModified, false);
        QCOMPARE(w->lFocusStage, -1);
        QCOMPARE(gStartDate, QDateTime(QDate(2023, 4, 10), QTime(0, 0)));
        checkCellsShow(w, readStoredExam(m_db, 98, QDate(2023, 4, 10)));
        // The patient choice ends in the grid, at the cursor.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cursorCell(w)));
        QCOMPARE(gConnState.open, qint16(0));
    }

    void examinations_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QDate>("date");
        QTest::newRow("初診時") << 1 << QDate(2023, 4, 10);
        QTest::newRow("基本治療終了時") << 2 << QDate(2023, 7, 3);
        QTest::newRow("ＳＰＴ移行時") << 3 << QDate(2023, 10, 2);
        QTest::newRow("最新ＳＰＴ時") << 4 << QDate(2024, 4, 8);
    }
    void examinations()
    {
        QFETCH(int, stage);
        QFETCH(QDate, date);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98));
        // Start from another examination so that every pick loads.
        const int other = stage == 1 ? 3 : 0;
        pick(w->CmbEntry, other);
        pick(w->CmbEntry, stage - 1);
        QCOMPARE(w->CmbEntry->currentIndex(), stage - 1);
        QCOMPARE(w->TxtY->text(), QString::number(date.year()));
        QCOMPARE(w->TxtM->text(), QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')));
        QCOMPARE(w->TxtD->text(), QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0')));
        QCOMPARE(w->CmbStage->currentData().toInt(), stage);
        QCOMPARE(w->bModified, false);
        QCOMPARE(w->bNewExam, false);

        const StoredExam exam = readStoredExam(m_db, 98, date);
        QCOMPARE(int(exam.rows.size()), 6);
        checkCellsShow(w, exam);
        for (int t = 0; t < 32; ++t) {
            QCOMPARE(w->nToothStatus[t], exam.bui[t]);
            for (int r = 0; r < 4; ++r) {
                QCOMPARE(w->LblTh[r * 32 + t]->text(), gToothName[t]);
                if (r > 0)
                    QCOMPARE(background(w->LblTh[r * 32 + t]), statusColor(exam.bui[t]));
            }
            // Missing teeth and the pontic take no input in any row.
            const bool natural = exam.bui[t] == 0;
            for (int r = 0; r < 4; ++r)
                QCOMPARE(w->Th[r * 32 + t]->isEnabled(), natural);
        }
        // The cursor stands on the first site of the PPD row that takes input.
        const CToothPosition &cursor = *gToothPosition[0];
        QCOMPARE(w->nCurrentRow, qint16(0));
        QCOMPARE(w->nSubExamID, 2);
        QCOMPARE(w->nExamMode, 3);
        QCOMPARE(int(cursor.nNowTooth), 1); // 18 is missing
        QCOMPARE(w->Th[1]->FocusItem(), int(cursor.nNowPocket));
        QCOMPARE(background(w->LblTh[1]), 0x00FF00u);
        QCOMPARE(background(w->LblTh[0]), 0xFF8080u); // missing 18
        QCOMPARE(background(w->LblTh[29]), 0xC0C0FFu); // pontic 36
        QCOMPARE(prompt.shown.size(), 0);
    }

    void pickingShownEntryAgainDoesNothing()
    {
        DFrmInput *w = openSample(2);
        w->Th[1 + 32 + 2]->SetData(0, 0, 3); // changed on screen only
        pick(w->CmbEntry, 1);
        QCOMPARE(w->Th[1 + 32 + 2]->Data(0, 0), 3);
    }

    void unsavedChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("No drops the changes") << int(vbNo) << false;
        QTest::newRow("Yes saves them first") << int(vbYes) << true;
    }
    void unsavedChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openSample(1);
        const QString date = w->TxtY->text() + QLatin1Char('/') + w->TxtM->text() + QLatin1Char('/') + w->TxtD->text();
        pick(w->CmbStage, 2); // another stage: unsaved
        QVERIFY(w->bModified);
        prompt.answers.enqueue(answer);
        // Stage 2 is the second examination's: the save asks before taking it.
        prompt.answers.enqueue(vbYes);
        pick(w->CmbEntry, 2);
        QVERIFY(!prompt.shown.isEmpty());
        QCOMPARE(prompt.shown.first().text, QStringLiteral("データが保存されていません。保存しますか？　　"));
        QCOMPARE(prompt.shown.first().title, QStringLiteral("確認"));
        QCOMPARE(prompt.shown.first().style, int(vbYesNo | vbExclamation));
        // Either shows the chosen examination; Yes stores the one left first.
        QCOMPARE(w->CmbEntry->currentIndex(), 2);
        QCOMPARE(w->TxtM->text(), QStringLiteral("10"));
        QVERIFY(!w->bModified);
        QCOMPARE(gConnState.open, qint16(0));
        // Only Yes stored the changed stage of the examination left.
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        auto rs = conn.openRecordset(QStringLiteral("SELECT CommentID FROM TExamData WHERE PatientID=98 AND Row=0 "
                                                    "AND ExamDate=?"),
            {QDateTime(QDate::fromString(date, QStringLiteral("yyyy/MM/dd")), QTime(0, 0))});
        QVERIFY(!rs->eof());
        QCOMPARE(rs->value(QStringLiteral("CommentID")).toInt() == 2, saved);
    }

    void patientWithoutExaminations()
    {
        DFrmInput *w = openSample(3);
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 1));
        QCOMPARE(gPatientId, 1);
        QCOMPARE(w->CmbEntry->count(), 0);
        QVERIFY(w->TxtY->text().isEmpty() && w->TxtM->text().isEmpty() && w->TxtD->text().isEmpty());
        QCOMPARE(w->CmbStage->currentIndex(), 0);
        QCOMPARE(w->bNewExam, true);
        QCOMPARE(w->bModified, false);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
        for (int i = 0; i < 128; ++i) {
            QVERIFY(w->Th[i]->isEnabled());
            for (int p = 0; p < 6; ++p)
                QCOMPARE(w->Th[i]->Data(0, p), -1);
        }
        QCOMPARE(w->Th[96]->PlaqueData(), -1);
        for (int t = 0; t < 32; ++t)
            QCOMPARE(w->nToothStatus[t], qint16(0));
        // The buffers of a new examination are ready to be stored.
        QCOMPARE(gExamData[0]->lPatientID, 1);
        QCOMPARE(gExamData[2]->lSubExam, 13);
        QCOMPARE(gExamData[9]->lRow, 9);
        QCOMPARE(gExamData[10]->lSubExam, 2);
        QCOMPARE(gExamData[3]->lChargeID, 1);
        QCOMPARE(gExamData[0]->dExamDate, QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    }

    void typedPatientNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("patient"); // shown afterwards; 0 = none
        QTest::addColumn<bool>("refused");
        QTest::newRow("98") << QStringLiteral("98") << 98 << false;
        QTest::newRow("blanks") << QStringLiteral(" 99 ") << 99 << false;
        QTest::newRow("out of range") << QStringLiteral("45") << 0 << true;
        QTest::newRow("no number") << QStringLiteral("ab") << 0 << true;
    }
    void typedPatientNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, patient);
        QFETCH(bool, refused);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        w->CmbOutNo->setFocus();
        QTest::keyClicks(w->CmbOutNo, typed);
        QTest::keyClick(w->CmbOutNo, Qt::Key_Tab); // leaves the box
        QTRY_COMPARE(prompt.shown.size(), refused ? 1 : 0);
        QCoreApplication::processEvents();
        if (refused) {
            QCOMPARE(prompt.last().text, QStringLiteral("患者番号が範囲外です。再入力してください。"));
            QCOMPARE(prompt.last().title, QStringLiteral("範囲外エラー"));
            QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
            QCOMPARE(w->CmbOutNo->currentIndex(), -1);
            QCOMPARE(gPatientId, -1);
        } else {
            QCOMPARE(gPatientId, patient);
            QCOMPARE(w->CmbOutNo->currentData().toInt(), patient);
            QCOMPARE(w->CmbEntry->count(), 4);
            // Tab confirms the number as a pick does: the keys go on in the grid.
            QCOMPARE(QApplication::focusWidget(),
                static_cast<QWidget *>(w->Th[w->nCurrentRow * 32 + gToothPosition[w->nCurrentRow]->nNowTooth]));
        }
    }

    // A number typed into the patient box and a click somewhere else at
    // once: the typed patient is loaded before the click acts, with no message.
    void typedNumberThenClick_data()
    {
        QTest::addColumn<int>("before"); // patient on show, 0 = none
        QTest::addColumn<QString>("typed"); // reads as 98, as the list's entries do or not
        QTest::addColumn<QString>("clicked");
        QTest::newRow("cell, no patient yet") << 0 << QStringLiteral("098") << QStringLiteral("cell");
        QTest::newRow("cell, 99 on show") << 99 << QStringLiteral(" 98") << QStringLiteral("cell");
        QTest::newRow("cell, as listed") << 99 << QStringLiteral("98") << QStringLiteral("cell");
        QTest::newRow("stage list, no patient yet") << 0 << QStringLiteral(" 98") << QStringLiteral("stage");
        QTest::newRow("stage list, 99 on show") << 99 << QStringLiteral("098") << QStringLiteral("stage");
    }
    void typedNumberThenClick()
    {
        QFETCH(int, before);
        QFETCH(QString, typed);
        QFETCH(QString, clicked);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = before ? openSample(1) : openWindow();
        if (before)
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, before));
        prompt.shown.clear();
        w->CmbOutNo->setFocus(Qt::MouseFocusReason);
        w->CmbOutNo->lineEdit()->selectAll();
        QTest::keyClicks(w->CmbOutNo, typed);
        if (clicked == QStringLiteral("cell")) {
            QTest::mouseClick(w->Th[32 + 8], Qt::LeftButton); // mobility of 21
        } else {
            QTest::mouseClick(w->CmbStage, Qt::LeftButton);
            w->CmbStage->hidePopup();
        }
        QCoreApplication::processEvents();

        QCOMPARE(prompt.shown.size(), 0);
        QCOMPARE(gPatientId, 98);
        QCOMPARE(w->CmbOutNo->currentData().toInt(), 98);
        QCOMPARE(w->TxtApplyNo->text(), gPatient->szAppName);
        QCOMPARE(w->CmbEntry->count(), 4);
        // The rows on show are those of 98's first examination.
        for (const int b : {0, 1, 2, 3, 9, 10}) {
            QCOMPARE(gExamData[b]->lPatientID, 98);
            QCOMPARE(gExamData[b]->dExamDate.date(), QDate(2023, 4, 10));
        }
        checkCellsShow(w, readStoredExam(m_db, 98, QDate(2023, 4, 10)));
        if (clicked == QStringLiteral("cell")) {
            // The click itself then acts on the patient now on show.
            QCOMPARE(w->nCurrentRow, qint16(1));
            QCOMPARE(int(gToothPosition[1]->nNowTooth), 8);
        }
        QVERIFY(!w->bModified);
    }

    // The patient box left for the grid, with a number typed into it or
    // holding the focus after a save: the keys that follow go to the place
    // clicked, never into the examination year.
    void keysAfterGridClickStayInGrid_data()
    {
        QTest::addColumn<bool>("saved"); // false: 98 typed into the box; true: 98 on show and saved
        QTest::addColumn<bool>("label"); // the tooth label clicked instead of the cell
        QTest::newRow("98 typed, cell") << false << false;
        QTest::newRow("98 typed, label") << false << true;
        QTest::newRow("after a save, cell") << true << false;
        QTest::newRow("after a save, label") << true << true;
    }
    void keysAfterGridClickStayInGrid()
    {
        QFETCH(bool, saved);
        QFETCH(bool, label);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        if (saved) {
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98));
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(prompt.last().title, QStringLiteral("正常終了"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cursorCell(w)));
        } else {
            w->CmbOutNo->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(w->CmbOutNo, QStringLiteral("98"));
        }
        prompt.shown.clear();

        const int tooth = 2; // 16
        ToothButton *cell = w->Th[tooth];
        if (label)
            QTest::mouseClick(w->LblTh[tooth], Qt::LeftButton);
        else
            QTest::mouseClick(cell, Qt::LeftButton, {}, sitePoint(cell, 0));
        QCoreApplication::processEvents(); // the patient box's check once it is left
        QCOMPARE(gPatientId, 98);
        QCOMPARE(w->CmbEntry->count(), 4);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cell));
        QCOMPARE(w->nCurrentRow, qint16(0));
        QCOMPARE(int(gToothPosition[0]->nNowTooth), tooth);
        QCOMPARE(int(gToothPosition[0]->nNowPocket), 0);
        CToothPosition next = *gToothPosition[0];
        QVERIFY(next.MoveNext6());
        ToothButton *nextCell = w->Th[next.nNowTooth];
        QVERIFY(cell->Data(0, 0) != 3 && nextCell->Data(0, next.nNowPocket) != 4);

        QTest::keyClick(QApplication::focusWidget(), '3');
        QTest::keyClick(QApplication::focusWidget(), '4');
        QCOMPARE(cell->Data(0, 0), 3);
        QCOMPARE(nextCell->Data(0, next.nNowPocket), 4);
        QCOMPARE(w->TxtY->text(), QStringLiteral("2023"));
        QCOMPARE(w->TxtM->text(), QStringLiteral("04"));
        QCOMPARE(w->TxtD->text(), QStringLiteral("10"));

        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QStringList titles;
        for (const MessageBoxRequest &shownBox : prompt.shown)
            titles << shownBox.title;
        QCOMPARE(titles, QStringList {QStringLiteral("正常終了")}); // no question about the date
        QCOMPARE(w->CmbEntry->count(), 4);
        QCOMPARE(w->CmbEntry->itemText(0), QStringLiteral("2023/04/10  初診時"));
        const StoredExam exam = readStoredExam(m_db, 98, QDate(2023, 4, 10));
        QCOMPARE(int(exam.rows.size()), 6);
        const int q = ToothQuadrant(tooth);
        QCOMPARE(exam.rows.at(0)[SiteIndex(tooth, SiteCodeAtCell(q, 0))], quint8(3));
        const int nq = ToothQuadrant(next.nNowTooth);
        QCOMPARE(exam.rows.at(0)[SiteIndex(next.nNowTooth, SiteCodeAtCell(nq, next.nNowPocket))], quint8(4));
    }

    // A number typed over a changed examination and a click on the grid: the
    // question about the changes comes once, though timers and posted events
    // run while it is open, as they do under a real message box.
    void typedNumberOverChangesAsksOnce()
    {
        LoopingPrompt prompt;
        prompt.answers.enqueue(vbNo);
        DFrmInput *w = openSample(1);
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        w->Th[3]->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w->Th[3], '7');
        QVERIFY(w->bModified);
        prompt.shown.clear();
        w->CmbOutNo->setFocus(Qt::MouseFocusReason);
        w->CmbOutNo->lineEdit()->selectAll();
        QTest::keyClicks(w->CmbOutNo, QStringLiteral("98"));
        QTest::mouseClick(w->Th[2], Qt::LeftButton, {}, sitePoint(w->Th[2], 0));
        QCoreApplication::processEvents();
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("データが保存されていません。保存しますか？　　"));
        QCOMPARE(gPatientId, 98);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Th[2]));
        QVERIFY(!w->bModified);
    }

    // A typed number with unsaved changes, then a click on 表示／印刷 or
    // 追加情報／ツール: the question waits for the button's release (asked
    // during the press, it would take the release and the click would be
    // lost), then the button acts for the patient typed.
    void buttonClickSurvivesTheQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("表示／印刷, はい") << QStringLiteral("CmdChartDR") << int(vbYes);
        QTest::newRow("表示／印刷, いいえ") << QStringLiteral("CmdChartDR") << int(vbNo);
        QTest::newRow("追加情報／ツール, いいえ") << QStringLiteral("CmdImport") << int(vbNo);
    }
    void buttonClickSurvivesTheQuestion()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        // Its box stays up a while, with timers running, as a real one does.
        class WaitingPrompt : public FakePrompt
        {
        public:
            int messageBox(const MessageBoxRequest &request) override
            {
                const int given = FakePrompt::messageBox(request);
                if (shown.size() < 10)
                    QTest::qWait(150);
                return given;
            }
        } prompt;
        prompt.answers << answer;
        DFrmInput *w = openSample(1);
        int opened = 0;
        qint32 shownFor = -1;
        auto count = [&] {
            ++opened;
            shownFor = gPatientId;
        };
        DFrmInput::showChartWindow = count;
        const auto toolWindow = DFrmInput::showToolWindow;
        DFrmInput::showToolWindow = [&](int) { count(); };
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        w->Th[3]->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w->Th[3], '7');
        QVERIFY(w->bModified);
        w->CmbOutNo->setFocus(Qt::MouseFocusReason);
        w->CmbOutNo->lineEdit()->selectAll();
        QTest::keyClicks(w->CmbOutNo, QStringLiteral("98"));
        // Through the window, as the window system delivers a click.
        auto *pressed = w->findChild<QAbstractButton *>(button);
        const QPoint at = pressed->mapTo(w->window(), pressed->rect().center());
        QTest::mousePress(w->window()->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        QCOMPARE(prompt.shown.size(), 0); // nothing asked while the button is down
        QVERIFY(pressed->isDown());
        QTest::mouseRelease(w->window()->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(opened, 1);
        QCOMPARE(shownFor, 98);
        QCOMPARE(prompt.shown.first().text, QStringLiteral("データが保存されていません。保存しますか？　　"));
        QTest::qWait(100);
        QCOMPARE(opened, 1);
        // Asked once.
        int questions = 0;
        for (const MessageBoxRequest &box : prompt.shown)
            questions += box.text == prompt.shown.first().text ? 1 : 0;
        QCOMPARE(questions, 1);
        DFrmInput::showChartWindow = nullptr;
        DFrmInput::showToolWindow = toolWindow;
    }

    // A patient without examinations has no date yet: the click on the grid
    // that confirms the number asks for it once and leaves the keys in the year.
    void typedPatientWithoutDateThenCell()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        w->CmbOutNo->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w->CmbOutNo, QStringLiteral("2"));
        QTest::mouseClick(w->Th[2], Qt::LeftButton, {}, sitePoint(w->Th[2], 0));
        QCoreApplication::processEvents();
        QCOMPARE(gPatientId, 2);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("正しい検査日を入力してください。"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
    }

    // The cell clicked belongs to a tooth the patient turns out to miss (18
    // of patient 98): the click moves nothing, and the keys stay on the grid
    // at the cursor, without a question about fields that are all filled.
    void typedPatientThenCellOfMissingTooth()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        w->CmbOutNo->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w->CmbOutNo, QStringLiteral("98"));
        QTest::mouseClick(w->Th[0], Qt::LeftButton, {}, sitePoint(w->Th[0], 0));
        QCoreApplication::processEvents();
        QCOMPARE(gPatientId, 98);
        QCOMPARE(w->CmbStage->currentText(), QStringLiteral("初診時"));
        QStringList texts;
        for (const MessageBoxRequest &shownBox : prompt.shown)
            texts << shownBox.text;
        QCOMPARE(texts, QStringList());
        QVERIFY(!w->Th[0]->isEnabled());
        auto *cell = qobject_cast<ToothButton *>(QApplication::focusWidget());
        QVERIFY(cell && w->isAncestorOf(cell));
        QCOMPARE(w->nCurrentRow, qint16(0));
        const int tooth = gToothPosition[0]->nNowTooth;
        const int site = gToothPosition[0]->nNowPocket;
        QTest::keyClick(QApplication::focusWidget(), '3');
        QCOMPARE(w->Th[tooth]->Data(0, site), 3);
        QCOMPARE(w->TxtY->text(), QStringLiteral("2023"));
    }

    void confirmingShownPatientKeepsChanges()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openSample(2);
        pick(w->CmbStage, 4);
        QVERIFY(w->bModified);
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98)); // the same number again
        QCOMPARE(prompt.shown.size(), 0);
        QVERIFY(w->bModified); // still offered for saving
        QCOMPARE(w->CmbEntry->currentIndex(), 1);
        // Nothing loaded, no focus moved: the box keeps it.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbOutNo));
    }

    void returningWindowSelectsPatientShownBefore()
    {
        gPatientId = 99;
        DFrmInput *w = openWindow();
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("99"));
        QCOMPARE(w->CmbEntry->count(), 4);
        QCOMPARE(w->TxtApplyNo->text(), QStringLiteral("見本症例2"));
    }

    void entriesByDateAndStage()
    {
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        const QString insert = QStringLiteral(
            "INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Examination, SubExam, Data1, Bui, CommentID) "
            "VALUES (?, 3, ?, 0, 2, 2, '', '', ?)");
        conn.execute(insert, {20000001, QStringLiteral("2023-05-01 00:00:00"), 0});
        conn.execute(insert, {20000002, QStringLiteral("2023-05-01 00:00:00"), 2});
        conn.execute(insert, {20000003, QStringLiteral("2022-12-24 00:00:00"), 12});
        conn.close();
        DFrmInput *w = openWindow();
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 3));
        QCOMPARE(w->CmbEntry->count(), 3);
        QCOMPARE(w->CmbEntry->itemText(0), QStringLiteral("2022/12/24  ")); // a code without caption
        QCOMPARE(w->CmbEntry->itemData(0).toInt(), 12);
        QCOMPARE(w->CmbEntry->itemText(1), QStringLiteral("2023/05/01  "));
        QCOMPARE(w->CmbEntry->itemText(2), QStringLiteral("2023/05/01  基本治療終了時"));
        // A stage the list does not hold falls back to its first entry.
        QCOMPARE(w->CmbStage->currentIndex(), 0);
    }

    void missingRowShowsEmpty()
    {
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        conn.execute(QStringLiteral("DELETE FROM TExamData WHERE PatientID=98 AND Row=2 AND ExamDate=?"),
            {QDateTime(QDate(2023, 4, 10), QTime(0, 0))});
        conn.close();
        DFrmInput *w = openSample(1);
        for (int t = 0; t < 32; ++t) {
            for (int p = 0; p < 6; ++p)
                QCOMPARE(w->Th[64 + t]->Data(0, p), -1);
        }
        QCOMPARE(w->nToothStatus[0], qint16(-32768));
    }

    // ---- Stage, date and new examination -----------------------------------------------------

    void stagePeriodWarning_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("red");
        // The end of initial therapy is 2023/07/03, the move to SPT 2023/10/02.
        QTest::newRow("three months after therapy") << "2023"
                                                    << "10"
                                                    << "02" << true;
        QTest::newRow("six months after therapy, three after SPT") << "2024"
                                                                   << "01"
                                                                   << "03" << true;
        QTest::newRow("a day short of six months after SPT") << "2024"
                                                             << "04"
                                                             << "01" << true;
        QTest::newRow("six months after SPT") << "2024"
                                              << "04"
                                              << "02" << false;
        QTest::newRow("two years later") << "2025"
                                         << "10"
                                         << "02" << false;
        QTest::newRow("before both") << "2022"
                                     << "01"
                                     << "01" << true;
    }
    void stagePeriodWarning()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(bool, red);
        DFrmInput *w = openSample(3);
        QCOMPARE(background(w->TxtY, QPalette::Base), 0xFFFFFFu);
        w->TxtY->setText(year);
        w->TxtM->setText(month);
        w->TxtD->setText(day);
        pick(w->CmbStage, 4);
        const quint32 expected = red ? 0x0000FFu : 0xFFFFFFu;
        for (QLineEdit *box : {w->TxtY, w->TxtM, w->TxtD})
            QCOMPARE(background(box, QPalette::Base), expected);
        QVERIFY(w->bModified);
    }

    void stagePeriodWarningStaysUntilLoad()
    {
        DFrmInput *w = openSample(3);
        pick(w->CmbStage, 4);
        QCOMPARE(background(w->TxtD, QPalette::Base), 0x0000FFu);
        pick(w->CmbStage, 3); // another stage leaves the colour alone
        QCOMPARE(background(w->TxtD, QPalette::Base), 0x0000FFu);
        m_prompt->answers.enqueue(vbNo); // drop the stage change
        pick(w->CmbEntry, 0);
        QCOMPARE(background(w->TxtD, QPalette::Base), 0xFFFFFFu);
    }

    // A wheel turned while the pointer rests on a list changes neither the
    // case, the examination nor the stage on show; a list the user has
    // chosen turns with it.
    void wheelOverLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("patient") << "CmbOutNo";
        QTest::newRow("examination") << "CmbEntry";
        QTest::newRow("stage") << "CmbStage";
    }
    void wheelOverLists()
    {
        QFETCH(QString, list);
        DFrmInput *w = openSample(2);
        auto *combo = w->findChild<QComboBox *>(list);
        QVERIFY(combo);
        QWidget *cell = w->Th[1]; // 17: present in the sample
        QVERIFY(cell->isEnabled());
        cell->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), cell);
        QVERIFY(!(combo->focusPolicy() & ~Qt::StrongFocus)); // the wheel gives it no focus
        const int patient = w->CmbOutNo->currentIndex();
        const int exam = w->CmbEntry->currentIndex();
        const int stage = w->CmbStage->currentIndex();
        const qsizetype messages = m_prompt->shown.size();
        QVERIFY(exam > 0 && exam + 1 < w->CmbEntry->count());

        for (int delta : {-120, 120, -120}) {
            const QPoint at = combo->rect().center();
            QWheelEvent wheel(QPointF(at), QPointF(combo->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
            QCoreApplication::processEvents();
            QVERIFY(!wheel.isAccepted());
        }
        QCOMPARE(w->CmbOutNo->currentIndex(), patient);
        QCOMPARE(w->CmbEntry->currentIndex(), exam);
        QCOMPARE(w->CmbStage->currentIndex(), stage);
        QCOMPARE(w->bModified, false);
        QCOMPARE(m_prompt->shown.size(), messages);
        QCOMPARE(QApplication::focusWidget(), cell);
    }
    void stageAlreadyChosenIsNoChange()
    {
        DFrmInput *w = openSample(2);
        pick(w->CmbStage, 2);
        QCOMPARE(w->lFocusStage, 2);
        QCOMPARE(w->bModified, false);
        pick(w->CmbStage, 3);
        QCOMPARE(w->bModified, true);
    }

    void newExamination()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openSample(4);
        QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 0);
        QCOMPARE(w->bNewExam, true);
        QCOMPARE(w->bModified, false);
        QCOMPARE(w->CmbEntry->currentIndex(), -1);
        QVERIFY(w->CmbEntry->currentText().isEmpty());
        QVERIFY(w->TxtY->text().isEmpty() && w->TxtM->text().isEmpty() && w->TxtD->text().isEmpty());
        QCOMPARE(w->CmbStage->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
        // Today has no examination: an empty one with the teeth of the last
        // examination before today (2023/10/02).
        const StoredExam last = readStoredExam(m_db, 98, QDate(2023, 10, 2));
        for (int t = 0; t < 32; ++t) {
            QCOMPARE(w->nToothStatus[t], last.bui[t]);
            QCOMPARE(background(w->LblTh[96 + t]), statusColor(last.bui[t]));
            for (int p = 0; p < 6; ++p)
                QCOMPARE(w->Th[t]->Data(0, p), -1);
            QCOMPARE(w->Th[32 + t]->Data(0, 0), -1);
            QCOMPARE(w->Th[96 + t]->PlaqueData(), -1);
            QCOMPARE(w->Th[t]->isEnabled(), last.bui[t] == 0);
        }
        QCOMPARE(int(gToothPosition[0]->nNowTooth), 1);
        // Picking a stored examination again loads it.
        pick(w->CmbEntry, 3);
        QCOMPARE(w->TxtY->text(), QStringLiteral("2024"));
        QCOMPARE(w->bNewExam, false);
    }

    void newExaminationOnDayOfStoredOne()
    {
        m_clock->current = QDateTime(QDate(2023, 10, 2), QTime(15, 0));
        DFrmInput *w = openSample(1);
        QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        QVERIFY(w->TxtY->text().isEmpty());
        QCOMPARE(w->bNewExam, true);
        checkCellsShow(w, readStoredExam(m_db, 98, QDate(2023, 10, 2)));
    }

    void newExaminationAsksAboutChanges()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openSample(1);
        pick(w->CmbStage, 3);
        // Yes stores the changes (the stage taken from the third examination,
        // which the user agrees to), then the new examination starts.
        prompt.answers.enqueue(vbYes);
        prompt.answers.enqueue(vbYes);
        QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        QCOMPARE(prompt.shown.first().text, QStringLiteral("データが保存されていません。保存しますか？　　"));
        QVERIFY(w->TxtY->text().isEmpty());
        QVERIFY(!w->bModified);
        // No drops them.
        pick(w->CmbStage, 2);
        QVERIFY(w->bModified);
        prompt.shown.clear();
        prompt.answers.enqueue(vbNo);
        QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(w->TxtY->text().isEmpty());
        QVERIFY(!w->bModified);
    }

    // The calendar's date counts as typed: a changed date is a change to
    // save, the stage period is checked and the focus moves on past the day.
    void calendar_data()
    {
        QTest::addColumn<int>("stage"); // of the examination on show
        QTest::addColumn<QString>("typed"); // y/m/d, or empty
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("red");
        QTest::newRow("cancel, empty: today")
            << 3 << QString() << false << QStringLiteral("2024/01/31") << true << false;
        QTest::newRow("cancel keeps the date")
            << 3 << QStringLiteral("2023/10/02") << false << QStringLiteral("2023/10/02") << false << false;
        QTest::newRow("picked") << 3 << QStringLiteral("2023/10/02") << true << QStringLiteral("2023/10/05") << true
                                << false;
        QTest::newRow("picked for the latest SPT, too soon")
            << 4 << QStringLiteral("2024/04/08") << true << QStringLiteral("2023/10/05") << true << true;
        QTest::newRow("latest SPT, kept")
            << 4 << QStringLiteral("2024/04/08") << false << QStringLiteral("2024/04/08") << false << false;
    }
    void calendar()
    {
        QFETCH(int, stage);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QFETCH(bool, changed);
        QFETCH(bool, red);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openSample(stage);
        prompt.shown.clear();
        const QStringList parts = typed.split(u'/');
        w->TxtY->setText(typed.isEmpty() ? QString() : parts[0]);
        w->TxtM->setText(typed.isEmpty() ? QString() : parts[1]);
        w->TxtD->setText(typed.isEmpty() ? QString() : parts[2]);
        QDate startedAt;
        prompt.dialogScripts.enqueue([&](QDialog &dialog) {
            startedAt = CalendarDate.date();
            if (!ok)
                return 0;
            CalendarDate = QDateTime(QDate(2023, 10, 5), QTime(0, 0));
            dialog.accept();
            return 1;
        });
        QTest::mouseClick(w->CmdDate, Qt::LeftButton);
        QCOMPARE(
            startedAt, typed.isEmpty() ? QDate(2024, 1, 31) : QDate::fromString(typed, QStringLiteral("yyyy/MM/dd")));
        QCOMPARE(w->TxtY->text() + u'/' + w->TxtM->text() + u'/' + w->TxtD->text(), result);
        QCOMPARE(w->bModified, changed);
        QCOMPARE(background(w->TxtY, QPalette::Base), red ? 0x0000FFu : 0xFFFFFFu);
        // Entry goes on in the grid, at the cursor.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cursorCell(w)));
        QCOMPARE(prompt.shown.size(), 0);
    }

    // A date picked with the calendar is kept from being dropped unasked.
    void calendarDateThenOtherPatient()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openSample(1);
        prompt.dialogScripts.enqueue([](QDialog &dialog) {
            CalendarDate = QDateTime(QDate(2023, 4, 12), QTime(0, 0));
            dialog.accept();
            return 1;
        });
        QTest::mouseClick(w->CmdDate, Qt::LeftButton);
        prompt.answers << vbNo;
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        QVERIFY(!prompt.shown.isEmpty());
        QCOMPARE(prompt.shown[0].text, QStringLiteral("データが保存されていません。保存しますか？　　"));
        QCOMPARE(gPatientId, 99);
    }

    void calendarNeedsPatient()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        QTest::mouseClick(w->CmdDate, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("患者番号指定"));
        QCOMPARE(prompt.last().style, int(vbOKOnly | vbExclamation));
        QVERIFY(prompt.dialogScripts.isEmpty());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbOutNo));
    }

    // ---- Grid --------------------------------------------------------------------------------

    void labelsAndCellsByStatus()
    {
        DFrmInput *w = openSample(1);
        w->nToothStatus.fill(0);
        w->nToothStatus[3] = 0x0400; // deciduous
        w->nToothStatus[5] = 0x2000; // implant
        w->nToothStatus[6] = qint16(0xA000); // missing implant counts as implant
        w->nToothStatus[9] = 0x1000; // the fourth kind
        w->nToothStatus[10] = qint16(0x8400); // missing, deciduous
        w->ShowExamData();
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(w->LblTh[r * 32 + 3]->text(), gToothNameDeciduous[3]);
            QCOMPARE(w->LblTh[r * 32 + 10]->text(), gToothNameDeciduous[10]);
            QCOMPARE(w->LblTh[r * 32 + 2]->text(), gToothName[2]);
            QCOMPARE(background(w->LblTh[r * 32 + 5]), 0x80FFFFu);
            QCOMPARE(background(w->LblTh[r * 32 + 6]), 0x80FFFFu);
            QCOMPARE(background(w->LblTh[r * 32 + 9]), 0xE080E0u);
            QCOMPARE(background(w->LblTh[r * 32 + 10]), 0xFF8080u);
            QCOMPARE(background(w->LblTh[r * 32 + 3]), 0xFFFFFFu);
        }
        // PPD takes implants and the fourth kind; the other rows only the fourth kind.
        QVERIFY(w->Th[5]->isEnabled());
        QVERIFY(!w->Th[32 + 5]->isEnabled());
        QVERIFY(!w->Th[96 + 6]->isEnabled());
        QVERIFY(w->Th[64 + 9]->isEnabled());
        QVERIFY(!w->Th[10]->isEnabled());
        QVERIFY(w->Th[3]->isEnabled());
    }

    void siteOrderInCells()
    {
        DFrmInput *w = openSample(1);
        for (auto &buffer : gExamData)
            buffer->ClearBuffer();
        gExamData[0]->bData[SiteIndex(0, 0)] = 4; // BM of 18
        gExamData[0]->bData[SiteIndex(8, 0)] = 5; // BM of 21
        gExamData[9]->bData[SiteIndex(8, 0)] = 1; // bleeding there
        gExamData[0]->bData[SiteIndex(16, 4)] = 6; // LC of 48
        gExamData[9]->bData[SiteIndex(24, 1)] = 1; // bleeding without a depth
        gExamData[3]->bData[12] = 5;
        gExamData[3]->bData[48 + 12] = 8;
        gExamData[3]->bData[13] = ExamNoValue;
        gExamData[3]->bData[48 + 13] = 0;
        w->ShowExamData();
        QCOMPARE(w->Th[0]->Data(0, 2), 4);
        QCOMPARE(w->Th[8]->Data(0, 0), 5);
        QCOMPARE(w->Th[8]->Data(1, 0), 1);
        QCOMPARE(w->Th[16]->Data(0, 1), 6);
        QCOMPARE(w->Th[24]->Data(0, 4), -1);
        QCOMPARE(w->Th[24]->Data(1, 4), 1);
        QCOMPARE(w->Th[96 + 12]->PlaqueData(), 5 & ~8);
        QCOMPARE(w->Th[96 + 12]->record().Data[0][3], -1); // the bottom face not examined
        QCOMPARE(w->Th[96 + 12]->record().Data[0][1], 0);
        QCOMPARE(w->Th[96 + 13]->PlaqueData(), -1);
        QCOMPARE(w->Th[96 + 13]->PlaqueUnTreat(), 15);
    }

    void cellsReadBackAsStored_data()
    {
        QTest::addColumn<int>("stage");
        QTest::newRow("初診時") << 1;
        QTest::newRow("最新ＳＰＴ時") << 4;
    }
    void cellsReadBackAsStored()
    {
        QFETCH(int, stage);
        DFrmInput *w = openSample(stage);
        std::array<ExamValues, 12> before;
        for (int b = 0; b < 12; ++b)
            before[b] = gExamData[b]->bData;
        for (auto &buffer : gExamData)
            buffer->bData.fill(77);
        w->CollectToothValues();
        for (int b : {0, 2, 9, 10})
            QVERIFY2(gExamData[b]->bData == before[b], qPrintable(QString::number(b)));
        for (int t = 0; t < 32; ++t) // mobility: one value a tooth
            QCOMPARE(gExamData[1]->bData[t], before[1][t]);
        // The PCR row comes back with its faces and, where nothing is
        // examined, 128 and all four faces open.
        for (int t = 0; t < 32; ++t) {
            if (before[3][t] == ExamNoValue) {
                QCOMPARE(gExamData[3]->bData[t], ExamNoValue);
                QCOMPARE(gExamData[3]->bData[48 + t], quint8(15));
            } else {
                QCOMPARE(gExamData[3]->bData[t], before[3][t]);
                QCOMPARE(gExamData[3]->bData[48 + t], before[3][48 + t]);
            }
        }
    }

    // ---- Rows and cursor ----------------------------------------------------------------------

    void switchRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("firstValue"); // enabled value buttons, -1 none
        QTest::addColumn<int>("lastValue");
        QTest::addColumn<bool>("flags");
        QTest::addColumn<bool>("plaque");
        QTest::addColumn<bool>("furcation");
        QTest::newRow("mobility") << 1 << 0 << 3 << false << false << false;
        QTest::newRow("furcation") << 2 << 1 << 3 << false << false << true;
        QTest::newRow("PCR") << 3 << -1 << -1 << false << true << false;
        QTest::newRow("PPD") << 0 << 1 << 16 << true << false << false;
    }
    void switchRows()
    {
        QFETCH(int, row);
        QFETCH(int, firstValue);
        QFETCH(int, lastValue);
        QFETCH(bool, flags);
        QFETCH(bool, plaque);
        QFETCH(bool, furcation);
        DFrmInput *w = openSample(2);
        if (row == 0)
            QTest::mouseClick(w->Th[96 + 4], Qt::LeftButton, {}, QPoint(14, 4)); // from the PCR row
        // Tooth 14 (t 4); in a furcation cell of an upper premolar the left half answers.
        const int t = 4;
        ToothButton *cell = w->Th[row * 32 + t];
        const QPoint at = row == 2 ? QPoint(3, cell->height() / 4) : sitePoint(cell, 3);
        QTest::mouseClick(cell, Qt::LeftButton, {}, at);
        QCOMPARE(w->nCurrentRow, qint16(row));
        QCOMPARE(w->nSubExamID, gSubExam[row]->ID);
        QCOMPARE(w->nExamMode, gSubExam[row]->lMode);
        QCOMPARE(int(gToothPosition[row]->nNowTooth), t);
        QCOMPARE(background(w->LblTh[row * 32 + t]), 0x00FF00u);
        QCOMPARE(w->nAdvancePending, qint16(0));
        for (int i = 0; i < 17; ++i)
            QCOMPARE(w->CmdVal[i]->isEnabled(), i >= firstValue && i <= lastValue);
        for (ColorfulButton *button : {w->CmdBlood, w->CmdBloodMode, w->CmdHainou, w->CmdHainouMode})
            QCOMPARE(button->isEnabled(), flags);
        for (ColorfulButton *button : w->CmdPL)
            QCOMPARE(button->isEnabled(), plaque);
        QCOMPARE(w->CmdFurcationNone->isEnabled(), furcation);
        // The row left has no mark any more.
        const int previous = row == 1 || row == 2 || row == 3 ? 0 : 3;
        const int left = gToothPosition[previous]->nNowTooth;
        QCOMPARE(w->Th[previous * 32 + left]->FocusItem(), -1);
        QCOMPARE(background(w->LblTh[previous * 32 + left]), statusColor(w->nToothStatus[left]));
    }

    void clickMovesCursor_data()
    {
        QTest::addColumn<int>("tooth");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("moves");
        QTest::newRow("21, lower right") << 8 << 5 << true;
        QTest::newRow("46, upper left") << 21 << 0 << true;
        QTest::newRow("38 missing") << 31 << 1 << false;
    }
    void clickMovesCursor()
    {
        QFETCH(int, tooth);
        QFETCH(int, position);
        QFETCH(bool, moves);
        DFrmInput *w = openSample(1);
        const CToothPosition &cursor = *gToothPosition[0];
        const int before = cursor.nNowTooth;
        w->nAdvancePending = 1;
        QTest::mouseClick(w->Th[tooth], Qt::LeftButton, {}, sitePoint(w->Th[tooth], position));
        if (!moves) {
            QCOMPARE(int(cursor.nNowTooth), before);
            QCOMPARE(w->nAdvancePending, qint16(1));
            return;
        }
        QCOMPARE(int(cursor.nNowTooth), tooth);
        QCOMPARE(int(cursor.nNowPocket), position);
        QCOMPARE(w->Th[tooth]->FocusItem(), position);
        QCOMPARE(background(w->LblTh[tooth]), 0x00FF00u);
        QCOMPARE(background(w->LblTh[tooth], QPalette::WindowText), 0xFFFFFFu); // its status colour
        QCOMPARE(w->Th[before]->FocusItem(), -1);
        QCOMPARE(background(w->LblTh[before]), 0xFFFFFFu);
        QCOMPARE(w->nAdvancePending, qint16(0));
        QCOMPARE(w->bModified, false);
    }

    void clickInPcrRowMarksChange()
    {
        DFrmInput *w = openSample(1);
        const int before = w->Th[96 + 5]->PlaqueData();
        QTest::mouseClick(w->Th[96 + 5], Qt::LeftButton, {}, QPoint(w->Th[96 + 5]->width() / 2, 3));
        QCOMPARE(w->nCurrentRow, qint16(3));
        QCOMPARE(int(gToothPosition[3]->nNowTooth), 5);
        QVERIFY(w->Th[96 + 5]->PlaqueData() != before); // the cell turned the top face
        QVERIFY(w->bModified);
    }

    void cursorWalk()
    {
        DFrmInput *w = openSample(1);
        const CToothPosition &cursor = *gToothPosition[0];
        auto markedOnly = [&](int t) {
            for (int i = 0; i < 32; ++i) {
                const bool marked = i == t;
                QCOMPARE(w->Th[i]->FocusItem(), marked ? int(cursor.nNowPocket) : -1);
                QCOMPARE(background(w->LblTh[i]) == 0x00FF00u, marked);
            }
        };
        // First: 17 (18 is missing), its distal buccal site at the left.
        QCOMPARE(int(cursor.nNowTooth), 1);
        QCOMPARE(int(cursor.nNowPocket), 0);
        markedOnly(1);
        QVERIFY(w->CursorNext(0));
        QCOMPARE(int(cursor.nNowTooth), 1);
        QCOMPARE(int(cursor.nNowPocket), 1);
        markedOnly(1);
        for (int i = 0; i < 2; ++i)
            QVERIFY(w->CursorNext(0));
        QCOMPARE(int(cursor.nNowTooth), 2); // on to 16
        markedOnly(2);
        w->CursorPrev(0);
        QCOMPARE(int(cursor.nNowTooth), 1);
        QCOMPARE(int(cursor.nNowPocket), 2);
        markedOnly(1);
        w->CursorLast(0);
        const int last = cursor.nNowTooth;
        markedOnly(last);
        QVERIFY(!w->CursorNext(0)); // at the end of the PPD row at once
        QVERIFY(m_clock->pauses.isEmpty());
        QCOMPARE(int(cursor.nNowTooth), last);
        markedOnly(last);
        w->CursorFirst(0);
        QCOMPARE(int(cursor.nNowTooth), 1);
        markedOnly(1);
        // Back to the tooth clicked last without a site: the same cell position.
        QVERIFY(w->CursorMoveTo(0, 8));
        QCOMPARE(int(cursor.nNowTooth), 8);
        QCOMPARE(int(cursor.nNowPocket), 0);
        QVERIFY(!w->CursorMoveTo(0, 0)); // 18 is missing
        QCOMPARE(int(cursor.nNowTooth), 8);
    }

    void pcrRowEndPauses()
    {
        DFrmInput *w = openSample(1);
        w->SetupExamRow(3, true);
        QCOMPARE(w->nCurrentRow, qint16(3));
        const CToothPosition &cursor = *gToothPosition[3];
        // The faces run twice round the mouth: every tooth comes up twice.
        QCOMPARE(int(cursor.nNowTooth), 1);
        w->CursorLast(3);
        const int last = cursor.nNowTooth;
        QCOMPARE(background(w->LblTh[96 + last]), 0x00FF00u);
        QVERIFY(!w->CursorNext(3));
        QCOMPARE(m_clock->pauses, QList<int> {690});
        gCharge->szPlaquePattern = gCharge->szPlaquePattern.left(16);
        w->SetupExamRow(3, true);
        w->CursorLast(3);
        QVERIFY(!w->CursorNext(3));
        QCOMPARE(m_clock->pauses, (QList<int> {690, 950}));
    }

    void setupWithoutMoveKeepsCursor()
    {
        DFrmInput *w = openSample(1);
        QVERIFY(w->CursorMoveTo(0, 12, 4));
        w->SetupExamRow(1, true);
        w->SetupExamRow(2, false);
        QCOMPARE(w->nCurrentRow, qint16(0));
        QCOMPARE(int(gToothPosition[0]->nNowTooth), 12);
        QCOMPARE(int(gToothPosition[0]->nNowPocket), 4);
        w->SetupExamRow(99, true); // a kind no row shows
        QCOMPARE(w->nCurrentRow, qint16(0));
        QCOMPARE(w->nSubExamID, 2);
    }

    void gapRowMarksBothTeeth()
    {
        DFrmInput *w = openSample(1);
        const bool bloodBefore = w->CmdBlood->isEnabled();
        gSubExam[1]->lMode = 7; // a row of gaps between teeth
        w->ShowExamData();
        w->SetupExamRow(1, true);
        QCOMPARE(w->nCurrentRow, qint16(1));
        QCOMPARE(w->nExamMode, 7);
        QCOMPARE(w->CmdBlood->isEnabled(), bloodBefore); // buttons as the last set-up left them
        const CToothPosition &cursor = *gToothPosition[1];
        const int gap = cursor.nNowTooth;
        QCOMPARE(background(w->LblTh[32 + gap]), 0x00FF00u);
        QCOMPARE(background(w->LblTh[32 + gap + 1]), 0x00FF00u);
        QVERIFY(w->CursorNext(1));
        const int next = cursor.nNowTooth;
        QVERIFY(next != gap);
        for (int t : {gap, gap + 1}) {
            if (t != next && t != next + 1)
                QCOMPARE(background(w->LblTh[32 + t]), statusColor(w->nToothStatus[t]));
        }
        QCOMPARE(background(w->LblTh[32 + next + 1]), 0x00FF00u);
    }

    void bulkModeClickTurnsFlags()
    {
        DFrmInput *w = openSample(1);
        ToothButton *cell = w->Th[8];
        const int before = cell->Data(1, 0);
        QVERIFY(cell->Data(0, 0) != -1);
        const int tooth = gToothPosition[0]->nNowTooth;
        w->nBloodMode = 1;
        QTest::mouseClick(cell, Qt::LeftButton, {}, sitePoint(cell, 0));
        QCOMPARE(cell->Data(1, 0), before == 1 ? 0 : 1);
        QCOMPARE(int(gToothPosition[0]->nNowTooth), tooth); // the cursor stays
        w->EndBloodMode();
        QCOMPARE(w->nBloodMode, qint16(0));
        QCOMPARE(w->CmdBloodMode->text(), QStringLiteral(" 出血　一括"));
        QCOMPARE(w->CmdBloodMode->BackColor(), 0x8080FFu);
        w->nHainouMode = 1;
        w->CmdHainouMode->setText(QStringLiteral("x"));
        w->EndHainouMode();
        QCOMPARE(w->nHainouMode, qint16(0));
        QCOMPARE(w->CmdHainouMode->text(), QStringLiteral(" 排膿　一括"));
        QCOMPARE(w->CmdHainouMode->BackColor(), 0xC0FFFFu);
    }

    // ---- Required fields --------------------------------------------------------------------

    void requiredFields_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("title"); // empty: passes
        QTest::addColumn<QString>("focus");
        const QString patient = QStringLiteral("患者番号エラー");
        const QString date = QStringLiteral("検査日エラー");
        const QString stage = QStringLiteral("治療ステージエラー");
        QTest::newRow("no patient, nothing else") << -1 << ""
                                                  << ""
                                                  << "" << -1 << patient << "CmbOutNo";
        QTest::newRow("no patient, all else") << -1 << "2024"
                                              << "01"
                                              << "31" << 1 << patient << "CmbOutNo";
        QTest::newRow("no date") << 1 << ""
                                 << ""
                                 << "" << 1 << date << "TxtY";
        QTest::newRow("2023/2/30") << 1 << "2023"
                                   << "2"
                                   << "30" << 1 << date << "TxtY";
        QTest::newRow("no stage") << 1 << "2024"
                                  << "1"
                                  << "31" << -1 << stage << "CmbStage";
        QTest::newRow("stage 0") << 1 << "2024"
                                 << "01"
                                 << "31" << 0 << ""
                                 << "";
        QTest::newRow("all chosen") << 99 << "2024"
                                    << "01"
                                    << "31" << 4 << ""
                                    << "";
    }
    void requiredFields()
    {
        QFETCH(int, patient);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(int, stage);
        QFETCH(QString, title);
        QFETCH(QString, focus);
        DFrmInput *w = openWindow();
        w->CmdSave->setFocus();
        QCoreApplication::processEvents();
        w->CmbOutNo->setCurrentIndex(entryOf(w->CmbOutNo, patient));
        w->TxtY->setText(year);
        w->TxtM->setText(month);
        w->TxtD->setText(day);
        w->CmbStage->setCurrentIndex(stage);
        w->CmdSave->setFocus();
        QCoreApplication::processEvents();
        FakePrompt &prompt = *m_prompt;
        const bool passed = w->CheckRequiredFields();
        QCOMPARE(passed, title.isEmpty());
        if (passed) {
            QCOMPARE(prompt.shown.size(), 0);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmdSave));
            return;
        }
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, title);
        QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    // The three messages as a user meets them, one after the other, by
    // stepping into the grid before everything is chosen.
    void requiredFieldsInOrder()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        QTest::mouseClick(w->Th[40], Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("患者番号を指定してください。"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbOutNo));

        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 2)); // no examinations: no date
        QTest::mouseClick(w->Th[40], Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.last().text, QStringLiteral("正しい検査日を入力してください。"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));

        w->CmbStage->setCurrentIndex(-1); // as after a stage list without a choice
        typeInto(w->TxtY, QStringLiteral("2024"));
        typeInto(w->TxtM, QStringLiteral("1"));
        // The complete day sends the keys to the grid, whose check asks for
        // the stage.
        typeInto(w->TxtD, QStringLiteral("31"));
        QCOMPARE(prompt.shown.size(), 3);
        QCOMPARE(prompt.last().text, QStringLiteral("治療ステージを指定してください。"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbStage));

        pick(w->CmbStage, 1);
        QTest::mouseClick(w->Th[40], Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(prompt.shown.size(), 3);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Th[40]));
    }

    void stageListChecksFieldsOnFocus()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        w->CmbStage->setFocus(Qt::TabFocusReason);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("患者番号エラー"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbOutNo));
        QCOMPARE(w->lFocusStage, 0); // left as it was
    }

    // A message from a focus handler must not bring itself back when the
    // focus returns after it.
    void focusMessageComesOnce()
    {
        RefocusPrompt prompt;
        DFrmInput *w = openWindow();
        prompt.refocus = w->Th[40];
        w->Th[40]->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(prompt.shown.size(), 1);
        prompt.refocus = w->CmbStage;
        w->CmbStage->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(prompt.shown.size(), 2);
        // The window turning active again is no move of the user's.
        QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(w->Th[41], &back);
        QCOMPARE(prompt.shown.size(), 2);
    }

    // The click that meets a refused number: one message, whether or not the
    // window is active again when the click's release arrives.
    void outOfRangeMessageOnceForAClick()
    {
        DeactivatingPrompt prompt;
        DFrmInput *w = openWindow();
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        const qint32 before = w->Th[2]->Data(0, 0);
        w->CmbOutNo->setFocus(Qt::MouseFocusReason);
        w->CmbOutNo->lineEdit()->selectAll();
        QTest::keyClicks(w->CmbOutNo, QStringLiteral("x98"));
        QTest::mouseClick(w->Th[2], Qt::LeftButton, {}, QPoint(8, 8));
        QCoreApplication::processEvents();
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("患者番号が範囲外です。再入力してください。"));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbOutNo));
        QCOMPARE(w->CmbOutNo->lineEdit()->selectedText(), QStringLiteral("x98"));
        QCOMPARE(gPatientId, 99);
        QCOMPARE(w->Th[2]->Data(0, 0), before);
        // Retyped, the number is checked again: 98 loads.
        QTest::keyClicks(w->CmbOutNo, QStringLiteral("98"));
        QTest::mouseClick(w->Th[2], Qt::LeftButton, {}, QPoint(8, 8));
        QCoreApplication::processEvents();
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(gPatientId, 98);
    }

    void outOfRangeMessageComesOnce()
    {
        RefocusPrompt prompt;
        DFrmInput *w = openWindow();
        prompt.refocus = w->CmbOutNo;
        w->CmbOutNo->setFocus();
        QTest::keyClicks(w->CmbOutNo, QStringLiteral("45"));
        w->TxtInNo->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(prompt.shown.size(), 1);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(prompt.shown.size(), 1);
    }

    // A hospital number the box's check refuses, on each road that leaves the
    // box or stores it: the refusal comes first and ends the road, nothing is
    // written, and the box takes the keys back with its text selected; the
    // text is checked again on every later road until it is retyped.
    void refusedHospitalNumber_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refusedBefore"); // refused once already by a click on a cell
        const QStringList roads = {QStringLiteral("保存"), QStringLiteral("追加情報／ツール"), QStringLiteral("終了"),
            QStringLiteral("患者番号"), QStringLiteral("cell"), QStringLiteral("Tab")};
        const QStringList texts
            = {QStringLiteral("7b"), QStringLiteral("12a"), QStringLiteral("７b"), QStringLiteral("1,234")};
        for (const QString &road : roads) {
            for (const QString &text : texts)
                QTest::newRow(qPrintable(road + QStringLiteral(", ") + text)) << road << text << false;
            QTest::newRow(qPrintable(QStringLiteral("refused, ") + road)) << road << QStringLiteral("12a") << true;
        }
    }
    void refusedHospitalNumber()
    {
        QFETCH(QString, road);
        QFETCH(QString, typed);
        QFETCH(bool, refusedBefore);
        // Each message leaves the window inactive, as under a window manager.
        DeactivatingPrompt prompt;
        prompt.answers << vbYes << vbYes << vbYes;
        const QString message = typed.contains(u',')
            ? QStringLiteral("カンマは使用できません。数値を再入力してください。")
            : QStringLiteral("入力が間違っています。数値を再入力してください。");
        DFrmInput *w = openSample(1);
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        const QStringList before = storedPatient(m_db, 99);
        const QString examOnShow = w->CmbEntry->currentText();
        auto backToWindow = [&] {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QCoreApplication::processEvents();
        };
        auto refusedOnce = [&] {
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().text, message);
            QCOMPARE(prompt.last().title, QStringLiteral("再入力"));
            backToWindow();
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtInNo));
            QCOMPARE(w->TxtInNo->text(), typed);
            QCOMPARE(w->TxtInNo->selectedText(), typed);
            QCOMPARE(storedPatient(m_db, 99), before);
        };

        QTest::mouseClick(w->TxtInNo, Qt::LeftButton);
        QCoreApplication::processEvents(); // the click selects the box's text
        for (const QChar c : typed) // full-width ones too, as an input method hands them over
            QTest::sendKeyEvent(QTest::Click, w->TxtInNo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        prompt.shown.clear();
        if (refusedBefore) {
            QTest::mouseClick(w->Th[40], Qt::LeftButton);
            QCoreApplication::processEvents();
            refusedOnce();
            if (QTest::currentTestFailed())
                return;
            prompt.shown.clear();
        }

        if (road == QStringLiteral("保存")) {
            clickThroughWindow(w->CmdSave);
        } else if (road == QStringLiteral("追加情報／ツール")) {
            clickThroughWindow(w->CmdImport);
        } else if (road == QStringLiteral("終了")) {
            clickThroughWindow(w->CmdEnd);
        } else if (road == QStringLiteral("患者番号")) {
            // The list opened by its arrow, to pick another patient.
            clickThroughWindow(w->CmbOutNo, QPoint(w->CmbOutNo->width() - 6, w->CmbOutNo->height() / 2));
            QVERIFY(!w->CmbOutNo->view()->isVisible());
        } else if (road == QStringLiteral("cell")) {
            QTest::mouseClick(w->Th[40], Qt::LeftButton);
        } else {
            QTest::keyClick(w->TxtInNo, Qt::Key_Tab);
        }
        QCoreApplication::processEvents();
        refusedOnce();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w->isVisible());
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("99"));
        QCOMPARE(w->CmbEntry->currentText(), examOnShow);

        // Retyped over the selection, the number passes and the save stores it.
        prompt.shown.clear();
        QTest::keyClicks(w->TxtInNo, QStringLiteral("34"));
        QCOMPARE(w->TxtInNo->text(), QStringLiteral("34"));
        clickThroughWindow(w->CmdSave);
        backToWindow();
        QCOMPARE(prompt.last().title, QStringLiteral("正常終了"));
        for (const MessageBoxRequest &box : prompt.shown)
            QVERIFY(box.title != QStringLiteral("再入力"));
        QCOMPARE(storedHospitalNumber(m_db, 99), QStringLiteral("34"));
    }

    // A hospital number the file holds that the box's check would refuse
    // (the older-chart and sibling imports copy chart numbers as they find
    // them, and earlier versions stored such): it is shown and stored back as
    // it came on every road that saves, with a change made in the grid. Typed
    // over, the check applies to the new text: left or saved, it is refused
    // and nothing is written; typed back to the stored text, it passes again.
    void storedHospitalNumberOnEverySave_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("asks"); // the question about unsaved changes comes first, answered はい
        QTest::addColumn<QStringList>("typed"); // into the box in turn, each left by a click on the grid
        QTest::addColumn<QString>("stored"); // the number as the file holds it
        const QList<std::pair<QString, bool>> roads = {{QStringLiteral("保存"), false}, {QStringLiteral("終了"), true},
            {QStringLiteral("追加情報／ツール"), true}, {QStringLiteral("表示／印刷"), true},
            {QStringLiteral("patient picked"), true}, {QStringLiteral("後へ"), true},
            {QStringLiteral("検査データ追加"), true}, {QStringLiteral("ファイル, 開く"), true}};
        const QList<std::pair<QString, QStringList>> edits = {{QStringLiteral("untouched"), {}},
            {QStringLiteral("entered and left"), {QString()}}, {QStringLiteral("changed"), {QStringLiteral("A12b")}},
            {QStringLiteral("changed, typed back"), {QStringLiteral("A12b"), QStringLiteral("A12")}}};
        for (const auto &[road, asks] : roads) {
            for (const auto &[edit, typed] : edits)
                QTest::newRow(qPrintable(road + QStringLiteral(", ") + edit))
                    << road << asks << typed << QStringLiteral("A12");
        }
        // Blanks the box does not trim from a number it did not take from the user.
        QTest::newRow("保存, entered and left, blanks")
            << QStringLiteral("保存") << false << QStringList {QString()} << QStringLiteral("　A12 ");
        // One through the real message boxes, which leave the window inactive.
        for (const auto &[edit, typed] : edits) {
            QTest::newRow(qPrintable(QStringLiteral("保存, real message box, ") + edit))
                << QStringLiteral("保存, real message box") << false << typed << QStringLiteral("A12");
        }
    }
    void storedHospitalNumberOnEverySave()
    {
        QFETCH(QString, road);
        QFETCH(bool, asks);
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        const QString refusal = QStringLiteral("入力が間違っています。数値を再入力してください。");
        FakePrompt &prompt = *m_prompt;
        // The boxes as the program shows them, each answered with its default
        // button; the window turns active again after.
        const bool real = road.endsWith(QStringLiteral("real message box"));
        QStringList realTitles;
        QStringList realTexts;
        QTimer answerer;
        answerer.setInterval(20);
        connect(&answerer, &QTimer::timeout, [&] {
            if (auto *shownBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                realTitles << shownBox->windowTitle();
                realTexts << shownBox->text();
                shownBox->defaultButton()->click();
            }
        });
        auto titlesShown = [&] {
            QStringList titles = realTitles;
            for (const MessageBoxRequest &box : prompt.shown)
                titles << box.title;
            return titles;
        };
        auto lastText = [&] { return real ? realTexts.value(realTexts.size() - 1) : prompt.last().text; };
        auto clearShown = [&] {
            prompt.shown.clear();
            realTitles.clear();
            realTexts.clear();
        };
        {
            DbConnection conn;
            conn.setConnectionString(jetConnectionText(m_db));
            conn.open();
            conn.execute(QStringLiteral("UPDATE TPatient SET KalteNumber=? WHERE ID=99"), {stored});
        }
        const QPointer<DFrmInput> w = openSample(1);
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        QCOMPARE(w->TxtInNo->text(), stored);
        auto backToWindow = [&] {
            if (!real || !w)
                return;
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QCoreApplication::processEvents();
        };
        const QString examOnShow = w->CmbEntry->currentText();
        const QDate examDate = QDate::fromString(examOnShow.left(10), QStringLiteral("yyyy/MM/dd"));
        QVERIFY(examDate.isValid());
        // A depth typed at the site clicked.
        int site = -1;
        for (int m = 0; m < 6; ++m) {
            if (SiteCellPosition(ToothQuadrant(2), m) == 0)
                site = SiteIndex(2, m);
        }
        QVERIFY(site >= 0);
        const char depth = readStoredExam(m_db, 99, examDate).rows.at(0)[site] == 7 ? '6' : '7';
        QTest::mouseClick(w->Th[2], Qt::LeftButton, {}, sitePoint(w->Th[2], 0));
        QTest::keyClick(w->Th[2], depth);
        QVERIFY(w->bModified);
        const QStringList before = storedPatient(m_db, 99);
        if (real) {
            setPromptHandler(nullptr);
            answerer.start();
        }
        auto promptBack = qScopeGuard([&] { setPromptHandler(&prompt); });

        // Each text typed over the box's selected text, then the box left.
        QString last = stored;
        for (const QString &text : typed) {
            clearShown();
            // After a refusal the box holds the keys, its text selected for retyping.
            if (QApplication::focusWidget() != w->TxtInNo) {
                QTest::mouseClick(w->TxtInNo, Qt::LeftButton);
                QCoreApplication::processEvents(); // the click selects the box's text
            }
            QCOMPARE(w->TxtInNo->selectedText(), last);
            if (!text.isEmpty())
                QTest::keyClicks(w->TxtInNo, text);
            last = w->TxtInNo->text();
            QTest::mouseClick(w->Th[40], Qt::LeftButton);
            QCoreApplication::processEvents();
            if (real)
                QTRY_COMPARE(titlesShown().size(), last == stored ? 0 : 1);
            backToWindow();
            if (last == stored) {
                QCOMPARE(titlesShown().size(), 0);
                QCOMPARE(w->TxtInNo->text(), stored);
            } else {
                QCOMPARE(titlesShown().size(), 1);
                QCOMPARE(lastText(), refusal);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtInNo));
            }
        }
        const bool refused = last != stored;

        clearShown();
        prompt.answers << vbYes;
        if (road.startsWith(QStringLiteral("保存")))
            clickThroughWindow(w->CmdSave);
        else if (road == QStringLiteral("終了"))
            clickThroughWindow(w->CmdEnd);
        else if (road == QStringLiteral("追加情報／ツール"))
            clickThroughWindow(w->CmdImport);
        else if (road == QStringLiteral("表示／印刷"))
            clickThroughWindow(w->CmdChartDR);
        else if (road == QStringLiteral("patient picked"))
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98));
        else if (road == QStringLiteral("後へ"))
            clickThroughWindow(w->CmdNextStage);
        else if (road == QStringLiteral("検査データ追加"))
            clickThroughWindow(w->CmdAdd);
        else
            w->mnuOpen->trigger();
        QCoreApplication::processEvents();
        if (real)
            QTRY_VERIFY(!titlesShown().isEmpty());
        answerer.stop();
        backToWindow();

        const QStringList titles = titlesShown();
        if (refused) {
            // Refused once, before anything is written, and the box takes the keys.
            QCOMPARE(titles.count(QStringLiteral("再入力")), 1);
            QCOMPARE(titles.last(), QStringLiteral("再入力"));
            QCOMPARE(lastText(), refusal);
            QCOMPARE(storedPatient(m_db, 99), before);
            QVERIFY(w);
            QVERIFY(w->isVisible());
            QVERIFY(w->bModified);
            QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("99"));
            QCOMPARE(w->CmbEntry->currentText(), examOnShow);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtInNo));
            QCOMPARE(w->TxtInNo->selectedText(), last);
            return;
        }
        // Saved: the depth where it was typed, the number as the file held it.
        QStringList expected {QStringLiteral("正常終了")};
        if (asks)
            expected.prepend(QStringLiteral("確認"));
        QCOMPARE(titles.mid(0, expected.size()), expected);
        QVERIFY2(!titles.contains(QStringLiteral("再入力")), qPrintable(titles.join(u',')));
        QCOMPARE(storedHospitalNumber(m_db, 99), stored);
        QCOMPARE(readStoredExam(m_db, 99, examDate).rows.at(0)[site], quint8(depth - '0'));
    }

    // ---- Where the keys go after each road ----------------------------------------------

    // Each row is a road through the window as a user takes it, then keys
    // typed to whatever has the focus, as a user's keys reach it. The keys
    // land in the grid, or in the box the user or the window's question put
    // them in; never into the year or the patient number unasked. Where they
    // land in the grid follows the input order the template sets (the upper
    // right buccal sites first, from 18 on, distal, centre, mesial on each
    // tooth), from the place the user typed at last: the roads move no
    // cursor, only the load of another examination starts it again at the
    // first place of that one.
    void keysAfterRoads_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("lands"); // grid, or the box that takes the keys, or none
        QTest::addColumn<int>("patient"); // on show afterwards
        QTest::addColumn<QString>("shows"); // the examination's date on show afterwards; empty: no matter
        QTest::addColumn<int>("nine"); // the tooth index whose buccal distal site takes the 9, buccal centre the 8
        QTest::addColumn<int>("escapes"); // Esc or x pressed on a box that stays
        QTest::addColumn<int>("kept"); // the "1 1 1" typed before: 1 stored, 0 not, -1 no matter
        QTest::addColumn<bool>("ones"); // the grid still shows the "1 1 1" typed before
        const QString grid = QStringLiteral("grid");
        const QString txtY = QStringLiteral("TxtY");
        const QString first = QStringLiteral("2023/04/10"); // patient 98's examinations
        const QString second = QStringLiteral("2023/07/03");
        const QString third = QStringLiteral("2023/10/02");
        const QString first99 = QStringLiteral("2022/05/09");
        // 14 takes the "1 1 1", from its distal site on; 13 follows. An
        // examination's first place is 17 for patient 98, whose 18 is
        // missing, and 16 for patient 99, whose 18 and 17 are.
        const int after = 5;
        const int firstOf98 = 1;
        const int firstOf99 = 2;
        auto row
            = [&](const char *name, const QString &lands, int patient, const QString &shows, int nine, int escapes = 0,
                  int kept = -1, bool ones = false, const QString &typed = QStringLiteral("9 8")) {
                  QTest::newRow(name) << QString::fromUtf8(name) << typed << lands << patient << shows << nine
                                      << escapes << kept << ones;
              };
        auto box = [&](const char *name, const QString &lands, int patient, int escapes = 0, int kept = -1,
                       const QString &typed = QStringLiteral("34")) {
            row(name, lands, patient, QString(), -1, escapes, kept, false, typed);
        };
        // A save of the examination on show, by any road, and the same
        // examination shown again: the order goes on after the last "1".
        row("保存", grid, 98, first, after, 0, 1, true);
        row("保存, 保存", grid, 98, first, after, 0, 1, true);
        row("保存, real message box", grid, 98, first, after, 0, 1, true);
        row("保存, 表示／印刷, 終了", grid, 98, first, after, 0, 1, true);
        row("unsaved, 表示／印刷, Esc, はい", grid, 98, first, after, 1, 1, true);
        row("unsaved, 表示／印刷, はい, title bar", grid, 98, first, after, 0, 1, true);
        row("unsaved, 表示／印刷, いいえ", grid, 98, first, after, 0, 0, false);
        row("unsaved, 追加情報／ツール, はい, 入力画面に戻る", grid, 98, first, after, 0, 1, true);
        row("unsaved, 追加情報／ツール, はい, title bar", grid, 98, first, after, 0, 1, true);
        row("unsaved, 追加情報／ツール, ×, いいえ", grid, 98, first, after, 1, 0, false);
        row("stage question, いいえ", grid, 98, first, after, 0, 0, true);
        row("stage question, はい", grid, 98, first, after, 0, 1, true);
        row("date question, いいえ", grid, 98, QStringLiteral("2023/04/11"), after, 0, 0, true);
        row("required field, day typed again", grid, 98, first, after, 0, 0, true);
        row("stage picked with the mouse", grid, 98, first, after, 0, 0, true);
        row("検査日指定", grid, 98, first, after, 0, 0, true);
        row("title bar, Esc, いいえ", grid, 98, first, after, 1, 0, true);
        // Another examination loaded: its first place.
        row("unsaved, はい", grid, 98, third, firstOf98, 0, 1);
        row("unsaved, いいえ", grid, 98, third, firstOf98, 0, 0);
        row("unsaved, Esc, はい", grid, 98, third, firstOf98, 1, 1);
        row("unsaved, ×, いいえ", grid, 98, third, firstOf98, 1, 0);
        row("unsaved, 前へ, はい", grid, 98, first, firstOf98, 0, 1);
        row("unsaved, 前へ, いいえ", grid, 98, first, firstOf98, 0, 0);
        row("unsaved, 後へ, はい", grid, 98, second, firstOf98, 0, 1);
        row("unsaved, 後へ, ×, いいえ", grid, 98, second, firstOf98, 1, 0);
        row("unsaved, patient picked, Esc, はい", grid, 99, first99, firstOf99, 1, 1);
        row("unsaved, ファイル, 開く, Esc, はい", grid, 1, first, firstOf98, 1, 1);
        // Roads without a value typed before.
        row("患者番号, 表示／印刷, 終了", grid, 98, first, firstOf98);
        row("表示／印刷, title bar", grid, 98, first, firstOf98);
        row("98 typed, 表示／印刷, 終了", grid, 98, first, firstOf98);
        row("追加情報／ツール, 入力画面に戻る", grid, 98, first, firstOf98);
        row("追加情報／ツール, title bar", grid, 98, first, firstOf98);
        row("examination picked, 追加情報／ツール, 入力画面に戻る", grid, 98, third, firstOf98);
        row("examination picked, 追加情報／ツール, title bar", grid, 98, third, firstOf98);
        row("cell clicked, 追加情報／ツール, 入力画面に戻る", grid, 98, third, 4); // 14, clicked
        row("前へ", grid, 98, first, firstOf98);
        row("後へ", grid, 98, second, firstOf98);
        row("examination picked", grid, 98, third, firstOf98);
        row("patient picked", grid, 99, first99, firstOf99);
        box("patient without examinations picked", txtY, 1);
        row("98 typed, Tab", grid, 98, first, firstOf98);
        row("98 typed, Enter", grid, 98, first, firstOf98);
        row("98 typed, cell", grid, 98, first, 2); // 16, clicked
        row("98 on show, 98 typed, Tab", grid, 98, first, firstOf98);
        row("98 on show, 98 typed, Enter", grid, 98, first, firstOf98);
        row("９８ typed, cell", grid, 98, first, 2);
        box("x98, cell", QStringLiteral("CmbOutNo"), 99, 0, -1, QStringLiteral("98"));
        box("x98, Tab", QStringLiteral("CmbOutNo"), 99, 0, -1, QStringLiteral("98"));
        box("x98, Enter", QStringLiteral("CmbOutNo"), 99, 0, -1, QStringLiteral("98"));
        row("表示データ 削除", grid, 98, third, firstOf98);
        row("表示データ 削除, Esc, いいえ", grid, 98, second, firstOf98, 1);
        row("ファイル, 開く", grid, 1, first, firstOf98);
        box("検査データ追加", txtY, 98);
        row("検査データ追加, 検査日指定", grid, 98, QStringLiteral("2024/01/31"), firstOf98);
        row("検査データ追加, date typed", grid, 98, QStringLiteral("2027/01/15"), firstOf98);
        box("unsaved, 検査データ追加, Esc, はい", txtY, 98, 1, 1);
        // A patient pick whose save is refused: the number on show is put
        // back, selected, to be typed again.
        box("unsaved, 再評価, patient picked, はい, いいえ", QStringLiteral("CmbOutNo"), 98, 0, 0,
            QStringLiteral("99"));
        // The questions of the save: the overwrite question's いいえ and the
        // date question's キャンセル go back to the date, as they say.
        box("上書確認, Esc, いいえ", txtY, 98, 1);
        box("検査日変更, Esc", txtY, 98, 0);
        row("ＭＴ解除, ×, いいえ", grid, 98, first, firstOf98, 1);
        row("１患者 削除, Esc, いいえ", grid, 98, first, firstOf98, 1);
        box("終了, Esc, いいえ, backup Esc, いいえ", QStringLiteral("none"), 98, 2, 0);
        row("import offer, ×, いいえ", grid, 98, first, firstOf98, 1);
        // Values typed on while 保存 works, while its notice is up and while
        // its warning is: each stands on its own site, in the order after the
        // "1 1 1" (13 and 12 take them), and the 9 and 8 follow on 11.
        const int afterSix = 7;
        row("保存, 6 5 4 3 2 1 typed while it runs", grid, 98, first, afterSix, 0, 1, true);
        row("保存, 6 5 4 3 2 1 typed while 正常終了 is up", grid, 98, first, afterSix, 0, 1, true);
        row("保存, 6 5 4 3 2 1 typed while チェック is up", grid, 98, first, afterSix, 0, 1, true);
        row("保存, real message box, 6 5 4 3 2 1 typed while it runs", grid, 98, first, afterSix, 0, 1, true);
        // Enter moves the focus on to a button; the values and the space
        // between them still go to the grid, and no button is pressed.
        row("Enter out of 治療ステージ", grid, 98, first, after, 0, 0, true);
        row("Enter out of the day box", grid, 98, first, after, 0, 0, true);
        row("Enter out of 申請者氏名", grid, 98, first, after, 0, 0, true);
        // The stage list opened with the mouse: a click on 13 that closes it
        // takes the keys there; a pick by the keyboard leaves them on the order.
        row("stage list opened, closed by a click on 13", grid, 98, first, after, 0, 0, true);
        row("stage list opened, picked by keyboard", grid, 98, first, after, 0, 0, true);
        // A refused click on the stage list sends the keys to the year and
        // opens no list.
        box("検査データ追加, 治療ステージ clicked", txtY, 98, 0, -1, QStringLiteral("20"));
        // The same where the message leaves the window inactive as it goes.
        box("検査データ追加, 治療ステージ clicked, window inactive after the message", txtY, 98, 0, -1,
            QStringLiteral("20"));
    }
    void keysAfterRoads()
    {
        QFETCH(QString, road);
        QFETCH(QString, keys);
        QFETCH(QString, lands);
        QFETCH(int, patient);
        QFETCH(QString, shows);
        QFETCH(int, nine);
        QFETCH(int, escapes);
        QFETCH(int, kept);
        QFETCH(bool, ones);
        FakePrompt &prompt = *m_prompt;
        gPatientAdd = std::make_unique<CPatientAdd>();
        InstallToolWindow();
        DFrmInput::showChartWindow = ShowChartWindow;
        const int esc = FakePrompt::Escape;

        const QString memberDb = m_db;
        // The offer to import comes once the first window of a run has loaded.
        const bool offer = road.startsWith(QStringLiteral("import offer"));
        if (offer) {
            setClinicName(QStringLiteral("0"));
            gFirstLoad = 1;
            prompt.answers << esc << vbNo;
        }
        DFrmInput *w = openSample(1);
        // The examination as stored before the road, where the keys typed
        // after it go.
        const QDate showsDate = QDate::fromString(shows, QStringLiteral("yyyy/MM/dd"));
        const StoredExam storedBefore = readStoredExam(memberDb, patient, showsDate);
        ToothButton *changed = w->Th[2]; // 16
        // Buccal distal, centre and mesial of tooth t: the order runs them so
        // in the upper right.
        const int q0 = ToothQuadrant(4);
        const QList<int> buccal = {2, 1, 0};
        auto position = [&](int m) { return SiteCellPosition(q0, m); };
        // "1 1 1" typed from 14's buccal distal site on, with spaces between
        // as a user types them.
        // (The tool window brings back another entry window: the cell of the one on show.)
        auto typedCell = [&] { return w->Th[4]; };
        QDate typedOn;
        StoredExam typedBefore;
        // Values a road typed on after the "1 1 1", by site.
        std::map<int, quint8> typedOn6;
        auto change = [&] {
            QTest::mouseClick(typedCell(), Qt::LeftButton, {}, sitePoint(typedCell(), position(2)));
            for (const QChar c : QStringLiteral("1 1 1"))
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            for (const int m : buccal)
                QCOMPARE(typedCell()->Data(0, position(m)), 1);
            QVERIFY(w->bModified);
            typedOn
                = QDate::fromString(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), QStringLiteral("yyyyMMdd"));
            typedBefore = readStoredExam(memberDb, 98, typedOn);
        };
        auto typeNumber = [&](const QString &text) {
            w->CmbOutNo->setFocus(Qt::MouseFocusReason);
            w->CmbOutNo->lineEdit()->selectAll();
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, w->CmbOutNo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        };
        // The window manager activates the entry window once the other one is gone.
        auto backToEntry = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *entry = qobject_cast<DFrmInput *>(widget); entry && entry->isVisible())
                    m_window = entry;
            }
            w = m_window;
            QVERIFY(w);
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QCoreApplication::processEvents();
        };
        // A window closed by its end button or by the title bar, as the
        // window manager closes it.
        auto closeBy = [](QWidget *window, QWidget *endButton, bool titleBar) {
            if (titleBar) {
                QCloseEvent close;
                QCoreApplication::sendEvent(window->windowHandle(), &close);
            } else {
                QTest::mouseClick(endButton, Qt::LeftButton);
            }
            QCoreApplication::processEvents();
        };
        auto closeChart = [&](bool titleBar) {
            QPointer<DFrmChartDR> chart = ChartWindow();
            QVERIFY(chart && chart->isVisible());
            closeBy(chart, chart->BtnEnd, titleBar);
            QVERIFY(!chart || !chart->isVisible());
            backToEntry();
        };
        auto closeTool = [&](bool titleBar) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            DFrmImport *tool = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<DFrmImport *>(widget); found && found->isVisible())
                    tool = found;
            }
            QVERIFY(tool);
            closeBy(tool, tool->CmdEnd, titleBar);
            backToEntry();
        };
        auto openFile = [&] {
            // Another member file whose first patient has an examination.
            const QString other = QDir(gDataFolder).filePath(QStringLiteral("other.MDB"));
            QVERIFY(QFile::copy(m_db, other));
            QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            {
                DbConnection conn;
                conn.setConnectionString(jetConnectionText(other));
                conn.open();
                conn.execute(QStringLiteral("CREATE TEMP TABLE first AS SELECT * FROM TExamData WHERE PatientID=98"));
                conn.execute(QStringLiteral("UPDATE first SET ID=ID+500000000, PatientID=1"));
                conn.execute(QStringLiteral("INSERT INTO TExamData SELECT * FROM first"));
            }
            prompt.dialogScripts.enqueue([other](QDialog &dialog) {
                static_cast<QFileDialog &>(dialog).selectFile(other);
                return int(QDialog::Accepted);
            });
            w->mnuOpen->trigger();
            QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("1"));
            m_db = other;
        };

        if (road == QStringLiteral("保存")) {
            change();
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        } else if (road == QStringLiteral("保存, 保存")) {
            change();
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QVERIFY(!w->bModified);
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        } else if (road == QStringLiteral("保存, real message box")) {
            // The boxes of the save as the program shows them, each answered
            // with its default button; the window turns active again after.
            change();
            int answered = 0;
            QTimer answerer;
            answerer.setInterval(20);
            connect(&answerer, &QTimer::timeout, [&answered] {
                if (auto *shownBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    shownBox->defaultButton()->click();
                    ++answered;
                }
            });
            answerer.start();
            setPromptHandler(nullptr);
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            setPromptHandler(&prompt);
            answerer.stop();
            QVERIFY(answered >= 1);
            backToEntry();
        } else if (road == QStringLiteral("保存, 表示／印刷, 終了")) {
            change();
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QTest::mouseClick(w->CmdChartDR, Qt::LeftButton);
            closeChart(false);
        } else if (road == QStringLiteral("患者番号, 表示／印刷, 終了")) {
            w->CmbOutNo->setFocus(Qt::MouseFocusReason);
            QTest::mouseClick(w->CmdChartDR, Qt::LeftButton);
            closeChart(false);
        } else if (road == QStringLiteral("表示／印刷, title bar")) {
            QTest::mouseClick(w->CmdChartDR, Qt::LeftButton);
            closeChart(true);
        } else if (road == QStringLiteral("98 typed, 表示／印刷, 終了")) {
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
            typeNumber(QStringLiteral("98"));
            QTest::mouseClick(w->CmdChartDR, Qt::LeftButton);
            QCOMPARE(ChartWindow()->CmbOutNo->currentText(), QStringLiteral("98"));
            closeChart(false);
        } else if (road.startsWith(QStringLiteral("cell clicked, 追加情報／ツール"))) {
            // The cursor comes back where the user put it.
            pick(w->CmbEntry, 2);
            QTest::mouseClick(typedCell(), Qt::LeftButton, {}, sitePoint(typedCell(), position(2)));
            QTest::mouseClick(w->CmdImport, Qt::LeftButton);
            closeTool(false);
        } else if (road.startsWith(QStringLiteral("examination picked, 追加情報／ツール"))) {
            // The examination on show comes back with the window, not the
            // patient's first one.
            pick(w->CmbEntry, 2);
            const QString onShow = w->CmbEntry->currentText();
            const QString date = w->TxtY->text() + w->TxtM->text() + w->TxtD->text();
            QTest::mouseClick(w->CmdImport, Qt::LeftButton);
            closeTool(road.endsWith(QStringLiteral("title bar")));
            QCOMPARE(w->CmbEntry->currentText(), onShow);
            QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), date);
        } else if (road.startsWith(QStringLiteral("追加情報／ツール"))) {
            QTest::mouseClick(w->CmdImport, Qt::LeftButton);
            closeTool(road.endsWith(QStringLiteral("title bar")));
        } else if (road == QStringLiteral("前へ")) {
            pick(w->CmbEntry, 1);
            QTest::mouseClick(w->CmdPrevStage, Qt::LeftButton);
        } else if (road == QStringLiteral("後へ")) {
            QTest::mouseClick(w->CmdNextStage, Qt::LeftButton);
        } else if (road == QStringLiteral("examination picked")) {
            pick(w->CmbEntry, 2);
        } else if (road == QStringLiteral("patient picked")) {
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        } else if (road == QStringLiteral("patient without examinations picked")) {
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 1));
        } else if (road.startsWith(QStringLiteral("98 on show, 98 typed"))) {
            // The number on show typed again and confirmed by a key.
            typeNumber(QStringLiteral("98"));
            QTest::keyClick(
                QApplication::focusWidget(), road.endsWith(QStringLiteral("Tab")) ? Qt::Key_Tab : Qt::Key_Return);
        } else if (road.startsWith(QStringLiteral("98 typed")) || road.startsWith(QStringLiteral("９８ typed"))) {
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
            typeNumber(road.left(2));
            if (road.endsWith(QStringLiteral("Tab")))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            else if (road.endsWith(QStringLiteral("Enter")))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(changed, Qt::LeftButton, {}, sitePoint(changed, 0));
        } else if (road.startsWith(QStringLiteral("x98"))) {
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
            prompt.shown.clear();
            typeNumber(QStringLiteral("x98"));
            if (road.endsWith(QStringLiteral("Tab")))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            else if (road.endsWith(QStringLiteral("Enter")))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(changed, Qt::LeftButton, {}, sitePoint(changed, 0));
            QCoreApplication::processEvents();
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().text, QStringLiteral("患者番号が範囲外です。再入力してください。"));
            QCOMPARE(w->CmbOutNo->lineEdit()->selectedText(), QStringLiteral("x98"));
        } else if (road.startsWith(QStringLiteral("unsaved"))) {
            if (road.contains(QStringLiteral("前へ")))
                pick(w->CmbEntry, 1);
            if (road.contains(QStringLiteral("再評価"))) // the second examination's stage
                pick(w->CmbStage, entryOf(w->CmbStage, 2));
            change();
            const QStringList answers = road.split(QStringLiteral(", "));
            for (const QString &answer : answers) {
                if (answer == QStringLiteral("Esc") || answer == QStringLiteral("×"))
                    prompt.answers << esc;
                else if (answer == QStringLiteral("はい"))
                    prompt.answers << vbYes;
                else if (answer == QStringLiteral("いいえ"))
                    prompt.answers << vbNo;
            }
            if (road.contains(QStringLiteral("patient picked"))) {
                pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
            } else if (road.contains(QStringLiteral("後へ"))) {
                QTest::mouseClick(w->CmdNextStage, Qt::LeftButton);
            } else if (road.contains(QStringLiteral("前へ"))) {
                QTest::mouseClick(w->CmdPrevStage, Qt::LeftButton);
            } else if (road.contains(QStringLiteral("検査データ追加"))) {
                QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
            } else if (road.contains(QStringLiteral("表示／印刷"))) {
                QTest::mouseClick(w->CmdChartDR, Qt::LeftButton);
                closeChart(road.endsWith(QStringLiteral("title bar")));
            } else if (road.contains(QStringLiteral("追加情報／ツール"))) {
                QTest::mouseClick(w->CmdImport, Qt::LeftButton);
                closeTool(!road.endsWith(QStringLiteral("入力画面に戻る")));
            } else if (road.contains(QStringLiteral("ファイル"))) {
                openFile();
            } else {
                pick(w->CmbEntry, 2);
            }
        } else if (road.startsWith(QStringLiteral("表示データ 削除"))) {
            pick(w->CmbEntry, 1);
            if (road.contains(QStringLiteral("Esc")))
                prompt.answers << esc << vbNo;
            else
                prompt.answers << vbYes;
            QTest::mouseClick(w->CmdDelExamData, Qt::LeftButton);
            QCOMPARE(w->CmbEntry->count(), road.contains(QStringLiteral("Esc")) ? 4 : 3);
        } else if (road == QStringLiteral("ファイル, 開く")) {
            openFile();
        } else if (road == QStringLiteral("検査データ追加")) {
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        } else if (road == QStringLiteral("検査データ追加, date typed")) {
            // Year, month and day typed on, as the focus moves through them.
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
            for (const QChar c : QStringLiteral("20270115"))
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), QStringLiteral("20270115"));
        } else if (road == QStringLiteral("検査データ追加, 検査日指定")) {
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
            prompt.dialogScripts.enqueue([](QDialog &dialog) {
                dialog.accept(); // today, as the calendar opens on it
                return 1;
            });
            QTest::mouseClick(w->CmdDate, Qt::LeftButton);
            QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), QStringLiteral("20240131"));
        } else if (road.startsWith(QStringLiteral("上書確認"))) {
            // A new examination at the date of the second one.
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
            typeInto(w->TxtY, QStringLiteral("2023"));
            typeInto(w->TxtM, QStringLiteral("07"));
            typeInto(w->TxtD, QStringLiteral("03"));
            w->CmbStage->setCurrentIndex(0);
            prompt.answers << esc << vbNo;
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(prompt.last().title, QStringLiteral("上書確認"));
        } else if (road.startsWith(QStringLiteral("検査日変更"))) {
            typeInto(w->TxtD, QStringLiteral("11"));
            prompt.answers << esc;
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(prompt.last().buttons(), int(vbYesNoCancel));
        } else if (road.startsWith(QStringLiteral("stage question"))) {
            // 再評価, held by the second examination.
            pick(w->CmbStage, entryOf(w->CmbStage, 2));
            change();
            prompt.answers << (road.endsWith(QStringLiteral("はい")) ? vbYes : vbNo);
            prompt.shown.clear();
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(prompt.shown.at(0).title, QStringLiteral("治療ステージ確認"));
            QCOMPARE(prompt.shown.at(0).defaultButton(), 1); // いいえ
        } else if (road.startsWith(QStringLiteral("date question"))) {
            // Added at a free date; the stage goes with it.
            change();
            typeInto(w->TxtD, QStringLiteral("11"));
            prompt.answers << vbNo << vbYes;
            prompt.shown.clear();
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(prompt.shown.at(0).title, QStringLiteral("確認"));
            QCOMPARE(prompt.shown.at(1).title, QStringLiteral("治療ステージ確認"));
            QCOMPARE(prompt.last().title, QStringLiteral("正常終了"));
        } else if (road.startsWith(QStringLiteral("required field"))) {
            // The day emptied: the save refuses, the year takes the keys.
            change();
            typeInto(w->TxtD, QString());
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(prompt.last().title, QStringLiteral("検査日エラー"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
            QCOMPARE(w->TxtY->selectedText(), QStringLiteral("2023"));
            typeInto(w->TxtD, QStringLiteral("10"));
        } else if (road == QStringLiteral("stage picked with the mouse")) {
            change();
            pickWithMouse(w->CmbStage, 0);
            QCOMPARE(w->CmbStage->currentIndex(), 0);
        } else if (road == QStringLiteral("検査日指定")) {
            change();
            QTest::mouseClick(w->CmdDate, Qt::LeftButton); // closed again: the date stays
        } else if (road.startsWith(QStringLiteral("ＭＴ解除"))) {
            prompt.answers << esc << vbNo;
            QTest::mouseClick(w->LblTh[0], Qt::LeftButton); // 18 is missing
            QCOMPARE(prompt.last().text, QStringLiteral("ＭＴ（欠損）を解除しますか。"));
            QCOMPARE(w->nToothStatus[0], qint16(0x8000));
        } else if (road.startsWith(QStringLiteral("１患者 削除"))) {
            prompt.answers << esc << vbNo;
            QTest::mouseClick(w->CmdDelPatient, Qt::LeftButton);
            QCOMPARE(w->CmbEntry->count(), 4);
        } else if (road.startsWith(QStringLiteral("title bar"))) {
            change();
            prompt.answers << esc << vbNo;
            QCloseEvent close;
            QCoreApplication::sendEvent(w->windowHandle(), &close);
            QCoreApplication::processEvents();
            QVERIFY(w->isVisible() && w->bModified);
        } else if (road.startsWith(QStringLiteral("終了"))) {
            change();
            prompt.answers << esc << vbNo << esc << vbNo;
            QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
            QCOMPARE(prompt.last().text, QStringLiteral("データのバックアップを実行しますか？"));
            QVERIFY(DFrmCompact::current()); // No: no backup, the compaction
            delete DFrmCompact::current();
        } else if (road.contains(QStringLiteral("6 5 4 3 2 1"))) {
            if (road.contains(QStringLiteral("チェック"))) {
                // The first place, 17's buccal distal site, emptied: the
                // save warns of it.
                const int seventeen = 1;
                QVERIFY(w->Th[seventeen]->Data(0, position(2)) != -1);
                QTest::keyClick(QApplication::focusWidget(), '.');
                QCOMPARE(w->Th[seventeen]->Data(0, position(2)), -1);
                typedOn6[SiteIndex(seventeen, 2)] = quint8(128);
            }
            change();
            const QString six = QStringLiteral("6 5 4 3 2 1");
            if (road.contains(QStringLiteral("real message box"))) {
                // The boxes as the program shows them, a warning answered
                // with its default button; the keys were typed before.
                QTimer answerer;
                answerer.setInterval(20);
                connect(&answerer, &QTimer::timeout, [] {
                    if (auto *shownBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                        shownBox->defaultButton()->click();
                });
                answerer.start();
                TypingPrompt::postKeys(w->windowHandle(), six);
                setPromptHandler(nullptr);
                QTest::mouseClick(w->CmdSave, Qt::LeftButton);
                setPromptHandler(&prompt);
                answerer.stop();
                backToEntry();
            } else {
                QStringList titles;
                {
                    TypingPrompt typing;
                    typing.typedInto = w->windowHandle();
                    if (road.contains(QStringLiteral("while it runs")))
                        TypingPrompt::postKeys(w->windowHandle(), six);
                    else if (road.contains(QStringLiteral("正常終了")))
                        typing.typedWhileUp.insert(QStringLiteral("正常終了"), six);
                    else
                        typing.typedWhileUp.insert(QStringLiteral("チェック"), six);
                    QTest::mouseClick(w->CmdSave, Qt::LeftButton);
                    for (const MessageBoxRequest &shownBox : typing.shown)
                        titles << shownBox.title;
                }
                setPromptHandler(&prompt);
                // The values answer no box: each stays until the user
                // answers it, and the values wait for the end of the save.
                QVERIFY2(titles.contains(QStringLiteral("正常終了")), qPrintable(titles.join(u',')));
                if (road.contains(QStringLiteral("チェック")))
                    QVERIFY2(titles.contains(QStringLiteral("チェック")), qPrintable(titles.join(u',')));
            }
            // 13 and 12, buccal distal, centre, mesial: 6 to 1.
            QTRY_COMPARE(w->Th[6]->Data(0, position(0)), 1);
            for (int i = 0; i < 6; ++i) {
                const int tooth = 5 + i / 3;
                const int m = buccal.at(i % 3);
                QCOMPARE(w->Th[tooth]->Data(0, position(m)), 6 - i);
                typedOn6[SiteIndex(tooth, m)] = quint8(6 - i);
            }
        } else if (road.startsWith(QStringLiteral("Enter out of"))) {
            change();
            QWidget *next = nullptr;
            if (road.endsWith(QStringLiteral("治療ステージ"))) {
                QTest::mouseClick(w->CmbStage, Qt::LeftButton);
                QAbstractItemView *view = w->CmbStage->view();
                QTRY_VERIFY(view->isVisible());
                QTest::keyClick(view, Qt::Key_Escape);
                QTRY_VERIFY(!view->isVisible());
                w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w));
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbStage));
                QTest::keyClick(w->CmbStage, Qt::Key_Down);
                QTest::keyClick(w->CmbStage, Qt::Key_Up);
                next = w->CmdPrevStage;
                QTest::keyClick(w->CmbStage, Qt::Key_Return);
            } else {
                QLineEdit *field = road.endsWith(QStringLiteral("申請者氏名")) ? w->TxtAppName : w->TxtD;
                QTest::mouseClick(field, Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
                next = field == w->TxtD ? static_cast<QWidget *>(w->CmdDate) : static_cast<QWidget *>(w->CmdFile);
                QTest::keyClick(field, Qt::Key_Return);
            }
            QCOMPARE(QApplication::focusWidget(), next);
        } else if (road.startsWith(QStringLiteral("stage list opened"))) {
            change();
            QTest::mouseClick(w->CmbStage, Qt::LeftButton);
            QAbstractItemView *view = w->CmbStage->view();
            QTRY_VERIFY(view->isVisible());
            if (road.endsWith(QStringLiteral("picked by keyboard"))) {
                QTest::keyClick(view, Qt::Key_Down);
                QTest::keyClick(view, Qt::Key_Up);
                QTest::keyClick(view, Qt::Key_Return);
                QTRY_VERIFY(!view->isVisible());
                w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w));
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbStage));
            } else {
                // As the window system delivers it while the list holds the
                // mouse: to the list's window, outside it.
                ToothButton *cell = w->Th[5];
                QWidget *popup = view->window();
                const QPoint global = cell->mapToGlobal(sitePoint(cell, position(2)));
                QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {}, popup->mapFromGlobal(global));
                QTRY_VERIFY(!view->isVisible());
                w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w));
                QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cell));
            }
        } else if (road.startsWith(QStringLiteral("検査データ追加, 治療ステージ clicked"))) {
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
            if (road.endsWith(QStringLiteral("inactive after the message"))) {
                DeactivatingPrompt deactivating(true);
                setPromptHandler(&deactivating);
                QTest::mouseClick(w->CmbStage, Qt::LeftButton);
                setPromptHandler(&prompt);
                QCOMPARE(deactivating.last().title, QStringLiteral("検査日エラー"));
                w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w));
            } else {
                QTest::mouseClick(w->CmbStage, Qt::LeftButton);
                QCOMPARE(prompt.last().title, QStringLiteral("検査日エラー"));
            }
            QCoreApplication::processEvents();
            QVERIFY(!w->CmbStage->view()->isVisible());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
        } else if (offer) {
            QTRY_COMPARE(storedClinicName(), QStringLiteral("1"));
            QCOMPARE(prompt.last().title, QStringLiteral("インポート確認"));
        } else {
            QFAIL("unknown road");
        }
        QCoreApplication::processEvents();
        QCOMPARE(prompt.escapesRefused, escapes);
        QCOMPARE(gPatientId, patient);
        if (kept >= 0) {
            // What the road did with the values typed before it.
            const StoredExam typed = readStoredExam(memberDb, 98, typedOn);
            for (const int m : buccal) {
                const quint8 expected = kept == 1 ? quint8(1) : typedBefore.rows.at(0)[SiteIndex(4, m)];
                QCOMPARE(typed.rows.at(0)[SiteIndex(4, m)], expected);
            }
        }
        if (lands == QStringLiteral("none"))
            return;

        // The keys, as the user goes on typing.
        QVERIFY(QApplication::activeWindow() == w);
        const QString date = w->TxtY->text() + QLatin1Char('/') + w->TxtM->text() + QLatin1Char('/') + w->TxtD->text();
        const QString number = w->CmbOutNo->currentText();
        if (!shows.isEmpty())
            QCOMPARE(date, shows);
        ToothButton *nineCell = nine >= 0 ? w->Th[nine] : nullptr;
        const QList<qint32> before = nineCell
            ? QList<qint32> {nineCell->Data(0, position(2)), nineCell->Data(0, position(1))}
            : QList<qint32>();
        prompt.shown.clear();
        for (const QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());

        if (lands != QStringLiteral("grid")) {
            auto *box = w->findChild<QWidget *>(lands);
            QCOMPARE(QApplication::focusWidget(), box);
            const QString text = lands == QStringLiteral("CmbOutNo") ? w->CmbOutNo->currentText()
                                                                     : static_cast<QLineEdit *>(box)->text();
            QCOMPARE(text, keys);
            QCOMPARE(prompt.shown.size(), 0);
            return;
        }
        QCOMPARE(w->nCurrentRow, qint16(0));
        QVERIFY(before != (QList<qint32> {9, 8}));
        QCOMPARE(nineCell->Data(0, position(2)), 9);
        QCOMPARE(nineCell->Data(0, position(1)), 8);
        if (ones) {
            for (const int m : buccal)
                QCOMPARE(typedCell()->Data(0, position(m)), 1);
        }
        QCOMPARE(w->TxtY->text() + QLatin1Char('/') + w->TxtM->text() + QLatin1Char('/') + w->TxtD->text(), date);
        QCOMPARE(w->CmbOutNo->currentText(), number);
        QCOMPARE(prompt.shown.size(), 0);

        // Saved where they were typed, at the date on show, with no question
        // but the stage one a refused stage asks again.
        if (road.startsWith(QStringLiteral("stage question")))
            prompt.answers << vbYes;
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QStringList titles;
        for (const MessageBoxRequest &shownBox : prompt.shown)
            titles << shownBox.title;
        QVERIFY2(!titles.contains(QStringLiteral("確認")) && !titles.contains(QStringLiteral("上書確認")),
            qPrintable(titles.join(u',')));
        QCOMPARE(titles.last(), QStringLiteral("正常終了"));
        const StoredExam stored = readStoredExam(m_db, patient, QDate::fromString(date, QStringLiteral("yyyy/MM/dd")));
        QCOMPARE(int(stored.rows.size()), 6);
        // Every other site as it was stored before: nothing typed landed
        // anywhere else.
        ExamValues expected {};
        const StoredExam &base = storedBefore.rows.count(0) ? storedBefore : typedBefore;
        const bool known = base.rows.count(0) && m_db == memberDb;
        if (known)
            expected = base.rows.at(0);
        if (ones) {
            for (const int m : buccal)
                expected[SiteIndex(4, m)] = 1;
        }
        for (const auto &[site, value] : typedOn6)
            expected[site] = value;
        expected[SiteIndex(nine, 2)] = 9;
        expected[SiteIndex(nine, 1)] = 8;
        if (known) {
            QCOMPARE(stored.rows.at(0), expected);
        } else {
            QCOMPARE(stored.rows.at(0)[SiteIndex(nine, 2)], quint8(9));
            QCOMPARE(stored.rows.at(0)[SiteIndex(nine, 1)], quint8(8));
        }
    }

    // A new examination or another patient shows no cursor mark of the
    // examination shown before: the PPD row's cursor is the only one marked.
    void cursorMarksAfterLoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("検査データ追加") << QStringLiteral("検査データ追加");
        QTest::newRow("patient picked") << QStringLiteral("patient picked");
    }
    void cursorMarksAfterLoad()
    {
        QFETCH(QString, road);
        DFrmInput *w = openSample(1);
        // The cursor to 47 in the furcation row, by its label.
        const int furcation47 = 2 * 32 + 17;
        QTest::mouseClick(w->LblTh[furcation47], Qt::LeftButton);
        QCOMPARE(w->nCurrentRow, qint16(2));
        QVERIFY(w->Th[furcation47]->FocusItem() >= 0);
        if (road == QStringLiteral("検査データ追加"))
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        else
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        QCOMPARE(w->nCurrentRow, qint16(0));
        const int marked = gToothPosition[0]->nNowTooth;
        for (int i = 0; i < 128; ++i) {
            if (i != marked)
                QVERIFY2(w->Th[i]->FocusItem() < 0, qPrintable(w->Th[i]->objectName()));
        }
        QVERIFY(w->Th[marked]->FocusItem() >= 0);
    }

    // The questions whose はい replaces a stored examination or drops what
    // was typed take いいえ on Enter, as the program shows them: Enter is
    // also the grid's key to the next site.
    void enterOnQuestionTakesNo_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("上書確認") << QStringLiteral("上書確認");
        QTest::newRow("title bar close") << QStringLiteral("確認");
    }
    void enterOnQuestionTakesNo()
    {
        QFETCH(QString, question);
        DFrmInput *w = openSample(1);
        const QPointer<DFrmInput> window = w;
        const QStringList before = storedPatient(m_db, 98);
        QStringList asked;
        QTimer enter;
        enter.setInterval(20);
        connect(&enter, &QTimer::timeout, [&asked] {
            if (auto *shownBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked << shownBox->windowTitle();
                QTest::keyClick(shownBox, Qt::Key_Return);
            }
        });
        if (question == QStringLiteral("上書確認")) {
            // A new examination typed at the date of the second one.
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
            typeInto(w->TxtY, QStringLiteral("2023"));
            typeInto(w->TxtM, QStringLiteral("07"));
            typeInto(w->TxtD, QStringLiteral("03"));
            w->CmbStage->setCurrentIndex(0);
            QTest::mouseClick(w->Th[4], Qt::LeftButton, {}, sitePoint(w->Th[4], 0));
            QTest::keyClick(QApplication::focusWidget(), '5');
            enter.start();
            setPromptHandler(nullptr);
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        } else {
            QTest::mouseClick(w->Th[4], Qt::LeftButton, {}, sitePoint(w->Th[4], 0));
            QTest::keyClick(QApplication::focusWidget(), '5');
            enter.start();
            setPromptHandler(nullptr);
            QCloseEvent close;
            QCoreApplication::sendEvent(w->windowHandle(), &close);
            QCoreApplication::processEvents();
        }
        setPromptHandler(m_prompt.get());
        enter.stop();
        QCOMPARE(asked, QStringList {question});
        QVERIFY(window && window->isVisible());
        QVERIFY(window->bModified);
        QCOMPARE(window->Th[4]->Data(0, SiteCellPosition(ToothQuadrant(4), 2)), 5);
        QCOMPARE(storedPatient(m_db, 98), before);
    }

    // Values typed on while the overwrite question is up are held for the
    // grid; its いいえ sends the keys to the year, where they would replace
    // the year typed: they are dropped there, and nothing else changes.
    void keysHeldByQuestionStayOutOfTheDate()
    {
        DFrmInput *w = openSample(1);
        const QStringList before = storedPatient(m_db, 98);
        QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        typeInto(w->TxtY, QStringLiteral("2023"));
        typeInto(w->TxtM, QStringLiteral("07"));
        typeInto(w->TxtD, QStringLiteral("03"));
        w->CmbStage->setCurrentIndex(0);
        const int position = SiteCellPosition(ToothQuadrant(4), 2);
        QTest::mouseClick(w->Th[4], Qt::LeftButton, {}, sitePoint(w->Th[4], 0));
        QTest::keyClick(QApplication::focusWidget(), '5');
        {
            TypingPrompt typing;
            typing.typedInto = w->windowHandle();
            typing.typedWhileUp.insert(QStringLiteral("上書確認"), QStringLiteral("7 7"));
            typing.answers << vbNo;
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(typing.last().title, QStringLiteral("上書確認"));
        }
        setPromptHandler(m_prompt.get());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
        QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), QStringLiteral("20230703"));
        QCOMPARE(w->Th[4]->Data(0, position), 5);
        // 14's buccal centre, next in the order, took none of them.
        QCOMPARE(w->Th[4]->Data(0, SiteCellPosition(ToothQuadrant(4), 1)), -1);
        QCOMPARE(storedPatient(m_db, 98), before);
    }

    // ---- A message box over the window -------------------------------------------------------

    // The window system's close of the window with a value unsaved asks
    // first. While the question is up it is the program's one window: the
    // closes the window system sends meanwhile (× again, the window
    // manager's close) close nothing, Alt+F4 on the question (the window
    // manager closes the active window) does not answer it, and いいえ
    // leaves the window with the value typed, which 保存 then stores.
    void closeQuestionOutlastsMoreCloses_data()
    {
        QTest::addColumn<int>("closes"); // of the entry window, while the question is up
        QTest::addColumn<bool>("altF4"); // on the question first
        QTest::newRow("second close") << 1 << false;
        QTest::newRow("third close") << 2 << false;
        QTest::newRow("Alt+F4 on the question, second close") << 1 << true;
        QTest::newRow("Alt+F4 on the question, third close") << 2 << true;
    }
    void closeQuestionOutlastsMoreCloses()
    {
        QFETCH(int, closes);
        QFETCH(bool, altF4);
        const QPointer<DFrmInput> w = openSample(1);
        const QDate examDate(2023, 4, 10);
        QCOMPARE(w->CmbEntry->currentText().left(10), examDate.toString(QStringLiteral("yyyy/MM/dd")));
        // A depth other than the stored one, typed at 14's buccal distal site.
        const int position = SiteCellPosition(ToothQuadrant(4), 2);
        const int site = SiteIndex(4, 2);
        const char depth = readStoredExam(m_db, 98, examDate).rows.at(0)[site] == 7 ? '6' : '7';
        clickThroughWindow(w->Th[4], sitePoint(w->Th[4], position));
        typeThroughWindow(w->windowHandle(), QString(QLatin1Char(depth)));
        QCOMPARE(w->Th[4]->Data(0, position), depth - '0');
        QVERIFY(w->bModified);
        const QStringList before = storedPatient(m_db, 98);

        // The closes that reach the window or the question while it is up.
        int closesReached = -1;
        int closesReachedBox = -1;
        bool questionStayed = true;
        bool windowStayed = true;
        BoxUser user([&](QMessageBox *box, int order, int turn) {
            if (order > 0) {
                box->buttons().constLast()->click();
                return;
            }
            auto stays = [&] {
                questionStayed = questionStayed && QApplication::activeModalWidget() == box && box->isVisible();
                windowStayed = windowStayed && w && w->isVisible() && w->windowHandle()->handle();
            };
            if (turn == 0) {
                const EventsReaching windowCloses(w, {QEvent::Close});
                const EventsReaching boxCloses(box, {QEvent::Close});
                if (altF4) {
                    QTest::keyClick(box->windowHandle(), Qt::Key_F4, Qt::AltModifier);
                    closeByWindowSystem(box->windowHandle());
                    stays();
                }
                for (int i = 0; i < closes; ++i) {
                    closeByWindowSystem(w->windowHandle());
                    stays();
                }
                closesReached = windowCloses.count;
                closesReachedBox = boxCloses.count;
                return;
            }
            stays();
            answerBox(box, QMessageBox::No);
        });
        setPromptHandler(nullptr);
        auto promptBack = qScopeGuard([&] { setPromptHandler(m_prompt.get()); });
        closeByWindowSystem(w->windowHandle());
        promptBack.dismiss();
        setPromptHandler(m_prompt.get());

        QVERIFY(!user.timedOut);
        QCOMPARE(user.titles, QStringList {QStringLiteral("確認")});
        QCOMPARE(user.texts.constFirst().trimmed(),
            QStringLiteral("データが保存されていません。終了してもよろしいですか？"));
        // The window system's closes of the window are dropped; the one of
        // the question reaches it, and it takes no answer from it.
        QCOMPARE(closesReached, 0);
        QCOMPARE(closesReachedBox > 0, altF4);
        QVERIFY(questionStayed);
        QVERIFY(windowStayed);
        QVERIFY(w && w->isVisible() && w->windowHandle()->handle());
        QVERIFY(w->bModified);
        QCOMPARE(w->Th[4]->Data(0, position), depth - '0');
        QCOMPARE(storedPatient(m_db, 98), before);

        // The value typed is saved.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        clickThroughWindow(w->CmdSave);
        QCOMPARE(m_prompt->last().title, QStringLiteral("正常終了"));
        QCOMPARE(readStoredExam(m_db, 98, examDate).rows.at(0)[site], quint8(depth - '0'));
    }

    // While a message box is up, it alone takes input: a click or a double
    // click on the window behind (on a cell, on 保存) and a turn of the
    // wheel over it reach nothing there. No cell takes the cursor, no button
    // runs, no second box comes, the box stays the active one and the file
    // stays as it was until the box is answered; after it, the values go on
    // where the user typed last.
    void nothingBehindActsUnderABox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("act");
        const QStringList boxes
            = {QStringLiteral("正常終了"), QStringLiteral("上書確認"), QStringLiteral("close question")};
        const QStringList acts = {QStringLiteral("click on a cell"), QStringLiteral("double click on a cell"),
            QStringLiteral("click on 保存"), QStringLiteral("double click on 保存"),
            QStringLiteral("wheel over a cell")};
        for (const QString &box : boxes) {
            for (const QString &act : acts)
                QTest::newRow(qPrintable(box + QStringLiteral(", ") + act)) << box << act;
        }
    }
    void nothingBehindActsUnderABox()
    {
        QFETCH(QString, box);
        QFETCH(QString, act);
        const bool notice = box == QStringLiteral("正常終了");
        const bool overwrite = box == QStringLiteral("上書確認");
        const QPointer<DFrmInput> w = openSample(1);
        const QDate examDate(2023, 4, 10);
        const int q = ToothQuadrant(4);
        auto position = [q](int m) { return SiteCellPosition(q, m); };
        if (overwrite) {
            // A new examination at the date of the second one.
            clickThroughWindow(w->CmdAdd);
            typeInto(w->TxtY, QStringLiteral("2023"));
            typeInto(w->TxtM, QStringLiteral("07"));
            typeInto(w->TxtD, QStringLiteral("03"));
            w->CmbStage->setCurrentIndex(0);
        }
        // A depth at 14's buccal distal site.
        clickThroughWindow(w->Th[4], sitePoint(w->Th[4], position(2)));
        typeThroughWindow(w->windowHandle(), QStringLiteral("5"));
        QCOMPARE(w->Th[4]->Data(0, position(2)), 5);
        QVERIFY(w->bModified);
        // The clicks aim at 14 in the mobility row, which no cursor marks.
        const QPointer<ToothButton> aimed = w->Th[32 + 4];
        QVERIFY(aimed->FocusItem() < 0);
        const qint32 aimedValue = aimed->Data(0, 0);
        const QString examOnShow = w->CmbEntry->currentText();
        const QStringList before = storedPatient(m_db, 98);
        // 保存's handler runs first: the count goes up once a save is over.
        QObject counting;
        int saves = 0;
        connect(w->CmdSave, &QAbstractButton::clicked, &counting, [&saves] { ++saves; });

        QStringList fileAtBox;
        QStringList fileBeforeAnswer;
        int savesAtBox = -1;
        int savesBeforeAnswer = -1;
        int reached = -1;
        bool stayed = false;
        bool aimedMarked = true;
        bool aimedFocused = true;
        bool saveDown = true;
        std::unique_ptr<EventsReaching> input;
        BoxUser user([&](QMessageBox *shownBox, int order, int turn) {
            if (order > 0) {
                // A second box is a fault: let it go without a change.
                QAbstractButton *no = shownBox->button(QMessageBox::No);
                (no ? no : shownBox->buttons().constLast())->click();
                return;
            }
            if (turn == 0) {
                fileAtBox = storedPatient(m_db, 98);
                savesAtBox = saves;
                input = pointerInputReaching(w);
                if (act == QStringLiteral("click on a cell"))
                    clickThroughWindow(aimed);
                else if (act == QStringLiteral("double click on a cell"))
                    doubleClickThroughWindow(aimed);
                else if (act == QStringLiteral("click on 保存"))
                    clickThroughWindow(w->CmdSave);
                else if (act == QStringLiteral("double click on 保存"))
                    doubleClickThroughWindow(w->CmdSave);
                else
                    wheelThroughWindow(aimed);
                return;
            }
            stayed = QApplication::activeModalWidget() == shownBox && shownBox->isVisible();
            reached = input->count;
            input.reset();
            aimedMarked = !aimed || aimed->FocusItem() >= 0;
            aimedFocused = !w || w->focusWidget() == aimed;
            saveDown = !w || w->CmdSave->isDown();
            savesBeforeAnswer = saves;
            fileBeforeAnswer = storedPatient(m_db, 98);
            answerBox(shownBox, notice ? QMessageBox::Ok : QMessageBox::No);
        });
        setPromptHandler(nullptr);
        auto promptBack = qScopeGuard([&] { setPromptHandler(m_prompt.get()); });
        if (box == QStringLiteral("close question"))
            closeByWindowSystem(w->windowHandle());
        else
            clickThroughWindow(w->CmdSave);
        promptBack.dismiss();
        setPromptHandler(m_prompt.get());

        QVERIFY(!user.timedOut);
        QCOMPARE(user.titles, QStringList {box == QStringLiteral("close question") ? QStringLiteral("確認") : box});
        QVERIFY(stayed);
        QCOMPARE(reached, 0);
        QCOMPARE(savesBeforeAnswer, savesAtBox);
        QVERIFY(!saveDown);
        QVERIFY(!aimedMarked);
        QVERIFY(!aimedFocused);
        QCOMPARE(fileBeforeAnswer, fileAtBox);
        QVERIFY(w && w->isVisible());
        QCOMPARE(saves, box == QStringLiteral("close question") ? 0 : 1);
        QCOMPARE(aimed->FocusItem(), -1);
        QCOMPARE(aimed->Data(0, 0), aimedValue);
        QCOMPARE(w->CmbEntry->currentText(), examOnShow);
        if (!notice)
            QCOMPARE(storedPatient(m_db, 98), before);

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
        if (overwrite) {
            // いいえ：検査日入力に戻る
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
            return;
        }
        // The next value goes on at 14's buccal centre; the file then holds
        // what the window shows.
        typeThroughWindow(w->windowHandle(), QStringLiteral("9"));
        QCOMPARE(w->Th[4]->Data(0, position(1)), 9);
        QCOMPARE(aimed->Data(0, 0), aimedValue);
        clickThroughWindow(w->CmdSave);
        QCOMPARE(m_prompt->last().title, QStringLiteral("正常終了"));
        checkCellsShow(w, readStoredExam(m_db, 98, examDate));
    }

    // Values typed on as 保存 is clicked go through the real boxes of the
    // save: each stands on its own site, in the order the template sets
    // after the last value typed (13 and 12, buccal distal, centre, mesial),
    // or none of them was entered; none is lost between sites, no value
    // typed before changes, and the next values follow them (or take their
    // place). The keys come in the same turn of the event loop as the click,
    // one by one across the save, or straight on after はい to the question
    // that 表示／印刷 asks; the loop is slowed by busy work or a stalled paint.
    void typeAheadThroughRealBoxes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("spread"); // one key a tick, from the click on
        QTest::addColumn<QString>("slow"); // what slows the event loop while the keys come
        const QString save = QStringLiteral("保存");
        const QString chart = QStringLiteral("表示／印刷, はい");
        const QString none;
        const QString busy = QStringLiteral("busy loop");
        const QString paint = QStringLiteral("stalled paint");
        QTest::newRow("保存, keys in the click's turn") << save << false << none;
        QTest::newRow("保存, keys in the click's turn, busy loop") << save << false << busy;
        QTest::newRow("保存, keys in the click's turn, stalled paint") << save << false << paint;
        QTest::newRow("保存, one key a tick") << save << true << none;
        QTest::newRow("保存, one key a tick, busy loop") << save << true << busy;
        QTest::newRow("保存, one key a tick, stalled paint") << save << true << paint;
        QTest::newRow("表示／印刷, はい, keys typed straight on") << chart << false << none;
        QTest::newRow("表示／印刷, はい, keys typed straight on, busy loop") << chart << false << busy;
    }
    void typeAheadThroughRealBoxes()
    {
        QFETCH(QString, road);
        QFETCH(bool, spread);
        QFETCH(QString, slow);
        const bool chart = road.startsWith(QStringLiteral("表示／印刷"));
        gPatientAdd = std::make_unique<CPatientAdd>();
        DFrmInput::showChartWindow = ShowChartWindow;
        QPointer<DFrmInput> w = openSample(1);
        const QDate examDate(2023, 4, 10);
        const int q = ToothQuadrant(4);
        auto position = [q](int m) { return SiteCellPosition(q, m); };
        const QList<int> buccal = {2, 1, 0}; // distal, centre, mesial
        // "1 1 1" from 14's buccal distal site on.
        clickThroughWindow(w->Th[4], sitePoint(w->Th[4], position(2)));
        typeThroughWindow(w->windowHandle(), QStringLiteral("1 1 1"));
        for (const int m : buccal)
            QCOMPARE(w->Th[4]->Data(0, position(m)), 1);
        QVERIFY(w->bModified);
        const QList<QList<qint32>> before = gridValues(w);
        // Where the next values go, in order: 13 and 12, then 11.
        QList<std::pair<int, int>> order;
        for (const int tooth : {5, 6, 7}) {
            for (const int m : buccal)
                order.append({tooth, position(m)});
        }
        auto shownAt = [&](int i) { return w->Th[order.at(i).first]->Data(0, order.at(i).second); };
        const QString six = QStringLiteral("6 5 4 3 2 1");

        // The keys, as the window system hands them to the entry window.
        QString toType;
        QTimer typist;
        typist.setInterval(15);
        connect(&typist, &QTimer::timeout, [&] {
            if (toType.isEmpty() || !w) {
                typist.stop();
                return;
            }
            // To the window that has the focus: the box while it is up. The
            // display still sends a key to the window a box has just
            // blocked, before the box has the focus: it comes posted, past
            // the modality check that would drop it.
            QWindow *focus = QGuiApplication::focusWindow();
            if (!focus)
                focus = w->windowHandle();
            const QWindow *modal = QGuiApplication::modalWindow();
            if (modal && focus != modal)
                TypingPrompt::postKeys(focus, toType.left(1));
            else
                QTest::keyClick(focus, toType.at(0).toLatin1());
            toType.remove(0, 1);
        });
        auto type = [&] {
            if (spread) {
                toType = six;
                typist.start();
            } else {
                TypingPrompt::postKeys(w->windowHandle(), six);
            }
        };
        auto busyFor30ms = [] {
            QElapsedTimer elapsed;
            elapsed.start();
            while (elapsed.elapsed() < 30) { }
        };
        QTimer busy;
        busy.setInterval(1);
        connect(&busy, &QTimer::timeout, busyFor30ms);
        StalledPaint stall(w, busyFor30ms);
        if (slow == QStringLiteral("busy loop"))
            busy.start();
        else if (slow == QStringLiteral("stalled paint"))
            stall.start();

        // The save's question taken with はい, its notice left to the keys
        // for a moment, then read and closed.
        BoxUser user([&](QMessageBox *box, int, int turn) {
            if (box->windowTitle() == QStringLiteral("確認")) {
                answerBox(box, QMessageBox::Yes);
                type();
            } else if (turn >= 3) {
                clickThroughWindow(box->defaultButton());
            }
        });
        setPromptHandler(nullptr);
        auto promptBack = qScopeGuard([&] { setPromptHandler(m_prompt.get()); });
        if (chart) {
            clickThroughWindow(w->CmdChartDR);
        } else {
            type();
            clickThroughWindow(w->CmdSave);
        }
        QTRY_VERIFY(!typist.isActive());
        QVERIFY(!user.timedOut);
        promptBack.dismiss();
        setPromptHandler(m_prompt.get());
        busy.stop();
        stall.stop();
        QStringList expectedTitles {QStringLiteral("正常終了")};
        if (chart)
            expectedTitles.prepend(QStringLiteral("確認"));
        QCOMPARE(user.titles, expectedTitles);
        // The "1 1 1" is stored.
        for (const int m : buccal)
            QCOMPARE(readStoredExam(m_db, 98, examDate).rows.at(0)[SiteIndex(4, m)], quint8(1));
        if (chart) {
            QPointer<DFrmChartDR> shownChart = ChartWindow();
            QVERIFY(shownChart && shownChart->isVisible());
            clickThroughWindow(shownChart->BtnEnd);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTRY_VERIFY(!shownChart || !shownChart->isVisible());
        }
        QVERIFY(w && w->isVisible());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        // "9 8" typed on: after the six, or in their place.
        const QList<qint32> nineEight = {9, 8};
        QVERIFY(QList<qint32>({shownAt(0), shownAt(1)}) != nineEight);
        QVERIFY(QList<qint32>({shownAt(6), shownAt(7)}) != nineEight);
        typeThroughWindow(w->windowHandle(), QStringLiteral("9 8"));
        QTRY_VERIFY(QList<qint32>({shownAt(0), shownAt(1)}) == nineEight
            || QList<qint32>({shownAt(6), shownAt(7)}) == nineEight);
        const bool entered = shownAt(0) == 6;
        qInfo("the six values were %s", entered ? "entered" : "not entered");
        QList<QList<qint32>> expected = before;
        auto expect = [&](int i, qint32 value) { expected[order.at(i).first][order.at(i).second] = value; };
        if (entered) {
            for (int i = 0; i < 6; ++i)
                expect(i, 6 - i);
            expect(6, 9);
            expect(7, 8);
        } else {
            expect(0, 9);
            expect(1, 8);
        }
        QCOMPARE(gridValues(w), expected);

        // The next save stores what the window shows.
        clickThroughWindow(w->CmdSave);
        QCOMPARE(m_prompt->last().title, QStringLiteral("正常終了"));
        checkCellsShow(w, readStoredExam(m_db, 98, examDate));
    }

    // Values typed while a question is up are kept for the grid; where its
    // answer sends the keys to the year (上書確認's いいえ, the date
    // question's キャンセル: back to the date) they would replace the date
    // typed, so they are dropped: the date, the grid and the file stay.
    // Typed on the box or sent by the window system to the window behind.
    void keysKeptByRealQuestionStayOutOfTheDate_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("onBox");
        QTest::newRow("上書確認, いいえ, typed on the box") << QStringLiteral("上書確認") << true;
        QTest::newRow("上書確認, いいえ, sent to the window behind") << QStringLiteral("上書確認") << false;
        QTest::newRow("検査日変更, キャンセル, typed on the box") << QStringLiteral("確認") << true;
        QTest::newRow("検査日変更, キャンセル, sent to the window behind") << QStringLiteral("確認") << false;
    }
    void keysKeptByRealQuestionStayOutOfTheDate()
    {
        QFETCH(QString, question);
        QFETCH(bool, onBox);
        const bool overwrite = question == QStringLiteral("上書確認");
        const QPointer<DFrmInput> w = openSample(1);
        if (overwrite) {
            // A new examination at the date of the second one.
            clickThroughWindow(w->CmdAdd);
            typeInto(w->TxtY, QStringLiteral("2023"));
            typeInto(w->TxtM, QStringLiteral("07"));
            typeInto(w->TxtD, QStringLiteral("03"));
            w->CmbStage->setCurrentIndex(0);
        }
        const int position = SiteCellPosition(ToothQuadrant(4), 2);
        clickThroughWindow(w->Th[4], sitePoint(w->Th[4], position));
        typeThroughWindow(w->windowHandle(), QStringLiteral("5"));
        QCOMPARE(w->Th[4]->Data(0, position), 5);
        if (!overwrite) // the examination moved to a free day
            typeInto(w->TxtD, QStringLiteral("11"));
        const QString date = overwrite ? QStringLiteral("20230703") : QStringLiteral("20230411");
        QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), date);
        const QList<QList<qint32>> grid = gridValues(w);
        const QStringList before = storedPatient(m_db, 98);

        bool stayed = false;
        BoxUser user([&](QMessageBox *box, int, int turn) {
            if (turn == 0) {
                if (onBox) {
                    typeThroughWindow(box->windowHandle(), QStringLiteral("7 7"));
                } else {
                    TypingPrompt::postKeys(w->windowHandle(), QStringLiteral("7 7"));
                    QCoreApplication::processEvents();
                }
                return;
            }
            stayed = QApplication::activeModalWidget() == box && box->isVisible();
            answerBox(box, overwrite ? QMessageBox::No : QMessageBox::Cancel);
        });
        setPromptHandler(nullptr);
        auto promptBack = qScopeGuard([&] { setPromptHandler(m_prompt.get()); });
        clickThroughWindow(w->CmdSave);
        promptBack.dismiss();
        setPromptHandler(m_prompt.get());

        QVERIFY(!user.timedOut);
        QCOMPARE(user.titles, QStringList {question});
        // A value key answers no question.
        QVERIFY(stayed);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
        // The kept keys have their turn as soon as the save is over; none of
        // them may land, in the date or in the grid.
        QTest::qWait(100);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
        QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), date);
        QCOMPARE(gridValues(w), grid);
        QCOMPARE(storedPatient(m_db, 98), before);
    }

    // ---- Picture ------------------------------------------------------------------------------

    void screenshot()
    {
        DFrmInput *w = openSample(1);
        QVERIFY(w->CursorMoveTo(0, 9, 4));
        w->resize(w->sizeHint());
        QCoreApplication::processEvents();
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/DFrmInput.png");
        QVERIFY(w->grab().save(path));
        qInfo("entry window picture: %s", qPrintable(path));
    }
};

QTEST_MAIN(tst_DFrmInput)
#include "tst_DFrmInput.moc"
