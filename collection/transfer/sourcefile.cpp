#include "collection/transfer/sourcefile.h"

#include "platform/base/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orv::transfer {

namespace {

using Seam = std::function<void(const QString &)>;

Seam &afterReadSlot()
{
    static Seam seam;
    return seam;
}

Seam &afterCopySlot()
{
    static Seam seam;
    return seam;
}

qint64 modifiedNs(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

FileStamp stampOf(const struct stat &info)
{
    return {qint64(info.st_size), qint64(info.st_dev), qint64(info.st_ino), modifiedNs(info)};
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemReason(int code)
{
    return QString::fromLocal8Bit(strerror(code));
}

// Where SQLite looks for a database file's journal and log: beside the file
// the path leads to, after links.
QString companionBase(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

// The state of a file at a path: not there, or its stamp. Anything else that
// stops a look at it counts as a change.
bool stampAt(const QString &path, FileStamp &stamp, bool &there)
{
    struct stat info
    { };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        there = true;
        stamp = stampOf(info);
        return true;
    }
    there = false;
    return errno == ENOENT;
}

// One ordinary file opened for reading without waiting, closed with the
// object.
class OpenFile
{
public:
    // Throws orv::Error when the file cannot be opened or is no ordinary
    // file; with `mayBeMissing` a file that is not there is no error, and
    // isOpen() says so.
    OpenFile(const QString &path, bool mayBeMissing)
        : m_path(path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            const int code = errno;
            if (mayBeMissing && code == ENOENT)
                return;
            throw Error(QStringLiteral("Cannot read %1: %2").arg(shown(path), systemReason(code)));
        }
        if (::fstat(m_fd, &m_before) != 0 || !S_ISREG(m_before.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
            throw Error(QStringLiteral("%1 is not an ordinary file and cannot be imported").arg(shown(path)));
        }
    }
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }
    qint64 size() const { return qint64(m_before.st_size); }
    FileStamp stamp() const { return stampOf(m_before); }

    // The first bytes, read without moving on.
    QByteArray peek(qsizetype count) const
    {
        QByteArray bytes(count, '\0');
        ssize_t got = -1;
        do {
            got = ::pread(m_fd, bytes.data(), size_t(count), 0);
        } while (got < 0 && errno == EINTR);
        bytes.truncate(got < 0 ? 0 : qsizetype(got));
        return bytes;
    }

    // Reads to the end, handing each piece to `take`; throws tooLarge() when
    // more than `limit` bytes come. Returns the number of bytes read.
    qint64 read(const std::function<void(QByteArrayView)> &take, qint64 limit,
                const std::function<Error()> &tooLarge) const
    {
        QByteArray chunk(qsizetype(std::min<qint64>(4 * 1024 * 1024, std::max<qint64>(size(), 64 * 1024))),
                         Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const ssize_t got = ::read(m_fd, chunk.data(), size_t(chunk.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Error(QStringLiteral("Cannot read %1: %2").arg(shown(m_path), systemReason(errno)));
            if (got == 0)
                return total;
            if (total + got > limit) // it grew while being read
                throw tooLarge();
            take(QByteArrayView(chunk.constData(), qsizetype(got)));
            total += got;
        }
    }

    // Whether the file is still as it was when opened, `bytesRead` being all
    // of it.
    bool unchanged(qint64 bytesRead) const
    {
        struct stat now
        { };
        return ::fstat(m_fd, &now) == 0 && now.st_size == m_before.st_size && modifiedNs(now) == modifiedNs(m_before)
               && bytesRead == qint64(m_before.st_size);
    }

private:
    QString m_path;
    int m_fd = -1;
    struct stat m_before
    { };
};

// A collection's journal or log, opened and read.
struct ReadCompanion
{
    QString suffix;
    std::unique_ptr<OpenFile> file;
    qint64 bytesRead = 0;
};

// Reads the journal and log beside the collection file at `path`: into
// `hash` when one is given (one with bytes in it, by its suffix and then its
// bytes), and to `take` with its suffix. Adds their bytes to `total`, which
// may not pass `limit`. Those not there are not listed.
std::vector<ReadCompanion> readCompanions(const QString &path, QCryptographicHash *hash, qint64 &total, qint64 limit,
                                          const std::function<Error()> &tooLarge,
                                          const std::function<void(const QString &, QByteArrayView)> &take)
{
    std::vector<ReadCompanion> read;
    const QString base = companionBase(path);
    for (const QString &suffix : companionSuffixes()) {
        auto file = std::make_unique<OpenFile>(base + suffix, true);
        if (!file->isOpen())
            continue;
        if (total + file->size() > limit)
            throw tooLarge();
        // An empty journal holds nothing to read, and leaves the digest as
        // that of the file alone.
        if (hash && file->size() > 0)
            hash->addData(suffix.toLatin1());
        const qint64 got = file->read(
            [&](QByteArrayView piece) {
                if (hash)
                    hash->addData(piece);
                if (take)
                    take(suffix, piece);
            },
            limit - total, tooLarge);
        total += got;
        read.push_back({suffix, std::move(file), got});
    }
    return read;
}

// Writes all of `bytes` to `fd`; returns 0, or errno when the system refuses.
int writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        done += qsizetype(put);
    }
    return 0;
}

// A file written once in the copy's folder.
class CopyTarget
{
public:
    CopyTarget(const QString &source, const QString &path)
        : m_source(source)
        , m_path(path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0)
            fail(errno);
    }
    ~CopyTarget()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CopyTarget(const CopyTarget &) = delete;
    CopyTarget &operator=(const CopyTarget &) = delete;

    void write(QByteArrayView bytes)
    {
        if (const int code = writeAll(m_fd, bytes); code != 0)
            fail(code);
    }
    void close()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            fail(errno);
    }

private:
    [[noreturn]] void fail(int code) const
    {
        throw Error(QStringLiteral("Cannot copy %1 to read it (into %2): %3")
                        .arg(shown(m_source), shown(QFileInfo(m_path).path()), systemReason(code)));
    }
    QString m_source;
    QString m_path;
    int m_fd = -1;
};

