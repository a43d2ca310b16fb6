// The "Lande" tab: the product title, the country list and the small form
// that adds, deletes and saves a country.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/Unit1_design.h"
#include "app/artwork.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/shadowlabel.h"

#include <QGroupBox>
#include <QHeaderView>

using namespace orv::app::design;
using orv::ctl::Align;

// Builds every widget of TabSheet1: the shadowed title, the country group box with its three edit
// boxes and three buttons, the bordered panel holding the country grid, two hidden buttons and a
// hidden label. bindLande dereferences DBEdit1, DBEdit3, DBEdit6 and DBGrid1, so this must run
// before it.
void TForm1::buildLande()
{
    QWidget *tab = TabSheet1;

    RxLabel1 = place(new orv::ctl::ShadowLabel(QStringLiteral("Orvinta"), tab), "RxLabel1", QRect(100, 228, 561, 73));
    RxLabel1->setFont(designFont(QStringLiteral("Times New Roman"), 48, true));
    RxLabel1->setAlignment(Qt::AlignCenter);
    RxLabel1->setShadowSize(2);
    setTextColour(RxLabel1, Navy);

    GroupBox1 = place(new QGroupBox(QStringLiteral("Lande og Stater"), tab), "GroupBox1", QRect(752, 441, 193, 137));
    setTextColour(GroupBox1, Black);
    DBEdit1 = place(new orv::ctl::DBEdit(GroupBox1), "DBEdit1", QRect(8, 21, 177, 24));
    Label4 = label(GroupBox1, "Label4", QStringLiteral("Møntenheder"), QPoint(8, 48), QSize(79, 16));
    DBEdit3 = place(new orv::ctl::DBEdit(GroupBox1), "DBEdit3", QRect(8, 67, 73, 24));
    DBEdit6 = place(new orv::ctl::DBEdit(GroupBox1), "DBEdit6", QRect(112, 67, 73, 24));
    for (QWidget *w : {DBEdit1, DBEdit3, DBEdit6}) {
        setBaseColour(w, White);
        setTextColour(w, Black);
    }
    setTextColour(Label4, Black);
    Label4->setBuddy(DBEdit3);
    // Tab moves from the country name to the first unit and then to the second, matching their
    // left-to-right, top-to-bottom places in the box.
    QWidget::setTabOrder(DBEdit1, DBEdit3);
    QWidget::setTabOrder(DBEdit3, DBEdit6);

    // Makes a flat speed button with an artwork glyph. The hint serves as both tooltip and
    // accessible description, and the caption as accessible name, so mouse and screen-reader users
    // get the same words.
    auto glyphButton = [](QWidget *parent, const char *name, const QString &caption, const QString &hint,
                          const QString &glyph, const QRect &bounds) {
        auto *b = place(new orv::ctl::SpeedButton(caption, parent), name, bounds);
        b->setFlat(true);
        b->setGlyph(orv::app::artwork(glyph));
        b->setToolTip(hint);
        b->setAccessibleName(caption);
        b->setAccessibleDescription(hint);
        setTextColour(b, Black);
        return b;
    };
    SpeedButton1 = glyphButton(GroupBox1, "SpeedButton1", QStringLiteral("Nyt"), QStringLiteral("Indsæt et nyt land"),
                               QStringLiteral("sun"), QRect(8, 100, 49, 25));
    SpeedButton2 = glyphButton(GroupBox1, "SpeedButton2", QStringLiteral("Slet"),
                               QStringLiteral("Klik 1 gang i lande boxen til højre og klik her for at slette landet"),
                               QStringLiteral("handpencil"), QRect(64, 100, 57, 25));
    SpeedButton3 = glyphButton(GroupBox1, "SpeedButton3", QStringLiteral("Gem"),
                               QStringLiteral("Gem det indtastede land og møntenheder"), QStringLiteral("handpencil"),
                               QRect(128, 100, 57, 25));

    // The grid fills the whole bevelled panel through Align::Client, so it follows any change in
    // the panel's size.
    Panel2 = place(new orv::ctl::BevelPanel(tab), "Panel2", QRect(751, 23, 190, 403));
    Panel2->setBevelWidth(4);
    Panel2->setBorderWidth(3);
    Panel2->setSingleBorder(true);
    DBGrid1 = place(new orv::ctl::DBGrid(Panel2), "DBGrid1");
    setAlign(DBGrid1, Align::Client);
    // The grid only browses: a country is typed in the boxes above and stored with the buttons.
    DBGrid1->setReadOnly(true);
    DBGrid1->setFont(designFont(QStringLiteral("Arial"), 9));
    DBGrid1->horizontalHeader()->setFont(designFont(QStringLiteral("Arial"), 10));
    DBGrid1->setColumns({{QStringLiteral("Land"), QStringLiteral("Land"), 134}});
    DBGrid1->setToolTip(QStringLiteral("Dobbeltklik = Registrering - Klik og Enter = Se antal"));
    DBGrid1->setAccessibleDescription(DBGrid1->toolTip());
    // The name is computed from the group box title each time it is asked for, so it follows a
    // changed title without being set again.
    m_accessibleNames.append({DBGrid1, [this] { return GroupBox1->title(); }});

    // Makes a flat, glyphless button whose tooltip and accessible name are its caption, hidden
    // from the start.
    auto hiddenButton = [](QWidget *parent, const char *name, const QString &caption, const QRect &bounds) {
        auto *b = place(new orv::ctl::SpeedButton(caption, parent), name, bounds);
        b->setFlat(true);
        b->setToolTip(caption);
        b->setAccessibleName(caption);
        b->hide();
        return b;
    };
    SpeedButton4 = hiddenButton(tab, "SpeedButton4", QStringLiteral("Hjælp"), QRect(30, 505, 97, 32));
    SpeedButton5 = hiddenButton(tab, "SpeedButton5", QStringLiteral("Information"), QRect(30, 553, 97, 32));

    Sproget = label(tab, "Sproget", QStringLiteral("Dansk"), QPoint(185, 375), QSize(48, 16));
    Sproget->hide();

    // What a screen reader says for the boxes: the caption beside them.
    m_accessibleNames.append({DBEdit1, [this] { return GroupBox1->title(); }});
    // Both unit boxes share the one caption "Møntenheder", so " 1" and " 2" keep their spoken
    // names apart.
    m_accessibleNames.append({DBEdit3, [this] { return Label4->text() + QStringLiteral(" 1"); }});
    m_accessibleNames.append({DBEdit6, [this] { return Label4->text() + QStringLiteral(" 2"); }});
}

