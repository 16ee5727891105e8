#pragma once

#include <QString>

namespace platform {

// A Jet date value (days since 1899-12-30, the fraction being the time of
// day) as the canonical date text, to the nearest second; empty when the
// value is no number.
QString jetDateToDbText(double value);

} // namespace platform
