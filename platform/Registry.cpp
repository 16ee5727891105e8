/*
 * Keeps each hive as one JSON object in a file of its own. The root maps the folded full path of a
 * key to an entry with the key's spelling and its values, which are keyed by folded name in turn.
 * Nothing is cached: each query loads the whole file, and each change loads it, alters the copy
 * and writes the whole file back through save. A file that does not parse is moved aside by load,
 * and the hive then reads as empty.
 */
#include "Registry.h"

#include "Clock.h"
#include "ProgramFolder.h"
#include "Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace platform {

namespace {

// Indexed by Hive, so HKEY_CURRENT_USER is 0 and HKEY_LOCAL_MACHINE is 1. An empty entry means the
// default place.
QString g_hiveFiles[2];

// Keys are stored under their folded path; each keeps its own spelling and its
// values, likewise keyed by folded name.
QString normaliseKey(QString key)
{
    // "/Software/Brenlo/" becomes "Software\Brenlo". A key made of separators alone comes out
    // empty, which createKey refuses.
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    return key;
}

QString fold(const QString &text)
{
    return text.toCaseFolded();
}

// Moves a hive file that no longer reads aside, so that the next write starts
// a new one without destroying what the old one may still hold.
void setAside(const QString &path)
{
    // The stamp is exact to the second; a second file set aside within that second gets "-2" after
    // it, the next "-3".
    const QString stem = path + QStringLiteral(".damaged-") + clock().now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    // Without the rename there is no file of that name to tell the user about.
    if (!QFile::rename(path, aside))
        return;
    qWarning("registry store %s could not be read; kept as %s", qPrintable(path), qPrintable(aside));
    // A message box needs a QApplication; other programs get the warning alone. The file has been
    // moved by now, so a read made while the box is up finds no file and does not come here again.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        msgBox(QStringLiteral("設定ファイルが壊れていたため読み込めませんでした。設定は初期値に戻ります。\r\n"
                              "壊れたファイルは次の名前で残してあります。\r\n\r\n") +
                   aside,
               vbOKOnly | vbExclamation);
    }
}

// A file that is missing or cannot be opened is an empty hive, without a message. An empty file,
// or one whose top level is an array, counts as damaged.
QJsonObject load(Registry::Hive hive)
{
    const QString path = Registry::hiveFile(hive);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Closed before setAside, since Windows does not rename a file that is held open.
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        setAside(path);
        return {};
    }
    return document.object();
}

bool save(Registry::Hive hive, const QJsonObject &root)
{
    const QString path = Registry::hiveFile(hive);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
    // leaves the former hive whole. It remembers write errors, and commit then returns false,
    // which is why write is not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return file.commit();
}

QJsonObject toJson(const QString &name, const Registry::Value &value)
{
    QJsonObject o;
    o[QStringLiteral("name")] = name;
    o[QStringLiteral("type")] = int(value.type);
    // A JSON number is a double, which holds all 32 bits exactly; 4294967295 is written as such
    // and not as -1.
    if (value.type == Registry::REG_DWORD)
        o[QStringLiteral("data")] = double(value.dword);
    else
        o[QStringLiteral("data")] = value.text;
    return o;
}

} // namespace

QString Registry::hiveFile(Hive hive)
{
    if (!g_hiveFiles[hive].isEmpty())
        return g_hiveFiles[hive];
    if (hive == HKEY_LOCAL_MACHINE)
        return appFile(QStringLiteral("registry-machine.json"));
    return joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                    QStringLiteral("Kolm-DB/registry-user.json"));
}

// Takes effect with the next call, since hiveFile looks here each time. An empty path brings the
// default back.
void Registry::setHiveFile(Hive hive, const QString &path)
{
    g_hiveFiles[hive] = path;
}

bool Registry::keyExists(Hive hive, const QString &key)
{
    return load(hive).contains(fold(normaliseKey(key)));
}

