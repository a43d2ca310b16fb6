/*
 * Keeps a journal of an import that spans several attached table files, so that an import cut off
 * between their commits can later be finished or undone. tableMarks records each table's top rowid
 * and row count, and each country's units, before the import. importNote compares these
 * afterwards: it fingerprints every added row, lists the units that changed, and stamps a random
 * mark into the application_id of each file it changed. writeImportNote stores that note durably
 * as Import.pending. settleImportNote, reached through finishInterruptedImport under the folder's
 * ImportLock, reads the note and checks which files carry the mark. In one transaction it then
 * either completes the import or removes what landed, and finally clears the marks and the note.
 */
#include "collection/transfer/importjournal.h"

#include "collection/transfer/importer.h"
#include "collection/transfer/importsupport.h"
#include "platform/base/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace orv::transfer {

namespace {

std::function<void(CollectionStore &)> &seamSlot()
{
    // A function-local static, so the hook is built on first use and lives as one slot for the
    // whole process; setBeforeImportCommit and beforeImportCommit both go through it.
    static std::function<void(CollectionStore &)> seam;
    return seam;
}

QByteArray encoded(const QString &text)
{
    // Base64 keeps tabs and newlines in names and units from breaking the note's tab-separated,
    // one-record-per-line format.
    return text.toUtf8().toBase64();
}

QString decoded(const QByteArray &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text));
}

// The schema a table's file is attached as on the store's connection.
QString schemaOf(const QString &table)
{
    return CollectionStore::qualified(table).section(QLatin1Char('.'), 0, 0);
}

qint64 applicationId(CollectionStore &store, const QString &table)
{
    db::Statement id(store.db(), QStringLiteral("PRAGMA %1.application_id").arg(schemaOf(table)));
    // A statement that yields no row counts as 0, which is also the value meaning "no mark".
    return id.step() ? id.columnInt(0) : 0;
}

QString landTable()
{
    return CollectionStore::qualified(QStringLiteral("MontLand"));
}

// Sets a country's units to `to` where they are still `from`: units someone
// changed since are theirs.
void moveUnits(CollectionStore &store, const QString &land, const std::pair<QString, QString> &from,
               const std::pair<QString, QString> &to)
{
    // Values are matched through ifnull(..., '') so that a NULL unit and an empty one compare
    // alike; a row whose units differ from `from` is left untouched.
    db::Statement set(store.db(), QStringLiteral("UPDATE %1 SET Enhed1 = ?, Enhed2 = ? WHERE Land = ? "
                                                 "AND ifnull(Enhed1, '') = ? AND ifnull(Enhed2, '') = ?")
                                      .arg(landTable()));
    importing::Lists::bindBlankAsNull(set, 1, to.first);
    importing::Lists::bindBlankAsNull(set, 2, to.second);
    set.bindText(3, land);
    set.bindText(4, from.first);
    set.bindText(5, from.second);
    set.step();
}

bool unitsAre(CollectionStore &store, const QString &land, const std::pair<QString, QString> &units)
{
    db::Statement now(store.db(), QStringLiteral("SELECT 1 FROM %1 WHERE Land = ? AND ifnull(Enhed1, '') = ? "
                                                 "AND ifnull(Enhed2, '') = ?")
                                      .arg(landTable()));
    now.bindText(1, land);
    now.bindText(2, units.first);
    now.bindText(3, units.second);
    // True when at least one MontLand row of that land has exactly these units, with NULL read as
    // empty.
    return now.step();
}

