#include "ToolLinks.h"

#include "Registry.h"

#include <QDesktopServices>

namespace {

std::function<bool(const QUrl &)> g_shellOpen;

} // namespace

QString FaqAddress()
{
    const auto value = platform::Registry::queryValue(platform::Registry::HKEY_LOCAL_MACHINE,
        QStringLiteral("Software\\Kolm-DB\\Settings"), QStringLiteral("FaqAddress"));
    if (!value || value->type != platform::Registry::REG_SZ)
        return QString();
    return value->text.trimmed();
}

bool ShellOpen(const QUrl &target)
{
    if (g_shellOpen)
        return g_shellOpen(target);
    return QDesktopServices::openUrl(target);
}

void setShellOpenHandler(std::function<bool(const QUrl &)> handler)
{
    g_shellOpen = std::move(handler);
}
