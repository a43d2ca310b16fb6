#include "collection/transfer/importsupport.h"

#include "collection/transfer/csv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orv::transfer::importing {

namespace {

QString tableOfHeader(const QStringList &header)
{
    const QSet<QString> names(header.begin(), header.end());
    for (const char *coinOnly : {"Regnr", "Aarstal", "Antal", "Paalydende1", "Paalydende2", "Vaerdi1", "Jubilaeum",
                                 "Notater1", "Version", "Motiv"}) {
        if (names.contains(QString::fromLatin1(coinOnly)))
            return QStringLiteral("MontReg");
    }
    for (const char *countryOnly : {"Enhed1", "Enhed2", "Notater"}) {
        if (names.contains(QString::fromLatin1(countryOnly)))
            return QStringLiteral("MontLand");
    }
    if (names.contains(QStringLiteral("Regent")))
        return QStringLiteral("MontRege");
    if (names.contains(QStringLiteral("Legering")))
        return QStringLiteral("MontLege");
    return {};
}

} // namespace

CsvSource readCsvHeader(const QString &path, const QByteArray &bytes, const CollectionStore &store)
{
    const QString shown = QDir::toNativeSeparators(path);
    QByteArray shared = bytes;
    QBuffer file(&shared);
    file.open(QIODevice::ReadOnly);
    CsvReader reader(&file, shown, 1 << 20);
    CsvSource source{path, {}, {}, bytes};
    if (!reader.readRecord(source.header))
        throw Error(
            QStringLiteral("%1 is empty; a CSV file of the export begins with a line of field names").arg(shown));
    for (QString &h : source.header)
        h = h.trimmed();
    source.table = tableOfHeader(source.header);
    if (source.table.isEmpty())
        throw Error(QStringLiteral("%1 is not a CSV file of an Orvinta export: its first line names no field of the "
                                   "collection")
                        .arg(shown));
    const QStringList fields = store.textFields(source.table);
    QSet<QString> seen;
    for (const QString &h : std::as_const(source.header)) {
        if (seen.contains(h))
            throw Error(QStringLiteral("%1: the column %2 appears twice").arg(shown, h));
        seen.insert(h);
        if (!fields.contains(h))
            throw Error(QStringLiteral("%1: the column %2 is no field of the table %3 (its fields: %4)")
                            .arg(shown, quoted(h), source.table, fields.join(QStringLiteral(", "))));
    }
    for (const QString &f : fields) {
        if (!seen.contains(f))
            throw Error(QStringLiteral("%1: the column %2 of the table %3 is missing").arg(shown, f, source.table));
    }
    return source;
}

