/*
 * Reads table structure from a named SQLite schema. tableColumns lists the columns in table order,
 * and hasTable checks sqlite_master for a table name in any letter case.
 */
#include "collection/transfer/snapshot.h"

#include "platform/base/error.h"

#include <QRegularExpression>

namespace orv::transfer {

QList<TableColumn> tableColumns(const db::Connection &db, const QString &schema, const QString &table)
{
    // Matched against the upper-cased type, so "varchar(40)" becomes "VARCHAR(40)" with width 40,
    // while "TEXT" or "NUMERIC(10)" keep width 0.
    static const QRegularExpression widthRe(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<TableColumn> result;
    db::Statement info(db,
                       QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoteIdentifier(schema), quoteIdentifier(table)));
    while (info.step()) {
        TableColumn c;
        // In table_info rows, column 1 is the column's name and column 2 its declared type.
        c.name = info.columnText(1);
        c.type = info.columnText(2).trimmed().toUpper();
        if (const auto m = widthRe.match(c.type); m.hasMatch())
            c.width = m.captured(1).toInt();
        result.append(c);
    }
    return result;
}

bool hasTable(const db::Connection &db, const QString &schema, const QString &table)
{
    db::Statement stmt(db,
                       QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                           .arg(quoteIdentifier(schema)));
    stmt.bindText(1, table);
    const bool found = stmt.step();
    stmt.reset();
    return found;
}

} // namespace orv::transfer
