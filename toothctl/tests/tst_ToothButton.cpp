/*
 * Drives a ToothButton from two sides: through its automation interface and through simulated
 * mouse input. Most expectations are data rows holding small scripts, which runScript() turns into
 * GetIDsOfNames and Invoke calls on a cell, or into direct reads of its record. The click tests
 * show the cell at a fixed size, run a setup script, press at given points and compare the raised
 * signals before a second script checks the stored values. Paint events are counted by an event
 * filter, which has to be installed after the window's first paints are done.
 */
#include "ToothButton.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace molvex;

namespace {

// Runs a script of calls through the automation interface, one step a line:
//   put Name index... value [= E:hresult]
//   get Name index... = value | E:hresult
//   call Name arg... [= E:hresult]
//   rec Name [index] = value        (the stored field, for write-only members)
// A member may be given by number as #dispid.
void runScript(ToothButton &cell, const QStringList &steps)
{
    // A failed check in this helper returns only from the helper, not from the test that called
    // it. Callers with more work to do must therefore ask QTest::currentTestFailed() afterwards.
    for (const QString &step : steps) {
        QStringList tokens = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(tokens.size() >= 2, qPrintable(step));
        const QString op = tokens.takeFirst();
        const QString name = tokens.takeFirst();
        QString expected;
        // The equals sign must stand alone between spaces to be found. Without one, expected stays
        // empty and the step simply has to succeed.
        const qsizetype eq = tokens.indexOf(QStringLiteral("="));
        if (eq >= 0) {
            expected = tokens.mid(eq + 1).join(QLatin1Char(' '));
            tokens = tokens.mid(0, eq);
        }
        // Base 0 accepts both decimal and 0x notation. Text that is not a number is passed on as a
        // string, so "abc" reaches Invoke and tests its type check; 64 bits let 4294967296 arrive
        // whole and test its overflow check.
        const auto number = [&](const QString &text) {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok, 0);
            return ok ? QVariant(value) : QVariant(text);
        };
        // Arguments keep their order in the step, indexes first and the new value last: "put Data
        // 0 2 5" gives {0, 2, 5}.
        QVariantList args;
        for (const QString &token : tokens)
            args << number(token);

        // This branch bypasses Invoke and reads the record's arrays directly, without a range
        // check, so the index in a script must lie inside the array. A missing index means 0.
        if (op == QLatin1String("rec")) {
            const CellRecord &r = cell.record();
            const int i = args.isEmpty() ? 0 : args.first().toInt();
            qint64 stored = 0;
            if (name == QLatin1String("Brightness"))
                stored = r.Brightness[i];
            else if (name == QLatin1String("ValueColor"))
                stored = r.ValueColor[i];
            else if (name == QLatin1String("GradationPart"))
                stored = r.GradationPart[i];
            else if (name == QLatin1String("UsePosition"))
                stored = r.UsePosition[i];
            else if (name == QLatin1String("UnTreat"))
                stored = r.UnTreat[i];
            else if (name == QLatin1String("ToothIndex"))
                stored = r.ToothIndex;
            else
                QFAIL(qPrintable(QStringLiteral("no record field ") + name));
            QVERIFY2(stored == expected.toLongLong(nullptr, 0),
                qPrintable(step + QStringLiteral(" read ") + QString::number(stored)));
            continue;
        }

        // The number form skips the name look-up. It is the way to reach Invoke with an id that no
        // name maps to, since an unknown name already fails the step below.
        int dispid = DISPID_UNKNOWN;
        if (name.startsWith(QLatin1Char('#')))
            dispid = name.mid(1).toInt();
        else
            dispid = ToothButton::GetIDsOfNames(name);
        QVERIFY2(dispid != DISPID_UNKNOWN, qPrintable(step));
        InvokeKind kind = DISPATCH_PROPERTYGET;
        if (op == QLatin1String("put"))
            kind = DISPATCH_PROPERTYPUT;
        else if (op == QLatin1String("call"))
            kind = DISPATCH_METHOD;
        // The starting value is neither S_OK nor one of the expected errors, so an Invoke that
        // never writes its result code is noticed.
        HRESULT hr = 12345;
        const QVariant result = cell.Invoke(dispid, kind, args, &hr);
        if (expected.startsWith(QLatin1String("E:"))) {
            // Error codes such as 80020003 have the top bit set and would not fit a signed 32-bit
            // parse, so they are read as unsigned and then cast to HRESULT.
            const HRESULT code = HRESULT(expected.mid(2).toUInt(nullptr, 16));
            QVERIFY2(hr == code, qPrintable(step + QStringLiteral(" gave 0x") + QString::number(quint32(hr), 16)));
            // A refused call must also hand back an invalid variant, not a leftover or default
            // value.
            QVERIFY(!result.isValid());
        } else {
            QVERIFY2(hr == S_OK, qPrintable(step + QStringLiteral(" gave 0x") + QString::number(quint32(hr), 16)));
            // The value is compared for a get only; a put or call without an E: code just has to
            // return S_OK. A boolean true converts to 1 here, which is why scripts expect "Enabled
            // = 1".
            if (op == QLatin1String("get"))
                QVERIFY2(result.toLongLong() == expected.toLongLong(nullptr, 0),
                    qPrintable(step + QStringLiteral(" read ") + result.toString()));
        }
    }
}

