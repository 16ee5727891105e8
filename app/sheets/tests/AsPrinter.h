#pragma once

#include "Canvas.h"
#include "Printers.h"

// The canvas stands in for the printer for as long as this lives.
struct AsPrinter
{
    explicit AsPrinter(platform::Canvas &canvas) { platform::setPrinterForTests(&canvas); }
    ~AsPrinter() { platform::setPrinterForTests(nullptr); }
    AsPrinter(const AsPrinter &) = delete;
    AsPrinter &operator=(const AsPrinter &) = delete;
};