bool syncPath(const QString &path, int flags)
{
    // The caller passes O_RDONLY | O_DIRECTORY to sync a folder, which makes a rename or removal
    // inside it durable; a failed open or fsync gives false.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The values of a row as the fingerprint reads them: a picture by its
// length, so that its bytes need not be read.
QString fingerprintQuery(CollectionStore &store, const QString &table, const QString &where)
{
    QStringList columns;
    for (const TableColumn &c : store.columns(table)) {
        const QString name = db::quoteIdentifier(c.name);
        // BLOB-typed columns are read as length(...), so a picture comes back as an integer and
        // its bytes are never loaded.
        columns << (c.type.compare(QLatin1String("BLOB"), Qt::CaseInsensitive) == 0
                        ? QStringLiteral("length(%1)").arg(name)
                        : name);
    }
    // rowid is column 0; fingerprintOf skips it, so a row's fingerprint covers only its stored
    // values.
    return QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3")
        .arg(columns.join(QStringLiteral(", ")), CollectionStore::qualified(table), where);
}

// A 64-bit digest of the row's types and values, with the length of each
// text: eight bytes at a time, multiplied and folded (a fingerprint that
// tells rows apart, not a safeguard against forgery).
class RowDigest
{
public:
    void add(const char *data, qsizetype size)
    {
        // The length goes in first, so "ab" followed by "c" digests differently from "a" followed
        // by "bc".
        mixIn(quint64(size));
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            quint64 word;
            std::memcpy(&word, data + i, sizeof word);
            mixIn(word);
        }
        // The last 0 to 7 bytes are zero-padded into one word: for 11 bytes, one full word and
        // then 3 bytes plus 5 zeros. A zero tail is still mixed in when the size is a multiple of
        // 8.
        quint64 tail = 0;
        if (i < size)
            std::memcpy(&tail, data + i, size_t(size - i));
        mixIn(tail);
    }
    void addInt(qint64 value) { mixIn(quint64(value)); }
    quint64 value() const { return m_hash ^ (m_hash >> 29); }

private:
    void mixIn(quint64 word)
    {
        // Each word is xored in, multiplied by an odd constant and folded high into low. The final
        // shift in value() spreads the last word's effect into the low bits.
        m_hash = (m_hash ^ word) * 0x9E3779B97F4A7C15ULL;
        m_hash ^= m_hash >> 32;
    }
    quint64 m_hash = 14695981039346656037ULL;
};

quint64 fingerprintOf(const db::Statement &row)
{
    // Each value by its kind and then itself.
    RowDigest digest;
    for (int c = 1; c < row.columnCount(); ++c) {
        // Each value is tagged first (0 null, 1 integer, 2 real, 3 text, 4 blob), so that NULL, 0
        // and '' give different fingerprints.
        if (row.columnIsNull(c)) {
            digest.addInt(0);
        } else if (row.columnIsInteger(c)) {
            digest.addInt(1);
            digest.addInt(row.columnInt(c));
        } else if (row.columnIsReal(c)) {
            const double value = row.columnReal(c);
            qint64 bits = 0;
            // A real goes in by its bit pattern, so 0.0 and -0.0 count as different values.
            std::memcpy(&bits, &value, sizeof bits);
            digest.addInt(2);
            digest.addInt(bits);
        } else {
            digest.addInt(row.columnIsBlob(c) ? 4 : 3);
            const QByteArrayView bytes = row.columnUtf8View(c);
            digest.add(bytes.data(), bytes.size());
        }
    }
    return digest.value();
}

void malformed(const QString &path)
{
    throw Error(QStringLiteral("%1 is damaged; the import it notes cannot be completed or undone")
                    .arg(QDir::toNativeSeparators(path)));
}

