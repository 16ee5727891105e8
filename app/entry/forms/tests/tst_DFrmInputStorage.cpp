#include "DatabaseChecks.h"
#include "ADODBMain.h"
#include "AccessBackend.h"
#include "AccessSamples.h"
#include "CExamData.h"
#include "CPatientTable.h"
#include "ColorfulButton.h"
#include "DFrmBackup.h"
#include "DFrmCompact.h"
#include "DFrmInput.h"
#include "DamagedDatabase.h"
#include "EntryWindowTesting.h"
#include "DVMain.h"
#include "EntryState.h"
#include "ExamStore.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "ReadFault.h"
#include "SqliteBackend.h"
#include "State.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"
#include "ToothButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QCloseEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <limits>
#include <optional>
#include <utility>

using namespace platform;

namespace {

const QString kMember = QStringLiteral("123456");
const QString kDbName = QStringLiteral("Kolm-DB-123456.MDB");
const QString kCrLf = QStringLiteral("\r\n");
const QString kFilter = QStringLiteral("データベース (*.mdb *.MDB)");

// Sample patient 98 as the template holds it: date, stage, stage text.
const QStringList kSample = {
    QStringLiteral("2023-04-10/1/初診時"),
    QStringLiteral("2023-07-03/2/基本治療終了時"),
    QStringLiteral("2023-10-02/3/ＳＰＴ移行時"),
    QStringLiteral("2024-04-08/4/最新ＳＰＴ時"),
};

std::unique_ptr<DbConnection> openDb(const QString &file)
{
    auto conn = std::make_unique<DbConnection>();
    conn->setConnectionString(jetConnectionText(file));
    conn->open();
    return conn;
}

// Every row of the tables, value by value.
QStringList dump(const QString &file,
    const QStringList &tables
    = {QStringLiteral("TExamData"), QStringLiteral("TPatient"), QStringLiteral("TNextAutoNumber")})
{
    auto conn = openDb(file);
    QStringList result;
    for (const QString &table : tables) {
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        for (; !rs->eof(); rs->moveNext()) {
            QStringList values {table};
            for (const QString &name : rs->fieldNames())
                values << rs->value(name).toString();
            result << values.join(QLatin1Char('|'));
        }
    }
    return result;
}

QStringList everyTable(const QString &file)
{
    return dump(file, openDb(file)->tableNames());
}

// The patient's examinations as "yyyy-MM-dd/stage/stage text", six rows each.
QStringList examsOf(const QString &file, int patient)
{
    auto conn = openDb(file);
    auto rs = conn->openRecordset(QStringLiteral("SELECT ExamDate, CommentID, Comment, COUNT(*) AS N FROM TExamData "
                                                 "WHERE PatientID=? GROUP BY ExamDate, CommentID, Comment "
                                                 "ORDER BY ExamDate, CommentID"),
        {patient});
    QStringList result;
    for (; !rs->eof(); rs->moveNext()) {
        QString line = fromDbDate(rs->value(QStringLiteral("ExamDate"))).toString(QStringLiteral("yyyy-MM-dd"))
            + QStringLiteral("/") + rs->value(QStringLiteral("CommentID")).toString() + QStringLiteral("/")
            + rs->value(QStringLiteral("Comment")).toString();
        if (rs->value(QStringLiteral("N")).toInt() != 6)
            line += QStringLiteral(" x") + rs->value(QStringLiteral("N")).toString();
        result << line;
    }
    return result;
}

// The stored value byte of a row of an examination.
int storedByte(const QString &file, int patient, const QDate &date, int row, int index)
{
    auto conn = openDb(file);
    auto rs = conn->openRecordset(QStringLiteral("SELECT Data1, Data2, Data3, Data4 FROM TExamData WHERE PatientID=? "
                                                 "AND ExamDate=? AND Row=?"),
        {patient, QDateTime(date, QTime(0, 0)), row});
    if (rs->eof())
        return -1;
    ExamValues values {};
    ReadExamValueText({rs->value(QStringLiteral("Data1")), rs->value(QStringLiteral("Data2")),
                          rs->value(QStringLiteral("Data3")), rs->value(QStringLiteral("Data4"))},
        values);
    return values[index];
}

// The pocket depths of an examination as the file holds them, site by site
// (tooth index x 6 + site code), -1 where none is stored.
QList<int> storedDepths(const QString &file, int patient, const QDate &date)
{
    auto conn = openDb(file);
    auto rs = conn->openRecordset(QStringLiteral("SELECT Data1, Data2, Data3, Data4 FROM TExamData WHERE PatientID=? "
                                                 "AND ExamDate=? AND Row=0"),
        {patient, QDateTime(date, QTime(0, 0))});
    if (rs->eof())
        return {};
    ExamValues values {};
    ReadExamValueText({rs->value(QStringLiteral("Data1")), rs->value(QStringLiteral("Data2")),
                          rs->value(QStringLiteral("Data3")), rs->value(QStringLiteral("Data4"))},
        values);
    QList<int> depths;
    for (const quint8 value : values)
        depths << (value == ExamNoValue ? -1 : int(value));
    return depths;
}

// The depths the grid's pocket row shows, in the same order: each cell shows
// the six sites of its tooth in the order of the tooth's quadrant.
QList<int> shownDepths(const DFrmInput *w)
{
    static constexpr int order[4][6] = {{2, 1, 0, 5, 4, 3}, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {3, 4, 5, 0, 1, 2}};
    QList<int> depths;
    for (int t = 0; t < 32; ++t) {
        for (int m = 0; m < 6; ++m)
            depths << w->Th[t]->Data(0, order[t / 8][m]);
    }
    return depths;
}

// Answers as FakePrompt does, and once a box of the title given has been
// answered runs the step given (once).
class SteppedPrompt : public FakePrompt
{
public:
    QString stepAfter;
    std::function<void()> step;

    int messageBox(const MessageBoxRequest &request) override
    {
        const int answer = FakePrompt::messageBox(request);
        if (step && request.title == stepAfter)
            std::exchange(step, nullptr)();
        return answer;
    }
};

void copyRows(const QString &file, int fromPatient, const QString &fromDate, int toPatient, int stage, int idOffset)
{
    auto conn = openDb(file);
    conn->execute(QStringLiteral("INSERT INTO TExamData SELECT ID+?, ?, ExamDate, Row, Examination, SubExam, Data1, "
                                 "Data2, Data3, Data4, Bui, PocketFree, StartTime, EndTime, ChargeID, IsPrinted, "
                                 "\"UpDate\", ?, '' FROM TExamData WHERE PatientID=? AND ExamDate=?"),
        {idOffset, toPatient, stage, fromPatient, fromDate});
}

void setDate(DFrmInput *w, const QString &ymd)
{
    const QStringList parts = ymd.split(QLatin1Char('/'));
    w->TxtY->setText(parts.value(0));
    w->TxtM->setText(parts.value(1));
    w->TxtD->setText(parts.value(2));
}

// The questions the program asked (boxes with more than an OK button).
QStringList questions(const FakePrompt &prompt)
{
    QStringList titles;
    for (const MessageBoxRequest &request : prompt.shown) {
        if (request.buttons() != vbOKOnly)
            titles << request.title;
    }
    return titles;
}

QStringList titles(const FakePrompt &prompt)
{
    QStringList result;
    for (const MessageBoxRequest &request : prompt.shown)
        result << request.title;
    return result;
}

// What the file dialog was set up with when it opened.
struct DialogSeen
{
    QString title;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool confirmOverwrite = false;
    bool nonNative = false;
    QString directory;
    QString proposed;
    QStringList filters;
};

std::function<int(QDialog &)> chooseFile(const QString &path, DialogSeen *seen = nullptr)
{
    return [path, seen](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        if (seen) {
            seen->title = files.windowTitle();
            seen->acceptMode = files.acceptMode();
            seen->fileMode = files.fileMode();
            seen->confirmOverwrite = !files.testOption(QFileDialog::DontConfirmOverwrite);
            seen->nonNative = files.testOption(QFileDialog::DontUseNativeDialog);
            seen->directory = files.directory().absolutePath();
            seen->proposed = files.selectedFiles().value(0);
            seen->filters = files.nameFilters();
        }
        files.selectFile(path);
        return int(QDialog::Accepted);
    };
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A member database of the Windows program (a stand-in the Access provider
// reads as a Jet file): the template with the statements run on it.
QString makeAccessMemberDb(const QString &path, const QStringList &statements)
{
    const QString ours = path + QStringLiteral(".ours");
    if (!QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), ours))
        return QString();
    QFile::setPermissions(ours, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!makeSqliteFile(ours, statements))
        return QString();
    makeAccessStandIn(ours, path);
    QFile::remove(ours);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

const QString kCase1 = QStringLiteral(
    "INSERT INTO TPatient SELECT 1, ClinicCode, '1001', Ruby, '患者一', BirthDay, Sex, TEL, Post, Address1, Address2, "
    "NextExamDate, LastExamDate, Lock, 'case 1', \"UpDate\" FROM TPatient WHERE ID=98");

int cancelDialog(QDialog &dialog)
{
    dialog.reject();
    return dialog.result();
}

} // namespace

class tst_DFrmInputStorage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompt> m_prompt;
    QString m_db;
    QPointer<DFrmInput> m_window;
    QList<int> m_ends;
    // Qt's file dialog keeps its history in the user's settings: here, for the run only.
    QTemporaryDir m_settings;

    DFrmInput *openWindow()
    {
        m_window = openEntryWindow();
        return m_window;
    }

