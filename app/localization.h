#pragma once

#include <QObject>
#include <QStringList>

// The language source of the main window: the languages the program offers
// beside the Danish design texts, and which of them is active.
// Index -1 is Danish (no file); index i names entry i of the language list.
class TQLanguageSource : public QObject
{
    Q_OBJECT

public:
    explicit TQLanguageSource(QObject *parent = nullptr);

    // Entries "Name=File", entry i is language index i.
    QStringList Languages;

    int activeIndex() const { return m_activeIndex; }
    // Makes a language active. An index outside -1 .. count-1 fails with
    // "Index out of bounds (%d)" and changes nothing.
    void setActiveIndex(int index);

    QString languageName(int index) const; // "Dansk" for -1
    QString languageFile(int index) const; // empty for -1

signals:
    void activeIndexChanged(int previous, int index);

private:
    int m_activeIndex = -1;
};