// Turns "2,10;28,10" into two points in press order; an empty text gives an empty list.
QList<QPoint> points(const QString &text)
{
    QList<QPoint> list;
    for (const QString &pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        list << QPoint(xy.at(0).toInt(), xy.at(1).toInt());
    }
    return list;
}

// Counts paint events sent to the watched widget and, when a log is set, writes them among the
// other logged events. It has to be installed after the widget is shown and its pending paints are
// processed, or those are counted as well.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    QStringList *log = nullptr;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (log)
                *log << QStringLiteral("Paint");
        }
        // Returning false lets the event go on to the widget, so watching does not change what is
        // drawn.
        return false;
    }
};

// The fixed size matters because the press points in the tests are worked out from it. Waiting for
// exposure makes sure the window is really on screen before input or paints are tested.
void showCell(ToothButton &cell, const QSize &size)
{
    cell.setFixedSize(size);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
}

} // namespace

class tst_ToothButton : public QObject
{
    Q_OBJECT

private slots:
    void dispatchTable_data();
    void dispatchTable();
    void newCellIsEmptyEverywhere();
    void membersByName_data();
    void membersByName();
    void propertiesDoNotRepaint();
    void clicks_data();
    void clicks();
    void pressSequence_data();
    void pressSequence();
    void dragReportsMovesWhileHeld();
    void doubleClickRaisesOneClickData();
    void otherButtonsAreIgnored();
    void hostMayDeleteTheCellInItsHandler();
    void pressTakesTheFocus();
};

