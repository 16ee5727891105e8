#pragma once

// What the tool window's tests share: a member database with the
// questionnaire's tables in the case's program folder, the window opened as
// the entry window opens it, and list picks and typing as a user does them.

#include "DFrmImport.h"

#include "ADODBMain.h"
#include "Color.h"
#include "ColorfulButton.h"
#include "DFrmInput.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "PatientAddStore.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestProgramFolder.h"
#include "ToolLinks.h"

#include "ListPicks.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;


inline const QString kMember = QStringLiteral("123456");
inline const QString kCrLf = QStringLiteral("\r\n");

struct MasterRow
{
    int list;
    int code;
    int seq;
    QString name;
};

// Types into a box as a user would, full-width characters one by one.
inline void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClicks(box, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Clicks a check box on its box, where a user clicks it.
inline void tick(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Leaves the box with Tab and lets its check run.
inline void leave(QLineEdit *box)
{
    QTest::keyClick(box, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

inline quint32 colorOf(const QLabel *cell)
{
    return toVbColor(cell->palette().color(QPalette::Window));
}

inline QString gridFlags(const DFrmImport::ToothGrid &grid)
{
    QString flags;
    for (const QLabel *cell : grid)
        flags += colorOf(cell) == DFrmImport::kMarkedCell ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

template<size_t N>
inline QString checkFlags(const std::array<QCheckBox *, N> &boxes)
{
    QString flags;
    for (const QCheckBox *box : boxes)
        flags += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}



class ToolWindowFixture
{
protected:

    QTemporaryDir m_prepared; // a member database with the questionnaire's tables, made once
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompt> m_prompt;
    QString m_db;
    QPointer<DFrmImport> m_window;
    int m_entryShown = 0;
    QList<QUrl> m_opened;

    QString preparedDb() const { return m_prepared.filePath(QStringLiteral("prepared.MDB")); }

    DFrmImport *openTool(qint32 patient, qint16 tabNo = -1, qint16 inputOK = 1)
    {
        gPatientId = patient;
        m_window = new DFrmImport;
        m_window->gnTabNo = tabNo;
        m_window->gnInputOK = inputOK;
        m_window->Show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window))
            qWarning("tool window not active");
        return m_window;
    }

    std::unique_ptr<DbConnection> openDb() const
    {
        auto conn = std::make_unique<DbConnection>();
        conn->setConnectionString(jetConnectionText(m_db));
        conn->open();
        return conn;
    }

    // Stores a row for the patient with the fields the case sets.
    void storeRow(qint32 patient, const std::function<void(CPatientAdd &)> &fill)
    {
        auto conn = openDb();
        CPatientAdd buffer;
        StorePatientAdd(*conn, patient, buffer, fill, m_clock->current);
    }

    CPatientAdd storedRow(qint32 patient) const
    {
        auto conn = openDb();
        CPatientAdd row;
        ReadPatientAdd(*conn, patient, row);
        return row;
    }

    bool hasRow(qint32 patient) const
    {
        auto conn = openDb();
        return !conn->openRecordset(QStringLiteral("SELECT ID FROM TPatientAdd WHERE ID=?"), {patient})->eof();
    }

    void setMaster(const QList<MasterRow> &rows)
    {
        auto conn = openDb();
        conn->execute(QStringLiteral("DELETE FROM TMaster"));
        for (const MasterRow &row : rows) {
            conn->execute(QStringLiteral("INSERT INTO TMaster (IDLG, IDSG, SeqNo, SGName) VALUES (?, ?, ?, ?)"),
                {row.list, row.code, row.seq, row.name});
        }
    }

    // Answers every required question with the shipped lists.
    void answerAll(DFrmImport *w)
    {
        typeInto(w->TxtBirthDay, QStringLiteral("198004"));
        pick(w->CmbSex, entryOf(w->CmbSex, 1));
        tick(w->ChkChiefComplaint[2]);
        pick(w->CmbSmokingHistory, entryOf(w->CmbSmokingHistory, 0));
        pick(w->CmbMedicalHistory, entryOf(w->CmbMedicalHistory, 0));
        typeInto(w->TxtMissingToothNum, QStringLiteral("2"));
        leave(w->TxtMissingToothNum);
        pick(w->CmbKolmDiagnosis, 1);
        pick(w->CmbPerioSurgeryTreatment, entryOf(w->CmbPerioSurgeryTreatment, 0));
    }


public:
    void prepare()
    {
        installFontSubstitutions();
        InitToothNames();
        // The template with the questionnaire table and the shipped lists, as
        // start-up leaves a member database.
        TestProgramFolder folder;
        QVERIFY(QFile::copy(QStringLiteral(KOLM_MASTER_LIST), folder.file(QStringLiteral("\\TMaster.txt"))));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), preparedDb()));
        QFile::setPermissions(preparedDb(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gDataSource = QStringLiteral("Data Source=") + preparedDb();
        CPatientAdd patientAdd;
        QCOMPARE(patientAdd.CheckTable(), qint16(0));
        CMaster master;
        QCOMPARE(master.CheckTable(), qint16(0));
        resetSlots();
    }

    void setUp()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 6, 3), QTime(11, 0)));
        m_prompt = std::make_unique<FakePrompt>();
        QDir(m_folder->path()).mkpath(kMember);
        gDataFolder = m_folder->file(QStringLiteral("\\") + kMember);
        gDbFileName = QStringLiteral("\\Kolm-DB-") + kMember + QStringLiteral(".MDB");
        m_db = joinPath(gDataFolder, gDbFileName);
        QVERIFY(QFile::copy(preparedDb(), m_db));
        QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gDataSource = QStringLiteral("Data Source=") + m_db;
        gMemberNo = kMember;
        gPatientAdd = std::make_unique<CPatientAdd>();
        gClinicCode = std::make_unique<CClinicCode>();
        gLinkDbKind = 0;
        m_entryShown = 0;
        m_opened.clear();
        DFrmImport::showEntryWindow = [this] { ++m_entryShown; };
        setShellOpenHandler([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }

    void tearDown()
    {
        setPromptHandler(m_prompt.get());
        // The close asks as a user's close does; the hooks of a case may
        // hold what the case has let go.
        DFrmImport::tabHooks = {};
        if (m_window) {
            m_window->close();
            delete m_window;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DFrmImport::showEntryWindow = nullptr;
        setShellOpenHandler(nullptr);
        resetSlots();
        gPatientAdd.reset();
        gClinicCode.reset();
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

};
