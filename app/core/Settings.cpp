/*
 * Reads each setting by name from one registry key through a shared helper, with the default
 * supplied by the getter. Nothing is kept here between calls.
 */
#include "Settings.h"

#include "Registry.h"

namespace {

// Only a REG_SZ value with text in it counts. A missing value, another type or an empty string
// gives the default, so a setting cannot be made blank.
QString setting(const QString &name, const QString &defaultValue)
{
    const auto value = platform::Registry::queryValue(platform::Registry::HKEY_LOCAL_MACHINE,
                                                      QStringLiteral("Software\\Kolm-DB\\Settings"), name);
    if (!value || value->type != platform::Registry::REG_SZ || value->text.isEmpty())
        return defaultValue;
    return value->text;
}

} // namespace

QString MemberDbPassword()
{
    return setting(QStringLiteral("MemberDbPassword"), QStringLiteral("QWXRT8416"));
}

QString OldChartDbPassword()
{
    return setting(QStringLiteral("OldChartDbPassword"), QStringLiteral("TRAMVEK"));
}

QString SiblingSqlUser()
{
    return setting(QStringLiteral("SiblingSqlUser"), QStringLiteral("brenlouser"));
}

QString SiblingSqlPassword()
{
    return setting(QStringLiteral("SiblingSqlPassword"), QStringLiteral("kqz3958wd"));
}

QString SubmitArchivePassword()
{
    return setting(QStringLiteral("SubmitArchivePassword"), QStringLiteral("RWV7315XN"));
}