void tst_ToothButton::dispatchTable_data()
{
    QTest::addColumn<QStringList>("script");

    // An empty value reads as -1 and not 0, as 0 is a valid stored value. The colours, brightness,
    // gradation parts and positions in use can only be checked with rec, because the interface
    // refuses to read them.
    QTest::newRow("new cell") << QStringList {"get ExamMode = -1", "get ExamIndex = 0", "get FocusItem = -1",
        "get Root = -1", "get SystemType = 0", "get Enabled = 1", "get PlaqueData = -1", "get PlaqueUnTreat = 0",
        "get CompData 5 = -1", "get CompValueColor 0 = 0x00FF00", "get CompValueColor 1 = 0x0000FF",
        "rec ValueColor 0 = 0", "rec ValueColor 1 = 0x0000FF", "rec ValueColor 2 = 0xC0FFFF", "rec ValueColor 3 = 0",
        "rec Brightness 0 = 0xE0E0E0", "rec Brightness 3 = 0", "rec GradationPart 0 = 4", "rec GradationPart 2 = 12",
        "rec UsePosition 5 = 1", "rec ToothIndex = 0"};
    // Data takes layer, then position. Writing -1 to layer 0 at position 2 must also empty layers
    // 1 to 3 at that position, while the next row shows that emptying another layer leaves layer 0
    // alone.
    QTest::newRow("emptying a value clears its flags and dot")
        << QStringList {"put Data 0 2 5", "put Data 1 2 1", "put Data 2 2 1", "put Data 3 2 1", "put Data 0 2 -1",
               "get Data 1 2 = -1", "get Data 2 2 = -1", "get Data 3 2 = -1", "get Data 1 1 = -1"};
    QTest::newRow("emptying a flag keeps the value")
        << QStringList {"put Data 0 2 5", "put Data 1 2 1", "put Data 1 2 -1", "get Data 0 2 = 5", "get Data 1 2 = -1"};
    // Both masks have one bit per face. PlaqueData 5 sets bits 0 and 2, so those faces hold 1 and
    // 4, that is 1 shifted by the face number. PlaqueUnTreat 2 marks face 1, which stays at -1,
    // and face 3 becomes 0.
    QTest::newRow("plaque, faces not examined first") << QStringList {"put SystemType 1", "put PlaqueUnTreat 2",
        "put PlaqueData 5", "get Data 0 0 = 1", "get Data 0 1 = -1", "get Data 0 2 = 4", "get Data 0 3 = 0",
        "get PlaqueData = 5", "get PlaqueUnTreat = 2"};
    // Zero means that the four faces were looked at and nothing was found, so it must read back as
    // 0 and not as the empty -1.
    QTest::newRow("plaque, none found") << QStringList {"put PlaqueData 0", "get Data 0 0 = 0", "get Data 0 1 = 0",
        "get Data 0 2 = 0", "get Data 0 3 = 0", "get PlaqueData = 0"};
    // With SystemType 0, face 0 alone decides whether the cell counts as empty, even though faces
    // 1 to 3 still hold 2, 4 and 8.
    QTest::newRow("plaque, plain cell empty by its top face")
        << QStringList {"put PlaqueData 15", "put Data 0 0 -1", "get PlaqueData = -1"};
    // With SystemType 1 the other faces still count: 15 without bit 0 reads as 14. Writing -1
    // empties the cell and marks all four faces as not examined, hence 15.
    QTest::newRow("plaque, examining cell empty only when all are")
        << QStringList {"put SystemType 1", "put PlaqueData 15", "put Data 0 0 -1", "get PlaqueData = 14",
               "put PlaqueData -1", "get PlaqueData = -1", "get PlaqueUnTreat = 15"};
    QTest::newRow("plaque, plain cell keeps its not-examined marks")
        << QStringList {"put PlaqueData -1", "get PlaqueData = -1", "get PlaqueUnTreat = 0"};
    // Here -1 stands for all four faces and is stored as 15. Marking a face as not examined also
    // empties its value.
    QTest::newRow("not examined, all faces") << QStringList {"put PlaqueData 15", "put PlaqueUnTreat -1",
        "get Data 0 0 = -1", "get Data 0 3 = -1", "get PlaqueUnTreat = 15", "get PlaqueData = -1"};
    // Mask 5 empties faces 0 and 2 and leaves 2 and 8 in the others. Clearing the mask afterwards
    // does not bring the lost values back.
    QTest::newRow("not examined, some faces") << QStringList {"put PlaqueData 15", "put PlaqueUnTreat 5",
        "get Data 0 0 = -1", "get Data 0 1 = 2", "get Data 0 2 = -1", "get Data 0 3 = 8", "put PlaqueUnTreat 0",
        "get PlaqueUnTreat = 0", "get Data 0 0 = -1", "get Data 0 1 = 2"};
    // In a plain cell every non-zero argument tried here, even -1, stores the bit of the face: 4
    // for face 2 and 8 for face 3. No face gets marked as not examined.
    QTest::newRow("one face, plain cell")
        << QStringList {"call SetPlaqueFace 2 -1", "get Data 0 2 = 4", "call SetPlaqueFace 2 0", "get Data 0 2 = 0",
               "call SetPlaqueFace 3 7", "get Data 0 3 = 8", "get PlaqueUnTreat = 0"};
    // With SystemType 1, -1 empties face 1 and sets its bit, 2, in PlaqueUnTreat. Writing 5 stores
    // the face's bit and clears the mark again, and -2 leaves the stored 2 as it is.
    QTest::newRow("one face, examining cell")
        << QStringList {"put SystemType 1", "call SetPlaqueFace 1 -1", "get Data 0 1 = -1", "get PlaqueUnTreat = 2",
               "call SetPlaqueFace 1 5", "get Data 0 1 = 2", "get PlaqueUnTreat = 0", "call SetPlaqueFace 1 -2",
               "get Data 0 1 = 2", "call SetPlaqueFace 1 0", "get Data 0 1 = 0"};
    // A face number outside 0 to 3 is accepted with S_OK and changes nothing, unlike a bad
    // property index, which is an error. Position 4 does exist in Data, yet it is not reachable
    // this way.
    QTest::newRow("one face outside the four") << QStringList {
        "call SetPlaqueFace 4 1", "call SetPlaqueFace -1 1", "get Data 0 4 = -1", "get PlaqueData = -1"};
    // 320 is 0x140; its low byte 0x40 is repeated to 0x404040. In the same way -1 gives 0xFF and
    // so white.
    QTest::newRow("brightness is a grey of the low byte")
        << QStringList {"put Brightness 2 320", "rec Brightness 2 = 0x404040", "get Brightness 2 = E:800A018A",
               "put Brightness 0 -1", "rec Brightness 0 = 0xFFFFFF"};
    QTest::newRow("write-only members") << QStringList {"put ToothIndex 77", "rec ToothIndex = 77",
        "get ToothIndex = E:800A018A", "put UsePosition 3 0", "rec UsePosition 3 = 0", "get UsePosition 3 = E:800A018A",
        "put ValueColor 1 0x123456", "rec ValueColor 1 = 0x123456", "get ValueColor 1 = E:800A018A",
        "put GradationPart 2 20", "rec GradationPart 2 = 20", "get GradationPart 0 = E:800A018A"};
    // Most of these values come back unchecked and unchanged, even an ExamMode of 99. Enabled is
    // the exception: it is a boolean, so a written -1 reads back as 1.
    QTest::newRow("values are stored as given") << QStringList {"put ExamMode 99", "get ExamMode = 99",
        "put ExamIndex 2", "get ExamIndex = 2", "put Root 21", "get Root = 21", "put FocusItem 7", "get FocusItem = 7",
        "put CompData 5 3", "get CompData 5 = 3", "put CompValueColor 1 255", "get CompValueColor 1 = 255",
        "put SystemType 2", "get SystemType = 2", "put Enabled 0", "get Enabled = 0", "put Enabled -1",
        "get Enabled = 1", "put Data 3 5 1000", "get Data 3 5 = 1000"};
    // The steps go one past the last index, or to -1: four layers by six positions, four value
    // colours, three gradation parts and two comparison colours. The closing get shows that
    // position 5 is still valid and still empty.
    QTest::newRow("indexes outside the ranges") << QStringList {"get Data 4 0 = E:8002000B",
        "put Data 0 6 1 = E:8002000B", "put Data -1 0 1 = E:8002000B", "get CompData 6 = E:8002000B",
        "put ValueColor 4 0 = E:8002000B", "put GradationPart 3 0 = E:8002000B", "put Brightness -1 0 = E:8002000B",
        "get CompValueColor 2 = E:8002000B", "put UsePosition 6 0 = E:8002000B", "get Data 0 5 = -1"};
    // Each code has its own cause: no such member, wrong argument count, overflow or wrong type.
    // Root is 16 bits wide, so 40000 does not fit, and 4294967296 would become 0 if merely cut to
    // 32 bits. The last get proves that the refused write left Root alone.
    QTest::newRow("calls the interface refuses") << QStringList {"get #99 = E:80020003", "put Refresh 1 = E:80020003",
        "get Data 0 = E:8002000E", "put ExamMode = E:8002000E", "put Root 40000 = E:8002000A",
        "put ExamMode 4294967296 = E:8002000A", "put ExamMode abc = E:80020005", "call SetPlaqueFace 1 = E:8002000E",
        "call Refresh", "call ExamMode = -1", "get Root = -1"};
}

