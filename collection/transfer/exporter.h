#pragma once

#include "collection/schema.h"
#include "collection/transfer/progress.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QSaveFile;

namespace orv::transfer {

class CsvWriter;

struct ExportReport
{
    qint64 countries = 0;
    qint64 regents = 0;
    qint64 alloys = 0;
    qint64 coins = 0;
    QStringList files;
};

// The CSV files of an export, one per table: MontLand.csv (countries),
// MontRege.csv (regents), MontLege.csv (alloys), MontReg.csv (coin records
// without their pictures). Each has a header line with the table's field
// names. Importing them into an empty collection gives the same collection
// back, pictures aside. One file for every table of `schema` but the settings,
// named as the table, in the definition's order.
QStringList exportFileNames(const collection::Schema &schema = collection::collectionSchema());

// Writes the CSV files of the collection in `dataFolder` into the new folder
// `destFolder`, from one consistent reading of the tables. Refuses a folder
// that exists. On any failure (a full disk, a cancel) nothing is left behind.
// Bytes that another program stored in a field of text or numbers are
// written as the text they spell when the import takes that text back into
// the field; other bytes stop the export with an orv::Error naming the
// record and the field. The tables, their fields (pictures aside) in order,
// and the order of the rows (by key) are those of `schema`.
ExportReport exportCollection(const QString &dataFolder, const QString &destFolder, const Progress &progress = {},
                              const collection::Schema &schema = collection::collectionSchema());

// One CSV file written in full or not at all: the rows go to a temporary file
// beside `path`, which takes the place of `path` only on commit(). Used for the
// coins of the overview, row by row in its order.
class CsvFileWriter
{
public:
    explicit CsvFileWriter(const QString &path);
    ~CsvFileWriter();
    void writeHeader(const QStringList &fields);
    // Values as text; integers as their digits, blanks (null) as empty.
    // Bytes (another program's, in a field of text) are written as the text
    // they spell; bytes that are no text throw orv::Error naming the line and
    // the field.
    void writeRow(const QVariantList &values);
    void commit();

private:
    QString m_path;
    QStringList m_fields;
    qint64 m_lines = 0;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<CsvWriter> m_writer;
};

} // namespace orv::transfer
