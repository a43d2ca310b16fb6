#pragma once

// What the importers of each source share: fitting texts to fields, the import
// log, the inserts and the lists the imported coins fill. Inside the transfer
// library only.

#include "collection/schema.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/importer.h"
#include "collection/transfer/progress.h"
#include "collection/transfer/snapshot.h"
#include "platform/base/error.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace orv::transfer::importing {

inline const QString kCancelled = QStringLiteral("The import was cancelled; the collection is unchanged");

// Text that must fit a field: cut to the width in characters (never through one).
QString cut(const QString &text, int width);
QString quoted(const QString &text);

// The import log: one line per imported file, "sha256 <tab> time <tab> name".
QHash<QByteArray, QString> readImportLog(const QString &dataFolder);
bool appendImportLog(const QString &dataFolder, const QList<std::pair<QByteArray, QString>> &files);

// ---------------------------------------------------------------------------
// Writing into the collection

class Inserter
{
public:
    Inserter(CollectionStore &store, const QString &table, const QStringList &fields, const QString &verb)
        : m_stmt(store.db(), QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                                 .arg(
                                     verb, CollectionStore::qualified(table),
                                     [&] {
                                         QStringList q;
                                         for (const QString &f : fields)
                                             q << quoteIdentifier(f);
                                         return q.join(QStringLiteral(", "));
                                     }(),
                                     QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", "))))
    {
    }
    db::Statement &stmt() { return m_stmt; }
    void run()
    {
        m_stmt.step();
        m_stmt.reset();
    }

private:
    db::Statement m_stmt;
};

struct Units
{
    QString first;
    QString second;
};

// One of the lists (countries, regents, alloys) as the import goes: its rows
// by key, and the insert of a row with every field of the table's definition.
class ListTable
{
public:
    ListTable(CollectionStore &store, const collection::TableDefinition &table)
        : m_table(table)
        , m_insert(store, table.name, table.fieldNames(), QStringLiteral("INSERT"))
    {
        for (const QString &field : table.key)
            m_keyPlaces << table.fieldIndex(field);
        QStringList columns;
        for (const QString &field : table.fieldNames())
            columns << quoteIdentifier(field);
        db::Statement rows(store.db(),
                           QStringLiteral("SELECT %1 FROM %2")
                               .arg(columns.join(QStringLiteral(", ")), CollectionStore::qualified(table.name)));
        while (rows.step()) {
            QVariantList values(columns.size());
            for (int c = 0; c < columns.size(); ++c)
                values[c] = rows.columnValue(c);
            m_rows.insert(keyOf(values), values);
        }
    }

    const collection::TableDefinition &table() const { return m_table; }
    // The key of a row: its key fields' texts, one after the other.
    QString keyOf(const QVariantList &values) const
    {
        QString key;
        for (const int place : m_keyPlaces)
            key += values.value(place).toString() + QChar(0);
        return key;
    }
    bool blankKey(const QVariantList &values) const
    {
        return std::any_of(m_keyPlaces.cbegin(), m_keyPlaces.cend(),
                           [&](int place) { return values.value(place).toString().isEmpty(); });
    }
    // The row of a key, as read or added; nullptr when there is none.
    const QVariantList *row(const QString &key) const
    {
        const auto it = m_rows.constFind(key);
        return it == m_rows.cend() ? nullptr : &it.value();
    }
    QVariantList *row(const QString &key)
    {
        const auto it = m_rows.find(key);
        return it == m_rows.end() ? nullptr : &it.value();
    }
    void add(const collection::TableRow &row)
    {
        const QVariantList &values = row.values();
        db::Statement &s = m_insert.stmt();
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values.at(i));
        m_insert.run();
        m_rows.insert(keyOf(values), values);
    }

private:
    const collection::TableDefinition &m_table;
    Inserter m_insert;
    QList<int> m_keyPlaces;
    QHash<QString, QVariantList> m_rows;
};

// The lists of the collection as the import goes: countries with their units,
// regents, alloys, and the highest running number. Adds to them on request.
class Lists
{
public:
    Lists(CollectionStore &store, ImportReport &report)
        : m_store(store)
        , m_report(report)
        , m_countries(store, store.schema().table(collection::TableRole::Countries))
        , m_regents(store, store.schema().table(collection::TableRole::Regents))
        , m_alloys(store, store.schema().table(collection::TableRole::Alloys))
    {
        const collection::TableDefinition &coins = store.schema().table(collection::TableRole::Coins);
        db::Statement highest(
            store.db(),
            QStringLiteral("SELECT ifnull(max(Regnr), 0) FROM %1").arg(CollectionStore::qualified(coins.name)));
        highest.step();
        m_highest = highest.columnInt(0);
        m_highestAtStart = m_highest;
        highest.reset();
        m_regnrMaximum = collection::integerRange(coins, QStringLiteral("Regnr")).maximum;
    }

    // An empty row of each list, to fill and add.
    collection::TableRow countryRow() const { return collection::TableRow(m_countries.table()); }
    collection::TableRow regentRow() const { return collection::TableRow(m_regents.table()); }
    collection::TableRow alloyRow() const { return collection::TableRow(m_alloys.table()); }

