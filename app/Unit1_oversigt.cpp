// The "Oversigt" tab: every coin record in one grid, its sort orders and
// selections, and the jump from a line to its coin record.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/Unit1_design.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/incrementalsearch.h"
#include "platform/language/localization.h"

#include <QApplication>
#include <QLineEdit>

using namespace orv::app::design;
using orv::ctl::Align;

// Creates the tab's widgets with no data attached. bindOversigt must run afterwards, because that
// is where the grid and the incremental search get MontAllTable.
void TForm1::buildOversigt()
{
    QWidget *tab = TabSheet4;
    Panel14 = strip(tab, "Panel14", Align::Top, 21);
    Label10 = label(Panel14, "Label10", QStringLiteral("I alt:"), QPoint(714, 2));
    Label11 = label(Panel14, "Label11", QStringLiteral("0"), QPoint(746, 2));
    Panel13 = strip(tab, "Panel13", Align::Bottom, 26);

    DBGrid3 = place(new orv::ctl::DBGrid(tab), "DBGrid3");
    setAlign(DBGrid3, Align::Client);
    // Each entry is a field name, then a heading used where it differs from that name: "Aarstal"
    // is shown as "Årstal", and "Vaerdi1" is headed "Konserveringsgrad".
    DBGrid3->setColumns({
        {QStringLiteral("Land"), {}, -1},
        {QStringLiteral("Aarstal"), QStringLiteral("Årstal"), -1},
        {QStringLiteral("Regent"), {}, -1},
        {QStringLiteral("Legering"), {}, -1},
        {QStringLiteral("Jubilaeum"), QStringLiteral("Jubilæum"), -1},
        {QStringLiteral("Antal"), {}, -1},
        {QStringLiteral("Paalydende1"), QStringLiteral("Pålydende1"), -1},
        {QStringLiteral("Paalydende2"), QStringLiteral("Pålydende2"), -1},
        {QStringLiteral("Vaerdi1"), QStringLiteral("Konserveringsgrad"), -1},
    });
    DBGrid3->setToolTip(QStringLiteral("Dobbeltklik for redigering"));
    DBGrid3->setAccessibleDescription(DBGrid3->toolTip());
    // Stored as a lambda and read whenever the accessible names are refreshed, so the grid is
    // announced by its tab's current, translated text.
    m_accessibleNames.append({DBGrid3, [this] { return PageControl1->tabText(PageControl1->indexOf(TabSheet4)); }});

    // Has no cursor yet. bindOversigt attaches one, and FindChange sets the field and key before
    // each search.
    EasySearch1 = new orv::ctl::IncrementalSearch(this);
    EasySearch1->setObjectName(QStringLiteral("EasySearch1"));
}

void TForm1::bindOversigt()
{
    // The grid and the search share the MontAllTable cursor, so the row the search finds is the
    // row the grid shows.
    DBGrid3->setDataSource(m_dm->MontAllSource);
    EasySearch1->setCursor(&m_dm->MontAllTable);
}

// ---------------------------------------------------------------------------
// Sort orders

namespace {

enum Order { ByCountry, ByRegent, ByYear, ByAlloy };

// The search prompt of an order in a language (-1 Danish .. 3 German).
QString prompt(int language, int order)
{
    // Rows are the language index plus one, and columns follow Order. For example, language 0 with
    // ByYear gives row 1, column 2, "Find year". Rows 2 and 3 repeat the Danish texts.
    static const char *const texts[5][4] = {
        {"Find land", "Find regent", "Find årstal", "Find legering"},
        {"Find country", "Find regent", "Find year", "Find alloy"},
        {"Find land", "Find regent", "Find årstal", "Find legering"},
        {"Find land", "Find regent", "Find årstal", "Find legering"},
        {"Land finden", "Regent finden", "Jahreszahl finden", "Legierung finden"},
    };
    return QString::fromUtf8(texts[language + 1][order]);
}

} // namespace

// Shared by the four index buttons. It shows the tab, leaves only the pressed button checked,
// switches the MontAllTable index and empties the search box. It then sets the prompt and the
// field the search will use.
void TForm1::sortBy(orv::ctl::PictureToolButton *button, const QString &indexName, const QString &field, int order)
{
    setActivePage(TabSheet4);
    for (orv::ctl::PictureToolButton *b : {LandIndexBtn, RegentIndexBtn, AarstalIndexBtn, LegeringIndexBtn})
        b->setChecked(b == button);
    Find->setFocus();
    if (m_dm)
        m_dm->MontAllTable.setIndexName(indexName);
    Find->setText(QString());
    const int language = QLanguageSource1->activeIndex();
    // With an index outside -1..3, the prompt, search field and accessible names stay as they
    // were, although the checks, index and search text have already changed.
    if (language < -1 || language > 3)
        return;
    Label6->setText(prompt(language, order));
    // SoegLabel's text is the field name FindChange passes to the search, so it must be a
    // MontAllTable field such as "Land", not a caption.
    SoegLabel->setText(field);
    updateAccessibleNames();
}

void TForm1::LandIndexBtnClick()
{
    handle("LandIndexBtnClick",
           [this] { sortBy(LandIndexBtn, QStringLiteral("IndexLand"), QStringLiteral("Land"), ByCountry); });
}

void TForm1::RegentIndexBtnClick()
{
    handle("RegentIndexBtnClick",
           [this] { sortBy(RegentIndexBtn, QStringLiteral("IndexRegent"), QStringLiteral("Regent"), ByRegent); });
}

void TForm1::AarstalIndexBtnClick()
{
    handle("AarstalIndexBtnClick",
           [this] { sortBy(AarstalIndexBtn, QStringLiteral("IndexAar"), QStringLiteral("Aarstal"), ByYear); });
}

