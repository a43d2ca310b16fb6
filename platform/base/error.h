#pragma once

#include <QString>

#include <stdexcept>

namespace orv {

// An error that ends the handler that raised it and is shown to the user in
// the standard error box. `source` is the name of the cursor for errors of the
// database layer and empty for every other error.
class Error : public std::runtime_error
{
public:
    explicit Error(QString message, QString source = {})
        : std::runtime_error(message.toStdString())
        , m_message(std::move(message))
        , m_source(std::move(source))
    {
    }

    const QString &message() const { return m_message; }
    const QString &source() const { return m_source; }

    // The text of the error box: "Source: message." - the source and ": "
    // only when there is one, a full stop only when the message lacks one.
    QString displayText() const
    {
        QString text = m_source.isEmpty() ? m_message : m_source + QStringLiteral(": ") + m_message;
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        return text;
    }

private:
    QString m_message;
    QString m_source;
};

// Ends the handler that raised it without a word: the user chose to stop
// (for instance not to save a record after all), and what they did stays.
class Abort : public Error
{
public:
    Abort()
        : Error(QStringLiteral("Stopped"))
    {
    }
};

} // namespace orv
