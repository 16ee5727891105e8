// An examination brought in from the older chart program, on the entry
// window: each row's values on their own grid row, a save with nothing typed
// that stores every byte as it came, and one typed depth that changes that
// site alone.

#include "OldChartTesting.h"

#include "CExamData.h"
#include "CPatient.h"
#include "ColorfulButton.h"
#include "DFrmInput.h"
#include "DVMain.h"
#include "EntryState.h"
#include "Fonts.h"
#include "ListPicks.h"
#include "ToothButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <map>

namespace {

// The cell position of site code m in quadrant q (0-3): the upper row of a
// cell left to right, then the lower row; buccal above for the upper jaw,
// lingual above for the lower jaw.
int cellPosition(int q, int m)
{
    static const int order[4][6] = {{2, 1, 0, 5, 4, 3}, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {3, 4, 5, 0, 1, 2}};
    return order[q][m];
}

// What a cell shows for a stored byte: -1 for no value.
int shown(int stored)
{
    return stored == 128 ? -1 : stored;
}

// The point of a cell that takes position p.
QPoint sitePoint(const ToothButton *cell, int p)
{
    const int column = p % 3;
    return QPoint(cell->width() * (2 * column + 1) / 6, p < 3 ? cell->height() / 4 : cell->height() * 3 / 4);
}

// Every examination row of the file as the bytes SQLite holds, one line per
// row keyed by patient, date and row kind, without the columns a save renews.
std::map<QString, QString> storedExamRows(const QString &file, const QStringList &renewed)
{
    static const QStringList columns = {QStringLiteral("ID"), QStringLiteral("PatientID"), QStringLiteral("ExamDate"),
        QStringLiteral("Row"), QStringLiteral("Examination"), QStringLiteral("SubExam"), QStringLiteral("Data1"),
        QStringLiteral("Data2"), QStringLiteral("Data3"), QStringLiteral("Data4"), QStringLiteral("Bui"),
        QStringLiteral("PocketFree"), QStringLiteral("StartTime"), QStringLiteral("EndTime"),
        QStringLiteral("ChargeID"), QStringLiteral("IsPrinted"), QStringLiteral("UpDate"), QStringLiteral("CommentID"),
        QStringLiteral("Comment")};
    QStringList read;
    for (const QString &column : columns) {
        if (!renewed.contains(column))
            read << QStringLiteral("typeof(\"%1\") || ':' || quote(\"%1\")").arg(column);
    }
    std::map<QString, QString> rows;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT quote(PatientID) || '/' || quote(ExamDate) || '/' || quote(Row), %1 "
                                      "FROM TExamData")
                           .arg(read.join(QStringLiteral(" || '|' || "))));
            while (query.next()) {
                const QString key = query.value(0).toString();
                // Two rows of one key would hide each other.
                rows[rows.count(key) ? key + QStringLiteral("+") + QString::number(rows.size()) : key]
                    = query.value(1).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The rows whose bytes differ, as "key: before -> after".
QStringList differences(const std::map<QString, QString> &before, const std::map<QString, QString> &after)
{
    QStringList result;
    for (const auto &[key, value] : before) {
        const auto found = after.find(key);
        if (found == after.end())
            result << key + QStringLiteral(": gone");
        else if (found->second != value)
            result << key + QStringLiteral(": ") + value + QStringLiteral(" -> ") + found->second;
    }
    for (const auto &[key, value] : after) {
        if (!before.count(key))
            result << key + QStringLiteral(": new ") + value;
    }
    return result;
}

} // namespace

class tst_OldChartImportEntry : public QObject, public OldChartFixture
{
    Q_OBJECT

private:
    QPointer<DFrmInput> m_entry;

    // Imports the stand-in's patients 1 to 3 with five examinations each
    // (stages 1 to 4 and one without a stage).
    void importStandIn()
    {
        OldChartStandInOptions options;
        options.patients = 3;
        options.examinations = 5;
        const QString old = oldFile(QStringLiteral("DVKolm2.MDB"), options);
        const OldChartImportResult result = ImportOldChart(old, OldChartImportMode::DeleteAll, nullptr);
        QCOMPARE(result.outcome, OldChartImportResult::Done);
        QCOMPARE(result.examRows, 3 * 5 * 6);
    }

