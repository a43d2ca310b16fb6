// The language menu of the main window: Dansk, English, Norsk, Svensk and
// Deutsch. The window's texts are translated by the form localizer from the
// language file of the chosen language; handlers that show texts of their own
// choose them by the language index the next time they run.

#include "app/Unit1.h"

#include "platform/controls/dbgrid.h"
#include "platform/controls/dbnavigator.h"
#include "platform/controls/dialogs.h"
#include "platform/language/localization.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

QString orv::app::spoken(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

void orv::app::switchLanguage(TQLanguageSource &source, int index, QLabel *sproget, const QList<QAction *> &items)
{
    source.setActiveIndex(index);
    if (sproget)
        sproget->setText(source.languageName(index));
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction *item = items.at(i);
        if (!item)
            continue;
        if (i == index + 1)
            item->setCheckable(true);
        item->setChecked(i == index + 1);
    }
}

namespace {

// Makes a language active, names it in the hidden label and gives its menu
// item the check mark.
void chooseLanguage(TForm1 &form, int index)
{
    orv::app::switchLanguage(*form.QLanguageSource1, index, form.Sproget,
                             {form.Dansk, form.English, form.Norsk, form.Svensk, form.Deutsch});
}

} // namespace

void TForm1::DanskClick()
{
    handle("DanskClick", [this] { chooseLanguage(*this, -1); });
}

void TForm1::EnglishClick()
{
    handle("EnglishClick", [this] { chooseLanguage(*this, 0); });
}

void TForm1::NorskClick()
{
    handle("NorskClick", [this] { chooseLanguage(*this, 1); });
}

void TForm1::SvenskClick()
{
    handle("SvenskClick", [this] { chooseLanguage(*this, 2); });
}

void TForm1::DeutschClick()
{
    handle("DeutschClick", [this] { chooseLanguage(*this, 3); });
}

void TForm1::languageChanged()
{
    // Qt's own texts in the standard dialogs follow the language.
    static const char *const kQtLanguages[] = {"da", "en", "nb", "sv", "de"};
    const int index = QLanguageSource1->activeIndex();
    if (index >= -1 && index <= 3)
        orv::ctl::setStandardDialogLanguage(QString::fromLatin1(kQtLanguages[index + 1]));
    rethinkHotkeys();
    updateAccessibleNames();

    // The tool bar's buttons and the find button are named by their hints,
    // the buttons with captions by their captions.
    for (QToolButton *b : {static_cast<QToolButton *>(LandIndexBtn), static_cast<QToolButton *>(RegentIndexBtn),
                           static_cast<QToolButton *>(AarstalIndexBtn), static_cast<QToolButton *>(LegeringIndexBtn),
                           static_cast<QToolButton *>(LandBtn), static_cast<QToolButton *>(AarBtn),
                           static_cast<QToolButton *>(AlleBtn), static_cast<QToolButton *>(ToolButton6),
                           static_cast<QToolButton *>(ToolButton9), static_cast<QToolButton *>(SpeedButton10)})
        b->setAccessibleName(orv::app::spoken(b->toolTip()));
    for (QToolButton *b : {static_cast<QToolButton *>(SpeedButton1), static_cast<QToolButton *>(SpeedButton2),
                           static_cast<QToolButton *>(SpeedButton3), static_cast<QToolButton *>(SpeedButton4),
                           static_cast<QToolButton *>(SpeedButton5)})
        b->setAccessibleName(orv::app::spoken(b->text()));
    for (QWidget *w :
         {static_cast<QWidget *>(SpeedButton1), static_cast<QWidget *>(SpeedButton2),
          static_cast<QWidget *>(SpeedButton3), static_cast<QWidget *>(DBGrid1), static_cast<QWidget *>(DBGrid3)})
        w->setAccessibleDescription(w->toolTip());
    DBNavigator1->setAccessibleName(orv::app::spoken(GroupBox2->title()));
}
