#include "collection/transfer/exporter.h"

#include "collection/schema.h"

#include "collection/transfer/collectionstore.h"
#include "collection/transfer/csv.h"
#include "platform/base/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>

namespace orv::transfer {

namespace {

const QString kCancelled = QStringLiteral("The export was cancelled; nothing was written");

} // namespace

QStringList exportFileNames()
{
    return {QStringLiteral("MontLand.csv"), QStringLiteral("MontRege.csv"), QStringLiteral("MontLege.csv"),
            QStringLiteral("MontReg.csv")};
}

CsvFileWriter::CsvFileWriter(const QString &path)
    : m_path(path)
    , m_file(std::make_unique<QSaveFile>(path))
{
    if (!m_file->open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), m_file->errorString()));
    m_writer = std::make_unique<CsvWriter>(m_file.get());
    m_writer->writeBom();
}

CsvFileWriter::~CsvFileWriter()
{
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
}

void CsvFileWriter::writeHeader(const QStringList &fields)
{
    m_writer->writeRecord(fields);
}

void CsvFileWriter::writeRow(const QVariantList &values)
{
    for (const QVariant &v : values) {
        if (v.isNull())
            m_writer->addField(QStringView());
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            m_writer->addField(QString::number(v.toLongLong()));
        else
            m_writer->addTextField(v.toString());
    }
    try {
        m_writer->endRecord();
    } catch (const Error &e) {
        throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), e.message()));
    }
}

void CsvFileWriter::commit()
{
    try {
        m_writer->flush();
    } catch (const Error &e) {
        throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), e.message()));
    }
    if (!m_file->commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), m_file->errorString()));
}

ExportReport exportCollection(const QString &dataFolder, const QString &destFolder, const Progress &progress)
{
    const QString shownDest = QDir::toNativeSeparators(destFolder);
    if (QFileInfo::exists(destFolder))
        throw Error(QStringLiteral("%1 exists already; give a new folder for the export").arg(shownDest));
    const QFileInfo destInfo(QDir::cleanPath(QFileInfo(destFolder).absoluteFilePath()));
    const QString parent = destInfo.path();
    if (!QFileInfo(parent).isDir())
        throw Error(QStringLiteral("The folder %1 does not exist").arg(QDir::toNativeSeparators(parent)));

    CollectionStore store(dataFolder, false);
    // One reading of all four tables.
    beginSnapshot(store.db(),
                  {QStringLiteral("main"), QStringLiteral("land"), QStringLiteral("rege"), QStringLiteral("lege")});
    ExportReport report;
    qint64 total = 0;
    for (const QString &table : CollectionStore::tables()) {
        db::Statement count(store.db(),
                            QStringLiteral("SELECT count(*) FROM %1").arg(CollectionStore::qualified(table)));
        count.step();
        total += count.columnInt(0);
        count.reset();
    }

    QTemporaryDir work(QDir(parent).filePath(QStringLiteral(".%1-XXXXXX").arg(destInfo.fileName())));
    if (!work.isValid())
        throw Error(QStringLiteral("Cannot write in the folder %1: %2")
                        .arg(QDir::toNativeSeparators(parent), work.errorString()));

    ProgressTicker ticker(progress, total, kCancelled, 1024);
    const QStringList files = exportFileNames();
    for (int t = 0; t < files.size(); ++t) {
        const QString table = CollectionStore::tables().at(t);
        const QStringList fields = store.textFields(table);
        QStringList columns;
        QList<bool> integer;
        for (const QString &f : fields) {
            columns << quoteIdentifier(f);
            integer << store.isInteger(table, f);
        }
        // Rows in the table's own order: by key.
        const QString order = collection::tableDefinition(table)->key.join(QStringLiteral(", "));
        db::Statement rows(store.db(),
                           QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(columns.join(QStringLiteral(", ")), CollectionStore::qualified(table), order));
        const QString path = QDir(work.path()).filePath(files.at(t));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        CsvWriter writer(&file);
        writer.writeBom();
        writer.writeRecord(fields);
        qint64 count = 0;
        try {
            while (rows.step()) {
                for (int c = 0; c < fields.size(); ++c) {
                    if (rows.columnIsNull(c))
                        writer.addField(QStringView());
                    else if (integer.at(c) && rows.columnIsInteger(c))
                        writer.addField(QString::number(rows.columnInt(c)));
                    else
                        writer.addTextField(rows.columnText(c));
                }
                writer.endRecord();
                ++count;
                ticker.tick();
            }
            writer.flush();
        } catch (const Cancelled &) {
            file.cancelWriting();
            throw;
        } catch (const Error &e) {
            file.cancelWriting();
            throw Error(
                QStringLiteral("%1: %2; nothing was written")
                    .arg(QDir::toNativeSeparators(destInfo.filePath() + QLatin1Char('/') + files.at(t)), e.message()));
        }
        errno = 0;
        if (!file.commit())
            throw Error(QStringLiteral("Cannot write %1: %2; nothing was written")
                            .arg(QDir::toNativeSeparators(destInfo.filePath() + QLatin1Char('/') + files.at(t)),
                                 writeFailure(&file, errno, 1)));
        if (table == QLatin1String("MontLand"))
            report.countries = count;
        else if (table == QLatin1String("MontRege"))
            report.regents = count;
        else if (table == QLatin1String("MontLege"))
            report.alloys = count;
        else
            report.coins = count;
        report.files << destInfo.filePath() + QLatin1Char('/') + files.at(t);
    }
    ticker.finish();
    store.db().exec(QStringLiteral("COMMIT"));

    QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther);
    if (!QDir().rename(work.path(), destInfo.filePath()))
        throw Error(QStringLiteral("Cannot make the folder %1; nothing was written").arg(shownDest));
    work.setAutoRemove(false);
    return report;
}

} // namespace orv::transfer