void importCsv(const CsvSource &source, CollectionStore &store, Lists &lists, ImportReport &report,
               ProgressTicker &ticker)
{
    const QString shown = QDir::toNativeSeparators(source.path);
    QByteArray shared = source.bytes;
    QBuffer file(&shared);
    file.open(QIODevice::ReadOnly);
    CsvReader reader(&file, shown);
    QStringList record;
    reader.readRecord(record); // the header
    ticker.tick();

    const QString &table = source.table;
    const int columns = int(source.header.size());
    QList<int> widths;
    QList<bool> integers;
    for (const QString &h : source.header) {
        widths << store.width(table, h);
        integers << store.isInteger(table, h);
    }
    const int regnrCol = int(source.header.indexOf(QStringLiteral("Regnr")));
    const int landCol = int(source.header.indexOf(QStringLiteral("Land")));
    const bool coins = table == QLatin1String("MontReg");
    // Into a collection without coin records the numbers of the file are kept
    // (a restore); otherwise the new records are numbered after the highest.
    const bool keepNumbers = coins && !lists.hadCoins();

    std::optional<Inserter> insert;
    if (coins)
        insert.emplace(store, table, source.header, QStringLiteral("INSERT"));

    QVariantList values(columns);
    while (reader.readRecord(record)) {
        auto where = [&](int c) {
            return QStringLiteral("%1, line %2, column %3")
                .arg(shown)
                .arg(reader.recordLine())
                .arg(source.header.at(c));
        };
        if (record.size() != columns)
            throw Error(QStringLiteral("%1, line %2: %3 fields where the first line names %4")
                            .arg(shown)
                            .arg(reader.recordLine())
                            .arg(record.size())
                            .arg(columns));
        for (int c = 0; c < columns; ++c) {
            const QString &v = record.at(c);
            if (v.isEmpty()) {
                values[c] = QVariant();
            } else if (integers.at(c)) {
                bool ok = false;
                const qint64 n = v.trimmed().toLongLong(&ok);
                if (!ok)
                    throw Error(QStringLiteral("%1: %2 is not a whole number").arg(where(c), quoted(v)));
                values[c] = n;
            } else {
                if (widths.at(c) > 0 && v.size() > widths.at(c))
                    throw Error(QStringLiteral("%1: the text is %2 characters long; the field holds %3")
                                    .arg(where(c))
                                    .arg(v.size())
                                    .arg(widths.at(c)));
                values[c] = v;
            }
        }

        if (table == QLatin1String("MontLand")) {
            const QString land = values.at(landCol).toString();
            auto get = [&](const char *f) {
                const int i = int(source.header.indexOf(QString::fromLatin1(f)));
                return i < 0 ? QString() : values.at(i).toString();
            };
            const Units units{get("Enhed1"), get("Enhed2")};
            if (!lists.hasCountry(land)) {
                lists.addCountry(land, units, get("Notater"));
            } else {
                const Units have = lists.units(land);
                if (have.first != units.first || have.second != units.second
                    || lists.countryNotes(land) != get("Notater"))
                    report.notes << QStringLiteral("%1, line %2: the country %3 is in the collection already; its "
                                                   "units and notes there were kept")
                                        .arg(shown)
                                        .arg(reader.recordLine())
                                        .arg(quoted(land));
            }
            ticker.tick();
            continue;
        }

        if (table == QLatin1String("MontRege")) {
            lists.addRegent(values.at(landCol).toString(),
                            values.at(int(source.header.indexOf(QStringLiteral("Regent")))).toString());
            ticker.tick();
            continue;
        }
        if (table == QLatin1String("MontLege")) {
            lists.addAlloy(values.at(int(source.header.indexOf(QStringLiteral("Legering")))).toString());
            ticker.tick();
            continue;
        }

        {
            qint64 regnr = 0;
            if (keepNumbers && !values.at(regnrCol).isNull()) {
                regnr = values.at(regnrCol).toLongLong();
                if (regnr <= 0)
                    throw Error(QStringLiteral("%1: the running number must be 1 or more").arg(where(regnrCol)));
                lists.sawRegnr(regnr);
            } else {
                regnr = lists.nextRegnr();
            }
            values[regnrCol] = regnr;
            const QString land = values.at(landCol).toString();
            if (!lists.hasCountry(land)) {
                lists.addCountry(land, {}, {});
                report.notes << QStringLiteral("%1, line %2: the country %3 was not in the collection; it was added "
                                               "without units")
                                    .arg(shown)
                                    .arg(reader.recordLine())
                                    .arg(quoted(land));
            }
        }

        db::Statement &s = insert->stmt();
        for (int c = 0; c < columns; ++c)
            s.bind(c + 1, values.at(c));
        try {
            insert->run();
        } catch (const Error &e) {
            if (e.message().contains(QLatin1String("UNIQUE")))
                throw Error(QStringLiteral("%1, line %2: the running number %3 is there twice")
                                .arg(shown)
                                .arg(reader.recordLine())
                                .arg(values.at(regnrCol).toLongLong()));
            throw Error(QStringLiteral("%1, line %2: %3").arg(shown).arg(reader.recordLine()).arg(e.message()));
        }
        lists.countCoin(values.at(regnrCol).toLongLong());
        ticker.tick();
    }
}

} // namespace orv::transfer::importing