bool Registry::createKey(Hive hive, const QString &key)
{
    QJsonObject root = load(hive);
    const QString path = normaliseKey(key);
    if (path.isEmpty())
        return false;
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    bool changed = false;
    QString partial;
    // "Software\Brenlo\App" adds "software", "software\brenlo" and "software\brenlo\app" in turn.
    // Keys already there are passed over and keep their spelling and values.
    for (const QString &part : parts) {
        partial = partial.isEmpty() ? part : partial + QLatin1Char('\\') + part;
        const QString id = fold(partial);
        if (!root.contains(id)) {
            QJsonObject entry;
            entry[QStringLiteral("key")] = partial;
            entry[QStringLiteral("values")] = QJsonObject();
            root[id] = entry;
            changed = true;
        }
    }
    // With nothing to add the file is not written, so an existing key succeeds even where the hive
    // is read-only.
    return changed ? save(hive, root) : true;
}

std::optional<Registry::Value> Registry::queryValue(Hive hive, const QString &key, const QString &name)
{
    const QJsonObject root = load(hive);
    // A missing key gives empty objects from here on, so it ends in nullopt just as a missing
    // value does.
    const QJsonObject entry = root.value(fold(normaliseKey(key))).toObject();
    const QJsonObject values = entry.value(QStringLiteral("values")).toObject();
    const auto it = values.constFind(fold(name));
    if (it == values.constEnd())
        return std::nullopt;
    const QJsonObject o = it->toObject();
    Value value;
    value.type = ValueType(o.value(QStringLiteral("type")).toInt(REG_SZ));
    if (value.type == REG_DWORD) {
        // A DWORD is 32 bits, read back as written signed or unsigned; any
        // other number in the file is no DWORD at all.
        const QJsonValue data = o.value(QStringLiteral("data"));
        const double number = data.toDouble();
        if (!data.isDouble() || !std::isfinite(number) || number != std::floor(number) || number < -2147483648.0 ||
            number > 4294967295.0)
            return std::nullopt;
        // Goes through qint64 because converting a negative double straight to an unsigned type is
        // undefined. Both -1 and 4294967295 come out as 0xFFFFFFFF.
        value.dword = quint32(qint64(number));
    } else
        value.text = o.value(QStringLiteral("data")).toString();
    return value;
}

bool Registry::setValue(Hive hive, const QString &key, const QString &name, const Value &value)
{
    QJsonObject root = load(hive);
    const QString id = fold(normaliseKey(key));
    if (!root.contains(id))
        return false;
    QJsonObject entry = root.value(id).toObject();
    QJsonObject values = entry.value(QStringLiteral("values")).toObject();
    const QString valueId = fold(name);
    // Windows keeps the spelling of the first write of a value name.
    const QString spelling = values.contains(valueId)
                                 ? values.value(valueId).toObject().value(QStringLiteral("name")).toString()
                                 : name;
    values[valueId] = toJson(spelling, value);
    // The JSON objects are copies, so the change has to be put back level by level: values into
    // entry, entry into root.
    entry[QStringLiteral("values")] = values;
    root[id] = entry;
    return save(hive, root);
}

bool Registry::deleteValue(Hive hive, const QString &key, const QString &name)
{
    QJsonObject root = load(hive);
    const QString id = fold(normaliseKey(key));
    QJsonObject entry = root.value(id).toObject();
    QJsonObject values = entry.value(QStringLiteral("values")).toObject();
    // Also catches a missing key, before an entry without a spelling could be written for it.
    if (!values.contains(fold(name)))
        return false;
    values.remove(fold(name));
    entry[QStringLiteral("values")] = values;
    root[id] = entry;
    return save(hive, root);
}

bool Registry::deleteKey(Hive hive, const QString &key)
{
    QJsonObject root = load(hive);
    const QString id = fold(normaliseKey(key));
    if (!root.contains(id))
        return false;
    // The separator keeps siblings apart: deleting "software\brenlo" takes "software\brenlo\app"
    // along but leaves "software\brenlo2".
    const QString prefix = id + QLatin1Char('\\');
    // keys() returns a list of its own, so entries can be removed during the loop.
    for (const QString &k : root.keys()) {
        if (k == id || k.startsWith(prefix))
            root.remove(k);
    }
    return save(hive, root);
}

} // namespace platform
