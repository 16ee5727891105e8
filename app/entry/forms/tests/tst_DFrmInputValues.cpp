/*
 * Drives the examination entry window with simulated keys and clicks, then compares cells, cursor,
 * colours, prompts and stored records with what the entry rules demand. A case opens the window on
 * a temporary member database, with clock, sound output and message boxes replaced by fakes, and
 * takes its expected cursor order from a separate cursor given the same settings. The grid is
 * addressed as row * 32 + tooth, with rows 0 to 3 for PPD, mobility, furcation and PCR. Much of
 * the checking turns on one rule: a value leaves the cursor on its place with an advance pending,
 * and the next value carries the move out first. The window, the cursors and the exam buffers are
 * reached through globals, so setup must build them before the window opens and teardown must
 * close the window before releasing them.
 */
#include "ADODBMain.h"
#include "CExamData.h"
#include "Color.h"
#include "ColorfulButton.h"
#include "DFrmInput.h"
#include "EntryWindowTesting.h"
#include "DFrmMsgBoxBui.h"
#include "DFrmPlayWave.h"
#include "DVMain.h"
#include "EntryState.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FakeSound.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "State.h"
#include "TestProgramFolder.h"
#include "ToothButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace platform;

namespace {

// Used twice in the setup, for the member whose database is placed and inside the database file's
// own name, so both follow from a change here.
const QString kMember = QStringLiteral("123456");

using Step = std::pair<int, int>; // tooth index, cell position
using Steps = QList<Step>;

// Reads the colour set in the palette, not painted pixels, so a label can be checked without a
// repaint. The result is in toVbColor's number form, the same form as the constants it is compared
// with.
quint32 background(const QWidget *widget)
{
    return toVbColor(widget->palette().color(QPalette::Window));
}

// Expected label colour of a tooth that does not carry the cursor; the cursor's own label is
// expected to be 0x00FF00 instead. The tests of order decide when several bits are set: 0xA000 has
// both 0x8000 and 0x2000 and gives 0x80FFFF, because 0x2000 is asked first. A word with none of
// the four bits, such as 0x0400, gives white.
quint32 statusColor(quint16 word)
{
    if (word & 0x2000)
        return 0x80FFFF;
    if (word & 0x4000)
        return 0xC0C0FF;
    if (word & 0x1000)
        return 0xE080E0;
    if (word & 0x8000)
        return 0xFF8080;
    return 0xFFFFFF;
}

// The order a row's cursor walks with the examiner's stored settings, made
// by a cursor of its own.
Steps orderOf(int row, const std::array<qint16, 32> &status = {})
{
    // A local cursor is walked so that the window's own one in gToothPosition stays where it is.
    // The settings come from gSubExam and gCharge, which the setup creates as new objects, so the
    // callers open the window before they ask for an order.
    CToothPosition c;
    const CSubExam &kind = *gSubExam[row];
    const CCharge &charge = *gCharge;
    // nDoStatus and the tooth words together decide which teeth the walk visits. With the default
    // all-zero status no tooth carries a mark; callers with marked teeth pass the window's
    // nToothStatus or an array of their own.
    c.nDoStatus = kind.nStatus;
    for (int m = 0; m < 6; ++m)
        c.setBPocketPosition(m, charge.PocketPosition(m) != 0);
    for (int t = 0; t < 32; ++t)
        c.setNBuiStatus(t, status[t]);
    Steps steps;
    // The mode chooses the pair of walking methods. Modes 3 and 6 go from site to site and fill
    // both halves of a step; modes 1 and 4 go from tooth to tooth and put 0 in the second half.
    // That is why the tests compare just the tooth for the mobility and PCR rows. A mode not
    // listed yields an empty list.
    switch (kind.lMode) {
    case 3:
    case 6:
        c.MakeMove(charge.VectorPattern, charge.PocketPattern, charge.PocketVector, kind.lMode == 6);
        for (bool ok = c.MoveFirst6(); ok; ok = c.MoveNext6())
            steps.append({c.nNowTooth, c.nNowPocket});
        break;
    case 1:
        c.MakeMove(charge.VectorPattern, charge.PocketPattern, charge.PocketVector);
        for (bool ok = c.MoveFirst(); ok; ok = c.MoveNext())
            steps.append({c.nNowTooth, 0});
        break;
    case 4:
        // The two false arguments are there to reach the last parameter, the plaque pattern, which
        // this walk needs besides the three patterns the other modes pass.
        c.MakeMove(
            charge.VectorPattern, charge.PocketPattern, charge.PocketVector, false, false, charge.szPlaquePattern);
        for (bool ok = c.MoveFirstPlaque(); ok; ok = c.MoveNextPlaque())
            steps.append({c.nNowTooth, 0});
        break;
    default:
        break;
    }
    return steps;
}

// Returns a copy of the live cursor, so a step kept before a key or click still holds the old
// place afterwards and can be compared with the new one.
Step cursorOf(int row)
{
    return {gToothPosition[row]->nNowTooth, gToothPosition[row]->nNowPocket};
}

// The keys of one PPD site in the long typing test, and what the site then holds.
struct SiteKeys
{
    // The keys are in the order they are typed: value, bleeding, suppuration, clearing. The fields
    // below them give the state after the last key, so a flag switched on and off again is
    // recorded as 0, not as untouched.
    QString keys;
    int value = -1;
    int bleeding = -2; // -2: left as it was
    int pus = -2;
    bool cleared = false;
};

// Derives keys and result from the step number alone, so the typing loop and the later checking
// loop can call it separately and agree. For k = 12 the value is 13, the keys are "/3+-*+",
// bleeding ends at 0 and suppuration at 1. For k = 18 the value is 3 and the keys "3+-." leave the
// site empty.
SiteKeys siteKeys(int k)
{
    SiteKeys s;
    s.value = k % 16 + 1;
    // Ten and above need the prefix, since one key carries one digit: 10 becomes "/0" and 16
    // becomes "/6".
    s.keys = s.value >= 10 ? QStringLiteral("/") + QString::number(s.value - 10) : QString::number(s.value);
    if (k % 3 == 0) {
        s.keys += QStringLiteral("+");
        s.bleeding = 1;
    }
    // Every multiple of 6 is also a multiple of 3, so "-" here follows a "+" typed just before and
    // the flag really goes from 1 to 0. The suppuration pair below works the same way with 8 and
    // 4.
    if (k % 6 == 0) {
        s.keys += QStringLiteral("-");
        s.bleeding = 0;
    }
    if (k % 4 == 0) {
        s.keys += QStringLiteral("*+");
        s.pus = 1;
    }
    if (k % 8 == 0) {
        s.keys += QStringLiteral("*-");
        s.pus = 0;
    }
    // Clears steps 5, 18, 31 and so on. The last step, 191, leaves the remainder 9 and is not
    // cleared, so the typing loop can look one step ahead after a "." without running past the
    // list, and the row ends with an advance pending.
    if (k % 13 == 5) {
        s.keys += QStringLiteral(".");
        s.cleared = true;
    }
    return s;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, with init
// before and cleanup after each run, so no case sees the values another one entered. In the cells,
// Data(layer, position) has depth or grade in layer 0, bleeding in layer 1 and suppuration in
// layer 2, and -1 stands for empty.
class tst_DFrmInputValues : public QObject
{
    Q_OBJECT

private:
    // The folder holds the database and the prompt files the window works with, so it is created
    // first and given up last.
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeSound> m_sound;
    std::unique_ptr<FakePrompt> m_prompt;
    // Path of the database inside the folder, kept so that a test can open a connection of its own
    // and read what a save has stored.
    QString m_db;
    // A QPointer turns null by itself when the window is destroyed, which lets cleanup close and
    // delete it without knowing whether the close already destroyed it.
    QPointer<DFrmInput> m_window;

    DFrmInput *openWindow()
    {
        m_window = openEntryWindow();
        return m_window;
    }

    // Patient 98 with the examination of that stage on show (some teeth
    // missing, one pontic).
    DFrmInput *openSample(int stage = 1)
    {
        DFrmInput *w = openWindow();
        // Picking the patient brings up stage 1, so the second pick is needed just for the other
        // stages. The callers pass nToothStatus to orderOf afterwards, because the marked teeth of
        // this patient shorten the cursor's path.
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98));
        if (stage != 1)
            pick(w->CmbEntry, entryOf(w->CmbEntry, stage));
        focusCursorCell(w);
        return w;
    }

