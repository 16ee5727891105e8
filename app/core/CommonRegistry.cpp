// Registry access and the sibling product's settings.

#include "Common.h"

#include "ADODBMain.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QFileInfo>

using platform::Registry;

namespace {

// Reads and writes registry values through platform::Registry, and works out from the sibling
// product's entries which database the program links to. LoadSiblingSettings drives the second
// part: it finds an install folder, has GetSiblingDbKind choose a kind, checks that the database
// file exists and then fills gLinkDbKind and gLinkDataSource. The sibling readers share
// readSiblingValue, and a read that fails gives the caller's default instead of an error.
// gLinkPath has to be set before GetSqlServerName is called, because the server name is derived
// from it.
const QString kBrenloRoot = QStringLiteral("Software\\Brenlo\\");
const QString kVelmRoot = QStringLiteral("Software\\VELMDATA\\");
const QString kPrinterModeKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
const QString kPrinterModeValue = QStringLiteral("LegacyDefaultPrinterMode");

// A string value is read into a buffer of bufferBytes, its terminating NUL
// included; one that does not fit cannot be read, and the text stops at the
// first NUL.
std::optional<QString> readString(Registry::Hive hive, const QString &key, const QString &name, int bufferBytes)
{
    const std::optional<Registry::Value> value = Registry::queryValue(hive, key, name);
    if (!value || value->type != Registry::REG_SZ)
        return std::nullopt;
    // The size is counted in code page 932 bytes, where a kanji takes two. With bufferBytes at
    // 256, 255 ASCII characters still fit, while 128 kanji need 257 bytes with the NUL and are
    // refused.
    if (platform::cp932Length(value->text) + 1 > bufferBytes)
        return std::nullopt;
    // Cut after the size check, so text behind an embedded NUL still counts towards the limit.
    const int nul = value->text.indexOf(QChar(0));
    return nul < 0 ? value->text : value->text.left(nul);
}

// A missing key, a missing value, another type than REG_SZ and a text over 1023 bytes all give
// defaultValue. A value that exists but is empty gives the empty text, not the default.
QString readSiblingValue(const QString &root, const QString &product, const QString &section,
                         const QString &valueName, const QString &defaultValue)
{
    const QString key = root + product + QLatin1Char('\\') + section;
    if (!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, key))
        return defaultValue;
    return readString(Registry::HKEY_LOCAL_MACHINE, key, valueName, 1024).value_or(defaultValue);
}

} // namespace

QString ReadBrenloRegValue(const QString &product, const QString &section, const QString &valueName,
                           const QString &defaultValue)
{
    return readSiblingValue(kBrenloRoot, product, section, valueName, defaultValue);
}

QString ReadVelmRegValue(const QString &product, const QString &section, const QString &valueName,
                         const QString &defaultValue)
{
    return readSiblingValue(kVelmRoot, product, section, valueName, defaultValue);
}

// Nothing is reported back: if the key cannot be created, the value is not written and the caller
// simply carries on.
void WriteVelmRegValue(const QString &product, const QString &section, const QString &valueName,
                       const QString &value)
{
    const QString key = kVelmRoot + product + QLatin1Char('\\') + section;
    if (!Registry::createKey(Registry::HKEY_LOCAL_MACHINE, key))
        return;
    Registry::Value v;
    v.type = Registry::REG_SZ;
    v.text = value;
    Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, valueName, v);
}

// Handles REG_SZ and REG_DWORD; another valueType gives defaultValue, as does a stored value whose
// type differs from the one asked for.
QVariant RegReadValue(Registry::Hive hive, const QString &keyPath, const QString &valueName, int valueType,
                      const QVariant &defaultValue)
{
    if (!Registry::keyExists(hive, keyPath))
        return defaultValue;
    if (valueType == REG_SZ) {
        // The limit is tighter here than for the sibling's settings: a text of 300 bytes can be
        // read through ReadVelmRegValue but gives the default here.
        const std::optional<QString> text = readString(hive, keyPath, valueName, 256);
        return text ? QVariant(*text) : defaultValue;
    }
    if (valueType == REG_DWORD) {
        const std::optional<Registry::Value> value = Registry::queryValue(hive, keyPath, valueName);
        if (value && value->type == Registry::REG_DWORD)
            return QVariant(qint32(value->dword));
    }
    return defaultValue;
}

// The key is created before valueType is looked at, so false for an unsupported type does not mean
// that the registry was left untouched.
bool RegWriteValue(Registry::Hive hive, const QString &keyPath, const QString &valueName, int valueType,
                   const QVariant &value)
{
    if (!Registry::createKey(hive, keyPath))
        return false;
    Registry::Value v;
    if (valueType == REG_SZ) {
        v.type = Registry::REG_SZ;
        v.text = value.toString();
    } else if (valueType == REG_DWORD) {
        v.type = Registry::REG_DWORD;
        // A negative number is stored as its unsigned bit pattern: -1 becomes 0xFFFFFFFF, which
        // RegReadValue casts back to -1. A value that does not convert to a number is written as
        // 0.
        v.dword = quint32(value.toInt());
    } else {
        return false;
    }
    return Registry::setValue(hive, keyPath, valueName, v);
}

