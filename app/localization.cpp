#include "localization.h"

#include "error.h"

TQLanguageSource::TQLanguageSource(QObject *parent)
    : QObject(parent)
    , Languages{QStringLiteral("English=English.lng"), QStringLiteral("Norsk=Norsk.lng"),
                QStringLiteral("Svensk=Svensk.lng"), QStringLiteral("Deutsch=Deutsch.lng")}
{
}

void TQLanguageSource::setActiveIndex(int index)
{
    if (index < -1 || index >= Languages.size())
        throw orv::Error(QStringLiteral("Index out of bounds (%1)").arg(index));
    if (index == m_activeIndex)
        return;
    const int previous = m_activeIndex;
    m_activeIndex = index;
    emit activeIndexChanged(previous, index);
}

QString TQLanguageSource::languageName(int index) const
{
    if (index < 0 || index >= Languages.size())
        return QStringLiteral("Dansk");
    return Languages.at(index).section(QLatin1Char('='), 0, 0);
}

QString TQLanguageSource::languageFile(int index) const
{
    if (index < 0 || index >= Languages.size())
        return {};
    return Languages.at(index).section(QLatin1Char('='), 1);
}