// Removes the copies in `folder` that imports no longer running left behind:
// folders of copies, of this user, whose lock is free. A folder made in the
// last minute may not be locked yet and stays.
void removeLeftCopies(const QString &folder)
{
    const QDir temporary(folder);
    const QStringList names = temporary.entryList({CollectionCopy::folderPrefix() + QLatin1Char('*')},
                                                  QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString path = temporary.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info
        { };
        if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && ::time(nullptr) - info.st_mtime > 60
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

Error changedWhileImported(const QString &path)
{
    return Error(
        QStringLiteral("%1 changed while it was imported; import it again when nothing writes it").arg(shown(path)));
}

} // namespace

const QStringList &companionSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-wal"), QStringLiteral("-journal")};
    return suffixes;
}

SourceFile readSourceFile(const QString &path)
{
    const OpenFile main(path, false);
    SourceFile file;
    file.path = path;
    // What it is decides how much of it may come, and whether it is kept:
    // SQLite reads a collection file itself.
    file.collection = main.peek(16) == QByteArrayView("SQLite format 3\0", 16);
    const qint64 maxBytes = file.collection ? kMaxCollectionFileBytes : kMaxCsvFileBytes;
    const auto tooLarge = [&] {
        return Error(
            QStringLiteral("%1 is too large to import (more than %2 MB)").arg(shown(path), megabytes(maxBytes)));
    };
    if (main.size() > maxBytes)
        throw tooLarge();

    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<ReadCompanion> companions;
    try {
        if (!file.collection)
            file.bytes.reserve(qsizetype(main.size()));
        file.size = main.read(
            [&](QByteArrayView piece) {
                hash.addData(piece);
                if (!file.collection)
                    file.bytes.append(piece);
                if (file.head.size() < 4096)
                    file.head.append(piece.first(std::min<qsizetype>(piece.size(), 4096 - file.head.size())));
            },
            maxBytes, tooLarge);
        if (file.collection) {
            qint64 total = file.size;
            companions = readCompanions(path, &hash, total, maxBytes, tooLarge, {});
        }
    } catch (const std::bad_alloc &) {
        throw tooLarge();
    }
    if (afterReadSlot())
        afterReadSlot()(path);
    const auto changed = [](const QString &which) {
        return Error(
            QStringLiteral("%1 changed while it was read; import it again when nothing writes it").arg(shown(which)));
    };
    if (!main.unchanged(file.size))
        throw changed(path);
    for (const ReadCompanion &c : companions) {
        if (!c.file->unchanged(c.bytesRead))
            throw changed(c.file->path());
        file.companions.append({c.suffix, c.file->stamp()});
    }
    file.digest = hash.result().toHex();
    const FileStamp stamp = main.stamp();
    file.device = stamp.device;
    file.inode = stamp.inode;
    file.modifiedNs = stamp.modifiedNs;
    return file;
}

