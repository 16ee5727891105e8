#pragma once

#include <QString>

namespace platform {

// The programs ask the system firewall to admit them inbound. Here nothing
// needs an inbound rule (the FTP client only connects out), so the layer
// changes nothing and returns the text of what it was asked to do, for the
// caller's log.
QString firewallDeleteRule(const QString &ruleName);
QString firewallAddInboundRule(const QString &ruleName, const QString &program, const QString &protocol);

} // namespace platform