void tst_ToothButton::dispatchTable()
{
    QFETCH(QStringList, script);
    ToothButton cell;
    runScript(cell, script);
}

void tst_ToothButton::newCellIsEmptyEverywhere()
{
    ToothButton cell;
    for (int layer = 0; layer < 4; ++layer) {
        for (int position = 0; position < 6; ++position) {
            HRESULT hr = -1;
            QCOMPARE(cell.Invoke(DISPID_Data, DISPATCH_PROPERTYGET, {layer, position}, &hr).toInt(), -1);
            QCOMPARE(hr, S_OK);
        }
    }
    // The variant types are checked directly, because the number conversion in runScript() would
    // hide a boolean or short returned as a plain int.
    QCOMPARE(cell.Invoke(DISPID_Enabled, DISPATCH_PROPERTYGET).typeId(), int(QMetaType::Bool));
    QCOMPARE(cell.Invoke(DISPID_Root, DISPATCH_PROPERTYGET).typeId(), int(QMetaType::Short));
}

void tst_ToothButton::membersByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dispid");
    // The ids are written as numbers, so a renumbering of the constants shows up here. Refresh
    // uses the negative stock id -550 instead of following the sequence.
    const QList<QPair<const char *, int>> members = {{"ExamMode", 1}, {"ExamIndex", 2}, {"Enabled", 3},
        {"PlaqueData", 4}, {"ToothIndex", 5}, {"FocusItem", 6}, {"Root", 7}, {"SetPlaqueFace", 8}, {"Data", 9},
        {"UsePosition", 10}, {"ValueColor", 11}, {"GradationPart", 12}, {"Brightness", 13}, {"CompData", 14},
        {"CompValueColor", 15}, {"PlaqueUnTreat", 16}, {"SystemType", 17}, {"Refresh", -550}};
    for (const auto &member : members)
        QTest::newRow(member.first) << QString::fromLatin1(member.first) << member.second;
    // Names are matched without regard to case, and an unknown name yields DISPID_UNKNOWN.
    QTest::newRow("any case") << QStringLiteral("plaqueuntreat") << 16;
    QTest::newRow("unknown") << QStringLiteral("Caption") << DISPID_UNKNOWN;
}

void tst_ToothButton::membersByName()
{
    QFETCH(QString, name);
    QFETCH(int, dispid);
    QCOMPARE(ToothButton::GetIDsOfNames(name), dispid);
}

