// makedb <output-file> <sql-file>...
//
// Builds a database file of ours from SQL text files at build time: the output
// is made anew, every statement of every file runs in one transaction, and on
// any error the half-made output is removed and the tool exits non-zero.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace {

struct Statement
{
    QString text;
    int line = 0; // line of the file the statement starts on
};

// Splits SQL text into statements at the semicolons outside quotes and
// comments. Comments are dropped; quoted texts and names ('..', "..", [..],
// `..`, with doubled quote characters inside) are kept as they stand.
// Parts without anything but blanks and comments are left out.
QList<Statement> splitStatements(const QString &sql, QString *error)
{
    QList<Statement> statements;
    QString current;
    int currentLine = 0;
    int line = 1;
    const int n = int(sql.size());
    auto append = [&](QChar c) {
        if (current.trimmed().isEmpty() && !c.isSpace())
            currentLine = line;
        current += c;
    };
    auto finish = [&]() {
        const QString text = current.trimmed();
        if (!text.isEmpty())
            statements.append({text, currentLine});
        current.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            if (i < n) {
                current += QLatin1Char('\n');
                ++line;
            }
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int start = line;
            i += 2;
            while (i < n && !(sql.at(i) == QLatin1Char('*') && i + 1 < n && sql.at(i + 1) == QLatin1Char('/'))) {
                if (sql.at(i) == QLatin1Char('\n'))
                    ++line;
                ++i;
            }
            if (i >= n) {
                *error = QStringLiteral("line %1: comment not closed").arg(start);
                return {};
            }
            ++i; // on the closing '/'
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const int start = line;
            append(c);
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar q = sql.at(i);
                if (q == QLatin1Char('\n'))
                    ++line;
                current += q;
                if (q == close) {
                    // A doubled quote stands for the quote itself ([..] has no escape).
                    if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close) {
                        current += close;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed) {
                *error = QStringLiteral("line %1: quoted text not closed").arg(start);
                return {};
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            finish();
            continue;
        }
        if (c == QLatin1Char('\n'))
            ++line;
        append(c);
    }
    finish();
    return statements;
}

void fail(const QString &message)
{
    std::fprintf(stderr, "makedb: %s\n", qPrintable(message));
}

int build(const QString &output, const QStringList &sqlFiles)
{
    if (QFileInfo::exists(output) && !QFile::remove(output)) {
        fail(QStringLiteral("cannot remove %1").arg(output));
        return 1;
    }
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(output + QLatin1String(suffix));

    const QString connectionName = QStringLiteral("makedb");
    int result = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(output);
        if (!db.open()) {
            fail(QStringLiteral("cannot create %1: %2").arg(output, db.lastError().text()));
            result = 1;
        }
        QSqlQuery query(db);
        // One file is the whole database: a rollback journal, never a log beside it.
        if (result == 0 && !query.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))) {
            fail(QStringLiteral("journal mode: %1").arg(query.lastError().text()));
            result = 1;
        }
        if (result == 0 && !db.transaction()) {
            fail(QStringLiteral("cannot begin a transaction: %1").arg(db.lastError().text()));
            result = 1;
        }
        for (const QString &path : sqlFiles) {
            if (result != 0)
                break;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
                result = 1;
                break;
            }
            QString text = QString::fromUtf8(file.readAll());
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            QString error;
            const QList<Statement> statements = splitStatements(text, &error);
            if (!error.isEmpty()) {
                fail(QStringLiteral("%1: %2").arg(path, error));
                result = 1;
                break;
            }
            for (const Statement &statement : statements) {
                if (!query.exec(statement.text)) {
                    fail(QStringLiteral("%1:%2: %3").arg(path).arg(statement.line).arg(query.lastError().text()));
                    result = 1;
                    break;
                }
            }
        }
        if (result == 0 && !db.commit()) {
            fail(QStringLiteral("cannot commit: %1").arg(db.lastError().text()));
            result = 1;
        }
        if (result != 0 && db.isOpen())
            db.rollback();
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (result != 0) {
        // Leave no half-made file for the build to take as done.
        QFile::remove(output);
        QFile::remove(output + QLatin1String("-journal"));
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        fail(QStringLiteral("usage: makedb <output-file> <sql-file>..."));
        return 2;
    }
    return build(args.first(), args.mid(1));
}
