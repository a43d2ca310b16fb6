#include "platform/controls/incrementalsearch.h"

#include "platform/base/error.h"
#include "platform/db/tablecursor.h"

#include <algorithm>
#include <utility>

namespace orv::ctl {

namespace {

constexpr int kLongestCompared = 255;

char16_t upper(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return char16_t(c - 32);
    if (c == 0xFF)
        return 0x178;
    if (c == 0x161 || c == 0x153 || c == 0x17E)
        return char16_t(c - 1);
    return c;
}

// Whether the key (already in upper case) occurs in the first 255 characters
// of the text, compared in upper case; without building a new text per row.
bool containsUpper(QStringView text, const QString &upperKey)
{
    const qsizetype n = std::min<qsizetype>(text.size(), kLongestCompared);
    const qsizetype m = upperKey.size();
    const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *k = reinterpret_cast<const char16_t *>(upperKey.constData());
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype j = 0;
        while (j < m && upper(t[i + j]) == k[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

} // namespace

QString ansiUpper(const QString &text)
{
    QString out = text;
    for (QChar &ch : out)
        ch = QChar(upper(ch.unicode()));
    return out;
}

bool isBlankSearchText(const QString &text)
{
    if (text.isEmpty())
        return true;
    const char16_t first = text.at(0).unicode();
    if (first < 32)
        return true;
    return first == 32 && text.size() == 1;
}

IncrementalSearch::IncrementalSearch(QObject *parent)
    : QObject(parent)
{
}

bool IncrementalSearch::search()
{
    return run(SearchKey, SearchField, 0);
}

bool IncrementalSearch::findNext()
{
    // The remembered key is the first 255 characters of the one searched for:
    // the same part of the present key is compared.
    if (SearchKey.isEmpty() || m_lastKey.isEmpty() || ansiUpper(SearchKey.left(kLongestCompared)) != m_lastKey
        || ansiUpper(SearchField) != m_lastField)
        throw orv::Error(QStringLiteral("No initial Find/Locate done first"));
    return run(m_lastKey, m_lastField, 1);
}

bool IncrementalSearch::run(const QString &key, const QString &field, int fromRowOffset)
{
    if (!m_cursor || !m_cursor->isOpen())
        return false;
    const int index = m_cursor->fieldIndex(field);
    if (index < 0)
        throw orv::Error(QStringLiteral("Field '%1' not found").arg(field), m_cursor->name());
    m_lastKey = ansiUpper(key.left(kLongestCompared));
    m_lastField = ansiUpper(m_cursor->fields().at(index).name);

    // Scanning moves the cursor in the original, so an edit in progress ends first.
    m_cursor->checkBrowseMode();
    const QString upperKey = m_lastKey;
    int from = fromRowOffset == 0 ? 0 : m_cursor->recNo() + fromRowOffset;
    const bool fromFirst = fromRowOffset == 0;
    orv::db::RowSource::Stamp rows{};
    if (fromFirst) {
        // A key typed on from the last one: every row that holds it holds
        // the last key too, and none before the last one's match did.
        rows = m_cursor->shownStamp();
        const Previous previous = std::exchange(m_previous, Previous{});
        if (rows != orv::db::RowSource::Stamp{} && rows == previous.rows && previous.field == m_lastField
            && !previous.key.isEmpty() && upperKey.startsWith(previous.key)) {
            if (previous.found < 0) {
                m_previous = previous; // still nothing, and still the same rows
                return false;
            }
            from = previous.found;
        }
    }
    const int found = m_cursor->findRow(
        index, [&upperKey](QStringView text) { return containsUpper(text, upperKey); }, from);
    if (fromFirst && rows != orv::db::RowSource::Stamp{})
        m_previous = Previous{upperKey, m_lastField, found, rows};
    if (found < 0)
        return false;
    m_cursor->moveTo(found);
    return true;
}

} // namespace orv::ctl
