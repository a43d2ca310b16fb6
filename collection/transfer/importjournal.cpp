#include "collection/transfer/importjournal.h"

#include "collection/transfer/importer.h"
#include "collection/transfer/importsupport.h"
#include "platform/base/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace orv::transfer {

namespace {

std::function<void(CollectionStore &)> &seamSlot()
{
    static std::function<void(CollectionStore &)> seam;
    return seam;
}

QByteArray encoded(const QString &text)
{
    return text.toUtf8().toBase64();
}

QString decoded(const QByteArray &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text));
}

QString landTable()
{
    return CollectionStore::qualified(QStringLiteral("MontLand"));
}

void setUnits(CollectionStore &store, const QString &land, const QString &first, const QString &second)
{
    db::Statement set(store.db(),
                      QStringLiteral("UPDATE %1 SET Enhed1 = ?, Enhed2 = ? WHERE Land = ?").arg(landTable()));
    importing::Lists::bindBlankAsNull(set, 1, first);
    importing::Lists::bindBlankAsNull(set, 2, second);
    set.bindText(3, land);
    set.step();
}

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

ImportNote readNote(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QList<QByteArray> lines = file.read(64 * 1024 * 1024).split('\n');
    ImportNote note;
    bool ended = false;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.split('\t');
        if (f.first() == "rows" && f.size() == 5) {
            note.rows.append(
                {QString::fromLatin1(f.at(1)), f.at(2).toLongLong(), f.at(3).toLongLong(), f.at(4).toLongLong()});
        } else if (f.first() == "units" && f.size() == 6) {
            note.units.append(
                {decoded(f.at(1)), decoded(f.at(2)), decoded(f.at(3)), decoded(f.at(4)), decoded(f.at(5))});
        } else if (f.first() == "log" && f.size() == 3) {
            note.logLines.append({f.at(1), decoded(f.at(2))});
        } else if (f.first() == "end") {
            ended = true;
        }
    }
    const QStringList tables = CollectionStore::tables();
    const bool known = std::all_of(note.rows.begin(), note.rows.end(),
                                   [&](const ImportNote::Rows &r) { return tables.contains(r.table); });
    if (!ended || !known)
        throw Error(QStringLiteral("%1 is damaged; the import it notes cannot be completed or undone")
                        .arg(QDir::toNativeSeparators(path)));
    return note;
}

} // namespace

ImportLock::ImportLock(const QString &dataFolder)
{
    m_fd = ::open(QFile::encodeName(dataFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        throw Error(QStringLiteral("Cannot open the data folder %1").arg(QDir::toNativeSeparators(dataFolder)));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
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
        const auto [oldTop, oldCount] = before.rows.value(table);
        const auto [newTop, newCount] = now.rows.value(table);
        if (newCount == oldCount)
            continue;
        db::Statement above(
            store.db(),
            QStringLiteral("SELECT count(*) FROM %1 WHERE rowid > ?").arg(CollectionStore::qualified(table)));
        above.bindInt(1, oldTop);
        above.step();
        if (newCount < oldCount || above.columnInt(0) != newCount - oldCount)
            throw Error(QStringLiteral("The new records of %1 cannot be told from the old ones").arg(table));
        note.rows.append({table, oldTop, newTop, newCount - oldCount});
    }
    for (auto it = before.units.constBegin(); it != before.units.constEnd(); ++it) {
        const auto after = now.units.value(it.key());
        if (after != it.value())
            note.units.append({it.key(), it.value().first, it.value().second, after.first, after.second});
    }
    return note;
}

QString importNoteFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Import.pending"));
}

void writeImportNote(const QString &dataFolder, const ImportNote &note)
{
    QByteArray text = "orvinta import note 1\n";
    for (const ImportNote::Rows &r : note.rows)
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
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
                         && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0
        || !syncPath(dataFolder, O_RDONLY | O_DIRECTORY)) {
        QFile::remove(temporary);
        QFile::remove(path);
        throw Error(QStringLiteral("Cannot write %1 (is the disk full?)").arg(QDir::toNativeSeparators(path)));
    }
}

void removeImportNote(const QString &dataFolder)
{
    QFile::remove(importNoteFile(dataFolder));
    syncPath(dataFolder, O_RDONLY | O_DIRECTORY);
}

bool settleImportNote(const QString &dataFolder)
{
    const QString path = importNoteFile(dataFolder);
    QFile::remove(path + QStringLiteral(".new")); // never renamed: its import never began to commit
    if (!QFileInfo::exists(path))
        return false;
    const ImportNote note = readNote(path);

    CollectionStore store(dataFolder, true);
    store.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
    bool complete = true;
    try {
        for (const ImportNote::Rows &r : note.rows) {
            db::Statement s(store.db(), QStringLiteral("SELECT count(*) FROM %1 WHERE rowid > ? AND rowid <= ?")
                                            .arg(CollectionStore::qualified(r.table)));
            s.bindInt(1, r.after);
            s.bindInt(2, r.upTo);
            s.step();
            if (s.columnInt(0) != r.count)
                complete = false;
        }
        if (complete) {
            for (const ImportNote::UnitChange &u : note.units)
                setUnits(store, u.land, u.after1, u.after2);
        } else {
            // Removed in the reverse order of the commit, coin records first.
            for (auto r = note.rows.crbegin(); r != note.rows.crend(); ++r) {
                db::Statement s(store.db(), QStringLiteral("DELETE FROM %1 WHERE rowid > ? AND rowid <= ?")
                                                .arg(CollectionStore::qualified(r->table)));
                s.bindInt(1, r->after);
                s.bindInt(2, r->upTo);
                s.step();
            }
            for (const ImportNote::UnitChange &u : note.units)
                setUnits(store, u.land, u.before1, u.before2);
        }
        store.db().exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            store.db().exec(QStringLiteral("ROLLBACK"));
        } catch (const Error &) {
        }
        throw;
    }
    if (complete) {
        const QHash<QByteArray, QString> seen = importing::readImportLog(dataFolder);
        QList<std::pair<QByteArray, QString>> missing;
        for (const auto &line : note.logLines) {
            if (!seen.contains(line.first))
                missing.append(line);
        }
        if (!missing.isEmpty() && !importing::appendImportLog(dataFolder, missing))
            throw Error(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(importLogFile(dataFolder))));
    }
    removeImportNote(dataFolder);
    return true;
}

void finishInterruptedImport(const QString &dataFolder)
{
    if (!QFileInfo::exists(importNoteFile(dataFolder)))
        return;
    std::optional<ImportLock> lock;
    try {
        lock.emplace(dataFolder);
    } catch (const Error &) {
        return; // the import running now settles it first
    }
    settleImportNote(dataFolder);
}

void setBeforeImportCommit(std::function<void(CollectionStore &)> seam)
{
    seamSlot() = std::move(seam);
}

const std::function<void(CollectionStore &)> &beforeImportCommit()
{
    return seamSlot();
}

} // namespace orv::transfer
