/*
 * Repeats a database step until it succeeds or the user gives up; the count of silent repeats
 * lives in the object and is never refilled, so successive runs of one object share it.
 */
#include "RetryPolicy.h"

#include "Clock.h"
#include "Prompt.h"

RetryPolicy::RetryPolicy(QString operationText)
    : m_operation(std::move(operationText))
{
}

bool RetryPolicy::run(const std::function<void()> &step,
                      const std::function<bool(const platform::DbError &)> &handled)
{
    for (;;) {
        try {
            step();
            return true;
        } catch (const platform::DbError &error) {
            // Tested before the count is touched, so an accepted error uses up no retry.
            if (handled && handled(error))
                throw;
            // From 10, the eleventh failure is the first to reach the question.
            if (m_counter > 0) {
                --m_counter;
                platform::waitMs(1000);
                continue;
            }
            const int answer = platform::msgBox(QLatin1Char('<') + QString::number(qint32(error.number)) +
                                                    QStringLiteral("> ") + error.description +
                                                    QStringLiteral("\r\n\r\n") + m_operation,
                                                platform::vbRetryCancel | platform::vbExclamation,
                                                QStringLiteral("エラー"));
            if (answer != platform::vbRetry)
                return false;
        }
    }
}
