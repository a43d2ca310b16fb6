#pragma once

#include "collection/schema.h"
#include "collection/transfer/progress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orv::transfer {

struct ImportOptions
{
    // Import a file again that was imported into this collection before.
    bool again = false;
};

// Thrown when a file was imported into the collection before and
// options.again is not set; nothing was imported.
class AlreadyImported : public Error
{
public:
    explicit AlreadyImported(const QString &message)
        : Error(message)
    {
    }
};

// Something of an import that did not go in as it was, and what became of
// it. The wording is the program's, in its language: `key` names the kind of
// remark and `args` fill the wording's %1, %2 ...; `place` names where it was
// met (a file; a line of it, and a column; a coin of it, and its title), filled
// from `placeArgs` the same way.
// The English wording of a remark's kind or place by its key; empty for an
// unknown key. remarkKeys() lists every kind and place.
QString englishRemarkWording(const QString &key);
QStringList remarkKeys();

struct ImportRemark
{
    enum class Place { None, File, Line, Column, Coin, TitledCoin };
    Place place = Place::None;
    QStringList placeArgs;
    QString key;
    QStringList args;

    // The wording of a kind or place by its key.
    using Wording = std::function<QString(const QString &key)>;

    // The key of the place's wording ("PlaceCoin" ...); empty for none.
    QString placeKey() const;
    // Where it was met; empty for no place.
    QString placeText(const Wording &wording = englishRemarkWording) const;
    // Where, then what; in English, as the command-line tools print it,
    // unless another wording is given.
    QString text(const Wording &wording = englishRemarkWording) const;
};
// The wording with %1 ... %9 replaced by `args` in one pass: a value that
// holds "%2" itself stays as it is.
QString fillRemark(const QString &wording, const QStringList &args);

struct ImportReport
{
    QString format; // "OpenNumismat" or "CSV"
    qint64 coins = 0;
    qint64 countries = 0; // countries added
    qint64 regents = 0; // regents added to the lists
    qint64 alloys = 0; // alloys added to the list
    qint64 pictures = 0;
    qint64 firstRegnr = 0; // numbers the new coin records got
    qint64 lastRegnr = 0;
    // One per value that did not fit as it was, and what became of it.
    QList<ImportRemark> notes;

    // The notes worded in English, one line each.
    QStringList noteTexts() const;

    QString summary() const;
};

// What kind of file an import reads, judged by its content.
enum class SourceKind { OpenNumismat, Csv, Unknown };
SourceKind sourceKind(const QString &path);

// Imports files into the collection in `dataFolder`, all in one transaction:
// an error, a cancel or a killed process leaves the collection as it was.
//
// `sources` is one OpenNumismat collection file (.db), or CSV files written
// by the export (a folder stands for the CSV files in it). A file that was
// imported into this collection before is refused unless options.again.
// Throws orv::Error with a one-line reason; Cancelled when progress said stop.
// The tables, their files and fields are those of `schema`.
ImportReport importFiles(const QString &dataFolder, const QStringList &sources, const ImportOptions &options = {},
                         const Progress &progress = {},
                         const collection::Schema &schema = collection::collectionSchema());

// The OpenNumismat grade (UNC, XF, VF+, MS-63, ...) as one of our grades
// ("0", "01", "1+", "1", "1-"); empty when it has none.
QString gradeFromOpenNumismat(const QString &grade);

// The file beside the table files that remembers what was imported.
QString importLogFile(const QString &dataFolder);

} // namespace orv::transfer
