#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace orv::charts {

// What to count per group in one table of an SQLite file: the rows, or the sum
// of a column, for each distinct combination of the key expressions (and of
// the stack expression, when the groups are split further).
struct GroupQuery
{
    QString file; // the table file
    QString table;
    QStringList keys; // SQL expressions, e.g. "Land COLLATE DANISH"
    QString stack; // a second field split inside each group; empty for none
    QString sum; // the column summed; empty counts the rows
    QString where; // " WHERE ..." (with ? for the binds), or empty
    QVariantList binds;
};

// One row of GROUP BY: the key values (a blank key reads as the empty text),
// the stack value, and the figure.
struct GroupRow
{
    QStringList keys;
    QString stack;
    qint64 value = 0;
};

// The GROUP BY statement of a query. runGroupQuery runs it for one column
// counted by rows (read from that column's index alone); more columns, or a
// sum, it gathers from one pass over the rows instead.
QString groupSql(const GroupQuery &query);

// Runs the query on a connection of its own to the file (reading only, with
// the Danish collation), opened and closed here; throws orv::Error with
// SQLite's message.
QList<GroupRow> runGroupQuery(const GroupQuery &query);

// A group as shown: its label, its key values (empty for the group of the
// rest), its figure and, in a stacked chart, its figure per stack.
struct Group
{
    QString label;
    QStringList keys;
    qint64 value = 0;
    QList<qint64> stacks; // one per GroupedFigures::stackLabels
    bool rest = false; // the group that gathers the smaller ones
};

struct GroupedFigures
{
    QList<Group> groups;
    QStringList stackLabels; // the stacks of a stacked chart, in order
    bool restStack = false; // the last stack gathers the smaller ones
    qint64 total = 0;
    int distinct = 0; // groups before the rest was gathered

    // A group's share of the total in per cent (0 when the total is 0).
    double share(int group) const;
};

enum class GroupOrder { BySize, ByName };

// How the rows of GROUP BY become groups.
struct GroupShape
{
    GroupOrder order = GroupOrder::BySize;
    int top = 30; // groups shown; the others are gathered as one
    bool stacked = false; // the rows carry a stack value
    bool numeric = false; // ordered by name, the first keys are whole numbers, in their order
    int topStacks = 8; // stacks shown; the others are gathered as one
    QString restLabel; // the label of a gathered group or stack
    QString blankLabel; // the label of a blank value
    // The label of a group's keys, blank keys given as the empty text; by
    // default the keys joined by " – ", a blank one as blankLabel.
    std::function<QString(const QStringList &keys)> label;
    // The label of a stack value; by default the value, blank as blankLabel.
    std::function<QString(const QString &stack)> stackLabel;
};

// Merges rows whose keys differ only by being blank (empty, NULL, spaces),
// keeps the `top` biggest groups (biggest first, ties in Danish order of
// their labels, or all in Danish order of their labels; blank last) and gathers the rest
// as one group after them; likewise the stacks.
GroupedFigures shapeGroups(const QList<GroupRow> &rows, const GroupShape &shape);

// The figures as tab-separated text: a heading line, then group, figure and
// share with one decimal, one line each.
QString figuresAsText(const GroupedFigures &figures, const QStringList &heading, const QLocale &locale);

} // namespace orv::charts
