/*
 * Composes log lines that describe a requested firewall rule change, each prefixed with a notice
 * that it is not carried out; no system call is made.
 */
#include "Firewall.h"

namespace platform {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString notDone(const QString &request)
{
    return QStringLiteral("ファイアウォールの変更は不要のため行いません：") + request;
}

} // namespace

QString firewallDeleteRule(const QString &ruleName)
{
    return notDone(QStringLiteral("delete rule name=") + quoted(ruleName));
}

// Only the rule name and program are quoted; direction, action and profile are fixed.
QString firewallAddInboundRule(const QString &ruleName, const QString &program, const QString &protocol)
{
    return notDone(QStringLiteral("add rule name=") + quoted(ruleName) + QStringLiteral(" program=") + quoted(program)
        + QStringLiteral(" protocol=") + protocol + QStringLiteral(" dir=in action=allow profile=private"));
}

} // namespace platform
