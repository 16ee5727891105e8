/*
 * Looks up the FAQ address in the registry store and hands a replacement opener to the platform
 * layer.
 */
#include "ToolLinks.h"

#include "DesktopOpen.h"
#include "Registry.h"

QString FaqAddress()
{
    const auto value = platform::Registry::queryValue(platform::Registry::HKEY_LOCAL_MACHINE,
        QStringLiteral("Software\\Kolm-DB\\Settings"), QStringLiteral("FaqAddress"));
    // A value of another type counts as none.
    if (!value || value->type != platform::Registry::REG_SZ)
        return QString();
    return value->text.trimmed();
}

void setShellOpenHandler(std::function<bool(const QUrl &)> handler)
{
    platform::setDesktopOpenHandler(std::move(handler));
}
