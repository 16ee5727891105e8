/*
 * Checks by address which canvas gCanvas() hands out: the current printer while no CanvasScope is
 * alive, otherwise the innermost scope's canvas, with the previous one back when that scope ends.
 */
#include "SheetCanvas.h"

#include "Printers.h"
#include "RecordingCanvas.h"

#include <QtTest>

#include <stdexcept>

using platform::Canvas;
using platform::RecordingCanvas;

class tst_SheetCanvas : public QObject
{
    Q_OBJECT

private slots:
    void isThePrinterFromTheStart();
    void scopeAlwaysPutsItBack();
};

void tst_SheetCanvas::isThePrinterFromTheStart()
{
    QCOMPARE(&gCanvas(), &platform::printer());
    RecordingCanvas printer;
    platform::setPrinterForTests(&printer);
    // No scope is open, so gCanvas() has to follow a printer swapped in after its first use.
    QCOMPARE(&gCanvas(), static_cast<Canvas *>(&printer));
    platform::setPrinterForTests(nullptr);
    QCOMPARE(&gCanvas(), &platform::printer());
}

void tst_SheetCanvas::scopeAlwaysPutsItBack()
{
    RecordingCanvas printer;
    platform::setPrinterForTests(&printer);
    RecordingCanvas preview;
    RecordingCanvas inner;
    {
        CanvasScope scope(preview);
        QCOMPARE(&gCanvas(), static_cast<Canvas *>(&preview));
        {
            CanvasScope nested(inner);
            QCOMPARE(&gCanvas(), static_cast<Canvas *>(&inner));
        }
        // The inner scope gives back the preview it found, not the printer.
        QCOMPARE(&gCanvas(), static_cast<Canvas *>(&preview));
    }
    QCOMPARE(&gCanvas(), static_cast<Canvas *>(&printer));

    // A drawer that fails half-way.
    try {
        CanvasScope scope(preview);
        // Unwinding destroys the scope before the handler runs, so its destructor has to do the
        // restoring.
        throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(&gCanvas(), static_cast<Canvas *>(&printer));
    platform::setPrinterForTests(nullptr);
}

QTEST_MAIN(tst_SheetCanvas)
#include "tst_SheetCanvas.moc"
