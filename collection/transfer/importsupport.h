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

// The lists of the collection as the import goes: countries with their units,
// regents, alloys, and the highest running number. Adds to them on request.
class Lists
{
public:
    Lists(CollectionStore &store, ImportReport &report)
        : m_store(store)
        , m_report(report)
        , m_addCountry(
              store, QStringLiteral("MontLand"),
              {QStringLiteral("Land"), QStringLiteral("Enhed1"), QStringLiteral("Enhed2"), QStringLiteral("Notater")},
              QStringLiteral("INSERT"))
        , m_addRegent(store, QStringLiteral("MontRege"), {QStringLiteral("Land"), QStringLiteral("Regent")},
                      QStringLiteral("INSERT"))
        , m_addAlloy(store, QStringLiteral("MontLege"), {QStringLiteral("Legering")}, QStringLiteral("INSERT"))
    {
        db::Statement countries(store.db(), QStringLiteral("SELECT Land, Enhed1, Enhed2, Notater FROM %1")
                                                .arg(CollectionStore::qualified(QStringLiteral("MontLand"))));
        while (countries.step()) {
            m_countries.insert(countries.columnText(0), {countries.columnText(1), countries.columnText(2)});
            m_countryNotes.insert(countries.columnText(0), countries.columnText(3));
        }
        db::Statement regents(
            store.db(),
            QStringLiteral("SELECT Land, Regent FROM %1").arg(CollectionStore::qualified(QStringLiteral("MontRege"))));
        while (regents.step())
            m_regents.insert(regents.columnText(0) + QChar(0) + regents.columnText(1));
        db::Statement alloys(
            store.db(),
            QStringLiteral("SELECT Legering FROM %1").arg(CollectionStore::qualified(QStringLiteral("MontLege"))));
        while (alloys.step())
            m_alloys.insert(alloys.columnText(0));
        db::Statement highest(store.db(), QStringLiteral("SELECT ifnull(max(Regnr), 0) FROM %1")
                                              .arg(CollectionStore::qualified(QStringLiteral("MontReg"))));
        highest.step();
        m_highest = highest.columnInt(0);
        m_highestAtStart = m_highest;
        highest.reset();
        m_regnrMaximum = collection::integerRange(QStringLiteral("MontReg"), QStringLiteral("Regnr")).maximum;
    }

    bool hasCountry(const QString &land) const { return m_countries.contains(land); }
    Units units(const QString &land) const { return m_countries.value(land); }
    QString countryNotes(const QString &land) const { return m_countryNotes.value(land); }

    void addCountry(const QString &land, const Units &units, const QString &notes)
    {
        db::Statement &s = m_addCountry.stmt();
        s.bindText(1, land);
        bindBlankAsNull(s, 2, units.first);
        bindBlankAsNull(s, 3, units.second);
        bindBlankAsNull(s, 4, notes);
        m_addCountry.run();
        m_countries.insert(land, units);
        m_countryNotes.insert(land, notes);
        ++m_report.countries;
    }

    void setUnits(const QString &land, const Units &units)
    {
        db::Statement set(m_store.db(), QStringLiteral("UPDATE %1 SET Enhed1 = ?, Enhed2 = ? WHERE Land = ?")
                                            .arg(CollectionStore::qualified(QStringLiteral("MontLand"))));
        bindBlankAsNull(set, 1, units.first);
        bindBlankAsNull(set, 2, units.second);
        set.bindText(3, land);
        set.step();
        m_countries.insert(land, units);
    }

    void addRegent(const QString &land, const QString &regent)
    {
        if (regent.isEmpty() || !m_regents.contains(land + QChar(0) + regent)) {
            if (regent.isEmpty())
                return;
            db::Statement &s = m_addRegent.stmt();
            s.bindText(1, land);
            s.bindText(2, regent);
            m_addRegent.run();
            m_regents.insert(land + QChar(0) + regent);
            ++m_report.regents;
        }
    }

    void addAlloy(const QString &alloy)
    {
        if (alloy.isEmpty() || m_alloys.contains(alloy))
            return;
        db::Statement &s = m_addAlloy.stmt();
        s.bindText(1, alloy);
        m_addAlloy.run();
        m_alloys.insert(alloy);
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
    CollectionStore &m_store;
    ImportReport &m_report;
    Inserter m_addCountry;
    Inserter m_addRegent;
    Inserter m_addAlloy;
    QHash<QString, Units> m_countries;
    QHash<QString, QString> m_countryNotes;
    QSet<QString> m_regents;
    QSet<QString> m_alloys;
    qint64 m_highest = 0;
    qint64 m_highestAtStart = 0;
    qint64 m_regnrMaximum = 0;
};

// The coin table's fields, in its definition's order.
const QStringList &coinFields();

struct CoinColumns
{
    int regnr, land, aarstal, regent, legering, jubilaeum, antal, paalydende1, paalydende2, vaerdi1, notater1, version,
        motiv, billede, billede2;
};
const CoinColumns &coinColumns();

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
