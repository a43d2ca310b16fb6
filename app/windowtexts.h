#pragma once

#include "platform/language/languagefile.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <span>

namespace orv::lang {
class LanguageSource;
}

namespace orv::app {

// One text of a window that is no caption of a component (a message, a
// choice in a list, a heading): its key in the window's section of the
// language files and the Danish text the program carries, in UTF-8. %1, %2
// ... are filled in where the text is shown.
struct WindowText
{
    const char *key;
    const char *danish;
};

// The texts of one window: the section of the language files that holds
// them ("Statistik", "Transfer", "Paradox") and its keys with their Danish
// texts, in the order the language files list them.
class WindowTextTable
{
public:
    template<std::size_t N>
    constexpr WindowTextTable(const char *section, const WindowText (&texts)[N])
        : m_section(section)
        , m_texts(texts)
    {
    }

    QString section() const { return QString::fromLatin1(m_section); }
    // The keys in the table's order.
    QStringList keys() const;
    // The Danish text of a key (compared exactly); empty for a key the table
    // does not have.
    QString danish(QAnyStringView key) const;
    // The text of a key in a language file: the value of the key in the
    // table's section (keys without regard to case), decoded; the Danish
    // text where the file has no value or an empty one.
    QString text(const lang::LanguageFile &file, QAnyStringView key) const;

private:
    const char *m_section;
    std::span<const WindowText> m_texts;
};

// A window's texts in one language, the language file read once.
class WindowTexts
{
public:
    // The language of an index of the program's language list: -1 is Danish,
    // the others read the language's file from the working folder (a file
    // that is missing or cannot be read gives the Danish texts).
    WindowTexts(const WindowTextTable &table, int language);
    // The language a language source has active, from the file it loaded
    // when the language became active.
    WindowTexts(const WindowTextTable &table, const lang::LanguageSource &source);

    QString text(QAnyStringView key) const { return m_table.text(m_file, key); }
    QString operator()(const char *key) const { return text(QLatin1StringView(key)); }

private:
    WindowTextTable m_table;
    lang::LanguageFile m_file;
};

} // namespace orv::app
