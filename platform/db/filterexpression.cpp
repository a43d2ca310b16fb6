/*
 * Reads and writes single-comparison filter texts: parseFilter scans a field name, an equals sign
 * and a quoted value by hand and refuses anything else, and equalsFilter builds text that
 * parseFilter reads back.
 */
#include "platform/db/filterexpression.h"

namespace orv::db {

std::optional<FilterExpression> parseFilter(const QString &text)
{
    const QString s = text.trimmed();
    // This differs from nullopt: an empty field name means no filter, while nullopt means text
    // that cannot be read.
    if (s.isEmpty())
        return FilterExpression{};

    qsizetype i = 0;
    const qsizetype n = s.size();
    auto skipSpace = [&] {
        while (i < n && s.at(i).isSpace())
            ++i;
    };

    // Field name: letters, digits and underscores, not starting with a digit.
    const qsizetype nameStart = i;
    // isLetterOrNumber accepts any Unicode letter or digit, not only ASCII ones.
    while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_')))
        ++i;
    if (i == nameStart || s.at(nameStart).isDigit())
        return std::nullopt;
    FilterExpression expr;
    expr.field = s.mid(nameStart, i - nameStart);

    skipSpace();
    if (i >= n || s.at(i) != QLatin1Char('='))
        return std::nullopt;
    ++i;
    skipSpace();
    if (i >= n || s.at(i) != QLatin1Char('\''))
        return std::nullopt;
    ++i;

    bool closed = false;
    while (i < n) {
        const QChar c = s.at(i++);
        if (c == QLatin1Char('\'')) {
            // A doubled apostrophe adds one apostrophe and scanning goes on, so 'd''Ivoire' yields
            // d'Ivoire.
            if (i < n && s.at(i) == QLatin1Char('\'')) {
                expr.value += c;
                ++i;
                continue;
            }
            closed = true;
            break;
        }
        expr.value += c;
    }
    // A missing closing quote, or any text after it such as "a = 'x' y", makes the whole filter
    // unreadable.
    if (!closed)
        return std::nullopt;
    skipSpace();
    if (i != n)
        return std::nullopt;
    return expr;
}

QString equalsFilter(const QString &field, const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return field + QStringLiteral(" = '") + quoted + QLatin1Char('\'');
}

} // namespace orv::db
