#pragma once

#include "Database.h"

#include <QString>

#include <functional>

// The retry policy shared by the table-maintenance members: a failing step is
// repeated up to ten times one second apart without a word; then the user is
// asked, Retry repeats it (asking again at once on a further failure), Cancel
// gives up.
class RetryPolicy
{
public:
    // The operation's text ends the question, e.g. "テーブル作成エラー（TPatientAdd）".
    explicit RetryPolicy(QString operationText);

    // Runs the step until it succeeds (true) or the user cancels (false).
    // Errors that `handled` accepts are not retried: they are thrown on to the
    // member, which handles them by number.
    bool run(const std::function<void()> &step,
             const std::function<bool(const platform::DbError &)> &handled = nullptr);

    int retriesLeft() const { return m_counter; }

private:
    QString m_operation;
    int m_counter = 10;
};
