#pragma once

#include "ProgramFolder.h"
#include "Registry.h"

#include <QDir>
#include <QTemporaryDir>

namespace platform {

// Gives a test case a program folder of its own (and a user registry hive
// inside it) for as long as the object lives.
class TestProgramFolder
{
public:
    TestProgramFolder()
        : m_home(qgetenv("HOME"))
    {
        qputenv("KOLM_PROGRAM_FOLDER", m_dir.path().toUtf8());
        // The desktop and the user's folders lie inside the case's folder too.
        QDir(m_dir.path()).mkpath(QStringLiteral("home/Desktop"));
        qputenv("HOME", (m_dir.path() + QStringLiteral("/home")).toUtf8());
        Registry::setHiveFile(Registry::HKEY_CURRENT_USER, m_dir.filePath(QStringLiteral(".user/registry-user.json")));
        Registry::setHiveFile(Registry::HKEY_LOCAL_MACHINE, QString());
    }
    ~TestProgramFolder()
    {
        qunsetenv("KOLM_PROGRAM_FOLDER");
        qputenv("HOME", m_home);
        Registry::setHiveFile(Registry::HKEY_CURRENT_USER, QString());
    }

    QString path() const { return m_dir.path(); }
    QString desktop() const { return m_dir.path() + QStringLiteral("/home/Desktop"); }
    QString file(const QString &name) const { return joinPath(m_dir.path(), name); }

private:
    QByteArray m_home;
    QTemporaryDir m_dir;
};

} // namespace platform
