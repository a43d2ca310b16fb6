#include "collection/transfer/sourcefile.h"

#include "platform/base/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::transfer {

namespace {

std::function<void(const QString &)> &seamSlot()
{
    static std::function<void(const QString &)> seam;
    return seam;
}

qint64 modifiedNs(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

} // namespace

SourceFile readSourceFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(shown, QString::fromLocal8Bit(strerror(errno))));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat before
    { };
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode))
        throw Error(QStringLiteral("%1 is not an ordinary file and cannot be imported").arg(shown));
    qint64 maxBytes = kMaxCollectionFileBytes;
    bool keepBytes = true;
    const auto tooLarge = [&] {
        return Error(QStringLiteral("%1 is too large to import (more than %2 MB)").arg(shown, megabytes(maxBytes)));
    };
    if (before.st_size > maxBytes)
        throw tooLarge();

    SourceFile file;
    file.path = path;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    try {
        QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(fd, chunk.data(), size_t(chunk.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Error(QStringLiteral("Cannot read %1: %2").arg(shown, QString::fromLocal8Bit(strerror(errno))));
            if (got == 0)
                break;
            const QByteArrayView piece(chunk.constData(), qsizetype(got));
            if (file.size == 0) {
                // What it is decides how much of it may come, and whether
                // it is kept: SQLite reads a collection file itself.
                file.collection = piece.startsWith(QByteArrayView("SQLite format 3\0", 16));
                keepBytes = !file.collection;
                if (!file.collection) {
                    maxBytes = kMaxCsvFileBytes;
                    if (before.st_size > maxBytes)
                        throw tooLarge();
                    file.bytes.reserve(qsizetype(before.st_size));
                }
            }
            if (file.size + got > maxBytes) // it grew while being read
                throw tooLarge();
            hash.addData(piece);
            if (keepBytes)
                file.bytes.append(piece);
            if (file.head.size() < 4096)
                file.head.append(piece.first(std::min<qsizetype>(piece.size(), 4096 - file.head.size())));
            file.size += got;
        }
    } catch (const std::bad_alloc &) {
        throw tooLarge();
    }
    if (seamSlot())
        seamSlot()(path);
    struct stat after
    { };
    if (::fstat(fd, &after) != 0 || after.st_size != before.st_size || modifiedNs(after) != modifiedNs(before)
        || file.size != qint64(before.st_size))
        throw Error(QStringLiteral("%1 changed while it was read; import it again when nothing writes it").arg(shown));
    file.digest = hash.result().toHex();
    file.device = qint64(before.st_dev);
    file.inode = qint64(before.st_ino);
    file.modifiedNs = modifiedNs(before);
    return file;
}

void checkSourceUnchanged(const SourceFile &file)
{
    struct stat now
    { };
    if (::stat(QFile::encodeName(file.path).constData(), &now) != 0 || qint64(now.st_dev) != file.device
        || qint64(now.st_ino) != file.inode || qint64(now.st_size) != file.size || modifiedNs(now) != file.modifiedNs)
        throw Error(QStringLiteral("%1 changed while it was imported; import it again when nothing writes it")
                        .arg(QDir::toNativeSeparators(file.path)));
}

void setAfterSourceRead(std::function<void(const QString &path)> seam)
{
    seamSlot() = std::move(seam);
}

} // namespace orv::transfer
