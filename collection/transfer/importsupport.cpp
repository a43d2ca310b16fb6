/*
 * Fits texts to field widths and keeps the import log, a tab-separated file in the data folder.
 * readImportLog turns the log into a lookup from digest to "time name". appendImportLog adds one
 * line per file, all stamped with the same time.
 */
#include "collection/transfer/importsupport.h"

#include "collection/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orv::transfer::importing {

// ---------------------------------------------------------------------------
// Text that must fit a field

QString cut(const QString &text, int width)
{
    return collection::leftCharacters(text, width);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// ---------------------------------------------------------------------------
// The import log: one line per imported file, "sha256 <tab> time <tab> name".

QHash<QByteArray, QString> readImportLog(const QString &dataFolder)
{
    QHash<QByteArray, QString> seen;
    QFile log(importLogFile(dataFolder));
    // A missing or unreadable log gives an empty map, so nothing counts as imported before.
    if (!log.open(QIODevice::ReadOnly))
        return seen;
    while (!log.atEnd()) {
        // Lines with fewer than three tab-separated parts are skipped, and a later line with the
        // same digest replaces an earlier one.
        const QList<QByteArray> parts = log.readLine(4096).trimmed().split('\t');
        if (parts.size() >= 3)
            seen.insert(parts.at(0),
                        QString::fromUtf8(parts.at(1)) + QLatin1Char(' ') + QString::fromUtf8(parts.at(2)));
    }
    return seen;
}

bool appendImportLog(const QString &dataFolder, const QList<std::pair<QByteArray, QString>> &files)
{
    QFile log(importLogFile(dataFolder));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // One timestamp for the whole batch, taken once before any line is built.
    const QByteArray when = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    QByteArray lines;
    for (const auto &[digest, path] : files)
        lines += digest + '\t' + when + '\t' + QFileInfo(path).fileName().toUtf8() + '\n';
    // True only when every byte of the batch was written and then flushed.
    return log.write(lines) == lines.size() && log.flush();
}

} // namespace orv::transfer::importing