ImportNote readNote(const QString &path)
{
    QFile file(path);
    // A folder or a file that cannot be opened is reported with Qt's error text, not as a damaged
    // note.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // A note names each row an import added; a billion rows is beyond any
    // collection, and a file that long is no note of ours.
    constexpr qint64 kLongestNote = qint64(1) << 34;
    constexpr qint64 kLongestLine = 64 * 1024;
    // With the 1 << 34 byte cap, a huge file is rejected before any line is read.
    if (file.size() > kLongestNote)
        malformed(path);
    ImportNote note;
    bool ended = false;
    int version = 0;
    ImportNote::Rows *current = nullptr;
    while (!file.atEnd()) {
        // A line as long as the limit has no newline while more of the file follows, so it is
        // rejected as damaged. Only the file's last line may lack a newline.
        QByteArray line = file.readLine(kLongestLine);
        if (line.endsWith('\n'))
            line.chop(1);
        else if (!file.atEnd())
            malformed(path);
        if (version == 0) {
            // The first line must name version 1 or 2. Version 1 notes carry only ranges, units
            // and log lines; table, "+" and mark lines are read only for version 2.
            if (line == "orvinta import note 1")
                version = 1;
            else if (line == "orvinta import note 2")
                version = 2;
            else
                malformed(path);
            continue;
        }
        // A "+" line belongs to the most recent table line; before any table line it falls through
        // and is ignored like any unknown record.
        if (version == 2 && current && line.startsWith("+\t")) {
            const QList<QByteArray> f = line.split('\t');
            bool idOk = false;
            bool hashOk = false;
            const ImportNote::Row row{f.value(1).toLongLong(&idOk), f.value(2).toULongLong(&hashOk, 16)};
            // Exactly an id and a hex fingerprint must follow; anything else makes the whole note
            // damaged rather than skipping the row.
            if (f.size() != 3 || !idOk || !hashOk)
                malformed(path);
            current->rows.append(row);
            continue;
        }
        const QList<QByteArray> f = line.split('\t');
        if (version == 2 && f.first() == "table" && f.size() == 2) {
            note.rows.append({QString::fromLatin1(f.at(1)), {}});
            current = &note.rows.last();
        } else if (f.first() == "rows" && f.size() == 5) {
            note.ranges.append(
                {QString::fromLatin1(f.at(1)), f.at(2).toLongLong(), f.at(3).toLongLong(), f.at(4).toLongLong()});
        } else if (f.first() == "units" && f.size() == 6) {
            note.units.append(
                {decoded(f.at(1)), decoded(f.at(2)), decoded(f.at(3)), decoded(f.at(4)), decoded(f.at(5))});
        } else if (f.first() == "log" && f.size() == 3) {
            note.logLines.append({f.at(1), decoded(f.at(2))});
        } else if (version == 2 && f.first() == "mark" && f.size() == 2) {
            bool ok = false;
            note.mark = f.at(1).toInt(&ok);
            if (!ok)
                malformed(path);
        } else if (f.first() == "end") {
            // A note without its closing end line was cut short while being written and counts as
            // damaged.
            ended = true;
        }
    }
    const QStringList tables = CollectionStore::tables();
    // Table names from the file end up in SQL, so every one must be among the store's own tables.
    const bool known = std::all_of(note.rows.begin(), note.rows.end(),
                                   [&](const ImportNote::Rows &r) { return tables.contains(r.table); })
                       && std::all_of(note.ranges.begin(), note.ranges.end(),
                                      [&](const ImportNote::Range &r) { return tables.contains(r.table); });
    if (!ended || !known)
        malformed(path);
    return note;
}

} // namespace

