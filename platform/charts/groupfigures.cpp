/*
 * Builds and runs grouping queries on one table of an SQLite file, then turns the rows into the
 * figures a chart shows. runGroupQuery either lets SQLite GROUP BY a single counted column, or
 * scans the rows and merges equal values in a hash; both yield GroupRow values. shapeGroups takes
 * those rows, merges keys that are blank, orders the groups by size and keeps the top ones, and
 * gathers the rest into one group; it does the same for stacks. figuresAsText writes shaped
 * figures as tab-separated text, so the usual order of calls is runGroupQuery, then shapeGroups,
 * then a view or figuresAsText.
 */
#include "platform/charts/groupfigures.h"

#include "platform/base/error.h"
#include "platform/db/danishcollation.h"
#include "platform/db/sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>

namespace orv::charts {

namespace {

bool isBlank(const QString &text)
{
    // all_of is true on an empty range, so the empty text counts as blank just as spaces, tabs and
    // line breaks do.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

QString normalised(const QString &text)
{
    // Every blank text becomes the same null QString, so "", "  " and a NULL read as "" fall into
    // one group in shapeGroups.
    return isBlank(text) ? QString() : text;
}

// Biggest first, ties in Danish order of the label.
bool bigger(qint64 aValue, const QString &aLabel, qint64 bValue, const QString &bLabel)
{
    // Larger values come first: 5 sorts before 3.
    if (aValue != bValue)
        return aValue > bValue;
    // Equal values fall back to the label; equal labels give false both ways, so std::sort still
    // gets a strict weak ordering.
    return db::danishCompare(aLabel, bLabel) < 0;
}

// The columns a query groups by: its keys, then the stacked field.
QStringList groupedColumns(const GroupQuery &query)
{
    // The keys come first and the stack last, so the stack column sits at index keys.size();
    // runGroupQuery counts on this when it reads the row back.
    QStringList columns = query.keys;
    if (!query.stack.isEmpty())
        columns << query.stack;
    return columns;
}

// One column counted by rows is read from its index alone, by GROUP BY.
// More columns, or a sum, need the rows themselves: one pass over the table
// gathered in a hash costs less than SQLite's sort of every row, which
// spills to a file at a million coins.
bool gathersInHash(const GroupQuery &query)
{
    // Keys {"Land"} with no stack and no sum give false, so SQLite groups the rows itself; the
    // same key plus a stack gives two columns, so the rows are scanned.
    return groupedColumns(query).size() > 1 || !query.sum.isEmpty();
}

// The rows' values of the grouped columns (and the summed one), ungrouped.
QString scanSql(const GroupQuery &query)
{
    QStringList columns = groupedColumns(query);
    if (!query.sum.isEmpty())
        columns << query.sum;
    // The keys are SQL expressions and stay unquoted, while the table name is quoted. The where
    // text is appended as it is and must begin with its own space. The summed column comes last,
    // at the same index that groupSql gives its figure.
    return QStringLiteral("SELECT %1 FROM \"%2\"%3").arg(columns.join(QStringLiteral(", ")), query.table, query.where);
}

} // namespace

QString groupSql(const GroupQuery &query)
{
    // A group whose summed values are all NULL gets 0, because SUM over only NULLs yields NULL in
    // SQLite.
    const QString figure
        = query.sum.isEmpty() ? QStringLiteral("COUNT(*)") : QStringLiteral("COALESCE(SUM(%1), 0)").arg(query.sum);
    const QString list = groupedColumns(query).join(QStringLiteral(", "));
    // %1 appears twice, so the same columns are both selected and grouped by, and the figure lands
    // right after them.
    return QStringLiteral("SELECT %1, %2 FROM \"%3\"%4 GROUP BY %1").arg(list, figure, query.table, query.where);
}

QList<GroupRow> runGroupQuery(const GroupQuery &query)
{
    const QString shown = QDir::toNativeSeparators(query.file);
    // A missing file is reported with its native path before any open is tried.
    if (!QFileInfo(query.file).isFile())
        throw Error(QStringLiteral("Table does not exist. File: %1").arg(shown));
    const bool gather = gathersInHash(query);
    // A connection of its own, reading only, with the Danish collation.
    std::unique_ptr<db::Connection> conn;
    // The statement is built inside the try but used after it. Because it is declared after the
    // connection, it is destroyed first, so it is finalised before the connection closes.
    std::optional<db::Statement> stmt;
    try {
        conn = std::make_unique<db::Connection>(query.file, db::Connection::Access::ReadOnly);
        stmt.emplace(*conn, gather ? scanSql(query) : groupSql(query));
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot count the groups of %1: %2").arg(shown, e.message()));
    }
    // Binds take 1-based positions. Int and LongLong values are bound as integers; anything else,
    // doubles included, is bound through toString as text.
    for (int i = 0; i < query.binds.size(); ++i) {
        const QVariant &v = query.binds.at(i);
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            stmt->bindInt(i + 1, v.toLongLong());
        else
            stmt->bindText(i + 1, v.toString());
    }
    const int keyCount = int(query.keys.size());
    const bool stacked = !query.stack.isEmpty();
    // With two keys and a stack this is 3. In the scan it is the summed column; in the GROUP BY it
    // is COUNT or SUM.
    const int figureColumn = keyCount + (stacked ? 1 : 0);
    QList<GroupRow> rows;
    // Gathered rows: a group is told apart by the stored bytes of its values
    // (and NULL from the empty text), as GROUP BY tells them apart.
    QHash<QByteArray, qsizetype> index;
    // Declared outside the loop so that its buffer is reused for every row.
    QByteArray key;
    for (;;) {
        try {
            if (!stmt->step())
                break;
        } catch (const Error &e) {
            throw Error(QStringLiteral("Cannot read the groups of %1: %2").arg(shown, e.message()));
        }
        // A row counted by itself is 1; a NULL summed is 0.
        const qint64 figure = gather && query.sum.isEmpty() ? 1 : stmt->columnInt(figureColumn);
        if (gather) {
            key.resize(0); // keeps its room for the next row
            for (int c = 0; c < figureColumn; ++c) {
                const bool blank = stmt->columnIsNull(c);
                // A NULL gets no bytes; only its tag sets it apart from the empty text.
                const QByteArrayView bytes = blank ? QByteArrayView() : stmt->columnUtf8View(c);
                const int size = int(bytes.size());
                key.append(blank ? 'N' : 'T');
                // Each column is written as a tag, its length as raw int bytes, then its bytes.
                // The length keeps ("ab","c") apart from ("a","bc").
                key.append(reinterpret_cast<const char *>(&size), sizeof size);
                key.append(bytes);
            }
            if (const auto it = index.constFind(key); it != index.constEnd()) {
                // A repeated combination adds to the row where it first appeared, so rows keep the
                // order in which they were first seen.
                rows[*it].value += figure;
                continue;
            }
            // The stored index is the position the row is about to take in rows.
            index.insert(key, rows.size());
        }
        GroupRow row;
        row.keys.reserve(keyCount);
        for (int k = 0; k < keyCount; ++k)
            row.keys << stmt->columnText(k);
        if (stacked)
            row.stack = stmt->columnText(keyCount);
        row.value = figure;
        rows << std::move(row);
    }
    return rows;
}

double GroupedFigures::share(int group) const
{
    // A value of 25 out of a total of 200 gives 12.5. A total of 0 returns 0 instead of dividing
    // by zero.
    return total == 0 ? 0.0 : 100.0 * double(groups.at(group).value) / double(total);
}

GroupedFigures shapeGroups(const QList<GroupRow> &rows, const GroupShape &shape)
{
    // A supplied label function wins. Otherwise keys {"DK", ""} with blankLabel "(blank)" give "DK
    // – (blank)".
    auto label = [&](const QStringList &keys) {
        if (shape.label)
            return shape.label(keys);
        QStringList parts;
        for (const QString &k : keys)
            parts << (k.isEmpty() ? shape.blankLabel : k);
        return parts.join(QStringLiteral(" – "));
    };
    auto stackLabel = [&](const QString &stack) {
        if (shape.stackLabel)
            return shape.stackLabel(stack);
        return stack.isEmpty() ? shape.blankLabel : stack;
    };

    // Groups and stacks by their blank-merged values.
    QHash<QStringList, int> groupIndex;
    QList<Group> all;
    QHash<QString, int> stackIndex;
    QList<QPair<QString, qint64>> stacks; // value, total
    // Each row's value is kept per group and stack, so it can be put in the right place once the
    // places of groups and stacks are known.
    struct Cell
    {
        int group;
        int stack;
        qint64 value;
    };
    QList<Cell> cells;
    const bool stacked = shape.stacked;
    GroupedFigures out;
    for (const GroupRow &row : rows) {
        QStringList keys;
        keys.reserve(row.keys.size());
        for (const QString &k : row.keys)
            keys << normalised(k);
        auto it = groupIndex.constFind(keys);
        int g;
        if (it == groupIndex.constEnd()) {
            g = int(all.size());
            groupIndex.insert(keys, g);
            // The value starts at 0 and gets the row's figure just below.
            all.append(Group{label(keys), keys, 0, {}, false});
        } else {
            g = it.value();
        }
        all[g].value += row.value;
        // The total includes groups that are later gathered into the rest, so shares are taken of
        // everything.
        out.total += row.value;
        if (stacked) {
            const QString s = normalised(row.stack);
            auto sit = stackIndex.constFind(s);
            int si;
            if (sit == stackIndex.constEnd()) {
                si = int(stacks.size());
                stackIndex.insert(s, si);
                stacks.append({s, 0});
            } else {
                si = sit.value();
            }
            stacks[si].second += row.value;
            cells.append({g, si, row.value});
        }
    }
    // Counted after blank keys were merged, but before the cut to top.
    out.distinct = int(all.size());

    // The order of the groups, and which are shown.
    QList<int> order(all.size());
    // Indices are sorted instead of the groups themselves, so that the positions in all stay valid
    // for groupIndex and the cells.
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return bigger(all.at(a).value, all.at(a).label, all.at(b).value, all.at(b).label); });
    // A top of 0 or below still shows one group. With 40 groups and a top of 30, 30 are shown and
    // 10 are gathered.
    const int top = std::max(shape.top, 1);
    QList<int> shown = order.mid(0, top);
    const QList<int> gathered = order.mid(top);
    // Ordering by name only reorders the groups already chosen; which groups are shown is still
    // decided by size.
    if (shape.order == GroupOrder::ByName) {
        auto blank = [&](int g) {
            const QStringList &keys = all.at(g).keys;
            return std::all_of(keys.begin(), keys.end(), [](const QString &k) { return k.isEmpty(); });
        };
        std::sort(shown.begin(), shown.end(), [&](int a, int b) {
            // When exactly one of the two is blank, the other one comes first, so blank groups go
            // last.
            if (blank(a) != blank(b))
                return blank(b);
            // Numeric order compares the first key with toLongLong, so "9" comes before "10". Text
            // that is not a number reads as 0, and equal numbers fall back to the label.
            if (shape.numeric && !all.at(a).keys.isEmpty() && !all.at(b).keys.isEmpty()) {
                const qint64 x = all.at(a).keys.first().toLongLong();
                const qint64 y = all.at(b).keys.first().toLongLong();
                if (x != y)
                    return x < y;
            }
            return db::danishCompare(all.at(a).label, all.at(b).label) < 0;
        });
    }
    // Maps a group's index in all to its position in out.groups.
    QHash<int, int> shownAt; // group -> place among those shown; the rest at the end
    for (int i = 0; i < shown.size(); ++i) {
        shownAt.insert(shown.at(i), i);
        out.groups.append(all.at(shown.at(i)));
    }
    if (!gathered.isEmpty()) {
        // The rest has no keys and is flagged rest, and it always comes after the shown groups.
        Group rest{shape.restLabel, {}, 0, {}, true};
        for (int g : gathered)
            rest.value += all.at(g).value;
        out.groups.append(rest);
    }