    // A patient with the examination list entry on show (-1: a new one).
    DFrmInput *openPatient(int patient, int entry = 0)
    {
        DFrmInput *w = openWindow();
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, patient));
        if (entry > 0)
            pick(w->CmbEntry, entry);
        else if (entry < 0)
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        m_prompt->shown.clear();
        return w;
    }

    // A change on the grid: pocket depth 9 at the first site of tooth 18.
    void change(DFrmInput *w)
    {
        w->Th[0]->SetData(0, 2, 9);
        w->bModified = true;
    }

    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Keys as the user types them, each to whatever has the focus then.
    void type(const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), char(c.unicode()));
    }

    // A text the input method hands over whole, as a Japanese one or a paste does.
    void handOver(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    }

    // The tooth cell the window's cursor marks, where the user's keys go.
    static QWidget *cursorCell(const DFrmInput *w)
    {
        return w->Th[w->nCurrentRow * 32 + gToothPosition[w->nCurrentRow]->nNowTooth];
    }

    // A new examination entered as a user does: the date typed into the
    // year box on, the stage picked, a depth typed on the first tooth.
    void enterExamination(DFrmInput *w, const QString &digits, int stage, char depth)
    {
        QTest::mouseClick(w->TxtY, Qt::LeftButton);
        QCoreApplication::processEvents();
        type(digits);
        QCOMPARE(QApplication::focusWidget(), cursorCell(w));
        pick(w->CmbStage, entryOf(w->CmbStage, stage));
        QTest::mouseClick(w->Th[0], Qt::LeftButton);
        QCoreApplication::processEvents();
        type(QString(QLatin1Char(depth)));
    }

    // The compaction window that ends every normal exit, through to its end.
    void compactsAndEnds()
    {
        DFrmCompact *compact = DFrmCompact::current();
        QVERIFY(compact);
        QVERIFY(m_ends.isEmpty());
        for (int tick = 0; tick < 3; ++tick)
            compact->Timer1_Timer();
        QCOMPARE(m_ends, QList<int> {0});
    }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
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
        m_ends.clear();
        setEndProcessHandler([this](int code) { m_ends << code; });
        QDir(m_folder->path()).mkpath(kMember);
        QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), m_folder->file(QStringLiteral("Kolm-DB_ORG.MDB")));
        QFile::setPermissions(
            m_folder->file(QStringLiteral("Kolm-DB_ORG.MDB")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_db = placeMemberDatabase(*m_folder, kMember, kDbName);
        QVERIFY(QFile::exists(m_db));

        gClinicCode = std::make_unique<CClinicCode>();
        gClinicCode->szClinicCode = kMember;
        gClinicCode->szClinicName = QStringLiteral("1");
        gPatient = std::make_unique<CPatient>();
        gCharge = std::make_unique<CCharge>();
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        for (auto &buffer : gExamData)
            buffer = std::make_unique<CExamData>();
        for (auto &kind : gSubExam)
            kind = std::make_unique<CSubExam>();
        CreateToothPositions();
        gPatientId = -1;
        gFirstLoad = 0;
        gChargeId = 0;
        DFrmInput::showToolWindow = nullptr;
        DFrmInput::showChartWindow = nullptr;
        DFrmInput::toolWindowInputOK = 0;
    }

    void cleanup()
    {
        setPromptHandler(m_prompt.get());
        setExamSaveProbe(nullptr);
        if (m_window)
            m_window->close();
        delete DFrmCompact::current();
        QList<QPointer<QWidget>> others;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<DFrmBackup *>(w))
                others << w;
        }
        qDeleteAll(others);
        flushDeletes();
        delete m_window;
        resetSlots();
        ReleaseRecordObjects();
        ReleaseToothPositions();
        DFrmInput::showToolWindow = nullptr;
        DFrmInput::showChartWindow = nullptr;
        setEndProcessHandler(nullptr);
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

    // ---- Saving ----------------------------------------------------------------------------

    // The date question: which examination is on show, the date typed, the
    // answers given; the questions asked, the save mode and what patient 98
    // holds afterwards.
    void dateQuestion_data()
    {
        QTest::addColumn<int>("entry"); // -1: a new examination (stage 0)
        QTest::addColumn<QString>("date");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("stored");
        const QString change = QStringLiteral("確認");
        const QString overwrite = QStringLiteral("上書確認");
        const QString stageTaken = QStringLiteral("治療ステージ確認");
        const QList<int> none;
        auto with = [](QStringList list, const QString &line) {
            list << line;
            list.sort();
            return list;
        };
        auto without = [](QStringList list, int i) {
            list.removeAt(i);
            return list;
        };
        QTest::newRow("new, free date") << -1 << "2024/01/31" << none << QStringList() << 1
                                        << with(kSample, QStringLiteral("2024-01-31/0/"));
        QTest::newRow("new onto a date, overwrite")
            << -1 << "2023/07/03" << QList<int> {vbYes} << QStringList {overwrite} << 3
            << with(without(kSample, 1), QStringLiteral("2023-07-03/0/"));
        QTest::newRow("new onto a date, back")
            << -1 << "2023/07/03" << QList<int> {vbNo} << QStringList {overwrite} << 0 << kSample;
        QTest::newRow("stored, same date") << 2 << "2023/10/02" << none << QStringList() << 2 << kSample;
        QTest::newRow("moved to a free date") << 2 << "2023/10/05" << QList<int> {vbYes} << QStringList {change} << 2
                                              << with(without(kSample, 2), QStringLiteral("2023-10-05/3/ＳＰＴ移行時"));
        // The old one stays and, when the user agrees, gives its stage to the new one.
        QTest::newRow("added at a free date")
            << 2 << "2023/10/05" << QList<int> {vbNo, vbYes} << QStringList {change, stageTaken} << 1
            << with(with(without(kSample, 2), QStringLiteral("2023-10-02/0/")),
                   QStringLiteral("2023-10-05/3/ＳＰＴ移行時"));
        QTest::newRow("date change cancelled")
            << 2 << "2023/10/05" << QList<int> {vbCancel} << QStringList {change} << 0 << kSample;
        QTest::newRow("moved onto a date, overwrite")
            << 2 << "2023/07/03" << QList<int> {vbYes, vbYes} << QStringList {change, overwrite} << 4
            << with(without(without(kSample, 2), 1), QStringLiteral("2023-07-03/3/ＳＰＴ移行時"));
        QTest::newRow("moved onto a date, back")
            << 2 << "2023/07/03" << QList<int> {vbYes, vbNo} << QStringList {change, overwrite} << 0 << kSample;
        QTest::newRow("added onto a date, overwrite")
            << 2 << "2023/07/03" << QList<int> {vbNo, vbYes, vbYes} << QStringList {change, overwrite, stageTaken} << 3
            << with(with(without(without(kSample, 2), 1), QStringLiteral("2023-07-03/3/ＳＰＴ移行時")),
                   QStringLiteral("2023-10-02/0/"));
        QTest::newRow("added onto a date, back")
            << 2 << "2023/07/03" << QList<int> {vbNo, vbNo} << QStringList {change, overwrite} << 0 << kSample;
        QTest::newRow("onto a date, cancelled")
            << 2 << "2023/07/03" << QList<int> {vbCancel} << QStringList {change} << 0 << kSample;
    }
    void dateQuestion()
    {
        QFETCH(int, entry);
        QFETCH(QString, date);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, asked);
        QFETCH(int, mode);
        QFETCH(QStringList, stored);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, entry);
        change(w);
        setDate(w, date);
        w->TxtInNo->setText(QStringLiteral("97531"));
        const QStringList before = dump(m_db);
        for (int answer : answers)
            prompt.answers.enqueue(answer);

        const bool saved = w->SaveWithPrompt();

        QCOMPARE(questions(prompt), asked);
        QCOMPARE(int(w->nSaveMode), mode);
        QCOMPARE(saved, mode != 0);
        QCOMPARE(examsOf(m_db, 98), stored);
        QCOMPARE(gConnState.open, qint16(0));
        if (mode == 0) {
            // Nothing written, not even the patient row; the window as it was.
            QCOMPARE(dump(m_db), before);
            QVERIFY(w->bModified);
            QCOMPARE(w->Th[0]->Data(0, 2), 9);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
            QVERIFY(!titles(prompt).contains(QStringLiteral("正常終了")));
            return;
        }
        const QDate day = QDate::fromString(date, QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(storedByte(m_db, 98, day, 0, 0), 9);
        QCOMPARE(prompt.last().title, QStringLiteral("正常終了"));
        QCOMPARE(prompt.last().text,
            QStringLiteral("正常に保存されました。　　") + kCrLf + kCrLf + QStringLiteral("基準フォルダ： ")
                + gDataFolder + kCrLf + kCrLf + QStringLiteral("使用ファイル： ") + kDbName);
        QCOMPARE(prompt.last().style, int(vbOKOnly | vbInformation));
        QVERIFY(!w->bModified);
        QVERIFY(!w->bNewExam);
        // The saved examination is on show again, read back from the database.
        QCOMPARE(w->CmbEntry->currentText().left(10), date);
        QCOMPARE(w->Th[0]->Data(0, 2), 9);
        // Entry goes on in the grid, at the cursor.
        QCOMPARE(QApplication::focusWidget(),
            static_cast<QWidget *>(w->Th[w->nCurrentRow * 32 + gToothPosition[w->nCurrentRow]->nNowTooth]));
        auto conn = openDb(m_db);
        auto rs = conn->openRecordset(QStringLiteral("SELECT KalteNumber, \"UpDate\" FROM TPatient WHERE ID=98"));
        QCOMPARE(rs->value(QStringLiteral("KalteNumber")).toString(), QStringLiteral("97531"));
        QCOMPARE(rs->value(QStringLiteral("UpDate")).toString(), QStringLiteral("2024-01-31 09:05:00"));
    }

    void questionTexts()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 2);
        change(w);
        setDate(w, QStringLiteral("2023/7/3"));
        prompt.answers << vbYes << vbNo;
        QVERIFY(!w->SaveWithPrompt());
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown[0].text,
            QStringLiteral("2023/10/02の検査データの検査日を2023/07/03に変更しますか？") + kCrLf + kCrLf
                + QStringLiteral("はい　　　：変更する") + kCrLf
                + QStringLiteral("いいえ　　：この検査日（2023/07/03）を追加する") + kCrLf
                + QStringLiteral("キャンセル：検査日入力に戻る"));
        QCOMPARE(prompt.shown[0].style, int(vbYesNoCancel | vbExclamation));
        QCOMPARE(prompt.shown[1].text,
            QStringLiteral("指定された検査日のデータが存在します。上書きしますか？") + kCrLf + kCrLf
                + QStringLiteral("はい　：上書きする") + kCrLf + QStringLiteral("いいえ：検査日入力に戻る"));
        QCOMPARE(prompt.shown[1].style, int(vbYesNo | vbExclamation | vbDefaultButton2));
    }

    void saveButtonNeedsPatient()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openWindow();
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("患者番号が選択されていません。"));
        QCOMPARE(prompt.last().title, QStringLiteral("患者番号選択"));
        QCOMPARE(prompt.last().style, int(vbOKOnly | vbExclamation));
    }

    // The grid into six rows: new IDs, every column, the exact encodings.
    void sixRows()
    {
        DFrmInput *w = openPatient(1);
        QVERIFY(w->bNewExam);
        setDate(w, QStringLiteral("2024/1/30"));
        w->CmbStage->setCurrentIndex(1);
        w->TxtInNo->setText(QStringLiteral("777"));
        w->TxtApplyNo->setText(QStringLiteral("症例A"));
        for (int p = 0; p < 6; ++p)
            w->Th[0]->SetData(0, p, p + 1); // tooth 18: cell positions are sites 2,1,0,5,4,3
        w->Th[0]->SetData(1, 2, 1); // bleeding at its first site
        w->Th[31]->SetData(0, 0, 7); // tooth 38: position 0 is its fourth site
        w->Th[31]->SetData(2, 0, 1); // suppuration there
        w->Th[32 + 5]->SetData(0, 0, 2); // mobility of tooth 13
        w->Th[64]->SetData(0, 1, 2); // furcation of tooth 18
        w->Th[96 + 3]->SetPlaqueUnTreat(2);
        w->Th[96 + 3]->SetPlaqueData(5); // plaque of tooth 15
        w->nToothStatus[6] = qint16(0x8000); // tooth 12 missing
        w->nToothStatus[20] = 0x2400;
        QVERIFY(w->SaveWithPrompt());

        std::array<ExamValues, 11> expected {};
        for (auto &values : expected)
            values.fill(128);
        for (int t = 0; t < 32; ++t)
            expected[3][48 + t] = 15; // plaque faces of an empty cell: none examined
        const quint8 site0[6] = {3, 2, 1, 6, 5, 4};
        for (int m = 0; m < 6; ++m)
            expected[0][m] = site0[m];
        expected[9][0] = 1;
        expected[0][31 * 6 + 3] = 7;
        expected[10][31 * 6 + 3] = 1;
        expected[1][5] = 2;
        expected[2][1] = 2;
        expected[3][3] = 5;
        expected[3][48 + 3] = 2;
        QString bui;
        for (int t = 0; t < 32; ++t)
            bui += QString::number(t == 6 ? -32768 : t == 20 ? 9216 : 0).rightJustified(6, u' ');

        auto conn = openDb(m_db);
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE PatientID=1 ORDER BY ID"));
        const int rows[6] = {0, 1, 2, 3, 9, 10};
        const int kinds[6] = {2, 1, 13, 3, 2, 2};
        for (int k = 0; k < 6; ++k, rs->moveNext()) {
            QVERIFY(!rs->eof());
            const int row = rows[k];
            QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 10000049 + k);
            QCOMPARE(rs->value(QStringLiteral("ExamDate")).toString(), QStringLiteral("2024-01-30 00:00:00"));
            QCOMPARE(rs->value(QStringLiteral("Row")).toInt(), row);
            QCOMPARE(rs->value(QStringLiteral("Examination")).toInt(), 2);
            QCOMPARE(rs->value(QStringLiteral("SubExam")).toInt(), kinds[k]);
            QCOMPARE(rs->value(QStringLiteral("ChargeID")).toInt(), 1);
            QCOMPARE(rs->value(QStringLiteral("CommentID")).toInt(), 1);
            QCOMPARE(rs->value(QStringLiteral("Comment")).toString(), QStringLiteral("初診時"));
            QString text;
            for (quint8 value : expected[row])
                text += QString::number(value).rightJustified(3, u' ');
            for (int piece = 0; piece < 4; ++piece)
                QCOMPARE(rs->value(QStringLiteral("Data%1").arg(piece + 1)).toString(), text.mid(piece * 144, 144));
            QCOMPARE(rs->value(QStringLiteral("Bui")).toString(), bui);
        }
        QVERIFY(rs->eof());
        QCOMPARE(conn->openRecordset(QStringLiteral("SELECT ExamData FROM TNextAutoNumber"))
                     ->value(QStringLiteral("ExamData"))
                     .toInt(),
            55);
        auto patient = conn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=1"));
        QVERIFY(!patient->eof());
        QCOMPARE(patient->value(QStringLiteral("ClinicCode")).toString(), kMember);
        QCOMPARE(patient->value(QStringLiteral("KalteNumber")).toString(), QStringLiteral("777"));
        QCOMPARE(patient->value(QStringLiteral("AppName")).toString(), QStringLiteral("症例A"));
        QCOMPARE(patient->value(QStringLiteral("UpDate")).toString(), QStringLiteral("2024-01-31 09:05:00"));
    }

    // A patient keeps each stage on one date: the stage saved leaves the others.
    void stageMovesToTheSavedExamination()
    {
        DFrmInput *w = openPatient(98, 0);
        w->CmbStage->setCurrentIndex(entryOf(w->CmbStage, 2));
        m_prompt->answers.enqueue(vbYes); // taken from the other examination
        QVERIFY(w->SaveWithPrompt());
        QCOMPARE(examsOf(m_db, 98),
            (QStringList {QStringLiteral("2023-04-10/2/基本治療終了時"), QStringLiteral("2023-07-03/0/"), kSample[2],
                kSample[3]}));
    }

    // The year is taken only with its four digits (two would be read as
    // 19xx): a short one is refused where the date is checked, on leaving the
    // date boxes and on clicking the grid, and at the save; nothing written.
    void yearRule_data()
    {
        QTest::addColumn<QString>("typed"); // into the year box
        QTest::addColumn<bool>("whole"); // handed over whole, not key by key
        QTest::addColumn<QString>("year"); // what the box then holds
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("two digits") << "34" << false << "34" << QString();
        QTest::newRow("three digits") << "234" << false << "234" << QString();
        QTest::newRow("two digits after zeros") << "0034" << false << "0034" << QString();
        // The box takes four characters: a fifth never reaches the date.
        QTest::newRow("five digits at once") << "20234" << true << "2023" << QStringLiteral("2023-01-15/0/");
        // As the questionnaire's dates, the year is read in narrow digits only.
        QTest::newRow("full-width digits")
            << QStringLiteral("２０２７") << true << QStringLiteral("２０２７") << QString();
        QTest::newRow("four digits") << "2027" << false << "2027" << QStringLiteral("2027-01-15/0/");
    }
    void yearRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, whole);
        QFETCH(QString, year);
        QFETCH(QString, stored);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(1);
        QVERIFY(w->bNewExam);
        const QStringList before = dump(m_db);
        // The boxes shown since the last look, each as the date check's
        // refusal or as itself.
        const QString refusal
            = QStringLiteral("検査日エラー|正しい検査日を入力してください。|%1").arg(vbOKOnly | vbCritical);
        auto refusals = [&] {
            QStringList seen;
            for (const MessageBoxRequest &request : prompt.shown)
                seen << request.title + u'|' + request.text + u'|' + QString::number(request.style);
            prompt.shown.clear();
            return seen;
        };

        QTest::mouseClick(w->TxtY, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (whole)
            handOver(typed);
        else
            type(typed);
        QCOMPARE(w->TxtY->text(), year);
        if (QApplication::focusWidget() != w->TxtM)
            QTest::mouseClick(w->TxtM, Qt::LeftButton);
        // The day complete, the keys move on to the grid, whose cell checks
        // the date first.
        type(QStringLiteral("0115"));
        if (stored.isEmpty()) {
            QCOMPARE(refusals(), QStringList {refusal});
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
            // Typed again, not added to.
            QCOMPARE(w->TxtY->selectedText(), w->TxtY->text());
            QTest::mouseClick(w->Th[0], Qt::LeftButton);
            QCoreApplication::processEvents();
            const QStringList onClick = refusals();
            QVERIFY(!onClick.isEmpty());
            QCOMPARE(onClick, QStringList(onClick.size(), refusal));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(refusals(), QStringList {refusal});
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
            QCOMPARE(w->TxtY->text(), year);
            QCOMPARE(dump(m_db), before);
            // Nor does the calendar take it: it opens at today.
            QDate startedAt;
            prompt.dialogScripts.enqueue([&startedAt](QDialog &) {
                startedAt = CalendarDate.date();
                return 0;
            });
            QTest::mouseClick(w->CmdDate, Qt::LeftButton);
            QCOMPARE(startedAt, QDate(2024, 1, 31));
            return;
        }
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(QApplication::focusWidget(), cursorCell(w));
        QTest::mouseClick(w->Th[0], Qt::LeftButton);
        QCoreApplication::processEvents();
        type(QStringLiteral("3"));
        QVERIFY(prompt.shown.isEmpty());
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QCOMPARE(questions(prompt), QStringList());
        QCOMPARE(prompt.last().title, QStringLiteral("正常終了"));
        QCOMPARE(examsOf(m_db, 1), QStringList {stored});
    }

    // A save that takes the stage from another examination of the patient
    // asks first; いいえ leaves everything as it was. Esc does not answer.
    void stageQuestion_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes") << QList<int> {vbYes} << true;
        QTest::newRow("no") << QList<int> {vbNo} << false;
        QTest::newRow("Esc, then yes") << QList<int> {FakePrompt::Escape, vbYes} << true;
        QTest::newRow("Esc, then no") << QList<int> {FakePrompt::Escape, vbNo} << false;
    }
    void stageQuestion()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, saved);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(1);
        enterExamination(w, QStringLiteral("20270115"), 1, '3');
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        // No other examination held the stage: nothing more is asked.
        QCOMPARE(questions(prompt), QStringList());
        QCOMPARE(prompt.last().title, QStringLiteral("正常終了"));
        const QString first = QStringLiteral("2027-01-15/1/初診時");
        QCOMPARE(examsOf(m_db, 1), QStringList {first});
        auto depths = [this] {
            auto conn = openDb(m_db);
            auto rs = conn->openRecordset(
                QStringLiteral("SELECT Data1 FROM TExamData WHERE PatientID=1 AND ExamDate=? AND Row=0"),
                {QDateTime(QDate(2027, 1, 15), QTime(0, 0))});
            return rs->eof() ? QString() : rs->value(QStringLiteral("Data1")).toString();
        };
        const QString firstDepths = depths();
        QVERIFY(firstDepths.contains(QStringLiteral("  3")));

        QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        enterExamination(w, QStringLiteral("20270201"), 1, '4');
        const QStringList before = dump(m_db);
        prompt.shown.clear();
        for (const int answer : answers)
            prompt.answers.enqueue(answer);
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);

        QCOMPARE(questions(prompt), QStringList {QStringLiteral("治療ステージ確認")});
        const MessageBoxRequest &question = prompt.shown.first();
        QCOMPARE(question.text,
            QStringLiteral("2027/01/15の検査データは「初診時」です。") + kCrLf
                + QStringLiteral(
                    "この検査データを「初診時」として保存すると、2027/01/15の検査データの治療ステージはなくなります。")
                + kCrLf + kCrLf + QStringLiteral("保存しますか？"));
        // A stray Enter does not take the stage away.
        QCOMPARE(question.style, int(vbYesNo | vbQuestion | vbDefaultButton2));
        QCOMPARE(prompt.escapesRefused, int(answers.count(FakePrompt::Escape)));
        if (!saved) {
            // Not even the patient row was written; the entry stays unsaved on the window.
            QCOMPARE(dump(m_db), before);
            QCOMPARE(prompt.shown.size(), 1);
            QVERIFY(w->bModified);
            QVERIFY(w->bNewExam);
            QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), QStringLiteral("20270201"));
            return;
        }
        QCOMPARE(prompt.last().title, QStringLiteral("正常終了"));
        // The earlier examination keeps its values, without a stage.
        QCOMPARE(
            examsOf(m_db, 1), (QStringList {QStringLiteral("2027-01-15/0/"), QStringLiteral("2027-02-01/1/初診時")}));
        QCOMPARE(depths(), firstDepths);
        QVERIFY(!w->bModified);
    }

    // What the summary says: the case the grid shows, its text, the total.
    void unexaminedSummary_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("total");
        const QString head = QStringLiteral("■以下の検査で未検査があります。") + kCrLf;
        QTest::newRow("nothing to say") << ""
                                        << "" << 0;
        QTest::newRow("one site") << "pocket" << head + QStringLiteral("ＰＰＤ：1ヶ所") + kCrLf << 1;
        QTest::newRow("missing tooth") << "missing"
                                       << "" << 0;
        QTest::newRow("pontic") << "pontic"
                                << "" << 0;
        QTest::newRow("implant: mobility only") << "implant" << head + QStringLiteral("動揺度：1ヶ所") + kCrLf << 1;
        QTest::newRow("plaque not recorded") << "plaque" << head + QStringLiteral("ＰＣＲ：4ヶ所") + kCrLf << 4;
        QTest::newRow("plaque faces left") << "faces" << head + QStringLiteral("ＰＣＲ：2ヶ所") + kCrLf << 2;
        QTest::newRow("furcation by root kind")
            << "furcation" << head + QStringLiteral("根分岐部病変：5ヶ所") + kCrLf << 5;
        QTest::newRow("all four in order")
            << "all"
            << head + QStringLiteral("ＰＰＤ：1ヶ所") + kCrLf + QStringLiteral("動揺度：1ヶ所") + kCrLf
                + QStringLiteral("根分岐部病変：1ヶ所") + kCrLf + QStringLiteral("ＰＣＲ：4ヶ所") + kCrLf
            << 7;
        QTest::newRow("no first visit") << "nofirst"
                                        << kCrLf + QStringLiteral("■初診時の症例は以下の通りです。") + kCrLf
                + QStringLiteral("歯周ポケット４mm以上の部位が 0％") + kCrLf
                + QStringLiteral("６mm以上の歯周ポケットが 0ヶ所") + kCrLf
                                        << 0;
        QTest::newRow("shallow first visit") << "shallow"
                                             << kCrLf + QStringLiteral("■初診時の症例は以下の通りです。") + kCrLf
                + QStringLiteral("歯周ポケット４mm以上の部位が 0.0％") + kCrLf
                + QStringLiteral("６mm以上の歯周ポケットが 0ヶ所") + kCrLf
                                             << 0;
        QTest::newRow("short SPT interval")
            << "spt" << kCrLf + QStringLiteral("■治療ステージの期間に問題がある場合があります｡") << 0;
    }
    void unexaminedSummary()
    {
        QFETCH(QString, setup);
        QFETCH(QString, text);
        QFETCH(int, total);
        {
            // The first visit of the sample as a clear case: every site 6 mm deep.
            auto conn = openDb(m_db);
            const QString depth = QStringLiteral("  6").repeated(48);
            const QString pockets = setup == QStringLiteral("shallow") ? QStringLiteral("  2").repeated(48) : depth;
            conn->execute(QStringLiteral("UPDATE TExamData SET Data1=?, Data2=?, Data3=?, Data4=?, Bui=? "
                                         "WHERE PatientID=98 AND CommentID=1 AND Row=0"),
                {pockets, pockets, pockets, pockets, QStringLiteral("     0").repeated(32)});
            if (setup == QStringLiteral("nofirst"))
                conn->execute(QStringLiteral("DELETE FROM TExamData WHERE PatientID=98 AND CommentID=1"));
            if (setup == QStringLiteral("spt"))
                conn->execute(QStringLiteral(
                    "UPDATE TExamData SET ExamDate='2024-03-01 00:00:00' WHERE PatientID=98 AND CommentID=4"));
        }
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 1);
        for (int t = 0; t < 32; ++t) {
            w->nToothStatus[t] = 0;
            for (int r = 0; r < 4; ++r) {
                ToothButton *cell = w->Th[r * 32 + t];
                if (cell->ExamMode() == 4) {
                    cell->SetPlaqueUnTreat(0);
                    cell->SetPlaqueData(0);
                } else {
                    for (int c = 0; c < 6; ++c)
                        cell->SetData(0, c, 2);
                }
            }
        }
        auto emptyTooth = [&](int t) {
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 6; ++c)
                    w->Th[r * 32 + t]->SetData(0, c, -1);
                w->Th[r * 32 + t]->SetPlaqueData(-1);
            }
        };
        if (setup == QStringLiteral("pocket") || setup == QStringLiteral("all"))
            w->Th[3]->SetData(0, 4, -1);
        if (setup == QStringLiteral("missing") || setup == QStringLiteral("pontic")
            || setup == QStringLiteral("implant")) {
            w->nToothStatus[10] = setup == QStringLiteral("missing") ? qint16(0x8000)
                : setup == QStringLiteral("pontic")                  ? qint16(0x4000)
                                                                     : qint16(0x2000);
            emptyTooth(10);
        }
        if (setup == QStringLiteral("plaque") || setup == QStringLiteral("all"))
            w->Th[96 + 4]->SetPlaqueData(-1);
        if (setup == QStringLiteral("faces")) {
            w->Th[96 + 4]->SetPlaqueUnTreat(5);
            w->Th[96 + 4]->SetPlaqueData(0);
        }
        if (setup == QStringLiteral("all")) {
            w->Th[32 + 20]->SetData(0, 0, -1);
            w->Th[64 + 3]->SetData(0, 2, -1); // upper premolar: positions 0 and 2
        }
        if (setup == QStringLiteral("furcation")) {
            for (int c : {1, 3, 5})
                w->Th[64 + 0]->SetData(0, c, -1); // upper molar: three roots
            w->Th[64 + 3]->SetData(0, 0, -1); // upper premolar
            w->Th[64 + 16]->SetData(0, 4, -1); // lower molar: positions 1 and 4
            w->Th[64 + 16]->SetData(0, 0, -1); // not a furcation of this tooth
            for (int c = 0; c < 6; ++c)
                w->Th[64 + 6]->SetData(0, c, -1); // a front tooth has none
        }

        QCOMPARE(int(w->CheckUnexamined()), total);
        if (text.isEmpty()) {
            QCOMPARE(prompt.shown.size(), 0);
        } else {
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().text, text);
            QCOMPARE(prompt.last().title, QStringLiteral("チェック"));
            QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
        }
    }

    // A failure anywhere inside the save leaves the stored examination, its
    // stage on the other examination and the patient row as they were.
    void injectedFailure_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("count");
        QTest::newRow("after the patient row") << int(ExamSaveStep::PatientWritten) << 0;
        QTest::newRow("after the stage") << int(ExamSaveStep::StageCleared) << 0;
        QTest::newRow("between delete and insert") << int(ExamSaveStep::RowsDeleted) << 0;
        QTest::newRow("after three rows") << int(ExamSaveStep::RowWritten) << 3;
    }
    void injectedFailure()
    {
        QFETCH(int, step);
        QFETCH(int, count);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        change(w);
        w->CmbStage->setCurrentIndex(entryOf(w->CmbStage, 2));
        w->TxtInNo->setText(QStringLiteral("97531"));
        const QStringList before = dump(m_db);
        setExamSaveProbe([&](ExamSaveStep reached, int n) {
            if (int(reached) == step && (count == 0 || n == count))
                throw DbError(3022, QStringLiteral("injected"));
        });

        prompt.answers.enqueue(vbYes);
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);

        QCOMPARE(dump(m_db), before);
        // Stage 2 is taken from 2023-07-03, which the user agreed to first.
        QCOMPARE(titles(prompt), (QStringList {QStringLiteral("治療ステージ確認"), QStringLiteral("保存エラー")}));
        QCOMPARE(prompt.last().text,
            QStringLiteral("検査データを保存できませんでした。保存されていたデータは変更されていません。") + kCrLf
                + kCrLf + QStringLiteral("<3022> injected"));
        QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
        QVERIFY(w->bModified);
        QCOMPARE(w->Th[0]->Data(0, 2), 9);
        QCOMPARE(gConnState.open, qint16(0));
        QCOMPARE(gPatient->szKalteNo, QStringLiteral("0098")); // the shared buffer as stored

        // Once the fault is gone the same values are stored.
        setExamSaveProbe(nullptr);
        prompt.answers.enqueue(vbYes);
        QVERIFY(w->SaveWithPrompt());
        QCOMPARE(storedByte(m_db, 98, QDate(2023, 4, 10), 0, 0), 9);
        QCOMPARE(examsOf(m_db, 98).value(1), QStringLiteral("2023-07-03/0/"));
    }

    // A read of the file that the system refuses once during 保存 (a USB
    // stick, a network share) fails that save only: the box says the file
    // could not be read, the file keeps what it held, the grid keeps what was
    // typed, and the next 保存 stores it.
    void refusedReadFailsOneSave_data()
    {
        QTest::addColumn<int>("pass"); // reads of the file the save makes before the refused one
        QTest::newRow("while the save opens the file") << 2;
        QTest::newRow("while the save reads the examinations") << 12;
    }
    void refusedReadFailsOneSave()
    {
        QFETCH(int, pass);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        const QDate shown(2023, 4, 10);
        // Tooth 14 is the fifth of the upper right; its buccal sites, from
        // distal (the left of its cell) to mesial, are entered in that order
        // and stored as sites 2, 1 and 0 of the tooth.
        const int tooth = 4;
        for (int site = 0; site < 3; ++site)
            QVERIFY(storedByte(m_db, 98, shown, 0, tooth * 6 + site) != 7);
        QTest::mouseClick(
            w->Th[tooth], Qt::LeftButton, {}, QPoint(w->Th[tooth]->width() / 6, w->Th[tooth]->height() / 4));
        QCoreApplication::processEvents();
        type(QStringLiteral("7 7 7"));
        const QStringList before = everyTable(m_db);

        {
            ReadFault fault(m_db, pass);
            QVERIFY(fault.armed());
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(ReadFault::refused(), 1);
        }
        QCOMPARE(titles(prompt), QStringList {QStringLiteral("保存エラー")});
        QCOMPARE(prompt.last().text,
            QStringLiteral("検査データを保存できませんでした。保存されていたデータは変更されていません。") + kCrLf
                + kCrLf + QStringLiteral("<266> データベースファイルを読み取れませんでした。(disk I/O error)"));
        QCOMPARE(everyTable(m_db), before);
        QVERIFY(!SqliteBackend::isDamagedFile(m_db));
        QVERIFY(w->bModified);
        for (int position = 0; position < 3; ++position)
            QCOMPARE(w->Th[tooth]->Data(0, position), 7);

        prompt.shown.clear();
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QCOMPARE(titles(prompt), QStringList {QStringLiteral("正常終了")});
        for (int site = 0; site < 3; ++site)
            QCOMPARE(storedByte(m_db, 98, shown, 0, tooth * 6 + site), 7);
    }

    // One read of the file refused while an examination loads, each read of
    // the road in turn (a USB stick, a share that did not answer): the
    // window says it could not read it this time, shows nothing it did not
    // read, and 保存 writes nothing over what is stored. The next pick,
    // also of the examination or patient already on show, reads it: the
    // stored values show, and the next 保存 stores again. No box advises
    // deleting an examination that is whole in the file.
    void refusedReadFailsOneLoad_data()
    {
        QTest::addColumn<QString>("road");
        // The examination the road ends on: the patient, its list entry and
        // its hospital number.
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("number");
        QTest::newRow("the reload after 保存")
            << QStringLiteral("save") << 99 << QStringLiteral("2022/05/09  初診時") << QStringLiteral("0099");
        QTest::newRow("後へ") << QStringLiteral("next") << 98 << QStringLiteral("2023/07/03  基本治療終了時")
                              << QStringLiteral("0098");
        QTest::newRow("the patient picked")
            << QStringLiteral("patient") << 99 << QStringLiteral("2022/05/09  初診時") << QStringLiteral("0099");
        QTest::newRow("back from the tool window")
            << QStringLiteral("tool") << 99 << QStringLiteral("2022/09/05  基本治療終了時") << QStringLiteral("0099");
        QTest::newRow("ファイル → 開く") << QStringLiteral("open") << 1 << QStringLiteral("2023/04/10  初診時")
                                         << QStringLiteral("H1");
    }
    void refusedReadFailsOneLoad()
    {
        QFETCH(QString, road);
        QFETCH(int, patient);
        QFETCH(QString, entry);
        QFETCH(QString, number);
        SteppedPrompt prompt;
        const QString readRefused
            = QStringLiteral("<266> データベースファイルを読み取れませんでした。(disk I/O error)");
        if (road == QStringLiteral("open")) {
            // The file's first patient, with an examination of its own.
            copyRows(m_db, 98, QStringLiteral("2023-04-10 00:00:00"), 1, 1, 1000);
            openDb(m_db)->execute(QStringLiteral(
                "INSERT INTO TPatient SELECT 1, ClinicCode, 'H1', Ruby, Name, BirthDay, Sex, TEL, Post, Address1, "
                "Address2, NextExamDate, LastExamDate, Lock, 'case 1', \"UpDate\" FROM TPatient WHERE ID=98"));
        }
        const QDate date = QDate::fromString(entry.left(10), QStringLiteral("yyyy/MM/dd"));
        auto entryIndex = [&](const QString &text) { return m_window ? m_window->CmbEntry->findText(text) : -1; };
        DFrmInput::showToolWindow = [](int) {};
        DFrmInput *first = openWindow();
        if (road == QStringLiteral("open")) {
            // The first open brings the file up to date; the next ones read it as it is.
            prompt.dialogScripts.enqueue(chooseFile(m_db));
            first->mnuOpen->trigger();
            QCOMPARE(first->CmbEntry->currentText(), entry);
        }
        pick(first->CmbOutNo, entryOf(first->CmbOutNo, road == QStringLiteral("open") ? 98 : patient));
        const QStringList listed = examsOf(m_db, patient);

        int told = 0;
        int typed = 0;
        for (int pass = 0;; ++pass) {
            QVERIFY2(pass < 300, "the road never ends its reads");
            QVERIFY(m_window);
            DFrmInput *w = m_window;
            // Where the road starts: 後へ from the first examination, the
            // patient picked or the file opened from another patient, the
            // tool window from the examination it returns to.
            if (road == QStringLiteral("next") && w->CmbEntry->currentIndex() != 0)
                QTest::mouseClick(w->CmdPrevStage, Qt::LeftButton);
            if (road == QStringLiteral("patient") || road == QStringLiteral("open"))
                pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98));
            if (road == QStringLiteral("tool") && w->CmbEntry->currentText() != entry)
                pick(w->CmbEntry, entryIndex(entry));
            if (road == QStringLiteral("save")) {
                // 14 buccal, distal to mesial, another value each time.
                QTest::mouseClick(w->Th[4], Qt::LeftButton, {}, QPoint(w->Th[4]->width() / 6, w->Th[4]->height() / 4));
                QCoreApplication::processEvents();
                typed = 1 + pass % 9;
                type(QStringLiteral("%1 %1 %1").arg(typed));
            }
            prompt.shown.clear();
            std::optional<ReadFault> fault;
            if (road == QStringLiteral("save")) {
                // Every read after the save has stored the values.
                prompt.stepAfter = QStringLiteral("正常終了");
                prompt.step = [&] { fault.emplace(m_db, pass); };
                QTest::mouseClick(w->CmdSave, Qt::LeftButton);
                QVERIFY(fault);
            } else if (road == QStringLiteral("next")) {
                fault.emplace(m_db, pass);
                QTest::mouseClick(w->CmdNextStage, Qt::LeftButton);
            } else if (road == QStringLiteral("patient")) {
                fault.emplace(m_db, pass);
                pick(w->CmbOutNo, entryOf(w->CmbOutNo, patient));
            } else if (road == QStringLiteral("tool")) {
                QTest::mouseClick(w->CmdImport, Qt::LeftButton);
                flushDeletes();
                QVERIFY(!m_window);
                fault.emplace(m_db, pass);
                w = openWindow();
            } else {
                // The reads that tell the file's kind are not the load's: a
                // file whose kind cannot be read is not opened at all.
                prompt.dialogScripts.enqueue([&](QDialog &dialog) {
                    int kindReads = 0;
                    {
                        ReadFault counting(m_db, std::numeric_limits<int>::max(), 0);
                        MemberDatabase::isMemberDatabase(m_db);
                        kindReads = ReadFault::seen();
                    }
                    fault.emplace(m_db, kindReads + pass);
                    return chooseFile(m_db)(dialog);
                });
                w->mnuOpen->trigger();
                QVERIFY(fault);
            }
            QVERIFY(fault->armed());
            const int refused = ReadFault::refused();
            fault.reset();
            if (refused == 0)
                break; // each read of the road has been refused once
            QCOMPARE(refused, 1);
            QVERIFY(m_window);
            const QString where = QStringLiteral("read %1 of the road").arg(pass + 1);
            for (const MessageBoxRequest &box : prompt.shown) {
                // No box advises deleting the examination, or any other road.
                QVERIFY2(
                    !box.text.contains(QStringLiteral("削除")), qPrintable(where + QStringLiteral(": ") + box.text));
                if (box.title != QStringLiteral("正常終了") && box.title != QStringLiteral("チェック"))
                    QVERIFY2(box.text.contains(readRefused), qPrintable(where + QStringLiteral(": ") + box.text));
            }
            if (road == QStringLiteral("save")) {
                for (int site = 0; site < 3; ++site)
                    QCOMPARE(storedByte(m_db, patient, date, 0, 4 * 6 + site), typed);
            }
            const QList<int> stored = storedDepths(m_db, patient, date);
            QCOMPARE(stored.size(), 192);
            if (shownDepths(w) != stored || w->CmbEntry->currentText() != entry) {
                // The window said that it could not read, and shows nothing
                // of what it did not read.
                ++told;
                const QStringList seen = titles(prompt);
                QVERIFY2(seen.contains(QStringLiteral("読み込みエラー")),
                    qPrintable(where + QLatin1Char(' ') + seen.join(u',')));
                QVERIFY2(prompt.last().text.contains(QStringLiteral("を読み取れませんでした。")), qPrintable(where));
                QVERIFY2(shownDepths(w) == QList<int>(192, -1), qPrintable(where));
                QVERIFY2(w->TxtInNo->text().isEmpty() || w->TxtInNo->text() == number, qPrintable(where));
                // 保存 writes nothing over what was not read, and says so.
                const QStringList before = everyTable(m_db);
                prompt.shown.clear();
                QTest::mouseClick(w->CmdSave, Qt::LeftButton);
                QCOMPARE(titles(prompt), QStringList {QStringLiteral("保存エラー")});
                QVERIFY2(prompt.last().text.contains(QStringLiteral("読み取れなかったため、保存できません。")),
                    qPrintable(prompt.last().text));
                QCOMPARE(everyTable(m_db), before);
                // The next pick reads it: the examination as the list names
                // it, or the patient typed again where nothing is listed.
                prompt.shown.clear();
                if (entryIndex(entry) >= 0) {
                    pick(w->CmbEntry, entryIndex(entry));
                } else {
                    w->CmbOutNo->setFocus(Qt::MouseFocusReason);
                    w->CmbOutNo->lineEdit()->selectAll();
                    QTest::keyClicks(w->CmbOutNo, QString::number(patient));
                    QTest::keyClick(w->CmbOutNo, Qt::Key_Tab);
                    QCoreApplication::processEvents();
                    // A patient picked shows its first examination.
                    if (w->CmbEntry->currentText() != entry)
                        pick(w->CmbEntry, entryIndex(entry));
                }
                QCOMPARE(titles(prompt), QStringList());
                QVERIFY2(shownDepths(w) == stored, qPrintable(where));
            }
            QCOMPARE(w->CmbEntry->currentText(), entry);
            QCOMPARE(w->CmbEntry->count(), listed.size());
            QCOMPARE(w->TxtInNo->text(), number);
            QCOMPARE(examsOf(m_db, patient), listed);
        }
        // The road was tried with a read refused where it counts.
        QVERIFY(told > 0);
        // And the examination on show saves as usual.
        prompt.shown.clear();
        QTest::mouseClick(m_window->CmdSave, Qt::LeftButton);
        QVERIFY(titles(prompt).contains(QStringLiteral("正常終了")));
        QCOMPARE(storedDepths(m_db, patient, date), shownDepths(m_window));
    }

    // A process killed at any point of a save leaves either the old or the
    // new examination whole: never a half.
    void killedSave_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("newOne");
        QTest::newRow("after the patient row") << "PatientWritten" << 0 << false;
        QTest::newRow("after the stage") << "StageCleared" << 0 << false;
        QTest::newRow("between delete and insert") << "RowsDeleted" << 0 << false;
        QTest::newRow("after one row") << "RowWritten" << 1 << false;
        QTest::newRow("after six rows") << "RowWritten" << 6 << false;
        QTest::newRow("after the commit") << "Committed" << 0 << true;
    }
    void killedSave()
    {
        QFETCH(QString, step);
        QFETCH(int, count);
        QFETCH(bool, newOne);
        auto run = [&](const QString &folder, const QString &at) {
            QProcess child;
            child.setProgram(QStringLiteral(KOLM_SAVE_KILLER));
            child.setArguments({folder, kDbName, at, QString::number(count)});
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start();
            if (!child.waitForFinished(60000))
                return -100;
            return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
        };
        // What the whole save leaves, from a run that is not stopped.
        const QString reference = m_folder->file(QStringLiteral("\\reference"));
        QVERIFY(QDir().mkpath(reference));
        QVERIFY(QFile::copy(m_db, joinPath(reference, kDbName)));
        QCOMPARE(run(reference, QStringLiteral("none")), 3);
        const QStringList saved = dump(joinPath(reference, kDbName));
        const QStringList before = dump(m_db);
        QVERIFY(saved != before);
        QVERIFY(saved.join(QLatin1Char('\n')).contains(QStringLiteral("|97531|")));

        QCOMPARE(run(gDataFolder, step), -1);
        // Cut off before the commit, the save left its journal behind; the
        // next open of the file rolls it back.
        QCOMPARE(QFile::exists(m_db + QStringLiteral("-journal")), !newOne);
        QCOMPARE(dump(m_db), newOne ? saved : before);
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
        // And the file takes the next save as usual.
        openDb(m_db)->execute(QStringLiteral("UPDATE TPatient SET KalteNumber='after' WHERE ID=98"));
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
    }

    // After a save that did not happen during a change of patient, the
    // values on screen stay with their own patient and are never stored
    // under the one being picked.
    void failedSaveKeepsPatient_data()
    {
        QTest::addColumn<bool>("cancelled"); // else a database failure
        QTest::newRow("failure") << false;
        QTest::newRow("date question cancelled") << true;
    }
    void failedSaveKeepsPatient()
    {
        QFETCH(bool, cancelled);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        change(w);
        if (cancelled)
            setDate(w, QStringLiteral("2023/04/11"));
        else
            setExamSaveProbe([](ExamSaveStep step, int) {
                if (step == ExamSaveStep::RowsDeleted)
                    throw DbError(3022, QStringLiteral("injected"));
            });
        const QStringList patient99 = examsOf(m_db, 99);
        const QStringList before = dump(m_db);
        prompt.answers << vbYes << vbCancel; // save the changes; cancel the date question
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));

        QCOMPARE(dump(m_db), before);
        QCOMPARE(w->CmbOutNo->currentData().toInt(), 98);
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("98"));
        QCOMPARE(gPatientId, 98);
        QVERIFY(w->bModified);
        QCOMPARE(w->Th[0]->Data(0, 2), 9);
        QCOMPARE(w->CmbEntry->currentIndex(), 0);
        QCOMPARE(w->TxtApplyNo->text(), QStringLiteral("見本症例1"));
        QCoreApplication::processEvents(); // the patient box's own check after it was left

        setExamSaveProbe(nullptr);
        setDate(w, QStringLiteral("2023/04/10"));
        prompt.answers.clear();
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QCOMPARE(storedByte(m_db, 98, QDate(2023, 4, 10), 0, 0), 9);
        QCOMPARE(examsOf(m_db, 99), patient99);
        QCOMPARE(dump(m_db, {QStringLiteral("TExamData")}).filter(QStringLiteral("|99|")).size(), 24);
    }

    // The same for a change of examination: the examination picked is not
    // overwritten with the values of the one on show.
    void failedSaveKeepsExamination_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("failure") << false;
        QTest::newRow("date question cancelled") << true;
    }
    void failedSaveKeepsExamination()
    {
        QFETCH(bool, cancelled);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 2);
        change(w);
        if (cancelled)
            setDate(w, QStringLiteral("2023/10/05"));
        else
            setExamSaveProbe([](ExamSaveStep step, int) {
                if (step == ExamSaveStep::RowsDeleted)
                    throw DbError(3022, QStringLiteral("injected"));
            });
        const QStringList before = dump(m_db);
        prompt.answers << vbYes << vbCancel;
        pick(w->CmbEntry, 1);

        QCOMPARE(dump(m_db), before);
        QCOMPARE(w->CmbEntry->currentIndex(), 2);
        QVERIFY(w->bModified);
        QCOMPARE(w->Th[0]->Data(0, 2), 9);
        QCOMPARE(w->TxtM->text(), QStringLiteral("10"));

        setExamSaveProbe(nullptr);
        prompt.answers.clear();
        prompt.answers << vbYes; // a typed date: move the examination there
        QVERIFY(w->SaveWithPrompt());
        const QDate saved = cancelled ? QDate(2023, 10, 5) : QDate(2023, 10, 2);
        QCOMPARE(storedByte(m_db, 98, saved, 0, 0), 9);
        // The examination that was picked meanwhile is untouched.
        QCOMPARE(examsOf(m_db, 98).value(1), kSample[1]);
        QVERIFY(storedByte(m_db, 98, QDate(2023, 7, 3), 0, 0) != 9);
    }

    // A number typed into the patient box and refused leaves the patient on
    // show as it was: a save asked for by another choice stores the
    // examination under that patient, never under the text in the box.
    void refusedNumberThenSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("then"); // entry: another examination; add: a new one
        QTest::newRow("45, other examination") << QStringLiteral("45") << QStringLiteral("entry");
        QTest::newRow("ab, other examination") << QStringLiteral("ab") << QStringLiteral("entry");
        QTest::newRow("45, new examination") << QStringLiteral("45") << QStringLiteral("add");
    }
    void refusedNumberThenSave()
    {
        QFETCH(QString, typed);
        QFETCH(QString, then);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        change(w);
        w->CmbOutNo->setFocus(Qt::MouseFocusReason);
        w->CmbOutNo->lineEdit()->selectAll();
        QTest::keyClicks(w->CmbOutNo, typed);
        QTest::keyClick(w->CmbOutNo, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(titles(prompt), QStringList {QStringLiteral("範囲外エラー")});
        QCOMPARE(gPatientId, 98);

        prompt.answers << vbYes; // save the changes
        if (then == QStringLiteral("entry"))
            pick(w->CmbEntry, 1);
        else
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
        QVERIFY(titles(prompt).contains(QStringLiteral("正常終了")));
        QCOMPARE(storedByte(m_db, 98, QDate(2023, 4, 10), 0, 0), 9);
        QCOMPARE(examsOf(m_db, 98), kSample);
        const QStringList stored = dump(m_db, {QStringLiteral("TExamData"), QStringLiteral("TPatient")});
        for (const int other : {45, 0}) {
            QVERIFY(examsOf(m_db, other).isEmpty());
            QVERIFY(stored.filter(QStringLiteral("TPatient|%1|").arg(other)).isEmpty());
        }
    }

    // A row of an examination that cannot be read: the load says so and names
    // the row, the rows around it still show, and the examination cannot be
    // saved over what is stored; it can be deleted, and a new one entered.
    void unreadableRow_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("save refused") << QStringLiteral("save");
        QTest::newRow("save on changing examination refused") << QStringLiteral("entry");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("new examination") << QStringLiteral("add");
    }
    void unreadableRow()
    {
        QFETCH(QString, then);
        FakePrompt &prompt = *m_prompt;
        const QDateTime date(QDate(2023, 7, 3), QTime(0, 0));
        qint32 damagedId = 0;
        {
            auto conn = openDb(m_db);
            auto rs = conn->openRecordset(
                QStringLiteral("SELECT ID FROM TExamData WHERE PatientID=98 AND ExamDate=? AND Row=1"), {date});
            damagedId = rs->value(QStringLiteral("ID")).toInt();
            rs->close();
            conn->execute(QStringLiteral("UPDATE TExamData SET Data1='  1  2 #?x' WHERE ID=?"), {damagedId});
        }
        const QStringList before = everyTable(m_db);
        DFrmInput *w = openPatient(98, 0);
        pick(w->CmbEntry, 1);

        QCOMPARE(titles(prompt), QStringList {QStringLiteral("エラー")});
        QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
        QVERIFY2(prompt.last().text.contains(QStringLiteral("TExamData ID %1（Row 1）").arg(damagedId)),
            qPrintable(prompt.last().text));
        QVERIFY(prompt.last().text.startsWith(QStringLiteral("検査データの読み込みでエラーが発生しました。")));
        // The rows around the damaged one still show what is stored (tooth 21,
        // whose cell keeps the sites in stored order).
        auto stored = [&](int row, int index) {
            const int value = storedByte(m_db, 98, date.date(), row, index);
            return value == ExamNoValue ? -1 : value;
        };
        QCOMPARE(w->Th[8]->Data(0, 1), stored(0, 8 * 6 + 1));
        QVERIFY(w->Th[8]->Data(0, 1) > 0);
        QCOMPARE(w->Th[8]->Data(1, 1), stored(9, 8 * 6 + 1));
        QCOMPARE(w->Th[96 + 8]->PlaqueData() == -1, stored(3, 8) == -1);
        QCOMPARE(w->Th[32 + 8]->Data(0, 0), -1); // the damaged mobility row shows empty
        prompt.shown.clear();

        const QString refusal = QStringLiteral("この検査データは読み込めなかった行があるため、保存できません。\r\n\r\n"
                                               "削除するか、「検査データ追加」で新しい検査データを入力してください。");
        if (then == QStringLiteral("save") || then == QStringLiteral("entry")) {
            change(w);
            if (then == QStringLiteral("save")) {
                QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            } else {
                prompt.answers << vbYes;
                pick(w->CmbEntry, 2);
                QCOMPARE(w->CmbEntry->currentIndex(), 1); // the choice stopped
            }
            QCOMPARE(prompt.last().text, refusal);
            QCOMPARE(prompt.last().title, QStringLiteral("保存エラー"));
            QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
            QCOMPARE(everyTable(m_db), before);
        } else if (then == QStringLiteral("delete")) {
            prompt.answers << vbYes;
            QTest::mouseClick(w->CmdDelExamData, Qt::LeftButton);
            QCOMPARE(examsOf(m_db, 98), (QStringList {kSample[0], kSample[2], kSample[3]}));
        } else {
            QTest::mouseClick(w->CmdAdd, Qt::LeftButton);
            setDate(w, QStringLiteral("2023/08/01"));
            change(w);
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QVERIFY(titles(prompt).contains(QStringLiteral("正常終了")));
            QCOMPARE(storedByte(m_db, 98, QDate(2023, 8, 1), 0, 0), 9);
            // The damaged examination stays as it is stored.
            QCOMPARE(everyTable(m_db).filter(QStringLiteral("|%1|").arg(damagedId)),
                before.filter(QStringLiteral("|%1|").arg(damagedId)));
        }
    }

    // A patient row that cannot be read (a Null next examination date, as old
    // imports leave it): the load says so once, nothing of the patient shown
    // before stays on show, the case's own examinations still show, and no
    // save writes the empty fields or anything else under the case.
    void unreadablePatientRow_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("save refused") << QStringLiteral("save");
        QTest::newRow("save on changing patient refused") << QStringLiteral("patient");
    }
    void unreadablePatientRow()
    {
        QFETCH(QString, then);
        FakePrompt &prompt = *m_prompt;
        openDb(m_db)->execute(QStringLiteral(
            "INSERT INTO TPatient SELECT 3, ClinicCode, '0003', Ruby, Name, BirthDay, Sex, TEL, Post, Address1, "
            "Address2, NULL, LastExamDate, Lock, 'case 3', \"UpDate\" FROM TPatient WHERE ID=98"));
        copyRows(m_db, 98, QStringLiteral("2023-04-10 00:00:00"), 3, 1, 1000);
        const QStringList before = everyTable(m_db);
        DFrmInput *w = openPatient(98, 3);
        QCOMPARE(w->TxtInNo->text(), QStringLiteral("0098"));

        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 3));
        QCOMPARE(titles(prompt), QStringList {QStringLiteral("エラー")});
        QCOMPARE(prompt.last().text,
            QStringLiteral("データベースの読み込みでエラーが発生しました。\r\n\r\n<94> Null の使い方が不正です。"));
        QCOMPARE(gPatientId, 3);
        QCOMPARE(w->TxtInNo->text(), QString());
        QCOMPARE(w->TxtApplyNo->text(), QString());
        QCOMPARE(w->CmbEntry->count(), 1);
        QCOMPARE(w->CmbEntry->currentText(), QStringLiteral("2023/04/10  初診時"));
        QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), QStringLiteral("20230410"));
        QCOMPARE(gExamData[0]->lPatientID, 3);
        prompt.shown.clear();

        change(w);
        w->TxtInNo->setText(QStringLiteral("0098"));
        if (then == QStringLiteral("save")) {
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        } else {
            prompt.answers << vbYes;
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 98));
            QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("3")); // the choice stopped
        }
        QCOMPARE(prompt.last().title, QStringLiteral("保存エラー"));
        QCOMPARE(prompt.last().text, QStringLiteral("この患者番号の患者データは読み込めなかったため、保存できません。"));
        QCOMPARE(everyTable(m_db), before);
    }

    // ---- Deleting ----------------------------------------------------------------------------

    void deleteExamination_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("shown"); // entry on show afterwards
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("middle") << 2 << 2;
        QTest::newRow("last") << 3 << 2;
    }
    void deleteExamination()
    {
        QFETCH(int, entry);
        QFETCH(int, shown);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, entry);
        change(w);
        prompt.answers << vbYes;
        QTest::mouseClick(w->CmdDelExamData, Qt::LeftButton);

        QStringList left = kSample;
        left.removeAt(entry);
        QCOMPARE(examsOf(m_db, 98), left);
        QCOMPARE(titles(prompt), (QStringList {QStringLiteral("確認"), QStringLiteral("表示データ削除完了")}));
        QCOMPARE(prompt.shown[0].text, QStringLiteral("表示されているデータを削除します。よろしいですか？　　"));
        QCOMPARE(prompt.shown[0].style, int(vbYesNo | vbExclamation | vbDefaultButton2));
        QCOMPARE(prompt.shown[1].text, QStringLiteral("表示されているデータを削除しました。"));
        QCOMPARE(prompt.shown[1].style, int(vbOKOnly | vbInformation));
        QCOMPARE(w->CmbEntry->count(), 3);
        QCOMPARE(w->CmbEntry->currentIndex(), shown);
        // The deleted values are not offered for saving again.
        QVERIFY(!w->bModified);
        QCOMPARE(w->TxtY->text() + QStringLiteral("-") + w->TxtM->text() + QStringLiteral("-") + w->TxtD->text(),
            left[shown].left(10));
        QCOMPARE(w->lFocusStage, -1);
        // The examination now on show takes the keys in the grid.
        QCOMPARE(QApplication::focusWidget(),
            static_cast<QWidget *>(w->Th[w->nCurrentRow * 32 + gToothPosition[w->nCurrentRow]->nNowTooth]));
    }

    void deleteExaminationRefused()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 1);
        prompt.answers << vbNo;
        QTest::mouseClick(w->CmdDelExamData, Qt::LeftButton);
        QCOMPARE(examsOf(m_db, 98), kSample);
        QCOMPARE(prompt.shown.size(), 1);
    }

    // Two list entries of one date: only the entry picked goes.
    void deleteOneOfTwoAtADate()
    {
        copyRows(m_db, 98, QStringLiteral("2023-10-02 00:00:00"), 98, 0, 1000);
        DFrmInput *w = openPatient(98, 3); // 2023/10/02 ＳＰＴ移行時 after the one without stage
        QCOMPARE(w->CmbEntry->currentData().toInt(), 3);
        m_prompt->answers << vbYes;
        QTest::mouseClick(w->CmdDelExamData, Qt::LeftButton);
        QCOMPARE(
            examsOf(m_db, 98), (QStringList {kSample[0], kSample[1], QStringLiteral("2023-10-02/0/"), kSample[3]}));
    }

    void deleteOnlyExamination()
    {
        copyRows(m_db, 98, QStringLiteral("2023-04-10 00:00:00"), 2, 1, 1000);
        DFrmInput *w = openPatient(2, 0);
        QCOMPARE(w->CmbEntry->count(), 1);
        m_prompt->answers << vbYes;
        QTest::mouseClick(w->CmdDelExamData, Qt::LeftButton);
        QCOMPARE(examsOf(m_db, 2), QStringList());
        QCOMPARE(w->CmbEntry->count(), 0);
        QVERIFY(w->TxtY->text().isEmpty() && w->TxtM->text().isEmpty() && w->TxtD->text().isEmpty());
        QCOMPARE(w->CmbStage->currentIndex(), 0);
        QVERIFY(w->bNewExam);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
    }

    void deleteNeedsChoice_data()
    {
        QTest::addColumn<int>("patient"); // 0: none
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("no patient") << 0 << "患者番号が指定されていません。"
                                    << "患者番号エラー";
        QTest::newRow("new examination") << 98 << "治療ステージが指定されていません。"
                                         << "治療ステージエラー";
    }
    void deleteNeedsChoice()
    {
        QFETCH(int, patient);
        QFETCH(QString, text);
        QFETCH(QString, title);
        DFrmInput *w = patient ? openPatient(patient, -1) : openWindow();
        QTest::mouseClick(w->CmdDelExamData, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, text);
        QCOMPARE(m_prompt->last().title, title);
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
        QCOMPARE(examsOf(m_db, 98), kSample);
    }

    void deletePatient()
    {
        {
            auto conn = openDb(m_db);
            conn->execute(QStringLiteral("CREATE TABLE TPatientAdd (ID LONG INTEGER, Note TEXT(50))"));
            conn->execute(QStringLiteral("INSERT INTO TPatientAdd (ID) VALUES (98), (99)"));
        }
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 1);
        change(w);
        const QStringList patient99 = dump(m_db).filter(QStringLiteral("|99|"));
        prompt.answers << vbYes;
        QTest::mouseClick(w->CmdDelPatient, Qt::LeftButton);

        QCOMPARE(titles(prompt), (QStringList {QStringLiteral("確認"), QStringLiteral("１患者削除完了")}));
        QCOMPARE(
            prompt.shown[0].text, QStringLiteral("表示されている患者番号の全データを削除します。よろしいですか？　　"));
        QCOMPARE(prompt.shown[0].style, int(vbYesNo | vbExclamation | vbDefaultButton2));
        QCOMPARE(prompt.shown[1].text, QStringLiteral("表示されている患者番号の全データを削除しました。"));
        QCOMPARE(examsOf(m_db, 98), QStringList());
        auto conn = openDb(m_db);
        QVERIFY(conn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=98"))->eof());
        QVERIFY(conn->openRecordset(QStringLiteral("SELECT * FROM TPatientAdd WHERE ID=98"))->eof());
        QVERIFY(!conn->openRecordset(QStringLiteral("SELECT * FROM TPatientAdd WHERE ID=99"))->eof());
        QCOMPARE(dump(m_db).filter(QStringLiteral("|99|")), patient99);
        // A new, empty examination of the same number, without the deleted texts.
        QCOMPARE(w->CmbOutNo->currentData().toInt(), 98);
        QCOMPARE(w->CmbEntry->count(), 0);
        QVERIFY(w->bNewExam);
        QVERIFY(!w->bModified);
        QVERIFY(w->TxtInNo->text().isEmpty());
        QVERIFY(w->TxtApplyNo->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
    }

    // ---- The patient, date and stage fields ------------------------------------------------

    void dateBoxesMoveOn()
    {
        DFrmInput *w = openPatient(1);
        w->TxtY->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w->TxtY, QStringLiteral("202"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtY));
        QTest::keyClicks(w->TxtY, QStringLiteral("4"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtM));
        QVERIFY(w->bModified); // the year box was left changed
        w->bModified = false;
        QTest::keyClicks(w->TxtM, QStringLiteral("1"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtM));
        QTest::keyClicks(w->TxtM, QStringLiteral("0"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtD));
        QTest::keyClicks(w->TxtD, QStringLiteral("0"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtD));
        QTest::keyClicks(w->TxtD, QStringLiteral("5"));
        // The patient, the date and the stage are complete: the keys go to the
        // cursor's cell, for the findings.
        QCOMPARE(QApplication::focusWidget(), cursorCell(w));
        QCOMPARE(w->TxtY->text() + w->TxtM->text() + w->TxtD->text(), QStringLiteral("20241005"));
        QCOMPARE(m_prompt->shown.size(), 0);
        // Texts the window puts there itself move no focus.
        QWidget *cell = cursorCell(w);
        w->TxtY->setText(QStringLiteral("2023"));
        QCOMPARE(QApplication::focusWidget(), cell);
    }

    void leavingUnchangedKeepsFlag()
    {
        DFrmInput *w = openPatient(98, 0);
        for (QLineEdit *box : {w->TxtY, w->TxtM, w->TxtD, w->TxtApplyNo}) {
            box->setFocus(Qt::TabFocusReason);
            w->CmbOutNo->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
        }
        QVERIFY(!w->bModified);
        w->TxtApplyNo->setFocus(Qt::TabFocusReason);
        QCOMPARE(w->TxtApplyNo->selectedText(), QStringLiteral("見本症例1"));
        QTest::keyClicks(w->TxtApplyNo, QStringLiteral("X"));
        w->TxtY->setFocus(Qt::TabFocusReason);
        QVERIFY(w->bModified);
    }

    void dateBoxNeedsPatient()
    {
        DFrmInput *w = openWindow();
        w->TxtM->setFocus(Qt::MouseFocusReason);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, QStringLiteral("患者番号を指定してください。"));
        QCOMPARE(m_prompt->last().title, QStringLiteral("患者番号指定"));
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbExclamation));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbOutNo));
    }

    void numberFieldsNeedRequiredFields()
    {
        DFrmInput *w = openPatient(98, 0);
        w->CmbStage->setCurrentIndex(-1);
        w->TxtApplyNo->setFocus(Qt::MouseFocusReason);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, QStringLiteral("治療ステージを指定してください。"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->CmbStage));
    }

    void hospitalNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("blanks around") << " 123 "
                                       << "123"
                                       << "";
        QTest::newRow("full-width digits") << QStringLiteral("１２３") << QStringLiteral("１２３") << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("comma") << "1,234"
                               << "1,234"
                               << "カンマは使用できません。数値を再入力してください。";
        QTest::newRow("letter") << "12a"
                                << "12a"
                                << "入力が間違っています。数値を再入力してください。";
    }
    void hospitalNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        DFrmInput *w = openPatient(1);
        setDate(w, QStringLiteral("2024/01/05"));
        w->TxtInNo->setFocus(Qt::MouseFocusReason);
        w->TxtInNo->insert(typed); // as typed or pasted
        w->TxtApplyNo->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(w->TxtInNo->text(), kept);
        QCOMPARE(w->bModified, !typed.isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(m_prompt->shown.size(), 0);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtApplyNo));
        } else {
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->last().text, message);
            QCOMPARE(m_prompt->last().title, QStringLiteral("再入力"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->TxtInNo));
        }
    }

    void stepping_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("to");
        QTest::newRow("previous of the first") << 0 << false << 0;
        QTest::newRow("previous") << 2 << false << 1;
        QTest::newRow("next") << 1 << true << 2;
        QTest::newRow("next of the last") << 3 << true << 3;
    }
    void stepping()
    {
        QFETCH(int, from);
        QFETCH(bool, next);
        QFETCH(int, to);
        DFrmInput *w = openPatient(98, from);
        QTest::mouseClick(next ? w->CmdNextStage : w->CmdPrevStage, Qt::LeftButton);
        QCOMPARE(w->CmbEntry->currentIndex(), to);
        QCOMPARE(w->TxtY->text() + QStringLiteral("-") + w->TxtM->text() + QStringLiteral("-") + w->TxtD->text(),
            kSample[to].left(10));
        QCOMPARE(m_prompt->shown.size(), 0);
    }

    void steppingDropsChangesOnNo()
    {
        DFrmInput *w = openPatient(98, 2);
        change(w);
        m_prompt->answers << vbNo;
        QTest::mouseClick(w->CmdPrevStage, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(w->CmbEntry->currentIndex(), 1);
        QVERIFY(!w->bModified);
        QCOMPARE(examsOf(m_db, 98), kSample);
        QVERIFY(storedByte(m_db, 98, QDate(2023, 10, 2), 0, 0) != 9);
    }

    // ---- The file menu -------------------------------------------------------------------------

    void createFile()
    {
        DFrmInput *w = openPatient(98, 0);
        const QString other = m_folder->file(QStringLiteral("\\other"));
        QVERIFY(QDir().mkpath(other));
        const QString target = joinPath(other, QStringLiteral("new.MDB"));
        const QStringList before = everyTable(m_db);
        DialogSeen seen;
        m_prompt->dialogScripts.enqueue(chooseFile(target, &seen));
        w->mnuCreate->trigger();

        QCOMPARE(seen.title, QStringLiteral("新規に作成するファイルを指定して保存して下さい"));
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
        QVERIFY(!seen.confirmOverwrite);
        QVERIFY(seen.nonNative);
        QCOMPARE(seen.directory, m_folder->file(QStringLiteral("\\") + kMember));
        QCOMPARE(seen.proposed, m_db);
        QCOMPARE(seen.filters, QStringList {kFilter});

        QCOMPARE(gDataFolder, other);
        QCOMPARE(gDbFileName, QStringLiteral("\\new.MDB"));
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + target);
        QCOMPARE(gDbBaseName, QStringLiteral("new"));
        QCOMPARE(w->LblPath->text(), QStringLiteral("使用中ファイル ： ") + target);
        QCOMPARE(integrityCheck(target), QStringLiteral("ok"));
        QCOMPARE(everyTable(target), everyTable(m_folder->file(QStringLiteral("Kolm-DB_ORG.MDB"))));
        QCOMPARE(everyTable(m_db), before);
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("1"));
        QCOMPARE(gPatientId, 1);
        QCOMPARE(w->CmbEntry->count(), 0);
        QVERIFY(w->bNewExam);

        // The next save goes to the new file.
        setDate(w, QStringLiteral("2024/01/20"));
        QVERIFY(w->SaveWithPrompt());
        QCOMPARE(examsOf(target, 1), QStringList {QStringLiteral("2024-01-20/0/")});
        QCOMPARE(everyTable(m_db), before);
    }

    void createRefusesExistingFile()
    {
        DFrmInput *w = openPatient(98, 0);
        const QString existing = m_folder->file(QStringLiteral("Kolm-DB_ORG.MDB"));
        m_prompt->dialogScripts.enqueue(chooseFile(existing));
        w->mnuCreate->trigger();
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, QStringLiteral("ファイルが存在するため、新規作成できません。"));
        QCOMPARE(m_prompt->last().title, QStringLiteral("新規作成エラー"));
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + m_db);
    }

    void createRefusesProgramName_data()
    {
        QTest::addColumn<QString>("target"); // under the case's program folder
        QTest::newRow("the version-up journal") << QStringLiteral("DVKolmDBVerUp.journal");
        QTest::newRow("the archiver") << QStringLiteral("7za");
        QTest::newRow("a new sound") << QStringLiteral("wave/new.wav");
        QTest::newRow("the seed, not there") << QStringLiteral("Kolm-DB.MDB");
        // Names the database engine deletes beside a database, in any folder.
        QTest::newRow("the engine's journal") << QStringLiteral("123456/Kolm-DB-123456.MDB-journal");
        QTest::newRow("the engine's write-ahead log") << QStringLiteral("other/new.MDB-wal");
        QTest::newRow("the engine's shared memory, upper case") << QStringLiteral("other/new.MDB-SHM");
    }

    // A new file beside the program takes only a database name, as a copy.
    void createRefusesProgramName()
    {
        QFETCH(QString, target);
        const QString path = m_folder->path() + QStringLiteral("/") + target;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        DFrmInput *w = openPatient(98, 0);
        m_prompt->dialogScripts.enqueue(chooseFile(path));
        w->mnuCreate->trigger();
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, QStringLiteral("プログラムのファイルと同じ名前のため、新規作成できません。"));
        QCOMPARE(m_prompt->last().title, QStringLiteral("新規作成エラー"));
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + m_db);
    }

    void cancelledDialogChangesNothing_data()
    {
        QTest::addColumn<int>("command"); // 0 new, 1 open, 2 copy
        QTest::newRow("new") << 0;
        QTest::newRow("open") << 1;
        QTest::newRow("copy") << 2;
    }
    void cancelledDialogChangesNothing()
    {
        QFETCH(int, command);
        DFrmInput *w = openPatient(98, 0);
        change(w);
        m_prompt->answers << vbNo; // the changes are not saved
        m_prompt->dialogScripts.enqueue(cancelDialog);
        QAction *actions[] = {w->mnuCreate, w->mnuOpen, w->mnuSave};
        actions[command]->trigger();
        QCOMPARE(titles(*m_prompt), QStringList {QStringLiteral("確認")});
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + m_db);
        QCOMPARE(QDir(gDataFolder).entryList(QDir::Files), QStringList {kDbName});
        // No is no save, and the changes are no longer marked.
        QVERIFY(!w->bModified);
        QCOMPARE(examsOf(m_db, 98), kSample);
    }

    void fileCommandSavesFirst()
    {
        DFrmInput *w = openPatient(98, 0);
        change(w);
        m_prompt->answers << vbYes;
        m_prompt->dialogScripts.enqueue(cancelDialog);
        w->mnuOpen->trigger();
        QCOMPARE(storedByte(m_db, 98, QDate(2023, 4, 10), 0, 0), 9);
        QVERIFY(titles(*m_prompt).contains(QStringLiteral("正常終了")));
    }

    void openFile()
    {
        const QString other = m_folder->file(QStringLiteral("\\other"));
        QVERIFY(QDir().mkpath(other));
        const QString file = joinPath(other, QStringLiteral("Kolm-DB-654321.mdb"));
        QVERIFY(QFile::copy(m_db, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        copyRows(file, 98, QStringLiteral("2023-04-10 00:00:00"), 1, 1, 1000);
        openDb(file)->execute(QStringLiteral("INSERT INTO TPatient SELECT 1, ClinicCode, 'H1', Ruby, Name, BirthDay, "
                                             "Sex, TEL, Post, Address1, Address2, NextExamDate, LastExamDate, Lock, "
                                             "'case 1', \"UpDate\" FROM TPatient WHERE ID=98"));
        DFrmInput *w = openPatient(98, 0);
        DialogSeen seen;
        m_prompt->dialogScripts.enqueue(chooseFile(file, &seen));
        w->mnuOpen->trigger();

        QCOMPARE(seen.title, QStringLiteral("開くファイルを選択して下さい"));
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
        QCOMPARE(seen.fileMode, QFileDialog::ExistingFile);
        QCOMPARE(seen.filters, QStringList {kFilter});
        QCOMPARE(gDataFolder, other);
        QCOMPARE(gDbFileName, QStringLiteral("\\Kolm-DB-654321.mdb"));
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + file);
        QCOMPARE(w->LblPath->text(), QStringLiteral("使用中ファイル ： ") + file);
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("1"));
        QCOMPARE(w->CmbEntry->count(), 1);
        QCOMPARE(w->TxtInNo->text(), QStringLiteral("H1"));
        QCOMPARE(w->CmbStage->count(), 5);
        QCOMPARE(m_prompt->shown.size(), 0);
    }

    void openRefusesForeignFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a database without our tables
        QTest::newRow("text") << QByteArray("not a database at all\n");
        QTest::newRow("other database") << QByteArray();
    }
    void openRefusesForeignFile()
    {
        QFETCH(QByteArray, content);
        const QString file = m_folder->file(QStringLiteral("foreign.mdb"));
        if (content.isEmpty()) {
            QVERIFY(makeSqliteFile(file, {QStringLiteral("CREATE TABLE Other (A INTEGER)")}));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        DFrmInput *w = openPatient(98, 0);
        m_prompt->dialogScripts.enqueue(chooseFile(file));
        w->mnuOpen->trigger();
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("ファイルエラー"));
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + m_db);
        QCOMPARE(w->CmbEntry->count(), 4);
    }

    void copyFile_data()
    {
        QTest::addColumn<QString>("target"); // under the case's program folder
        QTest::addColumn<QString>("refusal"); // empty: copied
        QTest::addColumn<QString>("written"); // where the copy lands, when not at the target
        const QString same = QStringLiteral("コピー元とコピー先が同じです。処理を中止します。");
        const QString programFile = QStringLiteral("プログラムのファイルにはコピーできません。処理を中止します。");
        QTest::newRow("another folder") << "other/copy.MDB" << QString() << QString();
        // The file there may be the only copy of a member's data as it once was.
        QTest::newRow("over an older copy") << "other/old.mdb" << QString() << "other/old_2.mdb";
        QTest::newRow("the file in use") << "123456/Kolm-DB-123456.MDB" << same << QString();
        QTest::newRow("the file in use through a link") << "link/Kolm-DB-123456.MDB" << same << QString();
        QTest::newRow("another spelling of its folder") << "other/../123456/Kolm-DB-123456.MDB" << same << QString();
        // On a file system that tells cases apart this is another file.
        QTest::newRow("a name in other case") << "123456/KOLM-DB-123456.MDB" << QString() << QString();
        // Every new member starts from these two.
        QTest::newRow("the template") << "Kolm-DB_ORG.MDB" << programFile << QString();
        QTest::newRow("the template in other case") << "kolm-db_org.mdb" << programFile << QString();
        QTest::newRow("the template through a link") << "link-up/Kolm-DB_ORG.MDB" << programFile << QString();
        QTest::newRow("the seed") << "Kolm-DB.MDB" << programFile << QString();
        QTest::newRow("the program") << "DVKolmDB" << programFile << QString();
        // Names the programs act on at their next start or build, there or not.
        QTest::newRow("the version-up journal") << "DVKolmDBVerUp.journal" << programFile << QString();
        QTest::newRow("the archiver") << "7za" << programFile << QString();
        QTest::newRow("a new picture") << "BMP/t.gif" << programFile << QString();
        QTest::newRow("a database name in the program folder") << "mine.MDB" << QString() << QString();
        // The database engine deletes files of these names beside a database.
        QTest::newRow("the engine's journal") << "123456/Kolm-DB-123456.MDB-journal" << programFile << QString();
        QTest::newRow("the engine's write-ahead log, upper case") << "other/copy.MDB-WAL" << programFile << QString();
        QTest::newRow("the engine's shared memory") << "other/copy.mdb-shm" << programFile << QString();
    }
    void copyFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, refusal);
        QFETCH(QString, written);
        const QString other = m_folder->file(QStringLiteral("\\other"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(QFile::link(gDataFolder, m_folder->file(QStringLiteral("link"))));
        QVERIFY(QFile::link(m_folder->path(), m_folder->file(QStringLiteral("link-up"))));
        QVERIFY(makeSqliteFile(joinPath(other, QStringLiteral("old.mdb")), {QStringLiteral("CREATE TABLE Old (A)")}));
        const QString templateFile = m_folder->file(QStringLiteral("Kolm-DB_ORG.MDB"));
        const QByteArray templateBytes = bytesOf(templateFile);
        const QString program = m_folder->file(QStringLiteral("DVKolmDB"));
        {
            QFile f(program);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
        }
        DFrmInput *w = openPatient(98, 0);
        const QStringList before = everyTable(m_db);
        const QString path = m_folder->path() + QStringLiteral("/") + target;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const bool there = QFileInfo::exists(path);
        const QByteArray targetBytes = there ? bytesOf(path) : QByteArray();
        DialogSeen seen;
        m_prompt->dialogScripts.enqueue(chooseFile(path, &seen));
        w->mnuSave->trigger();

        QCOMPARE(seen.title, QStringLiteral("コピーを作成"));
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
        QVERIFY(!seen.confirmOverwrite); // nothing is written over
        QCOMPARE(seen.proposed, m_db);
        QCOMPARE(m_prompt->shown.size(), 1);
        if (refusal.isEmpty()) {
            const QString copy = written.isEmpty() ? path : m_folder->path() + QStringLiteral("/") + written;
            QString text = QStringLiteral("コピーが作成されました。使用中ファイルは、そのままです。");
            if (!written.isEmpty()) {
                text += QStringLiteral("\r\n\r\n同じ名前のファイルがあるため、次の名前で作成しました。\r\n") + copy;
                QCOMPARE(bytesOf(path), targetBytes);
            }
            QCOMPARE(m_prompt->last().text, text);
            QCOMPARE(m_prompt->last().title, QStringLiteral("コピー作成"));
            QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbInformation));
            QCOMPARE(integrityCheck(copy), QStringLiteral("ok"));
            QCOMPARE(everyTable(copy), before);
        } else {
            QCOMPARE(m_prompt->last().text, refusal);
            QCOMPARE(m_prompt->last().title, QStringLiteral("指定エラー"));
            QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
            QCOMPARE(QFileInfo::exists(path), there);
        }
        QCOMPARE(everyTable(m_db), before);
        QCOMPARE(bytesOf(templateFile), templateBytes);
        QCOMPARE(bytesOf(program), QByteArray("#!/bin/sh\n"));
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("Kolm-DB.MDB"))));
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + m_db);
    }

    // A ";" in the chosen path never cuts it: the file opened, read and
    // written is the one on show, not "other" beside it.
    void openFileWithSemicolonInPath()
    {
        const QString folder = m_folder->file(QStringLiteral("\\other;old"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = joinPath(folder, QStringLiteral("Kolm;DB.mdb"));
        QVERIFY(QFile::copy(m_db, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        openDb(file)->execute(kCase1);
        QVERIFY(makeSqliteFile(m_folder->file(QStringLiteral("other")), {QStringLiteral("CREATE TABLE Other (A)")}));
        const QByteArray decoy = bytesOf(m_folder->file(QStringLiteral("other")));
        DFrmInput *w = openPatient(98, 0);
        m_prompt->dialogScripts.enqueue(chooseFile(file));
        w->mnuOpen->trigger();

        QCOMPARE(m_prompt->shown.size(), 0);
        QCOMPARE(DbConnection::dataSourcePath(gDataSource), file);
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("1"));
        QCOMPARE(w->TxtInNo->text(), QStringLiteral("1001"));
        setDate(w, QStringLiteral("2024/01/20"));
        QVERIFY(w->SaveWithPrompt());
        QCOMPARE(examsOf(file, 1), QStringList {QStringLiteral("2024-01-20/0/")});
        QCOMPARE(bytesOf(m_folder->file(QStringLiteral("other"))), decoy);
    }

    // A member database of the Windows program is taken over when opened,
    // and the window then works on the file of ours in its place.
    void openTakesOverAccessMemberDatabase()
    {
        const QString other = m_folder->file(QStringLiteral("\\other"));
        QVERIFY(QDir().mkpath(other));
        const QString file = joinPath(other, QStringLiteral("Kolm-DB-654321.MDB"));
        QVERIFY(!makeAccessMemberDb(file, {kCase1}).isEmpty());
        const QByteArray original = bytesOf(file);
        DFrmInput *w = openPatient(98, 0);
        m_prompt->dialogScripts.enqueue(chooseFile(file));
        w->mnuOpen->trigger();

        QCOMPARE(titles(*m_prompt), QStringList {QStringLiteral("変換完了")});
        QVERIFY(!isAccessFile(file));
        QCOMPARE(bytesOf(joinPath(other, QStringLiteral("Kolm-DB_20240131_0905.mdb"))), original);
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + file);
        QCOMPARE(w->LblPath->text(), QStringLiteral("使用中ファイル ： ") + file);
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("1"));
        QCOMPARE(w->TxtInNo->text(), QStringLiteral("1001"));
        // The next save goes to the new file of ours.
        setDate(w, QStringLiteral("2024/01/20"));
        QVERIFY(w->SaveWithPrompt());
        QCOMPARE(examsOf(file, 1), QStringList {QStringLiteral("2024-01-20/0/")});
    }

    // A member file with a damaged page, opened through the file menu, is said
    // to be damaged before anything can be typed into it, as at sign-in, and
    // nothing is written into it.
    void openReportsDamagedMemberFile()
    {
        const QString other = m_folder->file(QStringLiteral("\\other"));
        QVERIFY(QDir().mkpath(other));
        const QString file = joinPath(other, QStringLiteral("Kolm-DB-654321.MDB"));
        QVERIFY(QFile::copy(m_db, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(makeSqliteFile(file,
            {kCase1,
                QStringLiteral("INSERT INTO TExamData SELECT ID + 100000 * k.n, 1, datetime(ExamDate, '+' || k.n || ' "
                               "days'), Row, Examination, SubExam, Data1, Data2, Data3, Data4, Bui, PocketFree, "
                               "StartTime, EndTime, ChargeID, IsPrinted, \"UpDate\", 0, '' FROM TExamData, "
                               "(SELECT 1 AS n UNION SELECT 2 UNION SELECT 3 UNION SELECT 4) AS k")}));
        QVERIFY(damageTablePage(file, QStringLiteral("TExamData")) > 0);
        const QByteArray damaged = bytesOf(file);
        DFrmInput *w = openPatient(98, 0);
        m_prompt->dialogScripts.enqueue(chooseFile(file));
        w->mnuOpen->trigger();

        // Said first and once; the first case on show, whose rows lie on the
        // damaged page, may still say that it could not be read.
        QVERIFY(!m_prompt->shown.isEmpty());
        QCOMPARE(m_prompt->shown.first().title, QStringLiteral("データベースファイルの破損"));
        QVERIFY(m_prompt->shown.first().text.startsWith(QStringLiteral("会員データベースファイルが壊れています。")));
        QVERIFY(m_prompt->shown.first().text.contains(file));
        QCOMPARE(titles(*m_prompt).count(QStringLiteral("データベースファイルの破損")), 1);
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + file);
        QVERIFY(MainDbFileDamaged());
        QCOMPARE(bytesOf(file), damaged);
    }

    // A file that is no member database (the older chart program's, or any
    // other) is refused: nothing is backed up or replaced, and the window
    // stays on the file in use.
    void openRefusesForeignAccessFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a real Jet file of another program") << "jet";
        // One on which the Jet reader would loop without end: refused within seconds.
        QTest::newRow("a damaged Jet file") << "damaged jet";
        QTest::newRow("cases without the member tables") << "cases only";
        QTest::newRow("no version row") << "no version";
    }
    void openRefusesForeignAccessFile()
    {
        QFETCH(QString, kind);
        const QString other = m_folder->file(QStringLiteral("\\other"));
        QVERIFY(QDir().mkpath(other));
        const QString file = joinPath(other, QStringLiteral("chart.mdb"));
        if (kind.endsWith(QLatin1String("jet"))) {
            SKIP_WITHOUT_ACCESS_SAMPLES();
            const QString nwind = platform::accessSample(QStringLiteral("nwind.mdb"));
            QVERIFY2(QFile::exists(nwind), qPrintable(QStringLiteral("the Access sample file is missing: ") + nwind));
            QByteArray bytes = bytesOf(nwind);
            if (kind == QLatin1String("damaged jet"))
                bytes.truncate(747 * 2048); // 747 pages of a Jet 3 file
            QFile copy(file);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            QCOMPARE(copy.write(bytes), bytes.size());
        } else if (kind == QLatin1String("cases only")) {
            QVERIFY(!makeAccessMemberDb(file,
                {QStringLiteral("DROP TABLE TVersion"), QStringLiteral("DROP TABLE TComType"),
                    QStringLiteral("DROP TABLE TCharge"), QStringLiteral("DROP TABLE TSubExam")})
                         .isEmpty());
        } else {
            QVERIFY(!makeAccessMemberDb(file, {QStringLiteral("DELETE FROM TVersion")}).isEmpty());
        }
        // Even with the old-format marker beside it.
        QVERIFY(makeSqliteFile(joinPath(other, QStringLiteral("Kolm-DB.MDB")), {}));
        const QByteArray original = bytesOf(file);
        DFrmInput *w = openPatient(98, 0);
        m_prompt->dialogScripts.enqueue(chooseFile(file));
        QElapsedTimer timer;
        timer.start();
        w->mnuOpen->trigger();
        QVERIFY2(timer.elapsed() < 15000, QByteArray::number(timer.elapsed()));

        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text,
            QStringLiteral("選択されたファイルはデータベースとして使用できません。使用中ファイルは、そのままです。"));
        QCOMPARE(m_prompt->last().title, QStringLiteral("ファイルエラー"));
        QCOMPARE(bytesOf(file), original);
        QCOMPARE(QDir(other).entryList({QStringLiteral("Kolm-DB_*")}, QDir::Files), QStringList());
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + m_db);
        QCOMPARE(w->CmbEntry->count(), 4);
    }

    // A take-over that fails leaves the window on the database it had.
    void failedTakeOverKeepsFileInUse()
    {
        const QString other = m_folder->file(QStringLiteral("\\other"));
        QVERIFY(QDir().mkpath(other));
        const QString file = joinPath(other, QStringLiteral("Kolm-DB-654321.MDB"));
        // A patient's sex that no number column takes stops the copy.
        QVERIFY(!makeAccessMemberDb(file, {kCase1, QStringLiteral("UPDATE TPatient SET Sex='x' WHERE ID=1")}).isEmpty());
        const QByteArray original = bytesOf(file);
        const QString folder = gDataFolder;
        const QString name = gDbFileName;
        DFrmInput *w = openPatient(98, 0);
        const QString path = w->LblPath->text();
        m_prompt->dialogScripts.enqueue(chooseFile(file));
        w->mnuOpen->trigger();

        QCOMPARE(titles(*m_prompt), QStringList {QStringLiteral("変換エラー")});
        QCOMPARE(bytesOf(file), original);
        QCOMPARE(gDataFolder, folder);
        QCOMPARE(gDbFileName, name);
        QCOMPARE(gDataSource, QStringLiteral("Data Source=") + m_db);
        QCOMPARE(w->LblPath->text(), path);
        QCOMPARE(w->CmbOutNo->currentText(), QStringLiteral("98"));
        QCOMPARE(w->CmbEntry->count(), 4);
        // The file in use is still the one worked on.
        change(w);
        QVERIFY(w->SaveWithPrompt());
        QCOMPARE(storedByte(m_db, 98, QDate(2023, 4, 10), 0, 0), 9);
    }

    // The save a file command offers stores under the patient on show, not
    // under a number typed into the box and refused.
    void fileCommandSavesUnderShownPatient()
    {
        DFrmInput *w = openPatient(98, 0);
        change(w);
        w->CmbOutNo->setFocus();
        w->CmbOutNo->lineEdit()->selectAll();
        QTest::keyClicks(w->CmbOutNo, QStringLiteral("45"));
        QTest::keyClick(w->CmbOutNo, Qt::Key_Tab);
        QTRY_COMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("範囲外エラー"));
        QVERIFY(w->bModified);
        m_prompt->answers << vbYes; // save the changes first
        m_prompt->dialogScripts.enqueue(cancelDialog);
        w->mnuSave->trigger();

        QVERIFY(titles(*m_prompt).contains(QStringLiteral("正常終了")));
        QCOMPARE(storedByte(m_db, 98, QDate(2023, 4, 10), 0, 0), 9);
        QCOMPARE(examsOf(m_db, 98), kSample);
        QCOMPARE(examsOf(m_db, 45), QStringList());
        auto conn = openDb(m_db);
        QVERIFY(conn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {45})->eof());
    }

    // ---- Leaving ----------------------------------------------------------------------------

    void endWithoutBackup()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        const QStringList before = everyTable(m_db);
        prompt.answers << vbNo;
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("データのバックアップを実行しますか？"));
        QCOMPARE(prompt.last().title, QStringLiteral("バックアップ確認"));
        QCOMPARE(prompt.last().style, int(vbYesNo | vbExclamation));
        // The shared objects went before the question.
        QVERIFY(!gExamData[0] && !gPatient && !gSubExam[0] && !gNextAutoNumber);
        QVERIFY(!gToothPosition[0]);
        flushDeletes();
        QVERIFY(!m_window);
        compactsAndEnds();
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
        QCOMPARE(everyTable(m_db), before);
    }

    // The pause at the end of the PCR row repaints but takes no input: the
    // end button clicked meanwhile does not take the row cursors away from
    // under the handler, nor is it carried out afterwards; the window stays
    // until the user clicks again.
    void endClickedDuringPause()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        w->SetupExamRow(3, true);
        w->CursorLast(3);
        const int last = gToothPosition[3]->nNowTooth;
        w->nAdvancePending = 1;
        QStringList insidePause;
        m_clock->duringPause = [&](int) {
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, w->CmdEnd->mapTo(w, w->CmdEnd->rect().center()));
            doEvents();
            insidePause << (gToothPosition[3] ? QStringLiteral("cursors") : QStringLiteral("freed"))
                        << (w->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        };
        QTest::mouseClick(w->CmdPL[0], Qt::LeftButton); // PCR４面(+)
        m_clock->duringPause = nullptr;

        QCOMPARE(m_clock->pauses, QList<int> {690});
        QCOMPARE(insidePause, (QStringList {QStringLiteral("cursors"), QStringLiteral("open")}));
        QCOMPARE(w->Th[96 + last]->PlaqueData(), 15);
        QVERIFY(prompt.shown.isEmpty());

        QCoreApplication::processEvents();
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(gToothPosition[3]);

        // Clicked again once the work is over, the end runs.
        prompt.answers << vbNo << vbNo; // no save, no backup
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown[0].text, QStringLiteral("データが保存されていません。保存しますか？　　"));
        QCOMPARE(prompt.last().title, QStringLiteral("バックアップ確認"));
        QVERIFY(!gToothPosition[3]);
        compactsAndEnds();
    }

    void endWithBackup()
    {
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        change(w);
        prompt.answers << vbYes; // save first; the backup question's default is Yes
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QCOMPARE(prompt.last().title, QStringLiteral("バックアップ確認"));
        const QStringList saved = everyTable(m_db);
        QCOMPARE(storedByte(m_db, 98, QDate(2023, 4, 10), 0, 0), 9);

        DFrmBackup *backup = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<DFrmBackup *>(widget); found && found->isVisible())
                backup = found;
        }
        QVERIFY(backup);
        QVERIFY(!DFrmCompact::current());
        QTest::mouseClick(backup->CmdBackUp, Qt::LeftButton);
        const QString copy = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240131_0905.MDB"));
        QCOMPARE(integrityCheck(copy), QStringLiteral("ok"));
        QCOMPARE(everyTable(copy), saved);
        compactsAndEnds();
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
        QCOMPARE(everyTable(m_db), saved);
    }

    void endWithUnsavedChanges_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("ends");
        QTest::newRow("No: ends without saving") << QList<int> {vbNo, vbNo} << true;
        // Yes, and the save is cancelled at its date question.
        QTest::newRow("Yes, save cancelled: stays") << QList<int> {vbYes, vbCancel} << false;
    }
    void endWithUnsavedChanges()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, ends);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        change(w);
        setDate(w, QStringLiteral("2023/04/11")); // the save asks about the date
        const QStringList before = everyTable(m_db);
        for (int answer : answers)
            prompt.answers << answer;
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QCOMPARE(prompt.shown[0].text, QStringLiteral("データが保存されていません。保存しますか？　　"));
        QCOMPARE(everyTable(m_db), before);
        if (ends) {
            QCOMPARE(prompt.last().title, QStringLiteral("バックアップ確認"));
            compactsAndEnds();
        } else {
            QVERIFY(m_window && m_window->isVisible());
            QVERIFY(w->bModified);
            QVERIFY(gExamData[0]);
            QVERIFY(!questions(prompt).contains(QStringLiteral("バックアップ確認")));
            QVERIFY(!DFrmCompact::current());
        }
    }

    // The title bar's close: unsaved changes are asked about, not saved.
    void titleBarClose_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing unsaved") << false << 0 << true;
        QTest::newRow("unsaved, No") << true << int(vbNo) << false;
        QTest::newRow("unsaved, Yes") << true << int(vbYes) << true;
    }
    void titleBarClose()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, ends);
        FakePrompt &prompt = *m_prompt;
        DFrmInput *w = openPatient(98, 0);
        if (modified)
            change(w);
        const QStringList before = everyTable(m_db);
        if (modified)
            prompt.answers << answer;
        prompt.answers << vbNo; // no backup
        // As the window system closes it: a spontaneous close event.
        QCloseEvent event;
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(w, &event); // sendEvent would make it one from code
        QCOMPARE(event.isAccepted(), ends);
        if (modified) {
            QCOMPARE(
                prompt.shown[0].text, QStringLiteral("データが保存されていません。終了してもよろしいですか？　　"));
            QCOMPARE(prompt.shown[0].title, QStringLiteral("確認"));
            QCOMPARE(prompt.shown[0].style, int(vbYesNo | vbExclamation | vbDefaultButton2));
        }
        if (ends) {
            QCOMPARE(prompt.last().title, QStringLiteral("バックアップ確認"));
            compactsAndEnds();
        } else {
            QCOMPARE(prompt.shown.size(), 1);
            QVERIFY(m_window && m_window->isVisible());
            QVERIFY(gExamData[0]);
        }
        QCOMPARE(everyTable(m_db), before);
    }

    void toolWindow_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("inputOK");
        QTest::newRow("first visit: questionnaire editable") << 0 << 1;
        QTest::newRow("another stage") << 1 << 0;
    }
    void toolWindow()
    {
        QFETCH(int, entry);
        QFETCH(int, inputOK);
        QList<int> tabs;
        DFrmInput::showToolWindow = [&](int tab) { tabs << tab; };
        DFrmInput *w = openPatient(98, entry);
        change(w);
        m_prompt->answers << vbNo;
        QTest::mouseClick(w->CmdImport, Qt::LeftButton);
        QCOMPARE(tabs, QList<int> {-1});
        QCOMPARE(int(DFrmInput::toolWindowInputOK), inputOK);
        // The discarded changes are gone: the stored examination was read again.
        QVERIFY(gExamData[0]);
        QVERIFY(gExamData[0]->bData[0] != 9);
        QCOMPARE(titles(*m_prompt), QStringList {QStringLiteral("確認")});
        flushDeletes();
        QVERIFY(!m_window);
        QVERIFY(!DFrmCompact::current());
        QVERIFY(m_ends.isEmpty());
        QCOMPARE(examsOf(m_db, 98), kSample);
    }

    void chartButton()
    {
        QList<int> opened;
        DFrmInput::showChartWindow = [&] { opened << gPatientId; };
        DFrmInput *w = openPatient(98, 1);
        change(w);
        m_prompt->answers << vbNo;
        QTest::mouseClick(w->CmdChartDR, Qt::LeftButton);
        QCOMPARE(opened, QList<int> {98});
        QVERIFY(!w->bModified);
        QVERIFY(w->Th[0]->Data(0, 2) != 9);
        QCOMPARE(w->CmbEntry->currentIndex(), 1);

        // A save that does not happen keeps the chart window closed.
        change(w);
        setDate(w, QStringLiteral("2023/07/04"));
        m_prompt->answers << vbYes << vbCancel;
        QTest::mouseClick(w->CmdChartDR, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QVERIFY(w->bModified);
    }
};

QTEST_MAIN(tst_DFrmInputStorage)
#include "tst_DFrmInputStorage.moc"
