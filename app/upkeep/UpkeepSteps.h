#pragma once

#include "Database.h"

#include <QVariant>

#include <functional>

// Small pieces shared by the upkeep steps.
namespace UpkeepSteps {

// One action of a step that may fail on its own without stopping the step:
// the step skips it and goes on with the next.
inline bool attempt(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const platform::DbError &) {
        return false;
    }
}

// The stored value is that number (a Null or a text that is no number is not).
inline bool holdsNumber(const QVariant &value, qint64 number)
{
    if (value.isNull())
        return false;
    bool ok = false;
    const double stored = value.toDouble(&ok);
    return ok && stored == double(number);
}

} // namespace UpkeepSteps