    if (stacked) {
        QList<int> stackOrder(stacks.size());
        std::iota(stackOrder.begin(), stackOrder.end(), 0);
        // Stacks follow the same rule as groups: by total, and ties by the label that is shown.
        std::sort(stackOrder.begin(), stackOrder.end(), [&](int a, int b) {
            return bigger(stacks.at(a).second, stackLabel(stacks.at(a).first), stacks.at(b).second,
                          stackLabel(stacks.at(b).first));
        });
        const int topStacks = std::max(shape.topStacks, 1);
        // With 10 stacks and topStacks 8, places 0 to 7 get their own labels, and min(i, 8) sends
        // stacks 8 and 9 to place 8, the rest stack.
        const bool restStack = stackOrder.size() > topStacks;
        QHash<int, int> stackAt;
        for (int i = 0; i < stackOrder.size(); ++i) {
            const int place = std::min(i, topStacks);
            stackAt.insert(stackOrder.at(i), place);
            if (i < topStacks)
                out.stackLabels << stackLabel(stacks.at(stackOrder.at(i)).first);
        }
        if (restStack)
            out.stackLabels << shape.restLabel;
        out.restStack = restStack;
        for (Group &g : out.groups)
            g.stacks = QList<qint64>(out.stackLabels.size(), 0);
        // restGroup is -1 only when nothing was gathered; every group is then in shownAt, so -1 is
        // never used as an index.
        const int restGroup = gathered.isEmpty() ? -1 : int(out.groups.size()) - 1;
        for (const Cell &c : cells) {
            const int place = shownAt.value(c.group, restGroup);
            // Every stack index was put into stackAt above, so the lookup always finds a place.
            out.groups[place].stacks[stackAt.value(c.stack)] += c.value;
        }
    }
    return out;
}

QString figuresAsText(const GroupedFigures &figures, const QStringList &heading, const QLocale &locale)
{
    // The heading fields are joined with tabs and end in a line break.
    QString text = heading.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int i = 0; i < figures.groups.size(); ++i) {
        const Group &g = figures.groups.at(i);
        QString label = g.label;
        // Tabs and line breaks in a label become spaces, so each group stays on one line with
        // exactly three fields.
        label.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The figure is written as a plain number with no locale grouping, and the share in the
        // locale with one decimal: 12.5 becomes "12,5" in a Danish locale.
        text += label + QLatin1Char('\t') + QString::number(g.value) + QLatin1Char('\t')
                + locale.toString(figures.share(i), 'f', 1) + QLatin1Char('\n');
    }
    return text;
}

} // namespace orv::charts
