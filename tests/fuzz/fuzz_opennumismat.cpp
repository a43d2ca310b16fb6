// libFuzzer target: the OpenNumismat import on any file (a hostile SQLite
// file: wrong types, huge blobs, missing tables or columns). The import either
// succeeds or refuses with a message; it never crashes or hangs.

#include "collection/schema.h"
#include "collection/transfer/importer.h"
#include "platform/base/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir work;
    const QString source = QDir(work.path()).filePath(QStringLiteral("samling.db"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // A fresh collection each time, so what one input imported does not pile up.
    const QString collection = QDir(work.path()).filePath(QStringLiteral("Data"));
    QDir(collection).removeRecursively();
    try {
        orv::collection::createCollection(collection);
        orv::transfer::importFiles(collection, {source}, orv::transfer::ImportOptions{true});
    } catch (const orv::Error &) {
        // refused with a message: fine
    }
    QFile::remove(source);
    return 0;
}