void checkSourceUnchanged(const SourceFile &file)
{
    FileStamp now;
    bool there = false;
    if (!stampAt(file.path, now, there) || !there
        || now != FileStamp{file.size, file.device, file.inode, file.modifiedNs})
        throw changedWhileImported(file.path);
    if (!file.collection)
        return;
    const QString base = companionBase(file.path);
    for (const QString &suffix : companionSuffixes()) {
        const auto read = std::find_if(file.companions.cbegin(), file.companions.cend(),
                                       [&](const auto &c) { return c.first == suffix; });
        const bool wasThere = read != file.companions.cend();
        if (!stampAt(base + suffix, now, there) || there != wasThere || (there && now != read->second))
            throw changedWhileImported(file.path);
    }
}

QString CollectionCopy::folderPrefix()
{
    return QStringLiteral("orvinta-import-");
}

CollectionCopy::Lock::~Lock()
{
    if (fd >= 0)
        ::close(fd);
}

CollectionCopy::CollectionCopy(const QString &path)
{
    const QString temporary = QDir::tempPath();
    removeLeftCopies(temporary);
    m_folder = std::make_unique<QTemporaryDir>(QDir(temporary).filePath(folderPrefix() + QStringLiteral("XXXXXX")));
    QString refusal = m_folder->isValid() ? QString() : m_folder->errorString();
    if (refusal.isEmpty()) {
        m_lock.fd = ::open(QFile::encodeName(m_folder->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_lock.fd < 0 || ::flock(m_lock.fd, LOCK_EX) != 0)
            refusal = systemReason(errno);
    }
    if (!refusal.isEmpty())
        throw Error(QStringLiteral("Cannot make a folder in %1 to copy %2 into for reading: %3")
                        .arg(shown(temporary), shown(path), refusal));
    const auto tooLarge = [&] {
        return Error(QStringLiteral("%1 is too large to import (more than %2 MB)")
                         .arg(shown(path), megabytes(kMaxCollectionFileBytes)));
    };
    const QString copy = QDir(m_folder->path()).filePath(QStringLiteral("collection.db"));
    const OpenFile main(path, false);
    if (main.size() > kMaxCollectionFileBytes)
        throw tooLarge();
    qint64 copied = 0;
    std::vector<ReadCompanion> companions;
    {
        CopyTarget target(path, copy);
        copied = main.read([&](QByteArrayView piece) { target.write(piece); }, kMaxCollectionFileBytes, tooLarge);
        target.close();
        std::unique_ptr<CopyTarget> companion;
        QString companionSuffix;
        qint64 total = copied;
        companions = readCompanions(path, nullptr, total, kMaxCollectionFileBytes, tooLarge,
                                    [&](const QString &suffix, QByteArrayView piece) {
                                        if (suffix != companionSuffix) {
                                            if (companion)
                                                companion->close();
                                            companionSuffix = suffix;
                                            companion = std::make_unique<CopyTarget>(path, copy + suffix);
                                        }
                                        companion->write(piece);
                                    });
        if (companion)
            companion->close();
    }
    if (afterCopySlot())
        afterCopySlot()(path);

    // The copy holds one state of the file only when nothing changed while
    // it was taken: the file, its journal and log, and none came.
    bool steady = main.unchanged(copied);
    FileStamp now;
    bool there = false;
    steady = steady && stampAt(path, now, there) && there && now == main.stamp();
    const QString base = companionBase(path);
    for (const QString &suffix : companionSuffixes()) {
        const auto read = std::find_if(companions.cbegin(), companions.cend(),
                                       [&](const ReadCompanion &c) { return c.suffix == suffix; });
        if (read != companions.cend())
            steady = steady && read->file->unchanged(read->bytesRead);
        else
            steady = steady && stampAt(base + suffix, now, there) && !there;
    }
    if (!steady)
        throw changedWhileImported(path);
    m_path = copy;
}

CollectionCopy::~CollectionCopy() = default;

void setAfterSourceRead(std::function<void(const QString &path)> seam)
{
    afterReadSlot() = std::move(seam);
}

void setAfterCollectionCopied(std::function<void(const QString &path)> seam)
{
    afterCopySlot() = std::move(seam);
}

} // namespace orv::transfer