    // The entry window on the patient's examination of that date, as the user
    // picks them from the lists.
    void openExamination(int patient, const QDate &date)
    {
        m_entry = new DFrmInput;
        m_entry->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_entry));
        const int at = entryOf(m_entry->CmbOutNo, patient);
        QVERIFY(at >= 0);
        pick(m_entry->CmbOutNo, at);
        QCOMPARE(gPatientId, patient);
        const QString day = date.toString(QStringLiteral("yyyy/MM/dd"));
        int entry = -1;
        for (int i = 0; i < m_entry->CmbEntry->count(); ++i) {
            if (m_entry->CmbEntry->itemText(i).startsWith(day))
                entry = i;
        }
        QVERIFY2(entry >= 0, qPrintable(day));
        if (m_entry->CmbEntry->currentIndex() != entry)
            pick(m_entry->CmbEntry, entry);
        QVERIFY(m_entry->CmbEntry->currentText().startsWith(day));
        QCOMPARE(m_entry->TxtY->text().toInt(), date.year());
        QCOMPARE(m_entry->TxtM->text().toInt(), date.month());
        QCOMPARE(m_entry->TxtD->text().toInt(), date.day());
    }

    QList<qint32> examIds(int patient, const QDate &date) const
    {
        QList<qint32> ids;
        auto rs = openDb()->openRecordset(QStringLiteral("SELECT ID FROM TExamData WHERE PatientID=? AND ExamDate=?"),
            {patient, QDateTime(date, QTime(0, 0))});
        for (; !rs->eof(); rs->moveNext())
            ids << rs->value(QStringLiteral("ID")).toInt();
        return ids;
    }

    void save()
    {
        m_prompt->shown.clear();
        QTest::mouseClick(m_entry->CmdSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        QStringList texts;
        for (const MessageBoxRequest &box : m_prompt->shown)
            texts << box.title + QStringLiteral(": ") + box.text;
        QVERIFY2(texts.filter(QStringLiteral("正常終了")).size() == 1, qPrintable(texts.join(QLatin1Char('\n'))));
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
        setUpMember();
        gClinicCode->szClinicName = QStringLiteral("1"); // no import offer
        gPatient = std::make_unique<CPatient>();
        gCharge = std::make_unique<CCharge>();
        for (auto &buffer : gExamData)
            buffer = std::make_unique<CExamData>();
        for (auto &kind : gSubExam)
            kind = std::make_unique<CSubExam>();
        CreateToothPositions();
        gPatientId = -1;
        gFirstLoad = 0;
        gChargeId = 0;
        importStandIn();
    }

    void cleanup()
    {
        setPromptHandler(m_prompt.get());
        if (m_entry)
            m_entry->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_entry;
        ReleaseRecordObjects();
        ReleaseToothPositions();
        tearDownMember();
    }

    void examinations_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("exam");
        QTest::newRow("patient 1, 初診時") << 1 << 0;
        QTest::newRow("patient 2, ＳＰＴ移行時") << 2 << 2;
        QTest::newRow("patient 3, no stage") << 3 << 4;
    }

    // Each stored row on its own grid row: depths with their bleeding and
    // suppuration marks, mobility by tooth, furcation by site, plaque faces
    // with the faces not examined; the cells of the missing tooth and the
    // implant closed as their statuses say.
    void examinations()
    {
        QFETCH(int, patient);
        QFETCH(int, exam);
        openExamination(patient, oldchart::examDate(patient, exam));
        if (QTest::currentTestFailed())
            return;
        DFrmInput *w = m_entry;
        QStringList wrong;
        const auto check = [&](const char *what, int t, int m, int cell, int expected) {
            if (cell != expected)
                wrong << QStringLiteral("%1 tooth %2 site %3: shows %4, file %5")
                             .arg(what)
                             .arg(t)
                             .arg(m)
                             .arg(cell)
                             .arg(expected);
        };
        for (int t = 0; t < 32; ++t) {
            // The missing tooth takes no value; the implant takes depths only.
            const qint16 status = oldchart::toothStatus(patient, t);
            check("open on the depth row", t, -1, w->Th[t]->isEnabled(), status != oldchart::kMissing);
            for (int r = 1; r < 4; ++r)
                check("open on a lower row", t, r, w->Th[r * 32 + t]->isEnabled(), status == 0);
            const int q = t / 8;
            for (int m = 0; m < 6; ++m) {
                const int site = t * 6 + m;
                const int p = cellPosition(q, m);
                check("depth", t, m, w->Th[t]->Data(0, p), shown(oldchart::value(patient, exam, 0, site)));
                check("bleeding", t, m, w->Th[t]->Data(1, p), shown(oldchart::value(patient, exam, 9, site)));
                check("suppuration", t, m, w->Th[t]->Data(2, p), shown(oldchart::value(patient, exam, 10, site)));
                check("furcation", t, m, w->Th[64 + t]->Data(0, p), shown(oldchart::value(patient, exam, 2, site)));
            }
            check("mobility", t, -1, w->Th[32 + t]->Data(0, 0), shown(oldchart::value(patient, exam, 1, t)));
            check("plaque", t, -1, w->Th[96 + t]->PlaqueData(), shown(oldchart::value(patient, exam, 3, t)));
            check(
                "faces not examined", t, -1, w->Th[96 + t]->PlaqueUnTreat(), oldchart::value(patient, exam, 3, 48 + t));
        }
        QCOMPARE(wrong, QStringList());
        // The rows' own drawing: six sites for depths and furcations, one
        // number for mobility, four faces for plaque.
        QCOMPARE(w->Th[0]->ExamMode(), 3);
        QCOMPARE(w->Th[32]->ExamMode(), 1);
        QCOMPARE(w->Th[64]->ExamMode(), 6);
        QCOMPARE(w->Th[96]->ExamMode(), 4);
    }

    void saveUntouched_data() { examinations_data(); }

    // A save with nothing typed stores the examination as it came: every
    // column of every examination row holds the same bytes, but the record
    // IDs, which every save draws anew.
    void saveUntouched()
    {
        QFETCH(int, patient);
        QFETCH(int, exam);
        const QDate date = oldchart::examDate(patient, exam);
        const QStringList renewed = {QStringLiteral("ID")};
        const std::map<QString, QString> before = storedExamRows(m_db, renewed);
        const QList<qint32> idsBefore = examIds(patient, date);
        QCOMPARE(idsBefore.size(), 6);
        openExamination(patient, date);
        if (QTest::currentTestFailed())
            return;
        save();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(differences(before, storedExamRows(m_db, renewed)), QStringList());
        // The six rows were written again, with new IDs.
        const QList<qint32> idsAfter = examIds(patient, date);
        QCOMPARE(idsAfter.size(), 6);
        for (const qint32 id : idsAfter)
            QVERIFY(!idsBefore.contains(id));
    }

    void typedDepth_data() { examinations_data(); }

    // One depth typed on 21's buccal centre: that byte of the depth row is
    // the one stored byte that changes.
    void typedDepth()
    {
        QFETCH(int, patient);
        QFETCH(int, exam);
        const QStringList renewed = {QStringLiteral("ID")};
        const std::map<QString, QString> before = storedExamRows(m_db, renewed);
        openExamination(patient, oldchart::examDate(patient, exam));
        if (QTest::currentTestFailed())
            return;
        const int tooth = 8; // 21
        const int m = 1; // BC
        const int site = tooth * 6 + m;
        const int old = oldchart::value(patient, exam, 0, site);
        const int typed = old == 3 ? 4 : 3;
        ToothButton *cell = m_entry->Th[tooth];
        QTest::mouseClick(cell, Qt::LeftButton, {}, sitePoint(cell, cellPosition(1, m)));
        QTest::keyClick(QApplication::focusWidget(), char('0' + typed));
        QCOMPARE(cell->Data(0, cellPosition(1, m)), typed);
        save();
        if (QTest::currentTestFailed())
            return;

        std::map<QString, QString> expected = before;
        const QString day = oldchart::examDate(patient, exam).toString(QStringLiteral("yyyy-MM-dd"));
        QString key;
        for (const auto &[k, v] : expected) {
            if (k.startsWith(QString::number(patient) + QLatin1Char('/')) && k.endsWith(QStringLiteral("/0"))
                && k.contains(day))
                key = k;
        }
        QVERIFY2(!key.isEmpty(), qPrintable(day));
        QStringList data = oldchart::valueTexts(patient, exam, 0);
        QString all = data.join(QString());
        all.replace(site * 3, 3, QStringLiteral("%1").arg(typed, 3));
        const QString oldPiece = QStringLiteral("text:'") + data.at(1) + QLatin1Char('\'');
        const QString newPiece = QStringLiteral("text:'") + all.mid(144, 144) + QLatin1Char('\'');
        QVERIFY(expected[key].contains(oldPiece));
        expected[key].replace(oldPiece, newPiece);
        QCOMPARE(differences(expected, storedExamRows(m_db, renewed)), QStringList());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tst_OldChartImportEntry test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OldChartImportEntry.moc"
