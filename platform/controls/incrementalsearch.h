#pragma once

#include "platform/db/rowsource.h"

#include <QObject>
#include <QString>

namespace orv::db {
class TableCursor;
}

namespace orv::ctl {

// Upper case by the rules of the Western European 8-bit character set:
// a-z, à-þ (not ÷) and š, œ, ž, ÿ get their capitals; everything else stays.
QString ansiUpper(const QString &text);

// True for a search text that starts no search: compared character by
// character as unsigned codes and then by length, it is not above one blank.
bool isBlankSearchText(const QString &text);

// The incremental search over the overview: finds the first row, in the
// cursor's order and selection, whose search field contains the key anywhere,
// letter case ignored.
class IncrementalSearch : public QObject
{
    Q_OBJECT

public:
    explicit IncrementalSearch(QObject *parent = nullptr);

    void setCursor(orv::db::TableCursor *cursor)
    {
        m_cursor = cursor;
        m_previous = {};
    }
    orv::db::TableCursor *cursor() const { return m_cursor; }

    QString SearchField = QStringLiteral("Land");
    QString SearchKey;

    // Searches from the first row. Stays where it was when nothing matches.
    // Returns whether a row matched.
    bool search();
    // Searches from the row after the current one with the key and field of the
    // last search. Fails with "No initial Find/Locate done first" when there
    // was none, or when the key or field were changed since.
    bool findNext();

    QString rememberedKey() const { return m_lastKey; }
    QString rememberedField() const { return m_lastField; }

private:
    bool run(const QString &key, const QString &field, int fromRowOffset);

    orv::db::TableCursor *m_cursor = nullptr;
    QString m_lastKey; // upper case
    QString m_lastField; // upper case
    // The last search from the first row: its key and field (upper case), the
    // row it found (-1 for none) and the rows it ran over. A longer key that
    // begins with that key matches no row before the one found, so on the
    // same rows the next search starts there.
    struct Previous
    {
        QString key;
        QString field;
        int found = -1;
        orv::db::RowSource::Stamp rows{};
    } m_previous;
};

} // namespace orv::ctl