// Ties the three boxes and the grid to the same source, LandSource, so they all show one current
// country row with its fields Land, Enhed1 and Enhed2. m_dm must already be set, and buildLande
// must have run.
void TForm1::bindLande()
{
    DBEdit1->setDataSource(m_dm->LandSource);
    DBEdit1->setDataField(QStringLiteral("Land"));
    DBEdit3->setDataSource(m_dm->LandSource);
    DBEdit3->setDataField(QStringLiteral("Enhed1"));
    DBEdit6->setDataSource(m_dm->LandSource);
    DBEdit6->setDataField(QStringLiteral("Enhed2"));
    DBGrid1->setDataSource(m_dm->LandSource);
}

// Starts a new row in LandTable and puts the cursor in the name box. The row is only stored by
// "Gem" (post). Without a data module nothing happens.
void TForm1::SpeedButton1Click()
{
    handle("SpeedButton1Click", [this] {
        if (!m_dm)
            return;
        m_dm->LandTable.insert();
        DBEdit1->setFocus();
    });
}

// Removes the current row of LandTable, which is why the hint asks for a click in the country list
// first.
void TForm1::SpeedButton2Click()
{
    handle("SpeedButton2Click", [this] {
        if (m_dm)
            m_dm->LandTable.remove();
    });
}

// Stores the row being inserted or edited in LandTable.
void TForm1::SpeedButton3Click()
{
    handle("SpeedButton3Click", [this] {
        if (m_dm)
            m_dm->LandTable.post();
    });
}

void TForm1::DBGrid1DblClick()
{
    handle("DBGrid1DblClick", [this] {
        // The coin records of the country double-clicked, with its regents.
        setActivePage(TabSheet2);
        DBEdit4->setFocus();
        // The page switch and focus above happen even without a data module. Only the filter needs
        // one.
        if (!m_dm)
            return;
        // Shows only the regents of the current country: if the current row's Land is "Danmark",
        // RegentTable keeps the rows whose Land equals "Danmark".
        m_dm->RegentTable.setFilter(
            orv::db::equalsFilter(QStringLiteral("Land"), m_dm->LandTable.fieldText(QStringLiteral("Land"))));
        m_dm->RegentTable.setFiltered(true);
    });
}