    // A new examination of patient 1, all teeth present, dated and staged,
    // with the focus on the cursor's cell.
    DFrmInput *openNewExam()
    {
        DFrmInput *w = openWindow();
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 1));
        // The three fields make up 31 January 2024, the day the fake clock shows. The save test
        // looks its records up under that same date, so the two must be changed together.
        w->TxtY->setText(QStringLiteral("2024"));
        w->TxtM->setText(QStringLiteral("01"));
        w->TxtD->setText(QStringLiteral("31"));
        focusCursorCell(w);
        // Drops the change mark that filling in the fields may have left, so that a bModified
        // found later comes from the keys or clicks of the test itself.
        w->bModified = false;
        return w;
    }

    // Gives the focus to the cell under the current row's cursor. The type helper sends keys to
    // whatever has the focus, so without this the first key could end up in a combo box or date
    // field.
    void focusCursorCell(DFrmInput *w)
    {
        // Row 2 with tooth 17, for example, is cell 2 * 32 + 17 = 81. Events are processed
        // afterwards so that the handling of the focus change is over before the first key.
        w->Th[w->nCurrentRow * 32 + gToothPosition[w->nCurrentRow]->nNowTooth]->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }

    // Types as a user does, into whatever has the focus. "\x1b" Esc, "\b"
    // Backspace, "\r" Enter, "<" and ">" the arrow keys.
    void type(DFrmInput *w, const QString &keys)
    {
        for (const QChar c : keys) {
            // The focus is asked for again at each key, because a key can move it: Enter in a date
            // field goes on to the next one. When no widget has the focus, the window itself gets
            // the key.
            QWidget *target = QApplication::focusWidget();
            if (!target)
                target = w;
            switch (c.unicode()) {
            case 0x1b:
                QTest::keyClick(target, Qt::Key_Escape);
                break;
            case u'\b':
                QTest::keyClick(target, Qt::Key_Backspace);
                break;
            case u'\r':
                QTest::keyClick(target, Qt::Key_Return);
                break;
            case u'<':
                QTest::keyClick(target, Qt::Key_Left);
                break;
            case u'>':
                QTest::keyClick(target, Qt::Key_Right);
                break;
            default:
                // The character is narrowed to char, so the strings must stay within plain ASCII.
                // The characters used above for special keys cannot be typed as text.
                QTest::keyClick(target, char(c.unicode()));
                break;
            }
        }
    }

    // The prompts played since the last call: the player runs its queue to
    // the end on the fake sound output.
    QStringList voices()
    {
        // No player is loaded until a prompt has been queued, and then there is nothing to run.
        // The timer slot is called by hand, so the queue empties without waiting for real time;
        // the interval drops to 0 when it is done, and the guard ends the loop after 1000 calls if
        // it does not.
        if (DFrmPlayWave *player = DFrmPlayWave::Loaded()) {
            for (int guard = 0; player->TimerInterval() > 0 && guard < 1000; ++guard)
                player->TimerPlay_Timer();
        }
        QStringList names;
        for (const FakeSound::Played &p : m_sound->played)
            names.append(QFileInfo(p.path).fileName());
        // Emptying the list makes each call report just what came after the previous one. Some
        // tests call this helper and ignore the result, to drop the prompts of their preparation.
        m_sound->played.clear();
        return names;
    }

    // Clicks the tooth label of a cell, as the user does to reach a tooth.
    void clickLabel(DFrmInput *w, int index) { QTest::mouseClick(w->LblTh[index], Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        // These tables do not change from test to test, so they are filled once for the whole run,
        // before any window needs tooth names or furcation kinds.
        installFontSubstitutions();
        InitToothNames();
        InitToothImageNames();
        InitFurcationKinds();
    }

    void init()
    {
        // The fakes come first, since the database, the record objects and the window are all made
        // after them. The clock stands at the examination date the tests enter.
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
        m_sound = std::make_unique<FakeSound>();
        m_prompt = std::make_unique<FakePrompt>();
        // The prompts the build stages beside the program.
        QDir(m_folder->path()).mkpath(QStringLiteral("wave"));
        const QDir staged(QFileInfo(QStringLiteral(KOLM_TEMPLATE_PATH)).absolutePath() + QStringLiteral("/wave"));
        const QStringList waves = staged.entryList({QStringLiteral("*.wav")}, QDir::Files);
        // Fails early when the staged folder is empty or wrong. Otherwise the copy loop would run
        // over nothing and the trouble would show up later as absent prompts, far from its cause.
        QVERIFY(waves.size() > 20);
        for (const QString &name : waves)
            QVERIFY(QFile::copy(staged.filePath(name), m_folder->file(QStringLiteral("wave/") + name)));
        // Prompts are on by default for the tests; the one for silence sets this to 0 before it
        // opens its window.
        gVoiceOn = -1;

        m_db = placeMemberDatabase(*m_folder, kMember, QStringLiteral("Kolm-DB-") + kMember + QStringLiteral(".MDB"));
        QVERIFY(QFile::exists(m_db));

        // The window and its helpers read these globals directly, so they must exist before a test
        // opens it. Making them anew for each test also drops the tooth marks and values left in
        // the buffers by the previous one.
        gClinicCode = std::make_unique<CClinicCode>();
        gClinicCode->szClinicName = QStringLiteral("1");
        gNextAutoNumber = std::make_unique<CNextAutoNumber>(); // a save draws row IDs
        gPatient = std::make_unique<CPatient>();
        gCharge = std::make_unique<CCharge>();
        for (auto &buffer : gExamData)
            buffer = std::make_unique<CExamData>();
        for (auto &kind : gSubExam)
            kind = std::make_unique<CSubExam>();
        CreateToothPositions();
        gPatientId = -1;
        // The remaining globals are set to a fixed start as well. A test that needs another value,
        // such as a linked product in gLinkDbKind, sets it in its own body before opening the
        // window.
        gFirstLoad = 0;
        gChargeId = 0;
        gLinkDbKind = 0;
        DFrmInput::showToolWindow = nullptr;
    }

    void cleanup()
    {
        // The fake is installed again before the window closes, so that a question asked on
        // closing goes to it and not to a real dialog that would wait for a user.
        setPromptHandler(m_prompt.get());
        if (m_window)
            m_window->close();
        // A close can leave the deletion to a posted event, which is delivered here explicitly. If
        // that destroyed the window, m_window is null and the delete below does nothing; if not,
        // the delete destroys it now. Either way the window is gone before the globals it uses.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_window;
        // The player goes before the fake sound output it plays on, and the record objects and
        // cursors go before the folder with their database.
        DFrmPlayWave::Unload();
        gVoiceOn = 0;
        gLinkDbKind = 0;
        resetSlots();
        ReleaseRecordObjects();
        ReleaseToothPositions();
        m_prompt.reset();
        m_sound.reset();
        m_clock.reset();
        m_folder.reset();
    }

    // ---- Keyboard ------------------------------------------------------------------------

    // A whole PPD row typed in the stored order: values 1 to 16 (10 to 16
    // with the "/" prefix), bleeding and suppuration on and off, sites
    // cleared again with "."; then the next value rolls over into the
    // mobility row.
    void typeWholePpdRow()
    {
        DFrmInput *w = openNewExam();
        const Steps steps = orderOf(0);
        // 32 teeth with six sites each make 192 steps. Together with the set, which drops
        // duplicates, this shows that the order visits each site exactly once, so the loops below
        // can use the step number as the name of a site.
        QCOMPARE(steps.size(), 192);
        QCOMPARE(int(std::set<Step>(steps.begin(), steps.end()).size()), 192);
        QCOMPARE(cursorOf(0), steps[0]);
        QCOMPARE(voices(), QStringList());

        for (int k = 0; k < 192; ++k) {
            const SiteKeys s = siteKeys(k);
            // From the second site on, the first digit carries out the advance left by the site
            // before and then writes. After a "." there is no advance left, as the cursor has
            // already moved.
            type(w, s.keys);
            // The cursor stays on the site written, or has gone on after ".".
            QCOMPARE(cursorOf(0), steps[s.cleared ? k + 1 : k]);
            // The flag keys are silent on a site with a depth, so a site gives one prompt for its
            // value and one more if it is cleared. A "/" value gives a single prompt as well, such
            // as 13.wav.
            QStringList expected {QString::number(s.value) + QStringLiteral(".wav")};
            if (s.cleared)
                expected.append(QStringLiteral("click1.wav"));
            QCOMPARE(voices(), expected);
        }
        // Step 191 was not cleared, so its value still waits to move on. The "3" typed further
        // down depends on this to reach the mobility row.
        QCOMPARE(w->nAdvancePending, qint16(1));
        QVERIFY(w->bModified);

        for (int k = 0; k < 192; ++k) {
            const SiteKeys s = siteKeys(k);
            const ToothButton *cell = w->Th[steps[k].first];
            const int p = steps[k].second;
            const QByteArray where = QByteArray::number(k);
            // Clearing must empty all three layers, whatever flags were set before. The value -2
            // in the expectation means that no flag key was typed, and such a flag must still be
            // -1.
            QVERIFY2(cell->Data(0, p) == (s.cleared ? -1 : s.value), where);
            QVERIFY2(cell->Data(1, p) == (s.cleared || s.bleeding == -2 ? -1 : s.bleeding), where);
            QVERIFY2(cell->Data(2, p) == (s.cleared || s.pus == -2 ? -1 : s.pus), where);
        }
        // The rows below are untouched and the grid reads back as typed.
        for (int i = 32; i < 96; ++i) {
            for (int p = 0; p < 6; ++p)
                QCOMPARE(w->Th[i]->Data(0, p), -1);
        }
        // The buffers number sites by code and the cells by position on the screen, and the
        // relation depends on the quadrant, so the position has to be converted before the lookup.
        // Step 7 is typed as 8 and not cleared, hence the 8 expected in the buffer.
        w->CollectToothValues();
        const int quadrant = ToothQuadrant(steps[7].first);
        const int site = SiteIndex(steps[7].first, SiteCodeAtCell(quadrant, steps[7].second));
        QCOMPARE(gExamData[0]->bData[site], quint8(8));

        // One more value: the mobility row's first tooth.
        const Steps mobility = orderOf(1);
        type(w, QStringLiteral("3"));
        QCOMPARE(w->nCurrentRow, qint16(1));
        QCOMPARE(w->nExamMode, 1);
        QCOMPARE(cursorOf(1).first, mobility[0].first);
        QCOMPARE(w->Th[32 + mobility[0].first]->Data(0, 0), 3);
        // The mark must leave the old row and the label colour must appear in the new one;
        // otherwise two places would look current at the same time.
        QCOMPARE(w->Th[steps[191].first]->FocusItem(), -1); // the PPD row lost its mark
        QCOMPARE(background(w->LblTh[32 + mobility[0].first]), 0x00FF00u);
        QCOMPARE(voices(), QStringList {QStringLiteral("3.wav")});
    }

    // The last value of one row leads into the next: accepted there, or
    // dropped with the next value landing on the same place.
    void rowRollover_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("keys"); // typed on the row's last place, after its value
        QTest::addColumn<int>("value"); // what the next row's first place holds then
        QTest::addColumn<int>("pending");
        // A digit is accepted if the row left behind or the next row can use it. The 5 is a depth,
        // so the move to mobility takes place, but mobility ends at 3 and the value is dropped
        // with no advance pending. In "51" the 1 therefore still lands on the first tooth. The 0
        // is no depth, yet it goes through because mobility takes it.
        QTest::newRow("PPD, 3 goes on") << 0 << "3" << 3 << 1;
        QTest::newRow("PPD, 5 dropped") << 0 << "5" << -1 << 0;
        QTest::newRow("PPD, 5 dropped, then 1") << 0 << "51" << 1 << 1;
        QTest::newRow("PPD, 0 goes on") << 0 << "0" << 0 << 1;
        QTest::newRow("mobility, 0 goes on as no lesion") << 1 << "0" << 0 << 1;
        QTest::newRow("mobility, 2 goes on") << 1 << "2" << 2 << 1;
        QTest::newRow("furcation, 2 dropped in PCR") << 2 << "2" << -1 << 0;
    }
    void rowRollover()
    {
        QFETCH(int, row);
        QFETCH(QString, keys);
        QFETCH(int, value);
        QFETCH(int, pending);
        DFrmInput *w = openNewExam();
        // The call takes the ID of the examination kind, not the row number, so the row is
        // translated through gSubExam. CursorLast then saves typing the whole row to reach its
        // end.
        w->SetupExamRow(gSubExam[row]->ID, true);
        w->CursorLast(row);
        const Step last = cursorOf(row);
        type(w, QStringLiteral("1"));
        QCOMPARE(w->Th[row * 32 + last.first]->Data(0, last.second), 1);
        type(w, keys);
        const int next = row + 1;
        QCOMPARE(w->nCurrentRow, qint16(next));
        QCOMPARE(w->nAdvancePending, qint16(pending));
        // Falls back to a step of zeros if the order is empty, where first() would be an error.
        const Step first = orderOf(next).value(0);
        QCOMPARE(cursorOf(next).first, first.first);
        ToothButton *cell = w->Th[next * 32 + first.first];
        // PCR cells hold their faces in PlaqueData and take no digit, so the value column is not
        // used for this case.
        if (next == 3) {
            QCOMPARE(cell->PlaqueData(), -1);
            return;
        }
        // Just the furcation row has several sites in a tooth here; a mobility grade sits at
        // position 0.
        QCOMPARE(cell->Data(0, next == 2 ? first.second : 0), value);
        // Only that place changed in the row.
        for (int t = 0; t < 32; ++t) {
            for (int p = 0; p < 6; ++p) {
                if (t != first.first || p != (next == 2 ? first.second : 0))
                    QCOMPARE(w->Th[next * 32 + t]->Data(0, p), -1);
            }
        }
    }

    // The values of the mobility and furcation rows typed straight after a
    // whole PPD row, as the window leads the user on: each lands on its own
    // tooth and site, the "0"s at the turn into the next row too, and the
    // save stores them so.
    void typeRowsAfterPpdRow()
    {
        DFrmInput *w = openNewExam();
        const Steps pocket = orderOf(0);
        const Steps mobility = orderOf(1);
        const Steps furcation = orderOf(2);
        QCOMPARE(mobility.size(), 32);
        // The value pattern below is six long, so more than six places make sure that it is used
        // in full at least once.
        QVERIFY(furcation.size() > 6);
        // The lists are placed so that zeros meet at the turn of the rows: tooth 31 of mobility
        // takes entry 31 % 6 = 1, a 0, and the first furcation site takes entry 0, also a 0. A
        // zero written to the wrong side of the turn, or a turn made twice, shifts the values
        // after it.
        const QList<int> mobilityValues {0, 0, 1, 0, 2, 3};
        const QList<int> furcationValues {0, 1, 0, 2, 0, 3};
        auto mobilityAt = [&](qsizetype k) { return mobilityValues[k % mobilityValues.size()]; };
        auto furcationAt = [&](qsizetype k) { return furcationValues[k % furcationValues.size()]; };

        // One "3" for each site is enough, since each digit moves on from the one before. The
        // prompts of this row are then dropped, so that the list compared later begins with
        // mobility.
        type(w, QString(pocket.size(), u'3'));
        QCOMPARE(cursorOf(0), pocket.last());
        voices();
        QStringList expected;
        for (qsizetype k = 0; k < mobility.size(); ++k) {
            type(w, QString::number(mobilityAt(k)));
            expected << QString::number(mobilityAt(k)) + QStringLiteral(".wav");
        }
        for (qsizetype k = 0; k < furcation.size(); ++k) {
            type(w, QString::number(furcationAt(k)));
            // The same key has a different prompt in the two rows: a 0 is spoken as a number for
            // mobility and as "none" for furcation.
            expected << (furcationAt(k) == 0 ? QStringLiteral("無.wav")
                                             : QString::number(furcationAt(k)) + QStringLiteral(".wav"));
        }
        // The whole queue is drained in one go and compared in order. A refused key would show up
        // as phone1.wav in the place of its value.
        QCOMPARE(voices(), expected); // no key refused
        QCOMPARE(w->nCurrentRow, qint16(2));
        QCOMPARE(cursorOf(2), furcation.last());

        for (const Step &step : pocket)
            QCOMPARE(w->Th[step.first]->Data(0, step.second), 3);
        for (qsizetype k = 0; k < mobility.size(); ++k)
            QVERIFY2(w->Th[32 + mobility[k].first]->Data(0, 0) == mobilityAt(k), QByteArray::number(k));
        for (qsizetype k = 0; k < furcation.size(); ++k)
            QVERIFY2(
                w->Th[64 + furcation[k].first]->Data(0, furcation[k].second) == furcationAt(k), QByteArray::number(k));

        // The stored records are read back through a connection of the test's own, so the
        // comparison covers what reached the database and not what the window still holds in
        // memory.
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QCOMPARE(m_prompt->last().title, QStringLiteral("正常終了"));
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        auto rs = conn.openRecordset(QStringLiteral("SELECT Row, Data1, Data2, Data3, Data4 FROM TExamData "
                                                    "WHERE PatientID=1 AND ExamDate=? AND Row IN (1, 2)"),
            {QDateTime(QDate(2024, 1, 31), QTime(0, 0))});
        std::map<int, ExamValues> rows;
        for (; !rs->eof(); rs->moveNext()) {
            ExamValues values {};
            // The values of a row are spread over four text columns, and they have to be passed in
            // the order Data1 to Data4 to be put together into one array.
            ReadExamValueText({rs->value(QStringLiteral("Data1")), rs->value(QStringLiteral("Data2")),
                                  rs->value(QStringLiteral("Data3")), rs->value(QStringLiteral("Data4"))},
                values);
            rows[rs->value(QStringLiteral("Row")).toInt()] = values;
        }
        QCOMPARE(int(rows.size()), 2);
        for (qsizetype k = 0; k < mobility.size(); ++k)
            QCOMPARE(int(rows[1][mobility[k].first]), mobilityAt(k));
        for (qsizetype k = 0; k < furcation.size(); ++k) {
            const int t = furcation[k].first;
            // Mobility is stored by tooth number, furcation by site number. The cell position is
            // converted by way of the tooth's quadrant, just as for the depths.
            QCOMPARE(int(rows[2][SiteIndex(t, SiteCodeAtCell(ToothQuadrant(t), furcation[k].second))]), furcationAt(k));
        }
    }

    // A key typed after the last place of a row is judged by the row its
    // value lands in; a key only the row left behind takes acts there, and
    // one neither row takes is refused.
    void keysAtRowEnd_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("keys"); // typed on the row's last place, after its value 1
        QTest::addColumn<int>("rowAfter");
        QTest::addColumn<QStringList>("played");
        const QString phone = QStringLiteral("phone1.wav");
        QTest::newRow("PPD, 0 in mobility") << 0 << "0" << 1 << QStringList {"0.wav"};
        // The mobility row has no use for "+", so it belongs to the depth just typed: the bleeding
        // flag is set there, the row does not change and nothing is played.
        QTest::newRow("PPD, + on the last depth") << 0 << "+" << 0 << QStringList {};
        QTest::newRow("mobility, 0 in furcation") << 1 << "0" << 2 << QStringList {"無.wav"};
        // Neither mobility nor furcation goes up to 4, so the key is refused outright and the
        // cursor stays. This differs from a 5 at the end of the PPD row, which is valid there and
        // causes the move before it is dropped.
        QTest::newRow("mobility, 4 refused") << 1 << "4" << 1 << QStringList {phone};
    }
    void keysAtRowEnd()
    {
        QFETCH(int, row);
        QFETCH(QString, keys);
        QFETCH(int, rowAfter);
        QFETCH(QStringList, played);
        DFrmInput *w = openNewExam();
        w->SetupExamRow(gSubExam[row]->ID, true);
        w->CursorLast(row);
        const Step last = cursorOf(row);
        ToothButton *lastCell = w->Th[row * 32 + last.first];
        type(w, QStringLiteral("1"));
        voices();
        type(w, keys);
        QCOMPARE(voices(), played);
        QCOMPARE(w->nCurrentRow, qint16(rowAfter));
        QCOMPARE(lastCell->Data(0, row == 0 ? last.second : 0), 1);
        if (row == 0 && rowAfter == 0)
            QCOMPARE(lastCell->Data(1, last.second), 1); // the bleeding flag of the last site
        if (rowAfter != row) {
            const Step first = orderOf(rowAfter).value(0);
            // The cases that cross into the next row type a 0, so a 0 must stand on its first
            // place, with an advance pending like after any other value.
            QCOMPARE(w->Th[rowAfter * 32 + first.first]->Data(0, rowAfter == 2 ? first.second : 0), 0);
            QCOMPARE(w->nAdvancePending, qint16(1));
        } else {
            QCOMPARE(cursorOf(row), last);
        }
    }

    // Single keys and prefixes on the first PPD site of a new examination.
    void keysInPpdRow_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bleeding");
        QTest::addColumn<int>("pus");
        QTest::addColumn<QStringList>("played");
        const QString phone = QStringLiteral("phone1.wav");
        QTest::newRow("5") << "5" << 5 << -1 << -1 << QStringList {"5.wav"};
        // A prefix that does not fit the next key is ignored: "*" before a digit has no effect and
        // "/" before "+" has none either. "/" adds 10 to the digit, so "/3" is 13; "/7" would be
        // 17, above the limit of 16, and is refused with phone1.wav.
        QTest::newRow("* 5 is 5") << "*5" << 5 << -1 << -1 << QStringList {"5.wav"};
        QTest::newRow("/ 3 is 13") << "/3" << 13 << -1 << -1 << QStringList {"13.wav"};
        QTest::newRow("/ 6 is 16") << "/6" << 16 << -1 << -1 << QStringList {"16.wav"};
        QTest::newRow("/ / 0 is 10") << "//0" << 10 << -1 << -1 << QStringList {"10.wav"};
        QTest::newRow("/ 7") << "/7" << -1 << -1 << -1 << QStringList {phone};
        QTest::newRow("0") << "0" << -1 << -1 << -1 << QStringList {phone};
        // The literal is split because a hexadecimal escape takes in all hex digits that follow;
        // written in one piece, the 5 would become part of the escape and not a key.
        QTest::newRow("/ Esc 5") << "/\x1b"
                                    "5"
                                 << 5 << -1 << -1 << QStringList {"5.wav"};
        QTest::newRow("+ on a depth") << "4+" << 4 << 1 << -1 << QStringList {"4.wav"};
        QTest::newRow("/ + is +") << "4/+" << 4 << 1 << -1 << QStringList {"4.wav"};
        QTest::newRow("- on a depth") << "4+-" << 4 << 0 << -1 << QStringList {"4.wav"};
        QTest::newRow("* +") << "4*+" << 4 << -1 << 1 << QStringList {"4.wav"};
        QTest::newRow("/ * + is * +") << "4/*+" << 4 << -1 << 1 << QStringList {"4.wav"};
        QTest::newRow("* -") << "4*+*-" << 4 << -1 << 0 << QStringList {"4.wav"};
        // A flag needs a depth to belong to. Without one the key is swallowed silently, unlike a
        // digit out of range, which plays the refusal prompt.
        QTest::newRow("+ without a depth") << "+" << -1 << -1 << -1 << QStringList {};
        QTest::newRow("* + without a depth") << "*+" << -1 << -1 << -1 << QStringList {};
        QTest::newRow("letter") << "a" << -1 << -1 << -1 << QStringList {};
        QTest::newRow(". empties all layers") << "4+*+." << -1 << -1 << -1 << QStringList {"4.wav", "click1.wav"};
        // The columns describe the first site, so the 4 is expected to stay there while the 5
        // shows up just in the prompts.
        QTest::newRow("a second value moves on") << "45" << 4 << -1 << -1 << QStringList {"4.wav", "5.wav"};
    }
    void keysInPpdRow()
    {
        QFETCH(QString, keys);
        QFETCH(int, depth);
        QFETCH(int, bleeding);
        QFETCH(int, pus);
        QFETCH(QStringList, played);
        DFrmInput *w = openNewExam();
        // The place is taken before typing, because keys such as "." or a second value move the
        // cursor away from the cell to be checked.
        const Step first = cursorOf(0);
        ToothButton *cell = w->Th[first.first];
        type(w, keys);
        QCOMPARE(cell->Data(0, first.second), depth);
        QCOMPARE(cell->Data(1, first.second), bleeding);
        QCOMPARE(cell->Data(2, first.second), pus);
        QCOMPARE(voices(), played);
        QCOMPARE(w->szKeyPrefix, QString());
        // Refused and ignored keys must not mark the examination as changed. Clearing does mark
        // it, although the depth is -1 again at the end, hence the extra look for a "." among the
        // keys.
        QCOMPARE(w->bModified, depth != -1 || keys.contains(u'.'));
        QCOMPARE(m_prompt->shown.size(), 0);
    }

    // "." moves on without an advance: the next value lands on the next site.
    void clearThenValue()
    {
        DFrmInput *w = openNewExam();
        const Steps steps = orderOf(0);
        // The 4 goes on step 0, "." empties it and moves to step 1, and the 5 is written there.
        // Had "." left an advance pending too, the 5 would land on step 2.
        type(w, QStringLiteral("4.5"));
        QCOMPARE(w->Th[steps[0].first]->Data(0, steps[0].second), -1);
        QCOMPARE(w->Th[steps[1].first]->Data(0, steps[1].second), 5);
        QCOMPARE(cursorOf(0), steps[1]);
        QCOMPARE(w->Th[steps[1].first]->FocusItem(), steps[1].second);
    }

    // Arrows, Backspace and Enter move the cursor and end any pending advance.
    void moveKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("site"); // step of the order that gets the 9
        // After the 4 an advance is pending, and the arrow replaces it instead of adding to it, so
        // the 9 lands on step 1, not 2. In "4>>9<9" the cursor goes to step 2, writes, returns to
        // 1 and writes there without advancing. At the start of the row "<" cannot move but still
        // ends the advance, so the 9 overwrites the 4.
        QTest::newRow("right") << "4>9" << 1;
        QTest::newRow("enter") << "4\r9" << 1;
        QTest::newRow("right, left") << "4>>9<9" << 1;
        QTest::newRow("backspace") << "4>>\b9" << 1;
        QTest::newRow("left at the start") << "4<9" << 0;
    }
    void moveKeys()
    {
        QFETCH(QString, keys);
        QFETCH(int, site);
        DFrmInput *w = openNewExam();
        const Steps steps = orderOf(0);
        type(w, keys);
        QCOMPARE(w->Th[steps[site].first]->Data(0, steps[site].second), 9);
        QCOMPARE(cursorOf(0), steps[site]);
        QCOMPARE(w->nAdvancePending, qint16(1));
    }

    void moveKeysEndBulkModes()
    {
        DFrmInput *w = openNewExam();
        QTest::mouseClick(w->CmdBloodMode, Qt::LeftButton);
        QTest::mouseClick(w->CmdHainouMode, Qt::LeftButton);
        QCOMPARE(w->nBloodMode, qint16(1));
        // Moving the cursor by key leaves both bulk modes at once, and the button text has to go
        // back with the mode, or it would still announce a selection.
        type(w, QStringLiteral(">"));
        QCOMPARE(w->nBloodMode, qint16(0));
        QCOMPARE(w->nHainouMode, qint16(0));
        QCOMPARE(w->CmdBloodMode->text(), QStringLiteral(" 出血　一括"));
    }

    void keysInOtherRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("value"); // on the row's first place
        QTest::addColumn<QStringList>("played");
        const QString phone = QStringLiteral("phone1.wav");
        QTest::newRow("mobility 0") << 1 << "0" << 0 << QStringList {"0.wav"};
        QTest::newRow("mobility 3") << 1 << "3" << 3 << QStringList {"3.wav"};
        QTest::newRow("mobility 4") << 1 << "4" << -1 << QStringList {phone};
        QTest::newRow("mobility / 1") << 1 << "/1" << -1 << QStringList {phone};
        // Here "+" is refused audibly, since a mobility grade has no flags at all; in the PPD row
        // the same key without a depth stays silent.
        QTest::newRow("mobility +") << 1 << "2+" << 2 << QStringList {"2.wav", phone};
        QTest::newRow("mobility .") << 1 << "2." << -1 << QStringList {"2.wav", "click1.wav"};
        QTest::newRow("furcation 0") << 2 << "0" << 0 << QStringList {"無.wav"};
        QTest::newRow("furcation 2") << 2 << "2" << 2 << QStringList {"2.wav"};
        QTest::newRow("furcation 4") << 2 << "4" << -1 << QStringList {phone};
        QTest::newRow("PCR 1") << 3 << "1" << -1 << QStringList {phone};
        QTest::newRow("PCR .") << 3 << "." << -1 << QStringList {phone};
    }
    void keysInOtherRows()
    {
        QFETCH(int, row);
        QFETCH(QString, keys);
        QFETCH(int, value);
        QFETCH(QStringList, played);
        DFrmInput *w = openNewExam();
        w->SetupExamRow(gSubExam[row]->ID, true);
        const Step first = cursorOf(row);
        ToothButton *cell = w->Th[row * 32 + first.first];
        type(w, keys);
        // The PCR row ignores digits and ".", so its check is that the faces are still without a
        // value.
        if (row == 3)
            QCOMPARE(cell->PlaqueData(), -1);
        else
            QCOMPARE(cell->Data(0, row == 2 ? first.second : 0), value);
        QCOMPARE(voices(), played);
    }

    // Keys typed into the patient, date and stage fields stay there.
    void keysInFields()
    {
        DFrmInput *w = openNewExam();
        const Step first = cursorOf(0);
        w->TxtInNo->setFocus();
        // These characters all have a meaning in the grid. As long as a text field has the focus
        // they must be plain text, with no prompt and no change to the cell under the cursor.
        type(w, QStringLiteral("5/+."));
        QCOMPARE(w->TxtInNo->text(), QStringLiteral("5/+."));
        QCOMPARE(w->Th[first.first]->Data(0, first.second), -1);
        QCOMPARE(voices(), QStringList());
        // Enter goes on to the next field.
        w->TxtY->setFocus();
        type(w, QStringLiteral("\r"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtM));
        QCOMPARE(w->TxtY->text(), QStringLiteral("2024"));
        // Arrows move in the text.
        w->TxtM->setCursorPosition(2);
        // The arrow must move the text cursor from 2 to 1 and leave the grid's cursor where it
        // was.
        type(w, QStringLiteral("<"));
        QCOMPARE(w->TxtM->cursorPosition(), 1);
        QCOMPARE(cursorOf(0), first);
    }

    void escapeTogglesImportButton_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("no sibling product") << 0;
        QTest::newRow("sibling product linked") << 1;
    }
    void escapeTogglesImportButton()
    {
        QFETCH(int, link);
        // Must be set before the window opens, since the window may read it while it builds
        // itself.
        gLinkDbKind = qint16(link);
        DFrmInput *w = openNewExam();
        QVERIFY(w->CmdImport->isVisible());
        type(w, QStringLiteral("\x1b"));
        // Escape hides the button just when a product is linked. With link 1 it goes hidden,
        // visible, hidden over the three presses; with link 0 it stays visible throughout.
        QCOMPARE(w->CmdImport->isVisible(), link == 0);
        type(w, QStringLiteral("\x1b"));
        QVERIFY(w->CmdImport->isVisible());
        // Also from a field.
        w->TxtInNo->setFocus();
        type(w, QStringLiteral("\x1b"));
        QCOMPARE(w->CmdImport->isVisible(), link == 0);
    }

    // A focused button takes the keys to the grid; Space still presses it.
    void keysOnFocusedButton()
    {
        DFrmInput *w = openNewExam();
        const Step first = cursorOf(0);
        w->CmdNot->setFocus();
        // The digit passes through the focused button to the cell under the cursor. Space stays
        // with the button, and as the cursor has not left the 7, pressing it clears that same
        // cell.
        type(w, QStringLiteral("7"));
        QCOMPARE(w->Th[first.first]->Data(0, first.second), 7);
        QCOMPARE(voices(), QStringList {"7.wav"});
        QTest::keyClick(w->CmdNot, Qt::Key_Space);
        QCOMPARE(w->Th[first.first]->Data(0, first.second), -1);
        QCOMPARE(voices(), QStringList {"click1.wav"});
    }

    // ---- Buttons -----------------------------------------------------------------------------

    void valueButtonsInPpdRow()
    {
        DFrmInput *w = openNewExam();
        const Steps steps = orderOf(0);
        // The index of a value button is the value it enters. Buttons follow the same rule as
        // keys: 16 is written on the first site, and the 1 moves on before it is written. Value 0
        // does not exist in the PPD row, so its button is off.
        QTest::mouseClick(w->CmdVal[16], Qt::LeftButton);
        QTest::mouseClick(w->CmdVal[1], Qt::LeftButton);
        QCOMPARE(w->Th[steps[0].first]->Data(0, steps[0].second), 16);
        QCOMPARE(w->Th[steps[1].first]->Data(0, steps[1].second), 1);
        QCOMPARE(voices(), (QStringList {"16.wav", "1.wav"}));
        QVERIFY(!w->CmdVal[0]->isEnabled());
        QVERIFY(!w->CmdFurcationNone->isEnabled());
        QVERIFY(w->bModified);
    }

    void mobilityButtons()
    {
        DFrmInput *w = openSample(1);
        // The sample patient's tooth words go into the order, so that teeth the row skips are not
        // expected as stops of the cursor.
        const Steps order = orderOf(1, w->nToothStatus);
        const int t = order[4].first;
        QTest::mouseClick(w->Th[32 + t], Qt::LeftButton);
        QCOMPARE(w->nCurrentRow, qint16(1));
        QCOMPARE(w->nAdvancePending, qint16(0));
        for (int i = 0; i < 17; ++i)
            QCOMPARE(w->CmdVal[i]->isEnabled(), i <= 3);
        // The 2 goes on the clicked tooth, order[4], because the click left no advance pending;
        // the 0 moves to order[5] first. The click on the disabled 5 changes nothing, so the
        // cursor is still on order[5] when the clear button is used.
        QTest::mouseClick(w->CmdVal[2], Qt::LeftButton);
        QTest::mouseClick(w->CmdVal[0], Qt::LeftButton);
        QTest::mouseClick(w->CmdVal[5], Qt::LeftButton); // disabled: nothing
        QCOMPARE(w->Th[32 + t]->Data(0, 0), 2);
        QCOMPARE(w->Th[32 + order[5].first]->Data(0, 0), 0);
        QCOMPARE(cursorOf(1).first, order[5].first);
        QCOMPARE(voices(), (QStringList {"2.wav", "0.wav"}));
        // Clearing empties the tooth and moves on; the next value lands there.
        QTest::mouseClick(w->CmdNot, Qt::LeftButton);
        QCOMPARE(w->Th[32 + order[5].first]->Data(0, 0), -1);
        QCOMPARE(cursorOf(1).first, order[6].first);
        QTest::mouseClick(w->CmdVal[3], Qt::LeftButton);
        QCOMPARE(w->Th[32 + order[6].first]->Data(0, 0), 3);
        QCOMPARE(voices(), (QStringList {"click1.wav", "3.wav"}));
    }

    // Furcation values with "病変なし"; the label of an upper molar takes the
    // cursor to its site 3.
    void furcationButtons()
    {
        DFrmInput *w = openSample(1);
        const int t = 1; // 17, an upper molar
        clickLabel(w, 64 + t);
        QCOMPARE(w->nCurrentRow, qint16(2));
        QCOMPARE(cursorOf(2), Step(t, 3));
        QVERIFY(w->CmdFurcationNone->isEnabled());
        // In this row no lesion is entered with its own button, so value button 0 is off even
        // though the stored value is 0.
        QVERIFY(!w->CmdVal[0]->isEnabled() && w->CmdVal[3]->isEnabled() && !w->CmdVal[4]->isEnabled());
        const Steps order = orderOf(2, w->nToothStatus);
        const qsizetype at = order.indexOf(Step(t, 3));
        // Two more places must follow the clicked site, because the three values are expected on
        // this step and the next two.
        QVERIFY(at >= 0 && at + 2 < order.size());
        QTest::mouseClick(w->CmdFurcationNone, Qt::LeftButton);
        QTest::mouseClick(w->CmdVal[2], Qt::LeftButton);
        QTest::mouseClick(w->CmdFurcationNone, Qt::LeftButton);
        QCOMPARE(w->Th[64 + t]->Data(0, 3), 0);
        QCOMPARE(w->Th[64 + order[at + 1].first]->Data(0, order[at + 1].second), 2);
        QCOMPARE(w->Th[64 + order[at + 2].first]->Data(0, order[at + 2].second), 0);
        QCOMPARE(voices(), (QStringList {"無.wav", "2.wav", "無.wav"}));
    }

    // The value a cell click chooses is written without an advance.
    void cellClickThenValue()
    {
        DFrmInput *w = openNewExam();
        type(w, QStringLiteral("4"));
        QCOMPARE(w->nAdvancePending, qint16(1));
        ToothButton *cell = w->Th[32 + 10];
        QTest::mouseClick(cell, Qt::LeftButton);
        QCOMPARE(w->nAdvancePending, qint16(0));
        QTest::mouseClick(w->CmdVal[1], Qt::LeftButton);
        QCOMPARE(cell->Data(0, 0), 1);
    }

    // Every button handler checks the fields first and does nothing else
    // when they are not filled in; no prompt plays.
    void buttonsNeedFields_data()
    {
        QTest::addColumn<int>("which");
        // The position in this list is the index into the handler array of the test below, so an
        // entry added to one must be added to the other at the same place.
        const char *const names[] = {"CmdVal", "CmdFurcationNone", "CmdNot", "CmdBlood", "CmdBloodMode", "CmdHainou",
            "CmdHainouMode", "CmdMT", "CmdImplant", "CmdPontic", "CmdPL 0", "CmdPL 2"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }
    void buttonsNeedFields()
    {
        QFETCH(int, which);
        DFrmInput *w = openNewExam();
        w->TxtD->setText(QStringLiteral("32"));
        // The handlers are called directly: some of these buttons are disabled in the PPD row,
        // where a mouse click would not reach the check of the fields. Day 32 is what makes that
        // check fail.
        const std::function<void()> handlers[] = {
            [w] { w->CmdVal_Click(3); },
            [w] { w->CmdFurcationNone_Click(); },
            [w] { w->CmdNot_Click(); },
            [w] { w->CmdBlood_Click(); },
            [w] { w->CmdBloodMode_Click(); },
            [w] { w->CmdHainou_Click(); },
            [w] { w->CmdHainouMode_Click(); },
            [w] { w->CmdMT_Click(); },
            [w] { w->CmdImplant_Click(); },
            [w] { w->CmdPontic_Click(); },
            [w] { w->CmdPL_Click(0); },
            [w] { w->CmdPL_Click(2); },
        };
        const Step first = cursorOf(0);
        w->nBloodMode = 0;
        handlers[which]();
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("検査日エラー"));
        QCOMPARE(voices(), QStringList());
        QCOMPARE(w->nBloodMode, qint16(0));
        QCOMPARE(w->nHainouMode, qint16(0));
        QCOMPARE(w->bModified, false);
        QCOMPARE(cursorOf(0), first);
        QCOMPARE(w->Th[first.first]->Data(0, first.second), -1);
        QCOMPARE(w->nToothStatus[first.first], qint16(0));
    }

    // ---- Bleeding and suppuration ---------------------------------------------------------------

    void flagButtons_data()
    {
        QTest::addColumn<bool>("pus");
        QTest::newRow("出血") << false;
        QTest::newRow("排膿") << true;
    }
    void flagButtons()
    {
        QFETCH(bool, pus);
        const int layer = pus ? 2 : 1;
        DFrmInput *w = openNewExam();
        ColorfulButton *button = pus ? w->CmdHainou : w->CmdBlood;
        const Step first = cursorOf(0);
        ToothButton *cell = w->Th[first.first];
        // No depth: nothing, not even the change mark; the bulk modes end.
        w->CmdBloodMode_Click();
        w->CmdHainouMode_Click();
        w->bModified = false;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(cell->Data(layer, first.second), -1);
        QCOMPARE(w->bModified, false);
        QCOMPARE(w->nBloodMode, qint16(0));
        QCOMPARE(w->nHainouMode, qint16(0));
        // On a depth it turns the flag, twice back to 0; the cursor stays.
        type(w, QStringLiteral("4"));
        voices();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(cell->Data(layer, first.second), 1);
        // The second press leaves 0, not -1: the flag then counts as examined and negative. The
        // other flag is at 3 - layer, which gives 2 for 1 and 1 for 2, and must stay untouched.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(cell->Data(layer, first.second), 0);
        QCOMPARE(cell->Data(3 - layer, first.second), -1);
        QVERIFY(w->bModified);
        QCOMPARE(cursorOf(0), first);
        QCOMPARE(voices(), QStringList());
        // In another row nothing but the end of the bulk modes (the button
        // is disabled there; its handler is what is left to check).
        QTest::mouseClick(w->Th[32 + 5], Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        // The cell is given a grade so that an absent value cannot be the reason why no flag
        // appears; it has to be the row.
        w->Th[32 + 5]->SetData(0, 0, 2);
        w->CmdBloodMode_Click();
        w->bModified = false;
        pus ? w->CmdHainou_Click() : w->CmdBlood_Click();
        QCOMPARE(w->Th[32 + 5]->Data(layer, 0), -1);
        QCOMPARE(w->nBloodMode, qint16(0));
        QCOMPARE(w->bModified, false);
    }

    void bulkModeButtons_data()
    {
        QTest::addColumn<bool>("pus");
        QTest::newRow("出血") << false;
        QTest::newRow("排膿") << true;
    }
    void bulkModeButtons()
    {
        QFETCH(bool, pus);
        DFrmInput *w = openNewExam();
        ColorfulButton *mode = pus ? w->CmdHainouMode : w->CmdBloodMode;
        ColorfulButton *other = pus ? w->CmdBloodMode : w->CmdHainouMode;
        const QString off = pus ? QStringLiteral(" 排膿　一括") : QStringLiteral(" 出血　一括");
        const quint32 onColor = pus ? 0x00FFFF : 0x0000FF;
        const quint32 offColor = pus ? 0xC0FFFF : 0x8080FF;
        QTest::mouseClick(other, Qt::LeftButton);
        w->bModified = false;
        QTest::mouseClick(mode, Qt::LeftButton);
        QCOMPARE(mode->text(), QStringLiteral(" 一括 選択中"));
        QCOMPARE(mode->BackColor(), onColor);
        QVERIFY(w->bModified); // before any flag changes
        QCOMPARE(other->text(), QStringLiteral(" 一括 選択中")); // the modes are independent
        QTest::mouseClick(mode, Qt::LeftButton);
        QCOMPARE(mode->text(), off);
        QCOMPARE(mode->BackColor(), offColor);
        QVERIFY(w->bModified); // switching off keeps the mark
        QCOMPARE(other->text(), QStringLiteral(" 一括 選択中"));
        // A value ends both.
        QTest::mouseClick(mode, Qt::LeftButton);
        QTest::mouseClick(w->CmdVal[4], Qt::LeftButton);
        QCOMPARE(w->nBloodMode, qint16(0));
        QCOMPARE(w->nHainouMode, qint16(0));
        QCOMPARE(w->CmdBloodMode->text(), QStringLiteral(" 出血　一括"));
        QCOMPARE(w->CmdHainouMode->text(), QStringLiteral(" 排膿　一括"));
        QCOMPARE(voices(), QStringList {"4.wav"});
    }

    // In the bulk modes cell and label clicks set the flags; the cursor stays.
    void bulkModeClicks_data()
    {
        QTest::addColumn<bool>("blood");
        QTest::addColumn<bool>("pus");
        QTest::newRow("bleeding") << true << false;
        QTest::newRow("suppuration") << false << true;
        QTest::newRow("both") << true << true;
    }
    void bulkModeClicks()
    {
        QFETCH(bool, blood);
        QFETCH(bool, pus);
        DFrmInput *w = openNewExam();
        const int t = 9; // 22
        ToothButton *cell = w->Th[t];
        // Only half of the tooth has depths, and just the middle one of these has flags. This lets
        // the label click show that it fills sites without a flag and leaves sites without a depth
        // alone.
        for (int p = 0; p < 3; ++p)
            cell->SetData(0, p, 3 + p); // depths on positions 0-2 only
        for (int layer : {1, 2})
            cell->SetData(layer, 1, 1); // position 1 bleeds and suppurates
        if (blood)
            QTest::mouseClick(w->CmdBloodMode, Qt::LeftButton);
        if (pus)
            QTest::mouseClick(w->CmdHainouMode, Qt::LeftButton);
        const Step cursor = cursorOf(0);

        // The label: all sites with a depth on, then all off.
        clickLabel(w, t);
        for (int layer : {1, 2}) {
            const bool on = layer == 1 ? blood : pus;
            // For a mode that is on, positions 0 to 2 all become 1. For a mode that is off, the
            // prepared state stays: 1 on position 1 and -1 on its neighbours. Positions 3 to 5
            // have no depth and stay at -1 in both.
            for (int p = 0; p < 6; ++p)
                QCOMPARE(cell->Data(layer, p), p < 3 ? (on ? 1 : (p == 1 ? 1 : -1)) : -1);
        }
        clickLabel(w, t);
        for (int layer : {1, 2}) {
            const bool on = layer == 1 ? blood : pus;
            for (int p = 0; p < 3; ++p)
                QCOMPARE(cell->Data(layer, p), on ? 0 : (p == 1 ? 1 : -1));
        }
        // A cell click turns the site's flags of the modes that are on.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() / 2, cell->height() / 4));
        QCOMPARE(cell->Data(1, 1), 1);
        QCOMPARE(cell->Data(2, 1), 1);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() / 2, cell->height() / 4));
        QCOMPARE(cell->Data(1, 1), blood ? 0 : 1);
        QCOMPARE(cell->Data(2, 1), pus ? 0 : 1);
        // A site without a depth takes no flag.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() / 2, cell->height() * 3 / 4));
        QCOMPARE(cell->Data(1, 4), -1);
        QCOMPARE(cell->Data(2, 4), -1);
        // Other rows' labels and cells do nothing; the cursor never moved.
        clickLabel(w, 32 + t);
        QTest::mouseClick(w->Th[32 + t], Qt::LeftButton);
        QCOMPARE(w->nCurrentRow, qint16(0));
        QCOMPARE(cursorOf(0), cursor);
        QCOMPARE(m_prompt->shown.size(), 0);
        QCOMPARE(voices(), QStringList());
    }

    // ---- Labels --------------------------------------------------------------------------------

    void labelActsAsCellClick_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("tooth");
        QTest::addColumn<int>("site");
        QTest::newRow("PPD 21") << 8 << 8 << 0;
        QTest::newRow("mobility 14") << 32 + 4 << 4 << 0;
        // The label has no site of its own, so the window chooses one by the kind of tooth: 1 for
        // the lower molar, 0 for the upper premolar and 3 for the upper molar. The index 64 + 17
        // is row 2, tooth 17.
        QTest::newRow("furcation 47, lower molar") << 64 + 17 << 17 << 1;
        QTest::newRow("furcation 14, upper premolar") << 64 + 4 << 4 << 0;
        QTest::newRow("furcation 16, upper molar") << 64 + 2 << 2 << 3;
        QTest::newRow("PCR 24") << 96 + 11 << 11 << 0;
    }
    void labelActsAsCellClick()
    {
        QFETCH(int, index);
        QFETCH(int, tooth);
        QFETCH(int, site);
        DFrmInput *w = openNewExam();
        type(w, QStringLiteral("4"));
        clickLabel(w, index);
        const int row = index / 32;
        QCOMPARE(w->nCurrentRow, qint16(row));
        QCOMPARE(cursorOf(row).first, tooth);
        if (row == 0 || row == 2)
            QCOMPARE(cursorOf(row).second, site);
        // The 4 typed first left an advance pending. It must be dropped by the click, or the next
        // value would land behind the place the user chose.
        QCOMPARE(w->nAdvancePending, qint16(0));
        QCOMPARE(w->Th[index]->FocusItem(), int(gToothPosition[row]->nNowPocket));
        if (row == 3) {
            // A click on a PCR cell's label just selects the tooth; it must neither enter a face
            // nor count as a change.
            QCOMPARE(w->Th[index]->PlaqueData(), -1); // no face turned
            w->bModified = false;
            clickLabel(w, 96 + 12);
            QCOMPARE(w->bModified, false);
        }
    }

    // A site the examiner's order leaves out: the row becomes current, the
    // cursor stays, and the advance still pending stays so.
    void clickOnSiteLeftOut()
    {
        DFrmInput *w = openNewExam();
        gCharge->setPocketPosition(1, 0); // no buccal centre sites
        // The row is set up again so that the changed site selection takes effect in the cursor.
        // The argument 2 is the ID of the PPD kind, which is row 0 of the grid.
        w->SetupExamRow(2, true);
        const Step ppd = cursorOf(0);
        QTest::mouseClick(w->Th[32 + 6], Qt::LeftButton);
        type(w, QStringLiteral("2"));
        QCOMPARE(w->nCurrentRow, qint16(1));
        ToothButton *cell = w->Th[8];
        const int p = SiteCellPosition(ToothQuadrant(8), 1);
        // Gives the centre of a position in a cell of three columns and two lines. The columns lie
        // at 1/6, 3/6 and 5/6 of the width, positions 0 to 2 at a quarter of the height and 3 to 5
        // at three quarters.
        const QPoint at(cell->width() * (2 * (p % 3) + 1) / 6, p < 3 ? cell->height() / 4 : cell->height() * 3 / 4);
        QTest::mouseClick(cell, Qt::LeftButton, {}, at);
        QCOMPARE(w->nCurrentRow, qint16(0));
        QCOMPARE(cursorOf(0), ppd);
        QCOMPARE(w->nAdvancePending, qint16(1));
        // The row switch itself still takes place, which the value buttons show: 16 is possible in
        // the PPD row but not in mobility.
        QVERIFY(w->CmdVal[16]->isEnabled());
    }

    // A furcation label of a tooth without furcations does nothing.
    void furcationLabelWithoutRoots()
    {
        DFrmInput *w = openNewExam();
        const Step before = cursorOf(0);
        clickLabel(w, 64 + 8);
        QCOMPARE(w->nCurrentRow, qint16(0));
        QCOMPARE(cursorOf(0), before);
    }

    // The label of a marked tooth offers to take the mark away.
    void labelTakesMarkAway_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("after");
        QTest::newRow("missing, deciduous") << 0x8400 << "ＭＴ（欠損）を解除しますか。" << 0x0400;
        // With two marks on the tooth the question is about the missing one, and just that bit
        // goes, so 0xA000 becomes 0x2000 and the tooth is an implant again. In the same way 0x8400
        // keeps its 0x0400.
        QTest::newRow("missing implant") << 0xA000 << "ＭＴ（欠損）を解除しますか。" << 0x2000;
        QTest::newRow("implant") << 0x2000 << "インプラントを解除しますか。" << 0;
        QTest::newRow("pontic") << 0x4000 << "ポンティックを解除しますか。" << 0;
    }
    void labelTakesMarkAway()
    {
        QFETCH(int, word);
        QFETCH(QString, question);
        QFETCH(int, after);
        DFrmInput *w = openNewExam();
        const int t = 20;
        // The mark is written to the window and to the buffers alike, as the window keeps it in
        // both, and then shown. The casts keep the comparisons right, since 0x8400 and 0xA000 are
        // negative as qint16.
        w->nToothStatus[t] = qint16(word);
        for (auto &buffer : gExamData)
            buffer->nBui[t] = qint16(word);
        w->ShowExamData();
        w->SetupExamRow(2, false);
        const Step cursor = cursorOf(0);
        // No: nothing happens.
        m_prompt->answers.enqueue(vbNo);
        clickLabel(w, 32 + t);
        QCOMPARE(m_prompt->last().text, question);
        QCOMPARE(m_prompt->last().title, QStringLiteral("確認"));
        QCOMPARE(m_prompt->last().style, 52);
        QCOMPARE(w->nToothStatus[t], qint16(word));
        QCOMPARE(w->bModified, false);
        // Yes: the bit goes, in every row; the cursor stays where it was.
        m_prompt->answers.enqueue(vbYes);
        // The answer is given from the PCR label, after the mobility label was used for the
        // refusal, so the mark is shown to be removable from either row without making that row
        // current.
        clickLabel(w, 96 + t);
        QCOMPARE(m_prompt->shown.size(), 2);
        QCOMPARE(w->nToothStatus[t], qint16(after));
        for (auto &buffer : gExamData)
            QCOMPARE(buffer->nBui[t], qint16(after));
        QCOMPARE(w->nCurrentRow, qint16(0));
        QCOMPARE(cursorOf(0), cursor);
        QCOMPARE(background(w->LblTh[cursor.first]), 0x00FF00u);
        QCOMPARE(background(w->LblTh[32 + t]), statusColor(quint16(after)));
        QVERIFY(w->bModified);
        QCOMPARE(voices(), QStringList {"click1.wav"});
    }

    // ---- Tooth status --------------------------------------------------------------------------

    // A mark set from each row on a tooth with values in every row, and taken
    // away again from its label.
    void toothStatus_data()
    {
        QTest::addColumn<int>("button"); // 0 MT, 1 implant, 2 pontic
        QTest::addColumn<int>("row");
        const char *const names[] = {"MT", "implant", "pontic"};
        for (int b = 0; b < 3; ++b) {
            for (int r = 0; r < 4; ++r)
                QTest::newRow(qPrintable(QStringLiteral("%1, row %2").arg(QString::fromUtf8(names[b])).arg(r)))
                    << b << r;
        }
    }
    void toothStatus()
    {
        QFETCH(int, button);
        QFETCH(int, row);
        // The three arrays, bits, questions and buttons, are all indexed by the button column: 0
        // missing, 1 implant, 2 pontic.
        const quint16 bits[3] = {0x8000, 0x2000, 0x4000};
        const quint16 bit = bits[button];
        const QString setQuestions[3] = {QStringLiteral("ＭＴ（欠損）にしますか。"),
            QStringLiteral("インプラントにしますか。"), QStringLiteral("ポンティックにしますか。")};
        DFrmInput *w = openNewExam();
        ColorfulButton *buttons[3] = {w->CmdMT, w->CmdImplant, w->CmdPontic};
        const int t = 2; // 16, an upper molar: values in every row
        // Values are put in every row of the tooth, so each row can show whether the mark wipes
        // it. The neighbour's 7 shows that the wiping stops at this tooth.
        for (int p = 0; p < 6; ++p) {
            w->Th[t]->SetData(0, p, 5);
            w->Th[t]->SetData(1, p, 1);
            w->Th[t]->SetData(2, p, 1);
            w->Th[64 + t]->SetData(0, p, 2);
        }
        w->Th[32 + t]->SetData(0, 0, 1);
        w->Th[96 + t]->SetPlaqueUnTreat(0);
        w->Th[96 + t]->SetPlaqueData(5);
        // The neighbour keeps its values.
        w->Th[t + 1]->SetData(0, 0, 7);
        clickLabel(w, row * 32 + t);
        QCOMPARE(w->nCurrentRow, qint16(row));
        QCOMPARE(cursorOf(row).first, t);
        const Step before = cursorOf(row);
        // Set by hand so that the later check for 0 means something: after the label click it is 0
        // already.
        w->nAdvancePending = 1;
        m_prompt->answers.enqueue(vbYes);
        QTest::mouseClick(buttons[button], Qt::LeftButton);
        QCOMPARE(m_prompt->last().text, setQuestions[button]);
        QCOMPARE(m_prompt->last().title, QStringLiteral("確認"));
        QCOMPARE(m_prompt->last().style, 52);
        QCOMPARE(voices(), QStringList {"click1.wav"});

        QCOMPARE(w->nToothStatus[t], qint16(bit));
        for (auto &buffer : gExamData)
            QCOMPARE(buffer->nBui[t], qint16(bit));
        // An implant can still be probed, so the depths stay and the PPD cell stays enabled. Its
        // flags go nevertheless, and the three other rows lose their values and are disabled for
        // any of the marks.
        const bool ppdKeeps = bit == 0x2000; // the PPD row takes implants
        for (int p = 0; p < 6; ++p) {
            QCOMPARE(w->Th[t]->Data(0, p), ppdKeeps ? 5 : -1);
            QCOMPARE(w->Th[t]->Data(1, p), -1); // bleeding and suppuration are examined again
            QCOMPARE(w->Th[t]->Data(2, p), -1);
            QCOMPARE(w->Th[64 + t]->Data(0, p), -1);
        }
        QCOMPARE(w->Th[32 + t]->Data(0, 0), -1);
        QCOMPARE(w->Th[96 + t]->PlaqueData(), -1);
        QCOMPARE(w->Th[t + 1]->Data(0, 0), 7);
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(w->Th[r * 32 + t]->isEnabled(), r == 0 && ppdKeeps);
            if (r != row)
                QCOMPARE(background(w->LblTh[r * 32 + t]), statusColor(bit));
        }
        // The cursor has moved on to the next place still open, and is marked.
        const Steps order = orderOf(row, w->nToothStatus);
        const Steps full = orderOf(row);
        const qsizetype at = full.indexOf(before);
        Step expected {-1, -1};
        for (qsizetype i = at + 1; i < full.size(); ++i) {
            if (order.contains(full[i])) {
                expected = full[i];
                break;
            }
        }
        QCOMPARE(cursorOf(row).first, expected.first);
        if (row == 0 || row == 2)
            QCOMPARE(cursorOf(row).second, expected.second);
        QCOMPARE(background(w->LblTh[row * 32 + expected.first]), 0x00FF00u);
        QCOMPARE(w->nAdvancePending, qint16(0));
        QVERIFY(w->bModified);
        // The focus has to follow the cursor, because the old cell may just have been disabled and
        // the next key would not reach the grid from it.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Th[row * 32 + expected.first]));
        // The buffers hold the state for the save.
        QCOMPARE(gExamData[1]->bData[t], ExamNoValue);
        QVERIFY(gExamData[9]->bIsModified && gExamData[10]->bIsModified);

        // Taken away again from the label: the values stay empty, the cursor stays.
        const Step moved = cursorOf(row);
        // Taking the mark away enables the cells again but brings no values back. The depth of 5
        // after an implant is there because it was not wiped in the first place.
        m_prompt->answers.enqueue(vbYes);
        clickLabel(w, row * 32 + t);
        QCOMPARE(w->nToothStatus[t], qint16(0));
        for (int r = 0; r < 4; ++r)
            QVERIFY(w->Th[r * 32 + t]->isEnabled());
        QCOMPARE(w->Th[32 + t]->Data(0, 0), -1);
        QCOMPARE(w->Th[t]->Data(0, 0), ppdKeeps ? 5 : -1);
        QCOMPARE(cursorOf(row), moved);
        QCOMPARE(background(w->LblTh[row * 32 + moved.first]), 0x00FF00u);
        QCOMPARE(voices(), QStringList {"click1.wav"});
    }

    // The button takes a mark away from the tooth under the cursor where the
    // row still takes it: an implant in the PPD row.
    void implantTakenAwayByButton()
    {
        DFrmInput *w = openNewExam();
        const int t = 5;
        clickLabel(w, t);
        const Step at = cursorOf(0);
        type(w, QStringLiteral("3"));
        m_prompt->answers.enqueue(vbYes);
        QTest::mouseClick(w->CmdImplant, Qt::LeftButton);
        QCOMPARE(w->nToothStatus[t], qint16(0x2000));
        QVERIFY(cursorOf(0) != at);
        // Setting the mark moved the cursor on, so it is brought back by hand. That works here
        // because the PPD row still visits implants; the same button then offers to remove the
        // mark, and the depth of 3 survives both steps.
        QVERIFY(w->CursorMoveTo(0, t, at.second));
        m_prompt->answers.enqueue(vbYes);
        QTest::mouseClick(w->CmdImplant, Qt::LeftButton);
        QCOMPARE(m_prompt->last().text, QStringLiteral("インプラントを解除しますか。"));
        QCOMPARE(w->nToothStatus[t], qint16(0));
        QCOMPARE(cursorOf(0), at);
        QCOMPARE(w->Th[t]->Data(0, at.second), 3);
    }

    void implantOnDeciduousTooth()
    {
        DFrmInput *w = openNewExam();
        const int t = 4;
        w->nToothStatus[t] = 0x0400;
        w->ShowExamData();
        clickLabel(w, 32 + t);
        m_prompt->answers.enqueue(vbYes);
        QTest::mouseClick(w->CmdImplant, Qt::LeftButton);
        QCOMPARE(w->nToothStatus[t], qint16(0x2400));
        QCOMPARE(w->LblTh[t]->text(), gToothNameDeciduous[t]);
        // Another mark replaces it and keeps the deciduous bit.
        w->SetupExamRow(2, false);
        QVERIFY(w->CursorMoveTo(0, t, 0));
        m_prompt->answers.enqueue(vbYes);
        QTest::mouseClick(w->CmdPontic, Qt::LeftButton);
        // The marks replace one another but leave the deciduous bit alone: 0x2400 loses 0x2000,
        // gains 0x4000 and ends as 0x4400.
        QCOMPARE(w->nToothStatus[t], qint16(0x4400));
    }

    void toothStatusNo()
    {
        DFrmInput *w = openNewExam();
        type(w, QStringLiteral("4"));
        const Step at = cursorOf(0);
        // The focus is moved away first, so that finding it on the cell afterwards shows that the
        // window returned it, also when the answer was no. The pending advance must survive the
        // refusal as well.
        w->CmdSave->setFocus();
        m_prompt->answers.enqueue(vbNo);
        QTest::mouseClick(w->CmdMT, Qt::LeftButton);
        QCOMPARE(w->nToothStatus[at.first], qint16(0));
        QCOMPARE(w->Th[at.first]->Data(0, at.second), 4);
        QCOMPARE(cursorOf(0), at);
        QCOMPARE(w->nAdvancePending, qint16(1));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Th[at.first]));
        QCOMPARE(voices(), QStringList {"4.wav"});
    }

    // MT on the last open place of a row: the cursor goes back to the last
    // place still open.
    void missingOnLastPlace()
    {
        DFrmInput *w = openNewExam();
        w->CursorLast(0);
        const int last = cursorOf(0).first;
        m_prompt->answers.enqueue(vbYes);
        QTest::mouseClick(w->CmdMT, Qt::LeftButton);
        // The expected place comes from an order made with this one tooth marked as missing, whose
        // last step is the nearest place left before the end.
        std::array<qint16, 32> status {};
        status[last] = qint16(0x8000);
        QCOMPARE(cursorOf(0), orderOf(0, status).last());
        QVERIFY(cursorOf(0).first != last);
    }

    void otherBitsIgnored()
    {
        DFrmInput *w = openNewExam();
        // The first argument is the mark and the second the tooth. Neither of these two bits is
        // among the three marks the buttons set, so the tooth word must stay 0.
        w->ApplyToothStatus(0x1000, 3);
        w->ApplyToothStatus(0x0400, 3);
        QCOMPARE(w->nToothStatus[3], qint16(0));
    }

    // ---- PCR -----------------------------------------------------------------------------------

    void pcrOneTooth()
    {
        DFrmInput *w = openSample(1);
        const int t = 3;
        clickLabel(w, 96 + t);
        QCOMPARE(w->nCurrentRow, qint16(3));
        for (ColorfulButton *b : w->CmdPL)
            QVERIFY(b->isEnabled());
        // The four faces are the bits 1, 2, 4 and 8, so plaque on all of them is 15, and 0
        // unexamined faces remain. The first press writes on the clicked tooth and the second
        // moves on first, as with values.
        QTest::mouseClick(w->CmdPL[0], Qt::LeftButton);
        QCOMPARE(w->Th[96 + t]->PlaqueData(), 15);
        QCOMPARE(w->Th[96 + t]->PlaqueUnTreat(), 0);
        QCOMPARE(cursorOf(3).first, t);
        QTest::mouseClick(w->CmdPL[1], Qt::LeftButton);
        const int next = cursorOf(3).first;
        QVERIFY(next != t);
        QCOMPARE(w->Th[96 + next]->PlaqueData(), 0);
        QCOMPARE(w->Th[96 + next]->PlaqueUnTreat(), 0);
        QCOMPARE(w->Th[96 + t]->PlaqueData(), 15);
        QCOMPARE(background(w->LblTh[96 + next]), 0x00FF00u);
        QVERIFY(w->bModified);
        QCOMPARE(voices(), (QStringList {"subeteari.wav", "subetenashi.wav"}));
        // Cleared: all four faces unexamined, and on to the next tooth.
        QTest::mouseClick(w->CmdNot, Qt::LeftButton);
        QCOMPARE(w->Th[96 + next]->PlaqueData(), -1);
        // An emptied tooth has two signs: no value at all in PlaqueData and all four bits set as
        // unexamined. A tooth found free of plaque has 0 in both, so the two states cannot be
        // confused.
        QCOMPARE(w->Th[96 + next]->PlaqueUnTreat(), 15);
        QVERIFY(cursorOf(3).first != next);
    }

    void pcrButtonsOnlyInPcrRow()
    {
        DFrmInput *w = openNewExam();
        for (ColorfulButton *b : w->CmdPL)
            QVERIFY(!b->isEnabled());
        // The disabled buttons would swallow a click, so the handlers are called directly to show
        // that they check the row themselves, and do so before asking anything.
        w->CmdPL_Click(0);
        w->CmdPL_Click(2);
        QCOMPARE(m_prompt->shown.size(), 0);
        for (int t = 0; t < 32; ++t)
            QCOMPARE(w->Th[96 + t]->PlaqueData(), -1);
    }

    // All teeth: faces not yet examined, or all faces, or nothing when cancelled.
    void pcrAllTeeth_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("answer"); // 200, 201, -999 by the button, 0: closed
        // Faces and unexamined faces afterwards of teeth 2-5 (see below).
        QTest::addColumn<QList<int>>("faces");
        QTest::addColumn<QList<int>>("open");
        QTest::newRow("+ all faces") << 2 << 201 << QList<int> {15, 15, 15, -1} << QList<int> {0, 0, 0, 15};
        // Filling just the open faces keeps what is known: 16 has plaque on face 1 and 14 open,
        // and 1 + 14 gives 15; 14 is fully examined and keeps its 5. With "-" the open faces
        // become clean, so 16 stays at 1. The missing tooth is left out in each case.
        QTest::newRow("+ not examined") << 2 << 200 << QList<int> {15, 15, 5, -1} << QList<int> {0, 0, 0, 15};
        QTest::newRow("- all faces") << 3 << 201 << QList<int> {0, 0, 0, -1} << QList<int> {0, 0, 0, 15};
        QTest::newRow("- not examined") << 3 << 200 << QList<int> {1, 0, 5, -1} << QList<int> {0, 0, 0, 15};
        QTest::newRow("cancel") << 2 << -999 << QList<int> {1, -1, 5, -1} << QList<int> {14, 15, 0, 15};
        QTest::newRow("closed") << 3 << 0 << QList<int> {1, -1, 5, -1} << QList<int> {14, 15, 0, 15};
    }
    void pcrAllTeeth()
    {
        QFETCH(int, index);
        QFETCH(int, answer);
        QFETCH(QList<int>, faces);
        QFETCH(QList<int>, open);
        DFrmInput *w = openNewExam();
        // 16: plaque on face 1, faces 2, 4, 8 not examined; 15: nothing
        // examined; 14: all examined; 13: missing.
        w->nToothStatus[5] = qint16(0x8000);
        w->ShowExamData();
        w->Th[96 + 2]->SetPlaqueUnTreat(14);
        w->Th[96 + 2]->SetPlaqueData(1);
        w->Th[96 + 4]->SetPlaqueUnTreat(0);
        w->Th[96 + 4]->SetPlaqueData(5);
        clickLabel(w, 96 + 2);
        const Step cursor = cursorOf(3);
        w->bModified = false;
        w->nAdvancePending = 1;
        // The message text is a static member and outlives a dialog. This leftover must not turn
        // up in front of the text shown later.
        DFrmMsgBoxBui::szMsgBoxBuiMes = QStringLiteral("left over ");
        QString shownText;
        // The script runs while the mouse click below is still being handled, so it can use the
        // local variables by reference. Answer 0 presses no button and stands for a dialog that
        // was just closed.
        m_prompt->dialogScripts.enqueue([&](QDialog &dialog) {
            auto &box = static_cast<DFrmMsgBoxBui &>(dialog);
            shownText = box.LblMessage->text();
            QPushButton *button = answer == 201 ? box.CmdAllExam
                : answer == 200                 ? box.CmdNonExam
                : answer == -999                ? box.CmdCancel
                                                : nullptr;
            if (button)
                button->click();
            return dialog.result();
        });
        QTest::mouseClick(w->CmdPL[index], Qt::LeftButton);
        QCOMPARE(shownText, QStringLiteral("入力する部位を指定してください。"));
        // The prompt belongs to the button and not to the result, so it is played even when the
        // dialog is cancelled.
        QCOMPARE(voices(), QStringList {index == 2 ? "subeteari.wav" : "subetenashi.wav"});
        for (int i = 0; i < 4; ++i) {
            const ToothButton *cell = w->Th[96 + 2 + i];
            QVERIFY2(cell->PlaqueData() == faces[i], qPrintable(QString::number(i)));
            QVERIFY2(cell->PlaqueUnTreat() == open[i], qPrintable(QString::number(i)));
        }
        const bool changed = answer == 200 || answer == 201;
        if (changed) {
            // The rest of the present teeth as the untouched 15.
            for (int t : {0, 10, 31})
                QCOMPARE(w->Th[96 + t]->PlaqueData(), faces[1]);
        }
        QCOMPARE(w->bModified, changed);
        // Filling the whole row is not an entry at the cursor: neither the place nor a pending
        // advance may change.
        QCOMPARE(cursorOf(3), cursor);
        QCOMPARE(w->nAdvancePending, qint16(1));
    }

    // ---- Prompts through the player ------------------------------------------------------------

    // With the prompts off nothing is queued at all.
    void voicesOff()
    {
        // Set before the window opens, so that opening it is silent too. In "50" the 0 is refused
        // without a sound and the cursor stays, so the "." that follows clears the 5.
        gVoiceOn = 0;
        DFrmInput *w = openNewExam();
        const Step first = cursorOf(0);
        type(w, QStringLiteral("50"));
        QCOMPARE(w->Th[first.first]->Data(0, first.second), 5);
        type(w, QStringLiteral("."));
        QCOMPARE(w->Th[first.first]->Data(0, first.second), -1);
        QVERIFY(!DFrmPlayWave::Loaded());
        QVERIFY(m_sound->played.isEmpty());
    }

    // ---- Picture -------------------------------------------------------------------------------

    void screenshot()
    {
        DFrmInput *w = openSample(4);
        // Gives the picture some variety: a 3 with bleeding, a 4 with suppuration, a plain 5 and a
        // 12 with bleeding, followed by a bulk mode button in its switched-on colour. The test
        // judges just that the image can be saved, not how it looks.
        type(w, QStringLiteral("3+4*+5/2+"));
        QTest::mouseClick(w->CmdBloodMode, Qt::LeftButton);
        w->resize(w->sizeHint());
        QCoreApplication::processEvents();
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/DFrmInputValues.png");
        QVERIFY(w->grab().save(path));
        qInfo("entry window picture: %s", qPrintable(path));
    }

    // ---- Speed -----------------------------------------------------------------------------------

    // The work of one keystroke on the full grid: the key preview, the value
    // handler, the cell update, the cursor move and the repaint of the cells
    // and labels touched. Run on request only (KOLM_BENCHMARK=1: 3000 keys,
    // KOLM_BENCHMARK=n above 1: n keys); the suite runs it as
    // bench_DFrmInputKeystroke with a small count. No time is judged.
    void keystrokeBenchmark()
    {
        if (qEnvironmentVariableIsEmpty("KOLM_BENCHMARK"))
            QSKIP("run with KOLM_BENCHMARK=1");
        DFrmInput *w = openSample(4);
        w->SetupExamRow(2, true);
        focusCursorCell(w);
        // One cell receives all the keys, although the cursor moves on, because the window writes
        // a digit at its cursor and not in the cell that got the key.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(qobject_cast<ToothButton *>(target));
        const qint16 last = qint16(orderOf(0, w->nToothStatus).size());

        // That the cells are really painted offscreen.
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Counts paint events and returns false, so that the cells still receive them and
                // do their real work.
                if (event->type() == QEvent::Paint)
                    ++paints;
                return false;
            }
        } counter;
        for (ToothButton *cell : w->Th)
            cell->installEventFilter(&counter);

        // An environment value of 1, or one that is not a number and reads as 0, gives 3000 keys.
        const int samples = qEnvironmentVariableIntValue("KOLM_BENCHMARK") > 1
            ? qEnvironmentVariableIntValue("KOLM_BENCHMARK")
            : 3000;
        QList<qint64> times;
        times.reserve(samples);
        int steps = 0;
        const char digits[] = "123456789";
        QElapsedTimer clock;
        for (int i = 0; i < samples; ++i) {
            // Starts the row over shortly before its end, so that no measured key includes the
            // change to another row. The pending advance is cleared too, or the first key would
            // skip a site. All this happens before the clock starts.
            if (steps >= last - 1 || w->nCurrentRow != 0) {
                w->SetupExamRow(2, true);
                w->nAdvancePending = 0;
                steps = 0;
            }
            // Nothing plays the prompts here, so the queue is emptied before each key and does not
            // grow over thousands of them.
            if (DFrmPlayWave *player = DFrmPlayWave::Loaded())
                player->ClearWaveFile();
            clock.start();
            // The digits 1 to 9 are all depths and need no prefix, so each sample is one complete
            // entry.
            QTest::keyClick(target, digits[i % 9]);
            // Repaints are posted and not done on the spot. Delivering them before the time is
            // taken makes the painting part of the measured keystroke.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
            times.append(clock.nsecsElapsed());
            ++steps;
        }
        // At least one cell paint for each key on average shows that the times include drawing.
        QVERIFY(counter.paints >= samples);
        std::sort(times.begin(), times.end());
        // The times are sorted, so a place in the list is a percentile: of 3000 samples, entry
        // 1500 is the median and entry 2700 the 90th percentile. Dividing by 1e6 turns nanoseconds
        // into milliseconds.
        const double median = times[times.size() / 2] / 1e6;
        const double p90 = times[times.size() * 9 / 10] / 1e6;
        qInfo("one keystroke on the full grid: median %.3f ms, 90th percentile %.3f ms, max %.3f ms over %d keys "
              "(%d cell paints)",
            median, p90, times.last() / 1e6, samples, counter.paints);
    }
};

// Supplies a main function that creates the application object and runs the slots. The moc output
// is included after it because a class with Q_OBJECT that is declared in a source file needs its
// generated code in the same translation unit.
QTEST_MAIN(tst_DFrmInputValues)
#include "tst_DFrmInputValues.moc"