void TForm1::LegeringIndexBtnClick()
{
    handle("LegeringIndexBtnClick",
           [this] { sortBy(LegeringIndexBtn, QStringLiteral("IndexLeger"), QStringLiteral("Legering"), ByAlloy); });
}

// ---------------------------------------------------------------------------
// Selections

void TForm1::selectBy(const QString &field, const QString &value)
{
    // Replaces any earlier filter, so at most one selection is active at a time. Callers check
    // m_dm before calling.
    m_dm->MontAllTable.setFilter(orv::db::equalsFilter(field, value));
    m_dm->MontAllTable.setFiltered(true);
}

void TForm1::LandBtnClick()
{
    handle("LandBtnClick", [this] {
        setActivePage(TabSheet4);
        if (!m_dm)
            return;
        // The country comes from the current LandTable record, so the grid lists the coins of the
        // country shown in the record tab's header.
        selectBy(QStringLiteral("Land"), m_dm->LandTable.fieldText(QStringLiteral("Land")));
        LandBtn->setChecked(true);
        AarBtn->setChecked(false);
        AlleBtn->setChecked(false);
        refreshCount();
    });
}

void TForm1::AarBtnClick()
{
    handle("AarBtnClick", [this] {
        setActivePage(TabSheet4);
        if (!m_dm)
            return;
        selectBy(QStringLiteral("Aarstal"), m_dm->MontTable.fieldText(QStringLiteral("Aarstal")));
        LandBtn->setChecked(false);
        AarBtn->setChecked(true);
        AlleBtn->setChecked(false);
        refreshCount();
    });
}

void TForm1::AlleBtnClick()
{
    handle("AlleBtnClick", [this] {
        setActivePage(TabSheet4);
        if (!m_dm)
            return;
        m_dm->MontAllTable.setFiltered(false);
        LandBtn->setChecked(false);
        AarBtn->setChecked(false);
        AlleBtn->setChecked(true);
        refreshCount();
    });
}

void TForm1::Regent2Click()
{
    handle("Regent2Click", [this] {
        if (!m_dm)
            return;
        selectBy(QStringLiteral("Regent"), m_dm->MontTable.fieldText(QStringLiteral("Regent")));
        // These selections have no button of their own, so all three selection buttons are
        // unchecked. Unlike the button handlers, they neither switch tabs nor refresh the count.
        for (orv::ctl::PictureToolButton *b : {LandBtn, AarBtn, AlleBtn})
            b->setChecked(false);
    });
}

void TForm1::Legering2Click()
{
    handle("Legering2Click", [this] {
        if (!m_dm)
            return;
        selectBy(QStringLiteral("Legering"), m_dm->MontTable.fieldText(QStringLiteral("Legering")));
        for (orv::ctl::PictureToolButton *b : {LandBtn, AarBtn, AlleBtn})
            b->setChecked(false);
    });
}

void TForm1::Jubi1Click()
{
    handle("Jubi1Click", [this] {
        if (!m_dm)
            return;
        selectBy(QStringLiteral("Jubilaeum"), m_dm->MontTable.fieldText(QStringLiteral("Jubilaeum")));
        for (orv::ctl::PictureToolButton *b : {LandBtn, AarBtn, AlleBtn})
            b->setChecked(false);
    });
}

// ---------------------------------------------------------------------------
// The search row's focus and the jump to a coin record

void TForm1::FindEnter()
{
    // Entering the search box from any tab brings the overview forward, since a search moves the
    // grid's cursor.
    handle("FindEnter", [this] { setActivePage(TabSheet4); });
}

void TForm1::DBGrid3DblClick()
{
    handle("DBGrid3DblClick", [this] {
        if (!m_dm)
            return;
        // The clicked coin itself, by its running number, also when it belongs
        // to another country than the current one: the country follows first.
        const qint64 regnr = m_dm->MontAllTable.fieldInt(QStringLiteral("Regnr"));
        const QString land = m_dm->MontAllTable.fieldText(QStringLiteral("Land"));
        // With a running number of 0, neither table is moved; the record tab is still shown.
        if (regnr != 0) {
            if (m_dm->LandTable.fieldText(QStringLiteral("Land")) != land)
                m_dm->LandTable.locate(QStringLiteral("Land"), {land});
            m_dm->MontTable.locate(QStringLiteral("Regnr"), {QString::number(regnr)});
        }
        setActivePage(TabSheet2);
    });
}

// ---------------------------------------------------------------------------
// Incremental search

void TForm1::runSearch(const std::function<void()> &search)
{
    // Scope guard: the constructor shows the wait cursor and stops the grid repainting, and the
    // destructor undoes both when runSearch returns or the search throws.
    struct Busy
    {
        QWidget *grid;
        Busy(QWidget *g)
            : grid(g)
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            grid->setUpdatesEnabled(false);
        }
        ~Busy()
        {
            grid->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } busy(DBGrid3);
    search();
}

void TForm1::FindChange()
{
    handle("FindChange", [this] {
        const QString text = Find->text();
        // Blank text leaves the grid where it is instead of searching.
        if (orv::ctl::isBlankSearchText(text))
            return;
        // The field is set on every change because it follows the order last chosen in sortBy.
        EasySearch1->SearchField = SoegLabel->text();
        EasySearch1->SearchKey = text;
        runSearch([this] { EasySearch1->search(); });
    });
}

void TForm1::SpeedButton10Click()
{
    handle("SpeedButton10Click", [this] { runSearch([this] { EasySearch1->findNext(); }); });
}