void tst_ToothButton::propertiesDoNotRepaint()
{
    ToothButton cell;
    showCell(cell, QSize(30, 40));
    // Pending paints from showing the window are processed before the filter goes in. The
    // reference picture is also taken first, since grab() makes the widget paint itself and would
    // be counted.
    QCoreApplication::processEvents();
    const QImage before = cell.grab().toImage();
    PaintCounter counter;
    cell.installEventFilter(&counter);

    // The script changes values that affect the drawing and switches Enabled off and on again,
    // ending enabled. None of this may schedule a paint; the host decides when to redraw by
    // calling Refresh.
    runScript(cell,
        {"put ExamMode 3", "put SystemType 1", "put Data 0 0 5", "put Data 1 0 1", "put FocusItem 0",
            "put ValueColor 0 255", "put Brightness 1 0", "put GradationPart 0 1", "put UsePosition 1 0", "put Root 3",
            "put PlaqueData 3", "put Enabled 0", "put Enabled -1", "put ToothIndex 5"});
    if (QTest::currentTestFailed())
        return;
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    HRESULT hr = -1;
    cell.Invoke(DISPID_Refresh, DISPATCH_METHOD, {}, &hr);
    QCOMPARE(hr, S_OK);
    // No events are processed between the call and this check, so Refresh has to paint before it
    // returns. The count is read before grab() adds paints of its own.
    QCOMPARE(counter.paints, 1);
    QVERIFY(cell.grab().toImage() != before);
}

