/*
 * Looks up a window's texts: a table pairs each key with the Danish text the program carries, and
 * a lookup tries the table's section of a language file before falling back to that Danish text.
 * WindowTexts binds one table to one language file, read once when it is built.
 */
#include "app/windowtexts.h"

#include "app/Unit1.h"
#include "platform/language/localization.h"

namespace orv::app {

QStringList WindowTextTable::keys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_texts.size()));
    for (const WindowText &t : m_texts)
        keys << QString::fromLatin1(t.key);
    return keys;
}

QString WindowTextTable::danish(QAnyStringView key) const
{
    for (const WindowText &t : m_texts) {
        if (QAnyStringView::equal(QLatin1StringView(t.key), key))
            return QString::fromUtf8(t.danish);
    }
    return {};
}

QString WindowTextTable::text(const lang::LanguageFile &file, QAnyStringView key) const
{
    if (!file.isEmpty()) {
        const QString value = lang::decodeLanguageValue(file.value(section(), key.toString()));
        if (!value.isEmpty())
            return value;
    }
    return danish(key);
}

namespace {

lang::LanguageFile fileOfLanguage(int language)
{
    // Any negative index means Danish: no file is read and every lookup falls back.
    if (language < 0)
        return {};
    lang::LanguageSource source;
    source.Languages = languageList();
    return lang::LanguageFile::load(source.languageFile(language));
}

lang::LanguageFile fileOfSource(const lang::LanguageSource &source)
{
    // With no active language or no loaded file the file stays empty, so text() gives the Danish
    // texts.
    if (source.activeIndex() < 0 || !source.hasLoadedFile())
        return {};
    return source.loadedFile();
}

} // namespace

WindowTexts::WindowTexts(const WindowTextTable &table, int language)
    : m_table(table)
    , m_file(fileOfLanguage(language))
{
}

WindowTexts::WindowTexts(const WindowTextTable &table, const lang::LanguageSource &source)
    : m_table(table)
    , m_file(fileOfSource(source))
{
}

} // namespace orv::app
