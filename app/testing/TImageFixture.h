#pragma once

#include "ADODBMain.h"
#include "Clock.h"
#include "FakeClock.h"
#include "FakePrompt.h"

#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// TImage as the program lays it out; without Rotate9 it is the older layout.
inline QString tImageDdl(bool current = true)
{
    QStringList columns
        = {QStringLiteral("ID LONG INTEGER NOT NULL DEFAULT 0"), QStringLiteral("PatientID LONG INTEGER DEFAULT 0"),
            QStringLiteral("ExamDate DATETIME"), QStringLiteral("SNo LONG INTEGER DEFAULT 0")};
    for (int i = 1; i <= 9; ++i)
        columns << QStringLiteral("ImgPath%1 TEXT(200) DEFAULT ''").arg(i);
    for (int i = 1; i <= 9; ++i)
        columns << QStringLiteral("ReverseUD%1 SHORT INTEGER DEFAULT 0").arg(i);
    for (int i = 1; i <= 9; ++i)
        columns << QStringLiteral("ReverseLR%1 SHORT INTEGER DEFAULT 0").arg(i);
    for (int i = 1; i <= (current ? 9 : 8); ++i)
        columns << QStringLiteral("Rotate%1 LONG INTEGER DEFAULT 0").arg(i);
    columns << QStringLiteral("\"UpDate\" DATETIME") << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (ID)");
    return QStringLiteral("CREATE TABLE TImage (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A connection of its own on the member database in use, beside the program's.
inline std::unique_ptr<platform::DbConnection> openMemberDbAside()
{
    auto conn = std::make_unique<platform::DbConnection>();
    conn->setConnectionString(MainConnectionString());
    conn->open();
    return conn;
}

// Every TImage row as "column=value" texts by ID; Null shows as "<null>".
inline QMap<qint32, QStringList> tImageRows()
{
    QMap<qint32, QStringList> rows;
    auto conn = openMemberDbAside();
    auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TImage ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (const QString &name : rs->fieldNames()) {
            const QVariant value = rs->value(name);
            row << name + QLatin1Char('=') + (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        rows.insert(rs->value(QStringLiteral("ID")).toInt(), row);
    }
    return rows;
}

inline QString tImageColumn(const QStringList &row, const QString &name)
{
    for (const QString &cell : row) {
        if (cell.startsWith(name + QLatin1Char('=')))
            return cell.mid(name.size() + 1);
    }
    return QStringLiteral("<missing>");
}

// A clock whose pauses can change the world, as a lock that clears would.
class HookClock : public platform::FakeClock
{
public:
    using FakeClock::FakeClock;
    std::function<void(int pauseCount)> onPause;
    void sleepMs(int ms) override
    {
        FakeClock::sleepMs(ms);
        if (onPause)
            onPause(int(pauses.size()));
    }
};

// A prompt that runs an action before it answers, as a user who fixes the
// cause before pressing Retry. Unscripted Retry/Cancel boxes get Cancel, so
// a failure that never clears cannot keep a test asking forever.
class HookPrompt : public platform::FakePrompt
{
public:
    std::function<void()> onBox;
    int messageBox(const platform::MessageBoxRequest &request) override
    {
        if (onBox)
            onBox();
        if (answers.isEmpty() && request.buttons() == platform::vbRetryCancel)
            answers.enqueue(platform::vbCancel);
        return FakePrompt::messageBox(request);
    }
};