ImportLock::ImportLock(const QString &dataFolder)
{
    // The lock is taken on the data folder's own descriptor, so every process importing into the
    // same folder contends for the same lock.
    m_fd = ::open(QFile::encodeName(dataFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        throw Error(QStringLiteral("Cannot open the data folder %1").arg(QDir::toNativeSeparators(dataFolder)));
    // Non-blocking: a second import fails at once instead of waiting. The lock is held until the
    // destructor closes the descriptor.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        // errno is saved before close, because close may overwrite it.
        if (error == EWOULDBLOCK)
            throw Error(QStringLiteral("Another import into this collection is running; try again when it has "
                                       "finished"));
        throw Error(QStringLiteral("Cannot lock the data folder %1").arg(QDir::toNativeSeparators(dataFolder)));
    }
}

ImportLock::~ImportLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

TableMarks tableMarks(CollectionStore &store)
{
    TableMarks marks;
    for (const QString &table : CollectionStore::tables()) {
        db::Statement s(
            store.db(),
            QStringLiteral("SELECT ifnull(max(rowid), 0), count(*) FROM %1").arg(CollectionStore::qualified(table)));
        s.step();
        marks.rows.insert(table, {s.columnInt(0), s.columnInt(1)});
    }
    db::Statement units(store.db(), QStringLiteral("SELECT Land, Enhed1, Enhed2 FROM %1").arg(landTable()));
    while (units.step())
        marks.units.insert(units.columnText(0), {units.columnText(1), units.columnText(2)});
    return marks;
}

ImportNote importNote(CollectionStore &store, const TableMarks &before)
{
    ImportNote note;
    const TableMarks now = tableMarks(store);
    for (const QString &table : CollectionStore::tables()) {
        // value() yields {0, 0} for a table missing from `before`.
        const auto [oldTop, oldCount] = before.rows.value(table);
        const auto [newTop, newCount] = now.rows.value(table);
        if (newCount == oldCount)
            continue;
        db::Statement above(
            store.db(),
            QStringLiteral("SELECT count(*) FROM %1 WHERE rowid > ?").arg(CollectionStore::qualified(table)));
        above.bindInt(1, oldTop);
        above.step();
        // The added rows must be exactly the rows above the old top rowid. For example, with an
        // old top of 120, 100 rows before and 105 now, exactly 5 rows must have rowid > 120.
        // Deletions or reused lower rowids make this fail.
        if (newCount < oldCount || above.columnInt(0) != newCount - oldCount)
            throw Error(QStringLiteral("The new records of %1 cannot be told from the old ones").arg(table));
        ImportNote::Rows added{table, {}};
        added.rows.reserve(newCount - oldCount);
        db::Statement rows(store.db(), fingerprintQuery(store, table, QStringLiteral("rowid > ?")));
        rows.bindInt(1, oldTop);
        while (rows.step())
            added.rows.append({rows.columnInt(0), fingerprintOf(rows)});
        note.rows.append(std::move(added));
    }
    // Only countries that existed before are compared. Countries the import added are new MontLand
    // rows and are covered by the row fingerprints; a removed country compares as empty units.
    for (auto it = before.units.constBegin(); it != before.units.constEnd(); ++it) {
        const auto after = now.units.value(it.key());
        if (after != it.value())
            note.units.append({it.key(), it.value().first, it.value().second, after.first, after.second});
    }
    // The mark, in each file the import changed.
    QStringList changed;
    for (const ImportNote::Rows &r : std::as_const(note.rows))
        changed << r.table;
    // A unit change stamps MontLand's file even when no MontLand rows were added.
    if (!note.units.isEmpty() && !changed.contains(QStringLiteral("MontLand")))
        changed << QStringLiteral("MontLand");
    // bounded(1, max) never yields 0, so a nonzero mark always differs from the "no mark" value
    // that settleImportNote tests for.
    note.mark = qint32(QRandomGenerator::global()->bounded(1, std::numeric_limits<qint32>::max()));
    for (const QString &table : std::as_const(changed))
        store.db().exec(QStringLiteral("PRAGMA %1.application_id = %2").arg(schemaOf(table)).arg(note.mark));
    return note;
}

QString importNoteFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Import.pending"));
}

void writeImportNote(const QString &dataFolder, const ImportNote &note)
{
    QByteArray text = "orvinta import note 2\n";
    // A mark of 0 writes no mark line, and readNote then leaves the mark at 0, which selects the
    // fingerprint evidence.
    if (note.mark != 0)
        text += "mark\t" + QByteArray::number(note.mark) + '\n';
    for (const ImportNote::Rows &r : note.rows) {
        text += "table\t" + r.table.toLatin1() + '\n';
        for (const ImportNote::Row &row : r.rows)
            text += "+\t" + QByteArray::number(row.id) + '\t' + QByteArray::number(row.fingerprint, 16) + '\n';
    }
    for (const ImportNote::Range &r : note.ranges)
        text += "rows\t" + r.table.toLatin1() + '\t' + QByteArray::number(r.after) + '\t' + QByteArray::number(r.upTo)
                + '\t' + QByteArray::number(r.count) + '\n';
    for (const ImportNote::UnitChange &u : note.units)
        text += "units\t" + encoded(u.land) + '\t' + encoded(u.before1) + '\t' + encoded(u.before2) + '\t'
                + encoded(u.after1) + '\t' + encoded(u.after2) + '\n';
    for (const auto &[digest, file] : note.logLines)
        text += "log\t" + digest + '\t' + encoded(QFileInfo(file).fileName()) + '\n';
    text += "end\n";

    const QString path = importNoteFile(dataFolder);
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    // Written to a .new file and fsynced first, then renamed over the note, so a reader sees
    // either no note or a complete one.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
                         && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0
        || !syncPath(dataFolder, O_RDONLY | O_DIRECTORY)) {
        // On any failure both files are removed, so no partial or stale note stays behind.
        QFile::remove(temporary);
        QFile::remove(path);
        throw Error(QStringLiteral("Cannot write %1 (is the disk full?)").arg(QDir::toNativeSeparators(path)));
    }
}

