// The "Diverse" tab: the country notes strip at the top, and the regent and
// alloy lists with their navigators.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/Unit1_design.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dbmemo.h"
#include "platform/controls/dbnavigator.h"
#include "platform/controls/dbtext.h"

#include <QGroupBox>

using namespace orv::app::design;
using orv::ctl::Align;
using orv::ctl::DBNavigator;

namespace {

QStringList listHints()
{
    return {QStringLiteral("Første"), QStringLiteral("Forrige"), QStringLiteral("Næste"),
            QStringLiteral("Sidste"), QStringLiteral("Ny"),      QStringLiteral("Slet"),
            QStringLiteral("Ret"),    QStringLiteral("Gem"),     QStringLiteral("Fortryd")};
}

QFont headingFont()
{
    return designFont(QStringLiteral("Times New Roman"), 10, true);
}

} // namespace

// Builds the tab inside TabSheet5, so that sheet must exist first; every control gets its design
// name through place(), which the language files and the resizer rely on.
void TForm1::buildDiverse()
{
    QWidget *tab = TabSheet5;

    // The country notes: headings, the notes, and Ret, Gem, Fortryd.
    GroupBox3 = place(new QGroupBox(tab), "GroupBox3", QRect(0, 0, 1000, 112));
    setAlign(GroupBox3, Align::Top);
    // The bottom strip is made before the left and right strips, and the client panel Panel3 after
    // all three, so Panel3 takes the area they leave inside GroupBox3.
    Panel11 = strip(GroupBox3, "Panel11", Align::Bottom, 9);
    Panel10 = strip(GroupBox3, "Panel10", Align::Left, 129);
    Label16 = label(Panel10, "Label16", QStringLiteral("Bemærkninger"), QPoint(8, 3), QSize(94, 15));
    Label21 = label(Panel10, "Label21", QStringLiteral("til mønter fra"), QPoint(8, 29), QSize(82, 15));
    DBText7 = place(new orv::ctl::DBText(Panel10), "DBText7", QRect(8, 58, 40, 15));
    // The casts give the three differently typed controls one element type, so they fit in one
    // initializer list.
    for (QWidget *w :
         {static_cast<QWidget *>(Label16), static_cast<QWidget *>(Label21), static_cast<QWidget *>(DBText7)}) {
        w->setFont(headingFont());
        setTextColour(w, Navy);
    }
    // Refitted after the heading font is set, so the labels take the size of the larger bold text
    // rather than their design sizes.
    Label16->fitToText();
    Label21->fitToText();
    // Auto-sizing lets the country name shown from the data grow or shrink the text with each
    // country.
    DBText7->setAutoSize(true);

    Panel9 = strip(GroupBox3, "Panel9", Align::Right, 105);
    // Each of these navigators shows one button. Its accessible name is the hint at that button's
    // own index in listHints(), so a screen reader names the navigator by its single action.
    auto single = [this](const char *name, const QRect &bounds, DBNavigator::Button button) {
        auto *n = place(new DBNavigator(Panel9), name, bounds);
        n->setVisibleButtons({button});
        n->setHints(listHints());
        n->setAccessibleName(listHints().at(int(button)));
        return n;
    };
    DBNavigator4 = single("DBNavigator4", QRect(16, 6, 73, 23), DBNavigator::Edit);
    DBNavigator5 = single("DBNavigator5", QRect(16, 32, 73, 23), DBNavigator::Post);
    DBNavigator6 = single("DBNavigator6", QRect(17, 58, 72, 23), DBNavigator::Cancel);

    // The extent of 0 is given only to satisfy strip(); a client-aligned panel fills what is left
    // of GroupBox3.
    Panel3 = strip(GroupBox3, "Panel3", Align::Client, 0, orv::ctl::BevelPanel::Bevel::Lowered);
    Panel3->setBevelWidth(3);
    Panel3->setSingleBorder(true);
    DBMemo3 = place(new orv::ctl::DBMemo(Panel3), "DBMemo3");
    setAlign(DBMemo3, Align::Client);
    // The notes always keep room for their scroll bar. Wanting tabs makes the Tab key type a tab
    // into the notes instead of moving the focus.
    DBMemo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo3->setWantTabs(true);
    setBaseColour(DBMemo3, White);
    setTextColour(DBMemo3, Black);

    // The headings of the two lists.
    Panel4 = strip(tab, "Panel4", Align::Top, 19);
    Label17 = label(Panel4, "Label17", QStringLiteral("Redigering af regenter"), QPoint(10, 2), QSize(133, 15));
    Label18 = label(Panel4, "Label18", QStringLiteral("Redigering af legeringer") + QString(18, QLatin1Char(' ')),
                    QPoint(459, 0), QSize(191, 15));
    for (orv::ctl::AutoSizeLabel *l : {Label17, Label18}) {
        l->setFont(headingFont());
        setTextColour(l, Navy);
    }

    DBGrid4 = place(new orv::ctl::DBGrid(tab), "DBGrid4", QRect(0, 131, 425, 437));
    DBGrid4->setColumns({{QStringLiteral("Land"), QStringLiteral("Land"), 180},
                         {QStringLiteral("Regent"), QStringLiteral("Regent"), 210}});
    DBGrid5 = place(new orv::ctl::DBGrid(tab), "DBGrid5", QRect(458, 131, 192, 437));
    DBGrid5->setColumns({{QStringLiteral("Legering"), QStringLiteral("Legering"), -1}});

    // The strips at the bottom, the lowest first.
    Panel8 = strip(tab, "Panel8", Align::Bottom, 3);
    Panel12 = strip(tab, "Panel12", Align::Bottom, 26);
    Panel5 = strip(tab, "Panel5", Align::Bottom, 22);
    // The list navigators offer insert, delete, edit, post and cancel, but no moving between rows;
    // the grid above each one does that.
    auto listNavigator = [this](const char *name, const QRect &bounds) {
        auto *n = place(new DBNavigator(Panel5), name, bounds);
        n->setVisibleButtons(
            {DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel});
        n->setHints(listHints());
        return n;
    };
    DBNavigator2 = listNavigator("DBNavigator2", QRect(0, 0, 425, 22));
    DBNavigator3 = listNavigator("DBNavigator3", QRect(458, 0, 190, 22));
    DBNavigator3->setToolTip(QStringLiteral("Ret"));
    // Each navigator stands right under its grid, whatever the tab's height.
    orv::ctl::setBottomAnchor(DBGrid4, Panel5);
    orv::ctl::setBottomAnchor(DBGrid5, Panel5);

    // The lambdas read each label's caption when called, not now, so updateAccessibleNames picks
    // up the captions of a new language. Each grid and its navigator share their list's heading.
    m_accessibleNames.append({DBMemo3, [this] { return Label16->text(); }});
    m_accessibleNames.append({DBGrid4, [this] { return Label17->text(); }});
    m_accessibleNames.append({DBNavigator2, [this] { return Label17->text(); }});
    m_accessibleNames.append({DBGrid5, [this] { return Label18->text(); }});
    m_accessibleNames.append({DBNavigator3, [this] { return Label18->text(); }});
}

// Needs m_dm set and buildDiverse already run. Each navigator shares its grid's source, so it acts
// on the row the grid shows as current.
void TForm1::bindDiverse()
{
    DBText7->setDataSource(m_dm->LandSource);
    DBText7->setDataField(QStringLiteral("Land"));
    DBMemo3->setDataSource(m_dm->LandSource);
    DBMemo3->setDataField(QStringLiteral("Notater"));
    // The three single-button navigators edit, post and cancel the notes of the country current in
    // LandSource, the same row DBText7 and DBMemo3 show.
    for (DBNavigator *n : {DBNavigator4, DBNavigator5, DBNavigator6})
        n->setDataSource(m_dm->LandSource);
    DBGrid4->setDataSource(m_dm->RegentSource);
    DBGrid5->setDataSource(m_dm->LegeringSource);
    DBNavigator2->setDataSource(m_dm->RegentSource);
    DBNavigator3->setDataSource(m_dm->LegeringSource);
}
