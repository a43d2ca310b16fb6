// libFuzzer target: the language-file reader on any bytes, with the round
// trips of the value encoding and of column lists on what it reads.

#include "platform/language/languagefile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace orv::lang;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LanguageFile file
        = LanguageFile::fromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)GeneralSettings::read(file);
    // Each section costs a walk over the file: a few sections keep each input
    // fast (the reader itself is walked whole by sectionNames()).
    const QStringList sections = file.sectionNames().mid(0, 8);
    for (const QString &section : sections) {
        int looked = 0;
        for (const LanguageEntry &entry : file.entries(section)) {
            // A lookup walks the section; a few per section keep each input fast.
            if (++looked <= 8 && (!file.contains(section, entry.key) || file.value(section, entry.key) != entry.value))
                std::abort(); // an entry the file does not find again
            const QString text = decodeLanguageValue(entry.value);
            if (decodeLanguageValue(encodeLanguageValue(text)) != text)
                std::abort(); // a text the encoding does not carry
            const QStringList items = parseColumnList(text);
            if (parseColumnList(formatColumnList(items)) != items)
                std::abort(); // a column list that does not read back
        }
    }
    return 0;
}
