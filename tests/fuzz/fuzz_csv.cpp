// libFuzzer target: the CSV reader on any bytes. Every record it reads is
// written again and read back the same, and the formula guard of every field
// comes off again as it went on.

#include "collection/transfer/csv.h"
#include "platform/base/error.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace orv::transfer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CsvReader reader(&in, QStringLiteral("fuzz.csv"), 64 * 1024);
    QList<QStringList> records;
    try {
        QStringList record;
        while (reader.readRecord(record) && records.size() < 256)
            records << record;
    } catch (const orv::Error &) {
        return 0; // refused with a message: fine
    }
    QByteArray written;
    {
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        CsvWriter writer(&out);
        writer.writeBom();
        for (const QStringList &record : std::as_const(records)) {
            if (record.size() == 1 && record.first().isEmpty())
                continue; // a record of one empty field reads back as a blank line
            for (const QString &field : record) {
                writer.addTextField(field);
                if (formulaUnguarded(formulaGuarded(field)) != field)
                    std::abort(); // a text the guard does not give back
            }
            writer.endRecord();
        }
        writer.flush();
    }
    QBuffer again(&written);
    again.open(QIODevice::ReadOnly);
    CsvReader back(&again, QStringLiteral("again.csv"));
    QStringList record;
    for (const QStringList &expected : std::as_const(records)) {
        if (expected.size() == 1 && expected.first().isEmpty())
            continue;
        if (!back.readRecord(record))
            std::abort(); // a record written that does not read back
        for (QString &field : record)
            field = formulaUnguarded(field);
        if (record != expected)
            std::abort();
    }
    return 0;
}
