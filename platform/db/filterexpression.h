#pragma once

#include <QString>

#include <optional>

namespace orv::db {

// A filter is one comparison: FieldName = 'value'. Inside the quotes a doubled
// apostrophe stands for one apostrophe.
struct FilterExpression
{
    QString field;
    QString value;
};

// Parses a filter text. Returns nothing when the text is not one comparison of
// that form. An empty or blank text is no filter at all (an empty field name).
std::optional<FilterExpression> parseFilter(const QString &text);

// Builds the filter text "Field = 'value'" with apostrophes in the value doubled,
// so that any value can be filtered on.
QString equalsFilter(const QString &field, const QString &value);

} // namespace orv::db
