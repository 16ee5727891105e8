#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTest>

namespace platform {

// Real Access (Jet) files that some tests read: they sit in fixtures/access of
// the shared folder beside the clone (KOLM_SHARED_DIR names another place).
// A clone on its own has no such folder; the cases that need it then skip.
inline QString accessSampleFolder()
{
    QString shared = qEnvironmentVariable("KOLM_SHARED_DIR");
    if (shared.isEmpty())
        shared = QStringLiteral(KOLM_SHARED_FOLDER);
    return QDir::cleanPath(shared + QStringLiteral("/fixtures/access"));
}

inline QString accessSample(const QString &name)
{
    return accessSampleFolder() + QLatin1Char('/') + name;
}

inline QString accessSamplesMissing()
{
    return QStringLiteral("the Access sample folder is absent: %1 (see Development in README.md)")
        .arg(accessSampleFolder());
}

} // namespace platform

// Skips the running case (or, in a _data function, the whole test) when the
// sample folder is absent; a file missing from a folder that is there fails
// where the case opens it.
#define SKIP_WITHOUT_ACCESS_SAMPLES()                                                                                  \
    do {                                                                                                               \
        if (!QFileInfo(platform::accessSampleFolder()).isDir())                                                        \
            QSKIP(qPrintable(platform::accessSamplesMissing()));                                                       \
    } while (false)
