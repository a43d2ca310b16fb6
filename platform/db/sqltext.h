#pragma once

#include <QString>
#include <QVariant>

// Small helpers the table cursor's parts share for writing SQL and reading values.
namespace orv::db::sqltext {

inline QString quoteIdent(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

inline bool isBlank(const QVariant &v)
{
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())
           || (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty());
}

inline QString variantText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// The COLLATE clause of an index column, so that a query orders as the index.
inline QString collation(const QString &name)
{
    if (name.isEmpty() || name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral(" COLLATE ") + name;
}

} // namespace orv::db::sqltext