    bool hasCountry(const QString &land) const { return m_countries.row(countryKey(land)); }
    Units units(const QString &land) const
    {
        const QVariantList *row = m_countries.row(countryKey(land));
        if (!row)
            return {};
        const collection::TableDefinition &table = m_countries.table();
        return {row->value(table.fieldIndex(QStringLiteral("Enhed1"))).toString(),
                row->value(table.fieldIndex(QStringLiteral("Enhed2"))).toString()};
    }
    // Whether the country of `row` is in the list with every field as `row`
    // has it (blank and empty alike).
    bool sameCountry(const collection::TableRow &row) const
    {
        const QVariantList *have = m_countries.row(m_countries.keyOf(row.values()));
        if (!have)
            return false;
        for (int i = 0; i < row.values().size(); ++i) {
            if (have->value(i).toString() != row.values().at(i).toString())
                return false;
        }
        return true;
    }

    void addCountry(const QString &land, const Units &units, const QString &notes)
    {
        collection::TableRow row = countryRow();
        row.setText(QStringLiteral("Land"), land);
        row.setText(QStringLiteral("Enhed1"), units.first);
        row.setText(QStringLiteral("Enhed2"), units.second);
        row.setText(QStringLiteral("Notater"), notes);
        addCountry(row);
    }
    void addCountry(const collection::TableRow &row)
    {
        m_countries.add(row);
        ++m_report.countries;
    }

    void setUnits(const QString &land, const Units &units)
    {
        db::Statement set(m_store.db(), QStringLiteral("UPDATE %1 SET Enhed1 = ?, Enhed2 = ? WHERE Land = ?")
                                            .arg(CollectionStore::qualified(m_countries.table().name)));
        bindBlankAsNull(set, 1, units.first);
        bindBlankAsNull(set, 2, units.second);
        set.bindText(3, land);
        set.step();
        if (QVariantList *row = m_countries.row(countryKey(land))) {
            const collection::TableDefinition &table = m_countries.table();
            (*row)[table.fieldIndex(QStringLiteral("Enhed1"))] = units.first;
            (*row)[table.fieldIndex(QStringLiteral("Enhed2"))] = units.second;
        }
    }

    // A regent or an alloy, unless the list has it or it is blank.
    void addRegent(const QString &land, const QString &regent)
    {
        collection::TableRow row = regentRow();
        row.setText(QStringLiteral("Land"), land);
        row.setText(QStringLiteral("Regent"), regent);
        addRegent(row);
    }
    void addRegent(const collection::TableRow &row)
    {
        if (addNew(m_regents, row))
            ++m_report.regents;
    }
    void addAlloy(const QString &alloy)
    {
        collection::TableRow row = alloyRow();
        row.setText(QStringLiteral("Legering"), alloy);
        addAlloy(row);
    }
    void addAlloy(const collection::TableRow &row)
    {
        if (addNew(m_alloys, row))
            ++m_report.alloys;
    }

    // The number of a new coin record: one more than the highest so far.
    // Throws orv::Error when that is beyond the numbers the field holds.
    qint64 nextRegnr()
    {
        if (m_highest >= m_regnrMaximum)
            throw Error(QStringLiteral("The new coin records would be numbered beyond %1, the highest number the "
                                       "field Regnr holds (the highest in use is %2)")
                            .arg(m_regnrMaximum)
                            .arg(m_highest));
        return ++m_highest;
    }
    void sawRegnr(qint64 regnr) { m_highest = std::max(m_highest, regnr); }
    bool hadCoins() const { return m_highestAtStart > 0; }

    void countCoin(qint64 regnr)
    {
        if (m_report.coins == 0 || regnr < m_report.firstRegnr)
            m_report.firstRegnr = regnr;
        m_report.lastRegnr = std::max(m_report.lastRegnr, regnr);
        ++m_report.coins;
    }

    static void bindBlankAsNull(db::Statement &s, int index, const QString &text)
    {
        if (text.isEmpty())
            s.bindNull(index);
        else
            s.bindText(index, text);
    }

private:
    static bool addNew(ListTable &list, const collection::TableRow &row)
    {
        if (list.blankKey(row.values()) || list.row(list.keyOf(row.values())))
            return false;
        list.add(row);
        return true;
    }
    // A country is found by its Land alone, as a coin names it.
    QString countryKey(const QString &land) const { return land + QChar(0); }

    CollectionStore &m_store;
    ImportReport &m_report;
    ListTable m_countries;
    ListTable m_regents;
    ListTable m_alloys;
    qint64 m_highest = 0;
    qint64 m_highestAtStart = 0;
    qint64 m_regnrMaximum = 0;
};

void importOpenNumismat(const QString &path, CollectionStore &store, Lists &lists, ImportReport &report,
                        const Progress &progress);

// ---------------------------------------------------------------------------
// CSV

struct CsvSource
{
    QString path;
    QString table;
    QStringList header;
    QByteArray bytes; // the file as it was read, once
};
CsvSource readCsvHeader(const QString &path, const QByteArray &bytes, const CollectionStore &store);
void importCsv(const CsvSource &source, CollectionStore &store, Lists &lists, ImportReport &report,
               ProgressTicker &ticker);

} // namespace orv::transfer::importing
