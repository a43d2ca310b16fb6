// The menus that the pictures of the help pages show, and the texts that the
// pages must name, read from the program's own main window in each language.
//
// For every language it prints, in UTF-8, one line per menu of a picture:
//
//   menu-functions.png: Funktioner | Sprog/Language/Sprache | ...   the menu bar
//   menu-functions.png: Funktioner > &Udskrivning ▸ | &Dataplacering | - | ...
//
// with the items as the program holds them (their accelerator marks, "-"
// for a separator, "▸" after a submenu, "✓" before a checked item), and one
// line per text that the language's page names:
//
//   named: Importér…
//
// tools/helpshots.sh keeps the menu lines beside the pictures it takes
// (resources/Help/<folder>/img/menus.txt); check_helppages compares them
// with this program's output and checks that each page names its texts.
//
//   orvinta-helpmenus LANGUAGE_FOLDER [HELP_FOLDER_NAME]
//
// LANGUAGE_FOLDER holds English.lng, Norsk.lng, Svensk.lng and Deutsch.lng.
// With a help folder's name (Dansk, Engelsk, Norsk, Svensk or Tysk) only that
// language is printed; otherwise each language after a line "[<folder>]".

#include "app/Unit1.h"
#include "app/startup.h"
#include "platform/controls/basicwidgets.h"
#include "platform/language/localization.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

struct Language
{
    const char *folder; // the help folder
    int index; // the language index
};

const Language kLanguages[] = {{"Dansk", -1}, {"Engelsk", 0}, {"Norsk", 1}, {"Svensk", 2}, {"Tysk", 3}};

// An item as a picture shows it.
QString shown(const QAction *action)
{
    if (action->isSeparator())
        return QStringLiteral("-");
    QString text = action->text();
    if (action->isCheckable() && action->isChecked())
        text.prepend(QStringLiteral("✓ "));
    if (action->menu())
        text += QStringLiteral(" ▸");
    return text;
}

QString items(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions()) {
        if (a->isVisible())
            out << shown(a);
    }
    return out.join(QStringLiteral(" | "));
}

// A text as the reader sees it: without the accelerator marks.
QString readable(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

void describe(TForm1 &form, QTextStream &out)
{
    QStringList bar;
    for (const QAction *a : form.MainMenu1->actions())
        bar << a->text();
    const QString barLine = bar.join(QStringLiteral(" | "));

    // Each picture: the menu bar, the menu opened, and the submenu opened in it.
    const struct
    {
        const char *picture;
        QList<const QMenu *> menus;
    } pictures[] = {
        {"menu-functions.png", {form.Filer1, form.Udskrivning1}},
        {"menu-language.png", {form.Sprog1}},
        {"menu-selection.png", {form.Selektering1}},
        {"menu-help.png", {form.Hjlp1}},
    };
    for (const auto &p : pictures) {
        const QString picture = QString::fromLatin1(p.picture);
        out << picture << ": " << barLine << '\n';
        for (const QMenu *m : p.menus)
            out << picture << ": " << m->title() << " > " << items(m) << '\n';
    }

    // The page names every command of "Funktioner" (the menu where commands
    // are added) and the choices of the picture file dialog.
    QStringList named;
    const std::function<void(const QMenu *)> commands = [&](const QMenu *menu) {
        for (const QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            if (a->menu())
                commands(a->menu());
            named << readable(a->text());
        }
    };
    commands(form.Filer1);
    for (const QString &filter : form.OpenDialog1->dialogFilter().split(QStringLiteral(";;"))) {
        // "Alle billeder (*.bmp *.png …)" is named without its long list.
        const QString name = filter.section(QStringLiteral(" ("), 0, 0);
        named << (filter.count(QLatin1Char('*')) == 1 ? filter : name);
    }
    for (const QString &n : std::as_const(named))
        out << "named: " << n << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fputs("usage: orvinta-helpmenus LANGUAGE_FOLDER [Dansk|Engelsk|Norsk|Svensk|Tysk]\n", stderr);
        return 2;
    }
    const QString languageFolder = QFileInfo(args.at(1)).absoluteFilePath();
    const QString only = args.size() == 3 ? args.at(2) : QString();
    orv::app::setUpApplication();
    // The language source reads its files from the working folder, as the
    // program does in its program folder.
    if (!QDir::setCurrent(languageFolder)) {
        std::fprintf(stderr, "orvinta-helpmenus: no folder %s\n", qPrintable(languageFolder));
        return 2;
    }

    QString text;
    QTextStream out(&text);
    bool found = false;
    try {
        TForm1 form;
        for (const Language &language : kLanguages) {
            const QString folder = QString::fromLatin1(language.folder);
            if (!only.isEmpty() && only != folder)
                continue;
            found = true;
            orv::app::switchLanguage(*form.QLanguageSource1, language.index, form.Sproget,
                                     {form.Dansk, form.English, form.Norsk, form.Svensk, form.Deutsch});
            if (form.QLanguageSource1->activeIndex() != language.index) {
                std::fprintf(stderr, "orvinta-helpmenus: the language %s was not applied\n", language.folder);
                return 1;
            }
            if (only.isEmpty())
                out << '[' << folder << "]\n";
            describe(form, out);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvinta-helpmenus: %s\n", e.what());
        return 1;
    }
    if (!found) {
        std::fprintf(stderr, "orvinta-helpmenus: no language %s\n", qPrintable(only));
        return 2;
    }
    out.flush();
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}
