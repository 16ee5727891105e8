#pragma once

#include "RecordingCanvas.h"

#include <cmath>

// A recording canvas with simple, exact font metrics in millimetres: a text is
// half a millimetre per character for each whole point of size (a step at
// every whole point, so a width can equal a bound exactly), and a line is 0.8
// of the size high.
class MetricCanvas : public platform::RecordingCanvas
{
public:
    MetricCanvas() { setScaleMode(vbMillimeters); }

    float textWidth(const QString &text) const override { return float(text.size()) * std::floor(fontSize()) / 2; }
    float textHeight(const QString &) const override { return fontSize() * 0.8f; }
};