void tst_ToothButton::clicks_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QList<int>>("clickData");
    QTest::addColumn<QStringList>("after");

    const QSize cell(30, 20);
    // In a 30 by 20 cell the grid has three columns and two rows, each 10 pixels wide and high,
    // numbered row * 3 + column. Thus 9,9 is position 0, 10,9 is 1 and 20,10 is 5; the points sit
    // right at the borders. This kind raises the click but leaves storing to the host.
    QTest::newRow("sites, upper left") << QStringList {"put ExamMode 3"} << cell << "9,9" << QList<int> {0}
                                       << QStringList {"get Data 0 0 = -1", "get Data 1 0 = -1"};
    QTest::newRow("sites, upper middle") << QStringList {"put ExamMode 3"} << cell << "10,9" << QList<int> {1}
                                         << QStringList {"get Data 1 1 = -1"};
    QTest::newRow("sites, lower right") << QStringList {"put ExamMode 3"} << cell << "20,10" << QList<int> {5}
                                        << QStringList {"get Data 0 5 = -1"};
    QTest::newRow("sites, position not used")
        << QStringList {"put ExamMode 3", "put UsePosition 4 0"} << cell << "15,15" << QList<int> {} << QStringList {};
    // The same grid, but the cell writes to the layer in ExamIndex. Position 5 goes from -1 to 1
    // and back to 0 with two presses, position 0 is pressed once and ends at 1, and layer 0 is not
    // touched.
    QTest::newRow("sites, the cell toggles its layer")
        << QStringList {"put ExamMode 9", "put ExamIndex 1"} << cell << "20,10;20,10;1,1" << QList<int> {5, 5, 0}
        << QStringList {"get Data 1 5 = 0", "get Data 1 0 = 1", "get Data 0 0 = -1"};
    // Root 21 splits the cell into left and right: the right side reports 2, the left side 0 at
    // any height, and the middle nothing. The number raised is therefore not always the grid
    // position under the pointer, which would be 5 here.
    QTest::newRow("furcation side by side, lower right")
        << QStringList {"put ExamMode 6", "put Root 21"} << cell << "25,15" << QList<int> {2} << QStringList {};
    QTest::newRow("furcation side by side, lower left")
        << QStringList {"put ExamMode 6", "put Root 21"} << cell << "2,15;2,2" << QList<int> {0, 0} << QStringList {};
    QTest::newRow("furcation side by side, middle")
        << QStringList {"put ExamMode 6", "put Root 21"} << cell << "15,5;15,15" << QList<int> {} << QStringList {};
    // Root 22 splits the cell by height instead: all three presses in the upper half report 1
    // whatever their x, and the lower half reports 4.
    QTest::newRow("furcation one above the other")
        << QStringList {"put ExamMode 6", "put Root 22"} << cell << "2,2;15,5;28,9;28,15" << QList<int> {1, 1, 1, 4}
        << QStringList {};
    // Six presses cover the whole grid but only three raise a click. The numbers 1, 3 and 5 are
    // those of the top middle, lower left and lower right squares.
    QTest::newRow("furcation three roots")
        << QStringList {"put ExamMode 6", "put Root 3"} << cell << "15,2;2,2;28,2;2,15;15,15;28,15"
        << QList<int> {1, 3, 5} << QStringList {};
    QTest::newRow("furcation without a root form")
        << QStringList {"put ExamMode 6"} << cell << "2,2;15,15" << QList<int> {} << QStringList {};
    // The value goes to the reported position 2, not to square 5 where the press landed.
    QTest::newRow("furcation, the cell toggles the mapped position")
        << QStringList {"put ExamMode 6", "put Root 21", "put ExamIndex 2"} << cell << "25,15" << QList<int> {2}
        << QStringList {"get Data 2 2 = 1", "get Data 2 5 = -1"};
    // The press stores the left face's bit, 2, at position 1. It also counts as an examination of
    // the tooth, so the other faces change from -1 to 0 and all not-examined marks disappear.
    QTest::newRow("plaque, left face of an unexamined tooth")
        << QStringList {"put ExamMode 4", "put SystemType 1", "put PlaqueUnTreat 15", "put PlaqueData -1"} << cell
        << "2,10" << QList<int> {0}
        << QStringList {"get Data 0 0 = 0", "get Data 0 1 = 2", "get Data 0 2 = 0", "get Data 0 3 = 0",
               "get PlaqueData = 2", "get PlaqueUnTreat = 0"};
    QTest::newRow("plaque, left face twice")
        << QStringList {"put ExamMode 4", "put SystemType 1", "put PlaqueUnTreat 15"} << cell << "2,10;2,10"
        << QList<int> {0, 0} << QStringList {"get PlaqueData = 0", "get PlaqueUnTreat = 0"};
    // The three presses add up to 1 + 4 + 8 = 13. Only bit 1, the left face, stays out. Every face
    // reports ClickData 0, so the host has to read PlaqueData to learn what changed.
    QTest::newRow("plaque, top, right and bottom faces")
        << QStringList {"put ExamMode 4", "put SystemType 1", "put PlaqueUnTreat 15"} << cell << "15,3;28,10;15,18"
        << QList<int> {0, 0, 0} << QStringList {"get PlaqueData = 13", "get Data 0 1 = 0"};
    // On the diagonal no outer face is hit, so the press goes to the centre at position 4 with the
    // value 16. PlaqueData covers only the four outer faces and therefore reads 0, not 16.
    QTest::newRow("plaque, diagonal of a square cell is the centre")
        << QStringList {"put ExamMode 4", "put SystemType 1", "put PlaqueUnTreat 15"} << QSize(20, 20) << "10,10"
        << QList<int> {0}
        << QStringList {"get Data 0 4 = 16", "get PlaqueData = 0", "get PlaqueUnTreat = 0", "rec UnTreat 4 = 0"};
    QTest::newRow("plaque, centre band of a wide cell twice")
        << QStringList {"put ExamMode 4"} << cell << "14,8;14,8" << QList<int> {0, 0}
        << QStringList {"get Data 0 4 = 0", "get PlaqueData = 0"};
    // One press at the top fills the remaining positions, the centre included, with 0 instead of
    // leaving them empty.
    QTest::newRow("plaque, plain cell first press")
        << QStringList {"put ExamMode 4"} << cell << "15,3" << QList<int> {0}
        << QStringList {"get PlaqueData = 1", "get Data 0 4 = 0", "get Data 0 3 = 0"};
    // The first press turns -1 into 1 and later ones alternate, so three presses end at 1 and two
    // at 0. The next row presses opposite corners to show that the whole cell is one target.
    QTest::newRow("check mark, three presses") << QStringList {"put ExamMode 0"} << cell << "5,5;5,5;5,5"
                                               << QList<int> {0, 0, 0} << QStringList {"get Data 0 0 = 1"};
    QTest::newRow("check mark, two presses") << QStringList {"put ExamMode 0"} << cell << "5,5;25,15"
                                             << QList<int> {0, 0} << QStringList {"get Data 0 0 = 0"};
    // ExamMode 1 only reports the click and leaves the value to the host, while ExamMode 11 in the
    // next row toggles the layer chosen by ExamIndex itself.
    QTest::newRow("one value, host's own layer")
        << QStringList {"put ExamMode 1", "put Data 0 0 2"} << cell << "25,15" << QList<int> {0}
        << QStringList {"get Data 0 0 = 2", "get Data 1 0 = -1"};
    QTest::newRow("one value, the cell toggles a flag")
        << QStringList {"put ExamMode 11", "put ExamIndex 2"} << cell << "25,15" << QList<int> {0}
        << QStringList {"get Data 2 0 = 1"};
    QTest::newRow("check grid toggles the value")
        << QStringList {"put ExamMode 5"} << cell << "2,2;25,15;25,15;25,15" << QList<int> {0, 5, 5, 5}
        << QStringList {"get Data 0 0 = 1", "get Data 0 5 = 1"};
    // ExamIndex 9 names no layer, so nothing is written, but the click is still raised. For a
    // position not in use, the next row expects neither.
    QTest::newRow("check grid, layer beyond the four") << QStringList {"put ExamMode 5", "put ExamIndex 9"} << cell
                                                       << "2,2" << QList<int> {0} << QStringList {"get Data 0 0 = -1"};
    QTest::newRow("check grid, position not used") << QStringList {"put ExamMode 5", "put UsePosition 0 0"} << cell
                                                   << "2,2" << QList<int> {} << QStringList {"get Data 0 0 = -1"};
    // Two columns and two rows are numbered row * 2 + column: 25,15 is 3, 2,2 is 0, 16,2 is 1 and
    // 2,12 is 2.
    QTest::newRow("quadrants") << QStringList {"put ExamMode 13"} << cell << "25,15;2,2;16,2;2,12"
                               << QList<int> {3, 0, 1, 2} << QStringList {};
    QTest::newRow("quadrant not used") << QStringList {"put ExamMode 13", "put UsePosition 3 0"} << cell << "25,15"
                                       << QList<int> {} << QStringList {};
    // From here on the rows expect no ClickData at all. clicks() still expects a MouseDown for
    // each press, except in the disabled cell.
    QTest::newRow("two values") << QStringList {"put ExamMode 12"} << cell << "5,5;25,15" << QList<int> {}
                                << QStringList {};
    QTest::newRow("blank") << QStringList {} << cell << "5,5" << QList<int> {} << QStringList {};
    QTest::newRow("kind without painter")
        << QStringList {"put ExamMode 14"} << cell << "5,5" << QList<int> {} << QStringList {};
    QTest::newRow("disabled cell") << QStringList {"put ExamMode 0", "put Enabled 0"} << cell << "5,5" << QList<int> {}
                                   << QStringList {"get Data 0 0 = -1"};
}

