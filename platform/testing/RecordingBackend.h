#pragma once
// A database provider for tests that passes everything on to another one and
// notes each statement's text and the values bound to it, so a test can show
// that nothing outside reaches the SQL text.
#include "Database.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>
#include <utility>

namespace platform {

class RecordingBackend : public DbBackend
{
public:
    explicit RecordingBackend(std::shared_ptr<DbBackend> inner)
        : m_inner(std::move(inner))
    {
    }
    QList<std::pair<QString, QVariantList>> statements;

    void close() override { m_inner->close(); }
    RowSet query(const QString &sql, const QVariantList &params, const QString &table) override
    {
        statements.append({sql, params});
        return m_inner->query(sql, params, table);
    }
    int execute(const QString &sql, const QVariantList &params) override
    {
        statements.append({sql, params});
        return m_inner->execute(sql, params);
    }
    QVariant insertRow(const QString &table, const QStringList &columns, const QVariantList &values) override
    {
        return m_inner->insertRow(table, columns, values);
    }
    void updateRow(const QString &table, const QVariant &key, const QStringList &columns,
        const QVariantList &values) override
    {
        m_inner->updateRow(table, key, columns, values);
    }
    void deleteRow(const QString &table, const QVariant &key) override { m_inner->deleteRow(table, key); }
    QStringList tableNames() override { return m_inner->tableNames(); }
    QList<ColumnInfo> columns(const QString &table) override { return m_inner->columns(table); }
    bool readOnly() const override { return m_inner->readOnly(); }
    void beginTransaction() override { m_inner->beginTransaction(); }
    void commitTransaction() override { m_inner->commitTransaction(); }
    void rollbackTransaction() override { m_inner->rollbackTransaction(); }

private:
    std::shared_ptr<DbBackend> m_inner;
};

} // namespace platform
