#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// A small file-backed stand-in for the Windows registry: two hives of keys
// with typed values. Key paths ("Software\Brenlo\...") and value names are
// matched without regard to case, as Windows does; the spelling first written
// is kept. HKLM lives in the program folder, HKCU in the user's config folder.
class Registry
{
public:
    enum Hive { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
    enum ValueType { REG_SZ = 1, REG_DWORD = 4 };

    struct Value
    {
        ValueType type = REG_SZ;
        QString text;     // REG_SZ
        quint32 dword = 0; // REG_DWORD
    };

    static bool keyExists(Hive hive, const QString &key);
    // Creates the key (and every missing parent) when needed; false when the
    // hive cannot be written.
    static bool createKey(Hive hive, const QString &key);
    static std::optional<Value> queryValue(Hive hive, const QString &key, const QString &name);
    // False when the key is missing (nothing is created) or the hive cannot be written.
    static bool setValue(Hive hive, const QString &key, const QString &name, const Value &value);
    static bool deleteValue(Hive hive, const QString &key, const QString &name);
    static bool deleteKey(Hive hive, const QString &key);

    // The file that holds a hive; tests point HKCU at a folder of their own.
    static QString hiveFile(Hive hive);
    static void setHiveFile(Hive hive, const QString &path);
};

} // namespace platform
