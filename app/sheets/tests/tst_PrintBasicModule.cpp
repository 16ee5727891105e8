#include "PrintBasicModule.h"

#include "Printers.h"
#include "RecordingCanvas.h"

#include <QtTest>

using platform::Canvas;
using platform::RecordingCanvas;

namespace {

struct Expected
{
    const char *name;
    QVariant value;
};

// The ten settings, in the order they are made.
const QList<Expected> &initSettings()
{
    static const QList<Expected> settings = {
        {"ScaleMode", 6},
        {"ForeColor", 0u},
        {"DrawWidth", 1},
        {"DrawMode", 13},
        {"DrawStyle", 0},
        {"FillColor", 0xFFFFFFu},
        {"FillStyle", 1},
        {"FontTransparent", true},
        {"FontName", QStringLiteral("ＭＳ Ｐゴシック")},
        {"FontSize", 10.0f},
    };
    return settings;
}

// A printer far from the sheets' state: twips, red, thick dotted lines,
// solid black fill, opaque bold Mincho at 20 points, A3 landscape.
void dirty(RecordingCanvas &canvas)
{
    canvas.setScaleMode(Canvas::vbTwips);
    canvas.setForeColor(0xFF);
    canvas.setDrawWidth(5);
    canvas.setDrawMode(7);
    canvas.setDrawStyle(Canvas::vbDot);
    canvas.setFillColor(0);
    canvas.setFillStyle(Canvas::vbFSSolid);
    canvas.setFontTransparent(false);
    canvas.setFontName(QStringLiteral("ＭＳ 明朝"));
    canvas.setFontSize(20);
    canvas.setFontBold(true);
    canvas.setPaperSize(8);
    canvas.setOrientation(Canvas::vbPRORLandscape);
    canvas.setCurrentX(1440);
    canvas.setCurrentY(2880);
    canvas.clear();
}

QVariant stateOf(const Canvas &canvas, const QString &name)
{
    const QHash<QString, QVariant> all = {
        {QStringLiteral("ScaleMode"), canvas.scaleMode()},
        {QStringLiteral("ForeColor"), canvas.foreColor()},
        {QStringLiteral("DrawWidth"), canvas.drawWidth()},
        {QStringLiteral("DrawMode"), canvas.drawMode()},
        {QStringLiteral("DrawStyle"), canvas.drawStyle()},
        {QStringLiteral("FillColor"), canvas.fillColor()},
        {QStringLiteral("FillStyle"), canvas.fillStyle()},
        {QStringLiteral("FontTransparent"), canvas.fontTransparent()},
        {QStringLiteral("FontName"), canvas.fontName()},
        {QStringLiteral("FontSize"), canvas.fontSize()},
    };
    return all.value(name);
}

// InitPrinter on the canvas as the printer object.
void initOn(RecordingCanvas &canvas)
{
    platform::setPrinterForTests(&canvas);
    InitPrinter();
    platform::setPrinterForTests(nullptr);
}

} // namespace

class tst_PrintBasicModule : public QObject
{
    Q_OBJECT

private slots:
    void initPrinterSetsTheTenSettings();
    void initPrinterLeavesTheRest();
    void failedStepDoesNotStopTheOthers_data();
    void failedStepDoesNotStopTheOthers();
};

void tst_PrintBasicModule::initPrinterSetsTheTenSettings()
{
    RecordingCanvas canvas;
    dirty(canvas);
    initOn(canvas);

    QCOMPARE(canvas.settings.size(), initSettings().size());
    for (int i = 0; i < initSettings().size(); ++i) {
        const Expected &expected = initSettings().at(i);
        const RecordingCanvas::Setting &made = canvas.settings.at(i);
        QCOMPARE(made.name, QString::fromLatin1(expected.name));
        QCOMPARE(made.value, expected.value);
        QVERIFY(made.accepted);
        QCOMPARE(stateOf(canvas, made.name), expected.value);
    }
    QVERIFY(canvas.operations.isEmpty());
}

void tst_PrintBasicModule::initPrinterLeavesTheRest()
{
    RecordingCanvas canvas;
    dirty(canvas);
    initOn(canvas);

    QCOMPARE(canvas.paperSize(), 8);
    QCOMPARE(canvas.orientation(), int(Canvas::vbPRORLandscape));
    QVERIFY(canvas.fontBold());
    // The position stays on the same spot of the page, now read in millimetres.
    QCOMPARE(canvas.currentX(), 25.4f);
    QCOMPARE(canvas.currentY(), 50.8f);
}

void tst_PrintBasicModule::failedStepDoesNotStopTheOthers_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("throws");
    QTest::newRow("font name refused") << "FontName" << false;
    QTest::newRow("font name throws") << "FontName" << true;
    QTest::newRow("scale throws") << "ScaleMode" << true;
    QTest::newRow("fill style refused") << "FillStyle" << false;
    QTest::newRow("font size throws") << "FontSize" << true;
}

void tst_PrintBasicModule::failedStepDoesNotStopTheOthers()
{
    QFETCH(QString, failing);
    QFETCH(bool, throws);
    RecordingCanvas canvas;
    dirty(canvas);
    RecordingCanvas before;
    dirty(before);
    (throws ? canvas.throwing : canvas.refused).append(failing);
    initOn(canvas);

    QCOMPARE(canvas.settings.size(), initSettings().size());
    for (const Expected &expected : initSettings()) {
        const QString name = QString::fromLatin1(expected.name);
        if (name == failing)
            QCOMPARE(stateOf(canvas, name), stateOf(before, name));
        else
            QCOMPARE(stateOf(canvas, name), expected.value);
    }
}

QTEST_MAIN(tst_PrintBasicModule)
#include "tst_PrintBasicModule.moc"
