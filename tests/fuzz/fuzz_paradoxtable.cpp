// libFuzzer target: the Paradox table reader on any table file and blob file.
// The input is the length of the table file (two bytes, little-endian), the
// table file, then the blob file; the reader opens them from a scratch
// folder, walks every row and reads every field.

#include "platform/db/paradox/paradoxtable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void writeFile(const QString &path, const char *data, qsizetype size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data, size) != size)
        std::abort(); // the scratch folder must take the file
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir scratch;
    if (size < 2 || !scratch.isValid())
        return 0;
    const auto *bytes = reinterpret_cast<const char *>(data);
    const qsizetype tableSize = qMin(qsizetype(uchar(bytes[0]) | (uchar(bytes[1]) << 8)), qsizetype(size) - 2);
    const QString tablePath = QDir(scratch.path()).filePath(QStringLiteral("T.DB"));
    writeFile(tablePath, bytes + 2, tableSize);
    writeFile(QDir(scratch.path()).filePath(QStringLiteral("T.MB")), bytes + 2 + tableSize,
              qsizetype(size) - 2 - tableSize);

    (void)orv::db::paradox::Table::isParadoxTable(tablePath);
    orv::db::paradox::Table table;
    QString error;
    if (!table.open(tablePath, &error))
        return 0;
    (void)table.codePageName();
    // Every row the file can hold at most: a walk that would read more has
    // run in a circle.
    const qint64 most = qint64(size) + 1;
    qint64 rows = 0;
    while (table.next()) {
        if (++rows > most)
            std::abort();
        for (int i = 0; i < table.fields().size(); ++i)
            (void)table.value(i);
    }
    (void)table.takeProblems();
    return 0;
}