void tst_ToothButton::clicks()
{
    QFETCH(QStringList, setup);
    QFETCH(QSize, size);
    QFETCH(QString, presses);
    QFETCH(QList<int>, clickData);
    QFETCH(QStringList, after);

    ToothButton cell;
    showCell(cell, size);
    runScript(cell, setup);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy clicked(&cell, &ToothButton::ClickData);
    QSignalSpy down(&cell, &ToothButton::MouseDown);
    for (const QPoint &point : points(presses)) {
        if (!cell.Enabled()) {
            // A disabled cell takes no press at all, which the test library remarks on.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not accepted")));
            // Each call excuses a single message, and a click sends a press and a release, so two
            // are needed.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not accepted")));
        }
        QTest::mouseClick(&cell, Qt::LeftButton, {}, point);
    }

    QList<int> raised;
    for (const QList<QVariant> &args : clicked)
        raised << args.at(0).toInt();
    QCOMPARE(raised, clickData);
    // MouseDown is raised for each press on an enabled cell, including presses that hit no
    // position.
    QCOMPARE(down.size(), cell.Enabled() ? points(presses).size() : 0);
    runScript(cell, after);
}

void tst_ToothButton::pressSequence_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("events");

    // ClickData comes first, so a host's click handler runs before its press handler, and the
    // repaint falls between press and release. The numbers are button 1 for left, shift state 2
    // for Control, then x and y.
    QTest::newRow("click raised before the press") << QStringList {
        "put ExamMode 3"} << QStringList {"ClickData 1", "MouseDown 1 2 10 9", "Paint", "MouseUp 1 2 10 9"};
    QTest::newRow("no click, still a repaint") << QStringList {"put ExamMode 3", "put UsePosition 1 0"}
                                               << QStringList {"MouseDown 1 2 10 9", "Paint", "MouseUp 1 2 10 9"};
}

void tst_ToothButton::pressSequence()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, events);

    ToothButton cell;
    showCell(cell, QSize(30, 20));
    runScript(cell, setup);
    if (QTest::currentTestFailed())
        return;
    // Leftover paints from showing and setup must be handled before the filter is installed, or
    // they would stand at the head of the log.
    QCoreApplication::processEvents();
    QStringList log;
    PaintCounter counter;
    counter.log = &log;
    cell.installEventFilter(&counter);
    // Builds a handler that logs under the given signal name, so press and release share one
    // format. The log is captured by reference, because signals and paints must land in the same
    // list for their order to show.
    const auto mouse = [&](const char *name) {
        return [&log, name](qint16 button, qint16 shift, int x, int y) {
            log << QStringLiteral("%1 %2 %3 %4 %5").arg(QLatin1String(name)).arg(button).arg(shift).arg(x).arg(y);
        };
    };
    connect(&cell, &ToothButton::ClickData, &cell,
        [&log](qint16 position) { log << QStringLiteral("ClickData %1").arg(position); });
    connect(&cell, &ToothButton::MouseDown, &cell, mouse("MouseDown"));
    connect(&cell, &ToothButton::MouseUp, &cell, mouse("MouseUp"));

    QTest::mouseClick(&cell, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 9));
    QCOMPARE(log, events);
}