void removeImportNote(const QString &dataFolder)
{
    // Failures of the removal and the sync are ignored here.
    QFile::remove(importNoteFile(dataFolder));
    syncPath(dataFolder, O_RDONLY | O_DIRECTORY);
}

namespace {

// Whether an import's rows of one table are in its file: the rows of a file
// are committed together, so one of them still as the import wrote it is
// enough. Rows changed or removed since by someone else do not count.
class Fingerprints
{
public:
    Fingerprints(CollectionStore &store, const QString &table)
        : m_row(store.db(), fingerprintQuery(store, table, QStringLiteral("rowid = ?")))
    {
    }
    std::optional<quint64> of(qint64 id)
    {
        // One prepared statement serves every id: it is reset and rebound each time. A missing row
        // gives nullopt, which never equals a recorded fingerprint.
        m_row.reset();
        m_row.bindInt(1, id);
        if (!m_row.step())
            return std::nullopt;
        return fingerprintOf(m_row);
    }

private:
    db::Statement m_row;
};

bool rowsArrived(CollectionStore &store, const ImportNote::Rows &r)
{
    Fingerprints now(store, r.table);
    for (const ImportNote::Row &row : r.rows) {
        // One unchanged row is taken as proof that its whole file was committed.
        if (now.of(row.id) == row.fingerprint)
            return true;
    }
    // A table noted with no rows counts as arrived, since there is nothing to find.
    return r.rows.isEmpty();
}

// Removes the rows that are still as the import wrote them.
void removeOwnRows(CollectionStore &store, const ImportNote::Rows &r)
{
    Fingerprints now(store, r.table);
    db::Statement remove(store.db(),
                         QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(CollectionStore::qualified(r.table)));
    for (const ImportNote::Row &row : r.rows) {
        // Rows gone or edited since the import differ from their fingerprint and are kept.
        if (now.of(row.id) != row.fingerprint)
            continue;
        remove.bindInt(1, row.id);
        remove.step();
        remove.reset();
    }
}

// A note of an earlier version: complete when every range holds as many rows
// as the import added, else the ranges are emptied.
bool rangesComplete(CollectionStore &store, const QList<ImportNote::Range> &ranges)
{
    for (const ImportNote::Range &r : ranges) {
        db::Statement s(store.db(), QStringLiteral("SELECT count(*) FROM %1 WHERE rowid > ? AND rowid <= ?")
                                        .arg(CollectionStore::qualified(r.table)));
        s.bindInt(1, r.after);
        s.bindInt(2, r.upTo);
        s.step();
        // The count is taken over (after, upTo], so for after 50, upTo 60 and count 10, every
        // rowid from 51 to 60 must be present.
        if (s.columnInt(0) != r.count)
            return false;
    }
    return true;
}

void emptyRanges(CollectionStore &store, const QList<ImportNote::Range> &ranges)
{
    // Ranges are deleted in reverse of their order in the note.
    for (auto r = ranges.crbegin(); r != ranges.crend(); ++r) {
        db::Statement s(
            store.db(),
            QStringLiteral("DELETE FROM %1 WHERE rowid > ? AND rowid <= ?").arg(CollectionStore::qualified(r->table)));
        s.bindInt(1, r->after);
        s.bindInt(2, r->upTo);
        s.step();
    }
}

} // namespace

std::optional<quint64> rowFingerprint(CollectionStore &store, const QString &table, qint64 id)
{
    // A fresh prepared statement per call.
    return Fingerprints(store, table).of(id);
}