// Gives -1 when the key or the value is missing or is not a DWORD; SetLegacyDefaultPrinterMode
// relies on that.
qint32 GetLegacyDefaultPrinterMode()
{
    return RegReadValue(Registry::HKEY_CURRENT_USER, kPrinterModeKey, kPrinterModeValue, REG_DWORD, -1).toInt();
}

// Returns 0 when the mode is already set or has just been written, and -1 otherwise. A value that
// is not there yet is not created: the -1 from the read ends the call before the write.
qint32 SetLegacyDefaultPrinterMode(qint32 mode)
{
    const qint32 current = GetLegacyDefaultPrinterMode();
    if (current == -1)
        return -1;
    if (current == mode)
        return 0;
    return RegWriteValue(Registry::HKEY_CURRENT_USER, kPrinterModeKey, kPrinterModeValue, REG_DWORD, mode) ? 0 : -1;
}

// Returns 1 for Access, 2 or 3 for the SQL Server catalogues and -1 when the kind cannot be told.
// LoadSiblingSettings has no case for -1, so the link then stays at kind 0.
qint16 GetSiblingDbKind(const QString &maker)
{
    if (maker == QLatin1String("Brenlo"))
        return 3;
    const QString product = QStringLiteral("Velm Dentavo 2");
    const QString dbType = ReadVelmRegValue(product, QStringLiteral("Install"), QStringLiteral("DbType"), QString());
    if (!dbType.isEmpty()) {
        if (dbType == QLatin1String("Access"))
            return 1;
        if (dbType == QLatin1String("SQL Server"))
            return 2;
        // A DbType that is present but unknown ends the search; the product name is consulted just
        // when DbType is missing or empty.
        return -1;
    }
    const QString productName =
        ReadVelmRegValue(product, QStringLiteral("Install"), QStringLiteral("ShowProductName"), QString());
    if (productName.isEmpty())
        return -1;
    // Case matters: a name containing "SQL" gives 2, while one with "sql" counts as Access and
    // gives 1.
    return productName.contains(QLatin1String("SQL"), Qt::CaseSensitive) ? 2 : 1;
}

// Names the folder without creating it; LoadSiblingSettings does that.
QString GetOutputFolder()
{
    return platform::joinPath(GetDesktopFolder(), QStringLiteral("Kolm-DB-SAVE"));
}

void LoadSiblingSettings()
{
    gIdPrefix = 1;
    gOrgDataSource = platform::DbConnection::dataSourceText(platform::appFile(QStringLiteral("\\Kolm-DB_ORG.MDB")));
    // Cleared first, so that a failed check further down leaves kind 0 with an empty data source
    // and nothing from an earlier call.
    gLinkDbKind = 0;
    gLinkDataSource.clear();

    QString maker;
    // Brenlo is asked first and wins when both products are registered; the Velm key is read just
    // when this path is empty.
    QString folder = ReadBrenloRegValue(QStringLiteral("Dentavo EX"), QStringLiteral("System"), QStringLiteral("Path"),
                                        QString());
    if (!folder.isEmpty()) {
        maker = QStringLiteral("Brenlo");
    } else {
        folder = ReadVelmRegValue(QStringLiteral("Velm Dentavo 2"), QStringLiteral("System"), QStringLiteral("Path"),
                                  QString());
        if (!folder.isEmpty())
            maker = QStringLiteral("Velm");
    }

    if (!maker.isEmpty()) {
        // Must come before the switch, since cases 2 and 3 call GetSqlServerName, which reads
        // gLinkPath.
        gLinkPath = folder;
        switch (GetSiblingDbKind(maker)) {
        case 1: {
            const QString file = platform::joinPath(folder, QStringLiteral("\\db\\dv2.MDB"));
            if (CheckFile(file)) {
                gLinkDbKind = 1;
                gLinkDataSource = platform::DbConnection::dataSourceText(file);
            }
            break;
        }
        case 2:
            if (CheckFile(platform::joinPath(folder, QStringLiteral("\\db\\Brenlo_Halv.mdf")))) {
                gLinkDbKind = 2;
                // With the folder \\SRV1\Dentavo this becomes "Data Source=SRV1\Brenlo;".
                gLinkDataSource = QStringLiteral("Data Source=") + GetSqlServerName() + QLatin1Char(';');
            }
            break;
        case 3:
            if (CheckFile(platform::joinPath(folder, QStringLiteral("\\db\\Brenlo_DVEX.mdf")))) {
                gLinkDbKind = 3;
                gLinkDataSource = QStringLiteral("Data Source=") + GetSqlServerName() + QLatin1Char(';');
            }
            break;
        default:
            break;
        }
        // The sibling product starts this program from the path registered here.
        const QString exe = platform::appFile(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // Written whichever maker was found, even when its database file was not.
        WriteVelmRegValue(QStringLiteral("Velm Dentavo 2"), QStringLiteral("Execute"), QStringLiteral("KolmExe"), exe);
        WriteVelmRegValue(QStringLiteral("Dentavo EX"), QStringLiteral("Execute"), QStringLiteral("KolmExe"), exe);
    }

    // Runs with or without a sibling product, so the folder does not depend on the link.
    const QString output = GetOutputFolder();
    if (!CheckFolder(output))
        MakeFolder(output);
}