void tst_ToothButton::dragReportsMovesWhileHeld()
{
    ToothButton cell;
    showCell(cell, QSize(30, 20));
    QSignalSpy moved(&cell, &ToothButton::MouseMove);
    PaintCounter counter;
    cell.installEventFilter(&counter);

    QTest::mousePress(&cell, Qt::LeftButton, {}, QPoint(5, 5));
    // The press itself may paint, so the repaint caused by the move is counted from here.
    const int paintsAfterPress = counter.paints;
    // x = 40 lies outside the 30 pixel wide cell. While the button is held, the move is still
    // reported, in the cell's own coordinates and not clipped to its edge.
    QTest::mouseMove(&cell, QPoint(40, 12));
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0), (QList<QVariant> {qint16(1), qint16(0), 40, 12}));
    QCOMPARE(counter.paints, paintsAfterPress + 1);
    QTest::mouseRelease(&cell, Qt::LeftButton, {}, QPoint(40, 12));

    // Once released, moves are not the cell's business.
    QTest::mouseMove(&cell, QPoint(6, 6));
    QCOMPARE(moved.size(), 1);
}

void tst_ToothButton::doubleClickRaisesOneClickData()
{
    ToothButton cell;
    showCell(cell, QSize(30, 20));
    cell.SetExamMode(0);
    QSignalSpy clicked(&cell, &ToothButton::ClickData);
    QSignalSpy down(&cell, &ToothButton::MouseDown);
    QSignalSpy up(&cell, &ToothButton::MouseUp);

    // Through the window, so the platform turns the second press into a double click.
    QTest::mouseDClick(cell.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(down.size(), 1);
    QCOMPARE(up.size(), 2);
    // One toggle takes the value from -1 to 1. If the second press of the double click toggled as
    // well, it would read 0. Only the release is reported twice.
    QCOMPARE(cell.Data(0, 0), 1);
}

void tst_ToothButton::otherButtonsAreIgnored()
{
    ToothButton cell;
    showCell(cell, QSize(30, 20));
    cell.SetExamMode(0);
    QSignalSpy clicked(&cell, &ToothButton::ClickData);
    QSignalSpy down(&cell, &ToothButton::MouseDown);
    QSignalSpy up(&cell, &ToothButton::MouseUp);
    QTest::mouseClick(&cell, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseClick(&cell, Qt::MiddleButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.size() + down.size() + up.size(), 0);
    // The value is checked as well as the signals, so a silent toggle by another button would be
    // caught.
    QCOMPARE(cell.Data(0, 0), -1);
}

void tst_ToothButton::hostMayDeleteTheCellInItsHandler()
{
    // The cell lives on the heap because the handler deletes it, and the QPointer turns null when
    // that happens.
    QPointer<ToothButton> cell = new ToothButton;
    showCell(*cell, QSize(30, 20));
    cell->SetExamMode(3);
    bool pressed = false;
    connect(cell, &ToothButton::MouseDown, cell, [&pressed] { pressed = true; });
    // ClickData is raised in the middle of press handling. Once the handler has deleted the cell,
    // the press code may not touch its members or go on to raise MouseDown, which the pressed flag
    // would reveal.
    connect(cell, &ToothButton::ClickData, cell, [&cell] { delete cell.data(); });
    QTest::mousePress(cell.data(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(cell.isNull());
    QVERIFY(!pressed);
}

void tst_ToothButton::pressTakesTheFocus()
{
    QWidget host;
    auto *first = new ToothButton(&host);
    auto *second = new ToothButton(&host);
    first->setGeometry(0, 0, 30, 20);
    second->setGeometry(40, 0, 30, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    first->setFocus();
    // The spies are created after the first cell was given the focus, so they record only the
    // change caused by the click: one gain and one loss.
    QSignalSpy gained(second, &ToothButton::GotFocus);
    QSignalSpy lost(first, &ToothButton::LostFocus);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(second->hasFocus());
    QCOMPARE(gained.size(), 1);
    QCOMPARE(lost.size(), 1);
}

// Showing and clicking widgets needs the application object that this main creates, and the moc
// output is included here because the test class has no header.
QTEST_MAIN(tst_ToothButton)
#include "tst_ToothButton.moc"