Settled settleImportNote(const QString &dataFolder)
{
    const QString path = importNoteFile(dataFolder);
    QFile::remove(path + QStringLiteral(".new")); // never renamed: its import never began to commit
    if (!QFileInfo::exists(path))
        return Settled::Nothing;
    const ImportNote note = readNote(path);

    CollectionStore store(dataFolder, true);
    // IMMEDIATE takes the write lock before any table is read, so the rows checked cannot change
    // until COMMIT.
    store.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
    bool complete = true;
    try {
        // Each file is committed on its own: the import reached a file when
        // the file carries its mark (a note without one: when a row is still
        // as the import wrote it), and it is complete when it reached every
        // file it changes.
        auto reached = [&](const QString &table, const std::function<bool()> &evidence) {
            // With a mark, only the file's application_id counts. Without one, the evidence
            // decides: for rows, one unchanged row; for units, any country already showing its new
            // units.
            return note.mark != 0 ? applicationId(store, table) == note.mark : evidence();
        };
        QSet<QString> landed;
        for (const ImportNote::Rows &r : note.rows) {
            if (reached(r.table, [&] { return rowsArrived(store, r); }))
                landed.insert(r.table);
            else
                complete = false;
        }
        if (!note.units.isEmpty()) {
            const bool unitsLanded = reached(QStringLiteral("MontLand"), [&] {
                return std::any_of(note.units.begin(), note.units.end(), [&](const ImportNote::UnitChange &u) {
                    return unitsAre(store, u.land, {u.after1, u.after2});
                });
            });
            if (unitsLanded)
                landed.insert(QStringLiteral("MontLand"));
            else
                complete = false;
        }
        // Version-1 ranges must all be full as well, or the whole import is undone.
        complete = complete && rangesComplete(store, note.ranges);
        if (complete) {
            // Complete: countries still showing their old units are moved to the new ones. This
            // matters when the evidence, not a mark, decided, and only some countries had changed.
            for (const ImportNote::UnitChange &u : note.units)
                moveUnits(store, u.land, {u.before1, u.before2}, {u.after1, u.after2});
        } else {
            // Removed in the reverse order of the commit, coin records first,
            // from the files the commit reached.
            for (auto r = note.rows.crbegin(); r != note.rows.crend(); ++r) {
                // Only tables whose file got the commit are cleared; the others never received the
                // import's rows.
                if (landed.contains(r->table))
                    removeOwnRows(store, *r);
            }
            emptyRanges(store, note.ranges);
            if (landed.contains(QStringLiteral("MontLand"))) {
                for (const ImportNote::UnitChange &u : note.units)
                    moveUnits(store, u.land, {u.after1, u.after2}, {u.before1, u.before2});
            }
        }
        if (note.mark != 0) {
            for (const QString &table : CollectionStore::tables()) {
                // Every table file, not just the changed ones, is checked, and the mark is cleared
                // wherever it is found.
                if (applicationId(store, table) == note.mark)
                    store.db().exec(QStringLiteral("PRAGMA %1.application_id = 0").arg(schemaOf(table)));
            }
        }
        store.db().exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            // An error from ROLLBACK itself is swallowed, so the caller sees the original error;
            // the note stays for another attempt.
            store.db().exec(QStringLiteral("ROLLBACK"));
        } catch (const Error &) {
        }
        throw;
    }
    if (complete) {
        const QHash<QByteArray, QString> seen = importing::readImportLog(dataFolder);
        QList<std::pair<QByteArray, QString>> missing;
        // Only digests not yet in the import log are appended, so settling twice does not log a
        // source twice.
        for (const auto &line : note.logLines) {
            if (!seen.contains(line.first))
                missing.append(line);
        }
        if (!missing.isEmpty() && !importing::appendImportLog(dataFolder, missing))
            throw Error(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(importLogFile(dataFolder))));
    }
    // The note is removed only after the commit and the log both succeeded.
    removeImportNote(dataFolder);
    return complete ? Settled::Completed : Settled::Undone;
}

Settled finishInterruptedImport(const QString &dataFolder)
{
    if (!QFileInfo::exists(importNoteFile(dataFolder)))
        return Settled::Nothing;
    // std::optional keeps the lock unconstructed if locking fails, and otherwise holds it until
    // settling has returned.
    std::optional<ImportLock> lock;
    try {
        // The note may have been settled between the check above and this point; settleImportNote
        // then finds no note and returns Nothing.
        lock.emplace(dataFolder);
    } catch (const Error &) {
        return Settled::Nothing; // the import running now settles it first
    }
    return settleImportNote(dataFolder);
}

void setBeforeImportCommit(std::function<void(CollectionStore &)> seam)
{
    // Replaces any hook set before; an empty function clears it.
    seamSlot() = std::move(seam);
}

const std::function<void(CollectionStore &)> &beforeImportCommit()
{
    return seamSlot();
}

} // namespace orv::transfer
