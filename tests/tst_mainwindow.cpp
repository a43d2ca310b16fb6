// The main window's design: every component of the design tables with its
// kind, parent, caption, hint, bounds at 1024 x 768 and binding; fonts,
// colours, visibility at start, keyboard order, menus, tool bar, pictures,
// accessible names, and which handler each control runs.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/about.h"
#include "app/artwork.h"
#include "app/resizer.h"
#include "app/startup.h"
#include "platform/controls/alignment.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/datasource.h"
#include "platform/controls/dbcheckbox.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dbimage.h"
#include "platform/controls/dblookupcombobox.h"
#include "platform/controls/dbmemo.h"
#include "platform/controls/dbnavigator.h"
#include "platform/controls/dbradiogroup.h"
#include "platform/controls/dbtext.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/shadowlabel.h"
#include "tests/desktoprecorders.h"
#include "tests/recordinganswerer.h"
#include "tests/shellopenrecorder.h"
#include "tests/testsupport.h"
#include "tests/windowfixture.h"

#include <QAccessible>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QtTest>

using orv::ctl::DBNavigator;

namespace {

// How the bounds of a row are checked.
enum Check {
    // The enumerators travel through the data table as plain ints (row stores int(check)) and are
    // turned back with Check(check) in designTable; the enum sits in an anonymous namespace, so
    // nothing outside this file depends on the values.
    Exact, // left, top, width, height
    Label, // left and top; the size is the text's
    RightLabel, // right edge and top; the size is the text's
    Top, // a strip: its height, the whole width of its parent
    Bottom, // the same at the bottom
    Left, // its width, the whole height that is left
    Right, // the same at the right
    Fill, // the part of its parent that the strips leave
    // Used by the two grids on "Diverse": designTable compares the grid's bottom + 1 with Panel5's
    // top, so Panel5 must be the strip directly under them, and the height in the row is never
    // read.
    ToNavigators // left, top and width; its bottom on the navigator strip
};

// Returns the text a person sees as the widget's caption. The casts are tried in order and the
// first that succeeds supplies the text; a widget of none of these kinds yields an empty string,
// which is what rows passing `none` expect.
QString captionOf(QObject *o)
{
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    if (auto *r = qobject_cast<orv::ctl::ShadowLabel *>(o))
        return r->text();
    // A line edit's caption is its current text, so the search box row expects "" while nothing
    // has been typed.
    if (auto *e = qobject_cast<QLineEdit *>(o))
        return e->text();
    return {};
}

// A null source gives an empty name, so an unbound control matches rows that leave source at its
// default "".
QString sourceName(orv::ctl::DataSource *s)
{
    return s ? s->name() : QString();
}

// Returns the pair (source name, field name) for the data-aware kinds. Navigators and grids bind a
// whole source and report an empty field; any other widget gives two empty strings, matching rows
// without a binding.
std::pair<QString, QString> bindingOf(QWidget *w)
{
// Each expansion adds one cast-and-return for a kind that has both dataSource() and dataField();
// the #undef after the list keeps the macro name out of the rest of the file.
#define ORV_BOUND(T) \
    if (auto *c = qobject_cast<orv::ctl::T *>(w)) \
        return {sourceName(c->dataSource()), c->dataField()};
    ORV_BOUND(DBEdit)
    ORV_BOUND(DBMemo)
    ORV_BOUND(DBCheckBox)
    ORV_BOUND(DBRadioGroup)
    ORV_BOUND(DBLookupComboBox)
    ORV_BOUND(DBImage)
    ORV_BOUND(DBText)
#undef ORV_BOUND
    if (auto *n = qobject_cast<DBNavigator *>(w))
        return {sourceName(n->dataSource()), {}};
    if (auto *g = qobject_cast<orv::ctl::DBGrid *>(w))
        return {sourceName(g->dataSource()), {}};
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared. initTestCase builds one shared
// window that most tests only read; the tests that need the state at start, change captions or
// fire handlers build their own TForm1 on the stack.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Owns the window fixture; it is reset in cleanupTestCase, after which m_form must not be
    // used.
    std::unique_ptr<orv::test::WindowFixture> m_fx;
    // Borrowed from the fixture, never owned here; null before initTestCase and again after
    // cleanupTestCase.
    TForm1 *m_form = nullptr;
    // A member of the test object, so it is alive for initTestCase and for every test that uses
    // the shared form.
    orv::ctl::RecordingAnswerer m_answers; // no dialog ever waits for a person

    // Appends one data row whose value order must match the addColumn calls in designTable_data:
    // name, kind, parent, caption, hint, bounds, check, source, field. Only the identifier columns
    // go through fromLatin1, so they must stay ASCII; captions and hints arrive as QString built
    // from UTF-8 literals such as "Møntenheder".
    void row(const char *name, const char *kind, const char *parent, const QString &caption, const QString &hint,
             const QRect &bounds, Check check = Exact, const char *source = "", const char *field = "")
    {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << QString::fromLatin1(parent)
                            << caption << hint << bounds << int(check) << QString::fromLatin1(source)
                            << QString::fromLatin1(field);
    }
    // Searches the form's descendants recursively by object name and returns null when none
    // matches, so every caller checks the result before using it.
    QWidget *widget(const QString &name) { return m_form->findChild<QWidget *>(name); }

private slots:
    // setUpFonts runs before the fixture builds the form, so the fonts are in place before any of
    // the form's widgets exist.
    void initTestCase()
    {
        orv::app::setUpFonts();
        m_fx = std::make_unique<orv::test::WindowFixture>();
        m_fx->openLayout(); // bound, never opened: the layout alone
        m_form = m_fx->form();
        // Geometry only means something once the window is on screen, so the test waits for
        // exposure before checking anything.
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // Every bounds in the design table is taken at this window size; at any other size the
        // strip and fill widths would differ.
        QCOMPARE(m_form->size(), QSize(1024, 768));
    }
    void cleanupTestCase()
    {
        m_form = nullptr;
        m_fx.reset();
    }

    // How the bounds column is read depends on check: Exact compares all four values, Label only
    // left and top (so the zero sizes in many Label rows are never read), Top and Bottom the
    // height, Left and Right the width, Fill nothing but the parent's room.
    void designTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("field");

        // An empty QString for captions and hints that must be empty.
        const QString none;
        // Parent names checked by designTable: top-level strips must report "qt_form_client", and
        // every tab page the stacked widget that a QTabWidget keeps its pages in.
        const char *client = "qt_form_client";
        const char *pages = "qt_tabwidget_stackedwidget";
        // Both are Top strips. With the tool bar shown, Panel1 sits at y = 29 and the pages start
        // at 29 + 33 = 62, as stripsStack checks.
        row("ToolBar1", "orv::ctl::ToolBarStrip", client, none, none, QRect(0, 0, 0, 29), Top);
        row("Panel1", "orv::ctl::BevelPanel", client, none, none, QRect(0, 0, 0, 33), Top);
        // Fill only requires PageControl1 to lie inside the room with a non-zero size, since it
        // shares that room with the two strips above it.
        row("PageControl1", "QTabWidget", client, none, none, {}, Fill);
        row("TabSheet1", "QWidget", pages, none, none, {}, Fill);
        row("TabSheet2", "QWidget", pages, none, none, {}, Fill);
        row("TabSheet4", "QWidget", pages, none, none, {}, Fill);
        row("TabSheet5", "QWidget", pages, none, none, {}, Fill);

        // Search row
        row("Label6", "orv::ctl::AutoSizeLabel", "Panel1", "Find land", none, QRect(50, 12, 55, 16), RightLabel);
        // The caption of a line edit is its text, hence "" rather than `none`; both are empty
        // strings.
        row("Find", "QLineEdit", "Panel1", "", none, QRect(112, 4, 153, 24));
        // The "..." caption is the button's text, and the hint is the tooltip it shows.
        row("SpeedButton10", "orv::ctl::SpeedButton", "Panel1", "...", "Find næste", QRect(270, 5, 23, 22));
        // A Label row: only 390, 10 is compared; the 30 x 16 size must equal whatever sizeHint the
        // text gives.
        row("SoegLabel", "orv::ctl::AutoSizeLabel", "Panel1", "Land", none, QRect(390, 10, 30, 16), Label);

        // "Lande"
        row("RxLabel1", "orv::ctl::ShadowLabel", "TabSheet1", "Orvinta", none, QRect(100, 228, 561, 73));
        // The group box's title is its caption, taken through the QGroupBox branch of captionOf.
        row("GroupBox1", "QGroupBox", "TabSheet1", "Lande og Stater", none, QRect(752, 441, 193, 137));
        // DBEdit1 and DBEdit10 both show the field Land of LandSource, one on "Lande" and one on
        // "Registreringer".
        row("DBEdit1", "orv::ctl::DBEdit", "GroupBox1", none, none, QRect(8, 21, 177, 24), Exact, "LandSource", "Land");
        row("Label4", "orv::ctl::AutoSizeLabel", "GroupBox1", "Møntenheder", none, QRect(8, 48, 79, 16), Label);
        row("DBEdit3", "orv::ctl::DBEdit", "GroupBox1", none, none, QRect(8, 67, 73, 24), Exact, "LandSource",
            "Enhed1");
        row("DBEdit6", "orv::ctl::DBEdit", "GroupBox1", none, none, QRect(112, 67, 73, 24), Exact, "LandSource",
            "Enhed2");
        // Caption and tooltip differ here: "Nyt" is the text, and the longer hint is what the
        // tooltip must read exactly.
        row("SpeedButton1", "orv::ctl::SpeedButton", "GroupBox1", "Nyt", "Indsæt et nyt land", QRect(8, 100, 49, 25));
        row("SpeedButton2", "orv::ctl::SpeedButton", "GroupBox1", "Slet",
            "Klik 1 gang i lande boxen til højre og klik her for at slette landet", QRect(64, 100, 57, 25));
        row("SpeedButton3", "orv::ctl::SpeedButton", "GroupBox1", "Gem", "Gem det indtastede land og møntenheder",
            QRect(128, 100, 57, 25));
        // Panel2 is placed exactly, while its grid fills all of it (see the DBGrid1 case in Fill).
        row("Panel2", "orv::ctl::BevelPanel", "TabSheet1", none, none, QRect(751, 23, 190, 403));
        // DBGrid1 has no field of its own; bindingOf returns LandSource and an empty field, and
        // designTable requires its geometry to equal Panel2's client rect exactly.
        row("DBGrid1", "orv::ctl::DBGrid", "Panel2", none, "Dobbeltklik = Registrering - Klik og Enter = Se antal", {},
            Fill, "LandSource");
        // SpeedButton4, SpeedButton5 and Sproget are hidden at start (visibilityAtStart), yet
        // their bounds are still checked on the page that holds them.
        row("SpeedButton4", "orv::ctl::SpeedButton", "TabSheet1", "Hjælp", "Hjælp", QRect(30, 505, 97, 32));
        row("SpeedButton5", "orv::ctl::SpeedButton", "TabSheet1", "Information", "Information", QRect(30, 553, 97, 32));
        row("Sproget", "orv::ctl::AutoSizeLabel", "TabSheet1", "Dansk", none, QRect(185, 375, 48, 16), Label);

        // "Registreringer"
        row("Panel6", "orv::ctl::BevelPanel", "TabSheet2", none, none, QRect(0, 0, 0, 39), Top);
        // Label5's caption ends in a space, and the compare is exact.
        row("Label5", "orv::ctl::AutoSizeLabel", "Panel6", "Mønter fra ", none, QRect(6, 8, 77, 20), Label);
        row("DBEdit10", "orv::ctl::DBEdit", "Panel6", none, none, QRect(92, 8, 177, 24), Exact, "LandSource", "Land");
        // Placed near the right end of the full-width Panel6: 951 + 37 = 988.
        row("Image3", "orv::ctl::StretchedPicture", "Panel6", none, none, QRect(951, 1, 37, 36));
        // Panel7 is a Top strip whose top is non-zero, so designTable also checks y = 39, directly
        // under Panel6's height of 39.
        row("Panel7", "orv::ctl::BevelPanel", "TabSheet2", none, none, QRect(0, 39, 0, 19), Top);
        // GroupBox2 is the parent of most of the record's controls; its rect 5, 58 starts just
        // under Panel7 (39 + 19 = 58).
        row("GroupBox2", "QGroupBox", "TabSheet2", "Registreringer", none, QRect(5, 58, 986, 553));
        // The zero width and height are placeholders: a Label check reads only 21, 33 and takes
        // the size from sizeHint.
        row("Label1", "orv::ctl::AutoSizeLabel", "GroupBox2", "Årstal", none, QRect(21, 33, 0, 0), Label);
        row("DBEdit4", "orv::ctl::DBEdit", "GroupBox2", none, none, QRect(21, 53, 40, 24), Exact, "MontSource",
            "Aarstal");
        row("Label8", "orv::ctl::AutoSizeLabel", "GroupBox2", "Antal", none, QRect(104, 33, 0, 0), Label);
        row("DBEdit7", "orv::ctl::DBEdit", "GroupBox2", none, none, QRect(104, 53, 36, 24), Exact, "MontSource",
            "Antal");
        // The check box's caption "Jubilæum" must come from one of captionOf's branches; its
        // stored values Ja and Nej are checked in controlSettings.
        row("DBCheckBox1", "orv::ctl::DBCheckBox", "GroupBox2", "Jubilæum", none, QRect(178, 58, 81, 17), Exact,
            "MontSource", "Jubilaeum");
        row("Label2", "orv::ctl::AutoSizeLabel", "GroupBox2", "Regent", none, QRect(21, 83, 0, 0), Label);
        row("DBEdit5", "orv::ctl::DBEdit", "GroupBox2", none, none, QRect(21, 104, 240, 24), Exact, "MontSource",
            "Regent");
        row("Label3", "orv::ctl::AutoSizeLabel", "GroupBox2", "Legering", none, QRect(21, 138, 0, 0), Label);
        row("DBEdit2", "orv::ctl::DBEdit", "GroupBox2", none, none, QRect(21, 158, 240, 24), Exact, "MontSource",
            "Legering");
        row("Label15", "orv::ctl::AutoSizeLabel", "GroupBox2", "Version", none, QRect(21, 190, 0, 0), Label);
        row("DBEdit11", "orv::ctl::DBEdit", "GroupBox2", none, none, QRect(21, 209, 240, 24), Exact, "MontSource",
            "Version");
        row("Label22", "orv::ctl::AutoSizeLabel", "GroupBox2", "Motiv", none, QRect(21, 240, 0, 0), Label);
        row("DBEdit12", "orv::ctl::DBEdit", "GroupBox2", none, none, QRect(21, 259, 240, 24), Exact, "MontSource",
            "Motiv");
        // The two unit texts show the country's units from LandSource, not fields of the coin
        // record on MontSource.
        row("DBText2", "orv::ctl::DBText", "GroupBox2", none, none, QRect(85, 298, 75, 15), Exact, "LandSource",
            "Enhed1");
        row("DBText3", "orv::ctl::DBText", "GroupBox2", none, none, QRect(166, 298, 72, 15), Exact, "LandSource",
            "Enhed2");
        row("Label9", "orv::ctl::AutoSizeLabel", "GroupBox2", "Pålydende", none, QRect(14, 324, 0, 0), Label);
        // The two face-value edits sit under the unit texts: DBEdit8 at x 84 under DBText2 at 85,
        // DBEdit9 at 167 under DBText3 at 166.
        row("DBEdit8", "orv::ctl::DBEdit", "GroupBox2", none, none, QRect(84, 318, 36, 24), Exact, "MontSource",
            "Paalydende1");
        row("DBEdit9", "orv::ctl::DBEdit", "GroupBox2", none, none, QRect(167, 318, 33, 24), Exact, "MontSource",
            "Paalydende2");
        row("Label7", "orv::ctl::AutoSizeLabel", "GroupBox2", "Bemærkninger", none, QRect(313, 37, 0, 0), Label);
        // The memo binds to field Notater1, while DBMemo3 on "Diverse" binds to Notater of
        // LandSource.
        row("DBMemo1", "orv::ctl::DBMemo", "GroupBox2", none, none, QRect(312, 57, 654, 284), Exact, "MontSource",
            "Notater1");
        // The radio group's caption must come back as "Konserveringsgrad"; its five grade values
        // are checked in controlSettings.
        row("DBRadioGroup1", "orv::ctl::DBRadioGroup", "GroupBox2", "Konserveringsgrad", none, QRect(16, 370, 340, 47),
            Exact, "MontSource", "Vaerdi1");
        // A navigator binds a source but no field, so the field column stays at its default "".
        row("DBNavigator1", "orv::ctl::DBNavigator", "GroupBox2", none, none, QRect(405, 377, 558, 37), Exact,
            "MontSource");
        // GroupBox5 nests inside GroupBox2, so its children's bounds are relative to GroupBox5 and
        // their parent name is GroupBox5.
        row("GroupBox5", "QGroupBox", "GroupBox2", "Hent informationer", none, QRect(16, 430, 340, 106));
        // The spin box is not bound, so bindingOf gives two empty strings, which match the
        // defaults.
        row("SpinEdit4", "orv::ctl::WholeNumberSpinBox", "GroupBox5", none, none, QRect(8, 20, 57, 26));
        row("Label12", "orv::ctl::AutoSizeLabel", "GroupBox5", "Årstal", none, QRect(72, 25, 0, 0), Label);
        row("Label19", "orv::ctl::AutoSizeLabel", "GroupBox5", "Regent", none, QRect(9, 49, 0, 0), Label);
        // Bound to MontSource's field Regent; the list it offers comes from RegentSource (see
        // controlSettings).
        row("DBLookupComboBox1", "orv::ctl::DBLookupComboBox", "GroupBox5", none, none, QRect(8, 68, 143, 24), Exact,
            "MontSource", "Regent");
        row("Label20", "orv::ctl::AutoSizeLabel", "GroupBox5", "Legering", none, QRect(194, 48, 0, 0), Label);
        row("DBLookupComboBox2", "orv::ctl::DBLookupComboBox", "GroupBox5", none, none, QRect(193, 66, 129, 24), Exact,
            "MontSource", "Legering");
        // Label13 and Label14 belong to GroupBox2 directly, not to GroupBox5, although they sit
        // below it.
        row("Label13", "orv::ctl::AutoSizeLabel", "GroupBox2", "Forside", none, QRect(412, 438, 0, 0), Label);
        row("DBImage1", "orv::ctl::DBImage", "GroupBox2", none, none, QRect(411, 456, 81, 81), Exact, "MontSource",
            "Billede");
        // The picture buttons carry no tooltip; their spoken names ("Hent, Forside" and so on)
        // come from accessibleNames instead.
        row("SpeedButton15", "orv::ctl::SpeedButton", "GroupBox2", "Hent", none, QRect(499, 456, 64, 25));
        row("SpeedButton16", "orv::ctl::SpeedButton", "GroupBox2", "Gem", none, QRect(499, 484, 64, 25));
        row("SpeedButton17", "orv::ctl::SpeedButton", "GroupBox2", "Slet", none, QRect(499, 512, 64, 25));
        row("Label14", "orv::ctl::AutoSizeLabel", "GroupBox2", "Bagside", none, QRect(601, 438, 0, 0), Label);
        row("DBImage2", "orv::ctl::DBImage", "GroupBox2", none, none, QRect(600, 456, 81, 81), Exact, "MontSource",
            "Billede2");
        row("SpeedButton7", "orv::ctl::SpeedButton", "GroupBox2", "Hent", none, QRect(688, 455, 64, 25));
        row("SpeedButton8", "orv::ctl::SpeedButton", "GroupBox2", "Gem", none, QRect(688, 483, 64, 25));
        row("SpeedButton9", "orv::ctl::SpeedButton", "GroupBox2", "Slet", none, QRect(688, 511, 64, 25));

        // "Oversigt"
        row("Panel14", "orv::ctl::BevelPanel", "TabSheet4", none, none, QRect(0, 0, 0, 21), Top);
        // Label11's caption "0" is the count as it stands when nothing has been counted.
        row("Label10", "orv::ctl::AutoSizeLabel", "Panel14", "I alt:", none, QRect(714, 2, 0, 0), Label);
        row("Label11", "orv::ctl::AutoSizeLabel", "Panel14", "0", none, QRect(746, 2, 0, 0), Label);
        // DBGrid3 is a Fill row that shares TabSheet4 with Panel14 and Panel13, so only
        // containment is checked here; stripsStack checks that it runs from one strip to the
        // other.
        row("DBGrid3", "orv::ctl::DBGrid", "TabSheet4", none, "Dobbeltklik for redigering", {}, Fill, "MontAllSource");
        // A Bottom strip: height 26 and the full width are checked, not its vertical place.
        row("Panel13", "orv::ctl::BevelPanel", "TabSheet4", none, none, QRect(0, 0, 0, 26), Bottom);

        // "Diverse"
        row("GroupBox3", "QGroupBox", "TabSheet5", "", none, QRect(0, 0, 0, 112), Top);
        // A Left strip: only width 129 and the left edge of GroupBox3's room are checked.
        row("Panel10", "orv::ctl::BevelPanel", "GroupBox3", none, none, QRect(0, 0, 129, 0), Left);
        row("Label16", "orv::ctl::AutoSizeLabel", "Panel10", "Bemærkninger", none, QRect(8, 3, 94, 15), Label);
        row("Label21", "orv::ctl::AutoSizeLabel", "Panel10", "til mønter fra", none, QRect(8, 29, 82, 15), Label);
        // A data-bound text checked like a label: its size must equal sizeHint, which fits its
        // autoSize setting checked in controlSettings.
        row("DBText7", "orv::ctl::DBText", "Panel10", none, none, QRect(8, 58, 0, 0), Label, "LandSource", "Land");
        // Panel3 and DBMemo3 are both Fill rows; only DBMemo3 must match its parent's room
        // exactly.
        row("Panel3", "orv::ctl::BevelPanel", "GroupBox3", none, none, {}, Fill);
        row("DBMemo3", "orv::ctl::DBMemo", "Panel3", none, none, {}, Fill, "LandSource", "Notater");
        // A Right strip: width 105 and its right edge flush with GroupBox3's room.
        row("Panel9", "orv::ctl::BevelPanel", "GroupBox3", none, none, QRect(0, 0, 105, 0), Right);
        // Three navigators on the same source, each showing one button (Edit, Post, Cancel) as
        // navigators checks.
        row("DBNavigator4", "orv::ctl::DBNavigator", "Panel9", none, none, QRect(16, 6, 73, 23), Exact, "LandSource");
        row("DBNavigator5", "orv::ctl::DBNavigator", "Panel9", none, none, QRect(16, 32, 73, 23), Exact, "LandSource");
        row("DBNavigator6", "orv::ctl::DBNavigator", "Panel9", none, none, QRect(17, 58, 72, 23), Exact, "LandSource");
        // A 9-pixel spacer at GroupBox3's bottom; stripsStack checks that Panel3 ends just above
        // it.
        row("Panel11", "orv::ctl::BevelPanel", "GroupBox3", none, none, QRect(0, 0, 0, 9), Bottom);
        // A Top strip with a non-zero top: y must equal 112, the height of GroupBox3 above it.
        row("Panel4", "orv::ctl::BevelPanel", "TabSheet5", none, none, QRect(0, 112, 0, 19), Top);
        row("Label17", "orv::ctl::AutoSizeLabel", "Panel4", "Redigering af regenter", none, QRect(10, 2, 133, 15),
            Label);
        // The caption carries 18 trailing spaces, and the compare is exact, so trimming the
        // label's text would fail this row.
        row("Label18", "orv::ctl::AutoSizeLabel", "Panel4", "Redigering af legeringer" + QString(18, ' '), none,
            QRect(459, 0, 191, 15), Label);
        // Top 131 is 112 + 19, the heights of GroupBox3 and Panel4 above it; the 437 height is not
        // read, since ToNavigators takes the bottom from Panel5's top.
        row("DBGrid4", "orv::ctl::DBGrid", "TabSheet5", none, none, QRect(0, 131, 425, 437), ToNavigators,
            "RegentSource");
        row("DBGrid5", "orv::ctl::DBGrid", "TabSheet5", none, none, QRect(458, 131, 192, 437), ToNavigators,
            "LegeringSource");
        // The three bottom strips stack upwards from the page's bottom edge: Panel8 (3) at the
        // very bottom, Panel12 (26) above it, Panel5 (22) above that; stripsStack checks the
        // order.
        row("Panel5", "orv::ctl::BevelPanel", "TabSheet5", none, none, QRect(0, 0, 0, 22), Bottom);
        row("DBNavigator2", "orv::ctl::DBNavigator", "Panel5", none, none, QRect(0, 0, 425, 22), Exact, "RegentSource");
        // DBNavigator3's tooltip is "Ret", while accessibleNames names it after the legeringer
        // heading.
        row("DBNavigator3", "orv::ctl::DBNavigator", "Panel5", none, "Ret", QRect(458, 0, 190, 22), Exact,
            "LegeringSource");
        row("Panel12", "orv::ctl::BevelPanel", "TabSheet5", none, none, QRect(0, 0, 0, 26), Bottom);
        row("Panel8", "orv::ctl::BevelPanel", "TabSheet5", none, none, QRect(0, 0, 0, 3), Bottom);
    }
    // Checks one row in three steps: identity (exact class name, parent name, caption, tooltip,
    // binding), then geometry on the page that shows the widget, then that the resizer knows the
    // control.
    void designTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QRect, bounds);
        QFETCH(int, check);
        QFETCH(QString, source);
        QFETCH(QString, field);

        QWidget *w = widget(name);
        QVERIFY2(w, "missing");
        // The class name must match exactly, so a subclass of the expected kind fails this row.
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        // The parent is matched by object name, which is why pages are expected under
        // "qt_tabwidget_stackedwidget" rather than the tab widget itself.
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(captionOf(w), caption);
        QCOMPARE(w->toolTip(), hint);
        const auto [boundSource, boundField] = bindingOf(w);
        QCOMPARE(boundSource, source);
        QCOMPARE(boundField, field);

        // Bounds as the user sees them: on the tab that shows them.
        for (QWidget *p = w; p; p = p->parentWidget()) {
            if (p->parentWidget() && p->parentWidget()->objectName() == QLatin1String("qt_tabwidget_stackedwidget"))
                m_form->setActivePage(p);
        }
        // Lets the page change and any pending layout take effect before the geometry is read.
        QCoreApplication::processEvents();
        const QRect g = w->geometry();
        // The parent's client rect is the room that strips and fills are measured against.
        const QRect room = orv::ctl::clientRect(w->parentWidget());
        switch (Check(check)) {
        case Exact:
            QCOMPARE(g, bounds);
            break;
        case Label:
            QCOMPARE(g.topLeft(), bounds.topLeft());
            QCOMPARE(g.size(), w->sizeHint());
            break;
        // Example: Label6's row rect QRect(50, 12, 55, 16) has right() = 104, so Label6 must end
        // at x = 104 and start wherever its text width puts it.
        case RightLabel:
            QCOMPARE(g.right(), bounds.right());
            QCOMPARE(g.top(), bounds.top());
            QCOMPARE(g.size(), w->sizeHint());
            break;
        case Top:
        case Bottom:
            QCOMPARE(g.height(), bounds.height());
            QCOMPARE(g.left(), room.left());
            QCOMPARE(g.width(), room.width());
            // Strips whose row top is 0 are not checked for y, because some move: Panel1 is at 0
            // with the tool bar hidden and at 29 with it shown.
            if (check == Top && bounds.top() > 0)
                QCOMPARE(g.top(), bounds.top());
            // Only Panel8 is pinned to the room's bottom; the strips above it are checked against
            // each other in stripsStack.
            if (check == Bottom && name == "Panel8")
                QCOMPARE(g.bottom(), room.bottom());
            break;
        case Left:
        case Right:
            QCOMPARE(g.width(), bounds.width());
            // A Left strip is matched on its left edge, a Right strip on its right edge, each
            // against the parent's room.
            QCOMPARE(check == Left ? g.left() : g.right(), check == Left ? room.left() : room.right());
            break;
        case Fill:
            // Every Fill widget must lie inside its parent's room and be non-empty; only the tab
            // pages, DBGrid1 and DBMemo3 must cover the room exactly, since the others share it
            // with strips.
            QVERIFY(room.contains(g));
            QVERIFY(g.width() > 0 && g.height() > 0);
            if (name.startsWith("TabSheet") || name == "DBGrid1" || name == "DBMemo3")
                QCOMPARE(g, room);
            break;
        case ToNavigators:
            QCOMPARE(g.topLeft(), bounds.topLeft());
            QCOMPARE(g.width(), bounds.width());
            // QRect::bottom() is the last pixel row, so bottom + 1 is the first row under the
            // grid, which must be Panel5's top.
            QCOMPARE(g.bottom() + 1, m_form->Panel5->y());
            break;
        }
        // Every row's control must also be one the window resizer handles.
        QVERIFY2(TFormResizer::isControl(w), "not known to the resizer");
    }

    // The strips stack as the design has them.
    void stripsStack()
    {
        // TabSheet5 is made current first so its strips have been laid out before they are
        // measured.
        m_form->setActivePage(m_form->TabSheet5);
        QCoreApplication::processEvents();
        // bottom() is y + height - 1, so Panel8's last row must be the page's last row, height -
        // 1.
        QCOMPARE(m_form->Panel8->geometry().bottom(), m_form->TabSheet5->height() - 1);
        QCOMPARE(m_form->Panel12->geometry().bottom() + 1, m_form->Panel8->y());
        QCOMPARE(m_form->Panel5->geometry().bottom() + 1, m_form->Panel12->y());
        // Panel4 starts on the first row below GroupBox3, matching its row top of 112.
        QCOMPARE(m_form->Panel4->y(), m_form->GroupBox3->geometry().bottom() + 1);
        // The notes fill what the headings, the buttons and the spacer leave.
        QCOMPARE(m_form->Panel3->x(), m_form->Panel10->geometry().right() + 1);
        QCOMPARE(m_form->Panel3->geometry().right() + 1, m_form->Panel9->x());
        QCOMPARE(m_form->Panel3->geometry().bottom() + 1, m_form->Panel11->y());
        m_form->setActivePage(m_form->TabSheet4);
        QCoreApplication::processEvents();
        // DBGrid3 fills exactly the gap between Panel14 above and Panel13 below.
        QCOMPARE(m_form->DBGrid3->y(), m_form->Panel14->geometry().bottom() + 1);
        QCOMPARE(m_form->DBGrid3->geometry().bottom() + 1, m_form->Panel13->y());
        // The search row sits at the top while the tool bar is hidden, under it when shown.
        QCOMPARE(m_form->Panel1->y(), 0);
        m_form->ToolBar1->show();
        QCoreApplication::processEvents();
        // With the tool bar shown, Panel1 moves down by its height of 29, and the pages move down
        // by 29 + 33.
        QCOMPARE(m_form->Panel1->y(), 29);
        QCOMPARE(m_form->PageControl1->y(), 29 + 33);
        m_form->ToolBar1->hide();
        QCoreApplication::processEvents();
        // Hiding the tool bar again must pull the pages back up to 33, just under Panel1.
        QCOMPARE(m_form->PageControl1->y(), 33);
        // Leaves the shared form on the first page for the tests that follow.
        m_form->setActivePage(m_form->TabSheet1);
    }

    void windowAndTabs()
    {
        QCOMPARE(m_form->windowTitle(), QString("Orvinta"));
        QVERIFY(!m_form->windowIcon().isNull());
        // The window offers a close button but neither minimize nor maximize.
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(m_form->windowFlags() & Qt::WindowCloseButtonHint);
        QStringList tabs;
        for (int i = 0; i < m_form->PageControl1->count(); ++i)
            tabs << m_form->PageControl1->tabText(i);
        QCOMPARE(tabs, QStringList({"Lande", "Registreringer", "Oversigt", "Diverse"}));
        // Index 2 is the third tab, "Oversigt", held by TabSheet4; no TabSheet3 appears in the
        // design table.
        QCOMPARE(m_form->PageControl1->widget(2), m_form->TabSheet4);
    }

    // An invalid QColor() in the colour column means the widget's text colour is not checked.
    void fonts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("colour");
        const QColor navy(0, 0, 128), black(0, 0, 0);
        QTest::newRow("RxLabel1") << "RxLabel1"
                                  << "Times New Roman" << 48 << true << navy;
        QTest::newRow("DBGrid1") << "DBGrid1"
                                 << "Arial" << 9 << false << QColor();
        QTest::newRow("Label5") << "Label5"
                                << "MS Sans Serif" << 12 << false << navy;
        QTest::newRow("Label16") << "Label16"
                                 << "Times New Roman" << 10 << true << navy;
        QTest::newRow("Label21") << "Label21"
                                 << "Times New Roman" << 10 << true << navy;
        QTest::newRow("DBText7") << "DBText7"
                                 << "Times New Roman" << 10 << true << navy;
        QTest::newRow("Label17") << "Label17"
                                 << "Times New Roman" << 10 << true << navy;
        QTest::newRow("Label18") << "Label18"
                                 << "Times New Roman" << 10 << true << navy;
        QTest::newRow("SpeedButton15") << "SpeedButton15"
                                       << "Arial" << 8 << false << QColor();
        QTest::newRow("SpeedButton9") << "SpeedButton9"
                                      << "Arial" << 8 << false << QColor();
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "MS Sans Serif" << 10 << false << black;
        QTest::newRow("DBEdit4") << "DBEdit4"
                                 << "MS Sans Serif" << 10 << false << black;
        QTest::newRow("PageControl1") << "PageControl1"
                                      << "MS Sans Serif" << 10 << false << QColor();
        QTest::newRow("Panel1") << "Panel1"
                                << "MS Sans Serif" << 10 << false << QColor();
    }
    void fonts()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(bool, bold);
        QFETCH(QColor, colour);
        QWidget *w = widget(name);
        QVERIFY(w);
        // Family, size and weight are read from the font the widget asks for; the check below
        // looks at the face that actually resolves.
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pointSize(), points);
        QCOMPARE(w->font().bold(), bold);
        if (colour.isValid())
            QCOMPARE(w->palette().color(QPalette::WindowText), colour);
        // The face is mapped onto an installed metric twin.
        QVERIFY(QFontInfo(w->font()).family().startsWith("Liberation"));
    }

    void gridTitleFontAndColumns()
    {
        // The grid's header has its own font, Arial 10, apart from the grid's Arial 9 checked in
        // fonts.
        QCOMPARE(m_form->DBGrid1->horizontalHeader()->font().family(), QString("Arial"));
        QCOMPARE(m_form->DBGrid1->horizontalHeader()->font().pointSize(), 10);
        QVERIFY(m_form->DBGrid1->isReadOnly());
        QVERIFY(!m_form->DBGrid3->isReadOnly());
        QVERIFY(!m_form->DBGrid4->isReadOnly());
        // Renders each column as "field|title|width" so a whole grid's columns compare as one
        // string list.
        auto columns = [](orv::ctl::DBGrid *g) {
            QStringList out;
            for (const orv::ctl::DBGridColumn &c : g->columns())
                out << c.field + "|" + c.title + "|" + QString::number(c.width);
            return out;
        };
        // DBGrid1 shows a single column, Land, 134 pixels wide.
        QCOMPARE(columns(m_form->DBGrid1), QStringList({"Land|Land|134"}));
        QCOMPARE(columns(m_form->DBGrid3),
                 QStringList({"Land|Land|-1", "Aarstal|Årstal|-1", "Regent|Regent|-1", "Legering|Legering|-1",
                              "Jubilaeum|Jubilæum|-1", "Antal|Antal|-1", "Paalydende1|Pålydende1|-1",
                              "Paalydende2|Pålydende2|-1", "Vaerdi1|Konserveringsgrad|-1"}));
        // DBGrid4 has two columns; accessibleTree checks that its table interface reports the same
        // count of 2.
        QCOMPARE(columns(m_form->DBGrid4), QStringList({"Land|Land|180", "Regent|Regent|210"}));
        QCOMPARE(columns(m_form->DBGrid5), QStringList({"Legering|Legering|-1"}));
    }

    void controlSettings()
    {
        // The spin box starts at 2002 within 1000 to 3000; handlers later sets 1999, which is
        // inside the range and different from the start value.
        QCOMPARE(m_form->SpinEdit4->minValue(), 1000);
        QCOMPARE(m_form->SpinEdit4->maxValue(), 3000);
        QCOMPARE(m_form->SpinEdit4->value(), 2002);
        // The check box stores the strings Ja and Nej, not a boolean.
        QCOMPARE(m_form->DBCheckBox1->valueChecked(), QString("Ja"));
        QCOMPARE(m_form->DBCheckBox1->valueUnchecked(), QString("Nej"));
        // The radio group shows the same five strings that it stores, in one row of five columns.
        const QStringList grades = {"0", "01", "1+", "1", "1-"};
        QCOMPARE(m_form->DBRadioGroup1->items(), grades);
        QCOMPARE(m_form->DBRadioGroup1->values(), grades);
        QCOMPARE(m_form->DBRadioGroup1->columns(), 5);
        QCOMPARE(m_form->DBLookupComboBox1->dropDownRows(), 18);
        QCOMPARE(m_form->DBLookupComboBox1->dropDownWidth(), 200);
        QVERIFY(!m_form->DBLookupComboBox1->dropDownAlignRight());
        // The first combo box looks its values up in RegentSource, with Regent as both key and
        // list field.
        QCOMPARE(m_form->DBLookupComboBox1->listSource()->name(), QString("RegentSource"));
        QCOMPARE(m_form->DBLookupComboBox1->keyField(), QString("Regent"));
        QCOMPARE(m_form->DBLookupComboBox1->listField(), QString("Regent"));
        QCOMPARE(m_form->DBLookupComboBox2->dropDownRows(), 18);
        QCOMPARE(m_form->DBLookupComboBox2->dropDownWidth(), 150);
        // Only the second combo box opens its list aligned to the right.
        QVERIFY(m_form->DBLookupComboBox2->dropDownAlignRight());
        QCOMPARE(m_form->DBLookupComboBox2->listSource()->name(), QString("LegeringSource"));
        QVERIFY(m_form->DBMemo1->wantTabs());
        QVERIFY(m_form->DBMemo3->wantTabs());
        QCOMPARE(m_form->DBMemo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(m_form->DBEdit10->isReadOnly());
        QCOMPARE(m_form->DBImage1->palette().color(QPalette::Window), QColor(192, 192, 192));
        QCOMPARE(m_form->Find->palette().color(QPalette::Base), QColor(Qt::white));
        // The filter is kept in the pipe-separated form "text|pattern|text|pattern", and
        // dialogFilter gives the Qt form "text (pattern);;text (pattern)"; both start with the
        // same bitmap entry.
        QVERIFY(m_form->OpenDialog1->Filter.startsWith("Billeder (*.bmp)|*.bmp|Alle billeder|*."));
        QVERIFY(m_form->OpenDialog1->dialogFilter().startsWith("Billeder (*.bmp);;Alle billeder (*."));
        // Index 2 is the second entry, "Alle billeder".
        QCOMPARE(m_form->OpenDialog1->FilterIndex, 2);
        // DBText2 keeps its fixed 75 x 15 from the design table, while DBText7 sizes to its text.
        QVERIFY(!m_form->DBText2->autoSize());
        QVERIFY(m_form->DBText7->autoSize());
        // Speed buttons never take the focus; the ones on "Lande" are flat.
        for (orv::ctl::SpeedButton *b : {m_form->SpeedButton1, m_form->SpeedButton2, m_form->SpeedButton3,
                                         m_form->SpeedButton15, m_form->SpeedButton9, m_form->SpeedButton10})
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(m_form->SpeedButton1->isFlat());
        QVERIFY(!m_form->SpeedButton15->isFlat());
        // Panels with the design's frames.
        QCOMPARE(m_form->Panel2->bevelWidth(), 4);
        QCOMPARE(m_form->Panel2->borderWidth(), 3);
        QVERIFY(m_form->Panel2->singleBorder());
        QCOMPARE(m_form->Panel3->bevelOuter(), orv::ctl::BevelPanel::Bevel::Lowered);
        QCOMPARE(m_form->Panel3->bevelWidth(), 3);
        QCOMPARE(m_form->Panel6->bevelOuter(), orv::ctl::BevelPanel::Bevel::Lowered);
        QCOMPARE(m_form->Panel7->bevelOuter(), orv::ctl::BevelPanel::Bevel::None);
        QCOMPARE(m_form->RxLabel1->shadowSize(), 2);
        QCOMPARE(m_form->RxLabel1->alignment(), Qt::AlignCenter);
    }

    void navigators_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<QString>("insertHint");
        // Shared by the two editing navigators on "Diverse": insertion, deletion, edit, post and
        // cancel, without the moving buttons.
        const QList<int> list
            = {DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel};
        // DBNavigator1 shows all nine buttons, and its insert button reads "Tilføj" where the
        // others read "Ny".
        QTest::newRow("DBNavigator1") << "DBNavigator1"
                                      << QList<int>({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next,
                                                     DBNavigator::Last, DBNavigator::Insert, DBNavigator::Delete,
                                                     DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel})
                                      << "Tilføj";
        QTest::newRow("DBNavigator2") << "DBNavigator2" << list << "Ny";
        QTest::newRow("DBNavigator3") << "DBNavigator3" << list << "Ny";
        QTest::newRow("DBNavigator4") << "DBNavigator4" << QList<int>({DBNavigator::Edit}) << "Ny";
        QTest::newRow("DBNavigator5") << "DBNavigator5" << QList<int>({DBNavigator::Post}) << "Ny";
        QTest::newRow("DBNavigator6") << "DBNavigator6" << QList<int>({DBNavigator::Cancel}) << "Ny";
    }
    void navigators()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, buttons);
        QFETCH(QString, insertHint);
        auto *n = qobject_cast<DBNavigator *>(widget(name));
        QVERIFY(n);
        QList<int> visible;
        // Only the visible buttons are collected, in the order the navigator reports them, and
        // compared as ints.
        for (DBNavigator::Button b : n->visibleButtons())
            visible << int(b);
        QCOMPARE(visible, buttons);
        // The hint list always holds nine entries, one per button kind, even for navigators
        // showing a single button.
        QCOMPARE(n->hints(),
                 QStringList({"Første", "Forrige", "Næste", "Sidste", insertHint, "Slet", "Ret", "Gem", "Fortryd"}));
        QCOMPARE(n->cursor().shape(), Qt::PointingHandCursor);
    }

    void visibilityAtStart()
    {
        TForm1 form; // a fresh window, before any tab change
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
        // The search controls, the tool bar, the language label and the help and information
        // buttons all start hidden.
        for (QWidget *w : {static_cast<QWidget *>(form.ToolBar1), static_cast<QWidget *>(form.Label6),
                           static_cast<QWidget *>(form.Find), static_cast<QWidget *>(form.SpeedButton10),
                           static_cast<QWidget *>(form.SoegLabel), static_cast<QWidget *>(form.Sproget),
                           static_cast<QWidget *>(form.SpeedButton4), static_cast<QWidget *>(form.SpeedButton5)})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        // Panel1 is visible at start although every control on it listed above is hidden.
        QVERIFY(form.Panel1->isVisible());
        QVERIFY(form.RxLabel1->isVisible());
        QVERIFY(form.GroupBox1->isVisible());
    }

    void tabOrder()
    {
        // The record's controls in the order Tab should visit them, starting from the year box.
        QList<QWidget *> expected
            = {m_form->DBEdit4,           m_form->DBCheckBox1,       m_form->DBEdit5,  m_form->DBEdit2,
               m_form->DBEdit11,          m_form->DBEdit12,          m_form->DBEdit8,  m_form->DBEdit9,
               m_form->DBEdit7,           m_form->DBRadioGroup1,     m_form->DBMemo1,  m_form->SpinEdit4,
               m_form->DBLookupComboBox1, m_form->DBLookupComboBox2, m_form->DBImage1, m_form->DBImage2};
        // Walk the focus chain from the year box and keep the controls of the record.
        QList<QWidget *> seen;
        // The walk starts at the year box, the first entry in the expected order.
        QWidget *w = m_form->DBEdit4;
        // The guard stops the walk after 500 steps if the chain loops without reaching all sixteen
        // controls.
        for (int guard = 0; guard < 500 && seen.size() < expected.size(); ++guard) {
            QWidget *owner = nullptr;
            for (QWidget *e : expected) {
                // A focusable inner widget is credited to the expected control that contains it,
                // so a composite control counts as the control itself; widgets without Tab focus
                // are skipped.
                if ((w == e || e->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus))
                    owner = e;
            }
            // Consecutive hits on the same control collapse into one, so a control with several
            // focusable parts appears once.
            if (owner && (seen.isEmpty() || seen.last() != owner))
                seen << owner;
            w = w->nextInFocusChain();
        }
        QCOMPARE(seen, expected);
        // Steps along the focus chain to the next widget that accepts Tab focus.
        auto next = [](QWidget *from) {
            do
                from = from->nextInFocusChain();
            while (!(from->focusPolicy() & Qt::TabFocus));
            return from;
        };
        // On "Lande", Tab leads from the country edit to the first unit edit and then to the
        // second.
        QCOMPARE(next(m_form->DBEdit1), m_form->DBEdit3);
        QCOMPARE(next(m_form->DBEdit3), m_form->DBEdit6);
    }

    void mainMenu()
    {
        // Removes the mnemonic markers, so "Å&rstal" becomes "Årstal".
        auto plain = [](QString t) { return t.remove('&'); };
        QStringList bar;
        for (QAction *a : m_form->MainMenu1->actions())
            bar << a->text();
        // The bar's texts keep their & markers, so the compare includes the mnemonic letters.
        QCOMPARE(bar, QStringList({"&Funktioner", "&Sprog/Language/Sprache", "S&elektering", "&Hjælp", "&Afslut"}));
        // Afslut is the last entry on the bar and a command in its own right, with no menu under
        // it.
        QCOMPARE(m_form->MainMenu1->actions().last(), m_form->Afslut1);
        QVERIFY(!m_form->Afslut1->menu());

        // Lists a menu's entries as "-name" for a separator, "menuName=text" for a submenu and
        // "actionName=text" for a command.
        auto items = [&](QMenu *m) {
            QStringList out;
            for (QAction *a : m->actions())
                out << (a->isSeparator() ? QString("-") + a->objectName()
                                         : (a->menu() ? a->menu()->objectName() : a->objectName()) + "=" + a->text());
            return out;
        };
        // The design's items, then the import, export and backup commands, then
        // the statistics window.
        QCOMPARE(items(m_form->Filer1),
                 QStringList({"Udskrivning1=&Udskrivning", "Dataplacering1=&Dataplacering", "-N1", "Exit1=&Afslut",
                              "-N2", "Importer1=&Importér…", "Eksporter1=&Eksportér oversigten til CSV…",
                              "Sikkerhedskopi1=&Sikkerhedskopiér nu…", "-N3", "Statistik1=S&tatistik…"}));
        // Udskrivning1 is a submenu: its menu action leads back to the same menu.
        QCOMPARE(m_form->Udskrivning1->menuAction()->menu(), m_form->Udskrivning1);
        QCOMPARE(items(m_form->Udskrivning1), QStringList({"Orvintaen1=&Orvintaen"}));
        QCOMPARE(items(m_form->Sprog1), QStringList({"Dansk=&Dansk", "English=&English", "Norsk=&Norsk",
                                                     "Svensk=&Svensk", "Deutsch=De&utsch"}));
        QCOMPARE(items(m_form->Selektering1),
                 QStringList({"Land=&Land", "Aar1=Å&rstal", "Regent2=R&egent", "Legering2=Le&gering", "Jubi1=&Jubilæum",
                              "Visalle1=&Vis alle"}));
        QCOMPARE(items(m_form->Hjlp1),
                 QStringList({"Help1=&Emner i hjælp", "Omskrmstrrelser1=&Om skærmstørrelser",
                              "Vejledning1=&Vejledning til selektering", "Information1=&Information"}));
        // The five language entries can be checked.
        for (QAction *a : {m_form->Dansk, m_form->English, m_form->Norsk, m_form->Svensk, m_form->Deutsch})
            QVERIFY(a->isCheckable());
        QCOMPARE(plain(m_form->Aar1->text()), QString("Årstal"));
        QCOMPARE(m_form->Filer1->objectName(), QString("Filer1"));
        QCOMPARE(m_form->Hjlp1->objectName(), QString("Hjlp1"));
    }

    void toolBar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("image");
        // Separators of 8 pixels before each group.
        QTest::newRow("LandIndexBtn") << "LandIndexBtn" << 8 << "Sortering = Lande" << true << 0;
        QTest::newRow("RegentIndexBtn") << "RegentIndexBtn" << 41 << "Sortering = Regenter" << false << 1;
        QTest::newRow("AarstalIndexBtn") << "AarstalIndexBtn" << 74 << "Sortering = Årstal" << false << 2;
        QTest::newRow("LegeringIndexBtn") << "LegeringIndexBtn" << 107 << "Sortering = Legering" << false << 3;
        QTest::newRow("LandBtn") << "LandBtn" << 148 << "Vis valgte land" << true << 0;
        QTest::newRow("AarBtn") << "AarBtn" << 181 << "Vis valgte årstal" << false << 2;
        QTest::newRow("AlleBtn") << "AlleBtn" << 214 << "Vis alle registreringer" << false << 4;
        QTest::newRow("ToolButton6") << "ToolButton6" << 255 << "Udskriv orvintaen" << false << 5;
        QTest::newRow("ToolButton9") << "ToolButton9" << 296 << "Afslut programmet" << false << 6;
    }
    void toolBar()
    {
        QFETCH(QString, name);
        QFETCH(int, left);
        QFETCH(QString, hint);
        QFETCH(bool, down);
        QFETCH(int, image);
        TForm1 form; // pressed states as at start
        auto *b = form.findChild<orv::ctl::PictureToolButton *>(name);
        QVERIFY(b);
        QCOMPARE(b->parentWidget(), form.ToolBar1);
        // Every tool button is 33 x 25 at y = 2 on the tool bar.
        QCOMPARE(b->geometry(), QRect(left, 2, 33, 25));
        QCOMPARE(b->toolTip(), hint);
        QCOMPARE(b->isChecked(), down);
        // A button may carry text only if it is shown as an icon alone.
        QVERIFY(b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly);
        // The icons are compared as 16 x 16 images, since two QIcon objects cannot be compared
        // directly.
        QCOMPARE(b->icon().pixmap(16, 16).toImage(), form.ImageList1->icon(image).pixmap(16, 16).toImage());
        // A screen reader meets a push button, pressed or not, named by its hint.
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(b);
        QVERIFY(spoken);
        QCOMPARE(spoken->role(), QAccessible::Button);
        // The checked state reaches the screen reader as pressed, not as a checkable state.
        QVERIFY(!spoken->state().checkable);
        QCOMPARE(bool(spoken->state().pressed), down);
        QCOMPARE(spoken->text(QAccessible::Name), hint);
        QVERIFY(spoken->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Flips the state and restores it so the pressed state follows the button in both
        // directions.
        b->setChecked(!down);
        QCOMPARE(bool(spoken->state().pressed), !down);
        b->setChecked(down);
        // A click never toggles the pressed state by itself (without a data
        // module the selection handlers leave it alone).
        if (!name.endsWith("IndexBtn") && name != "ToolButton9") {
            // Two clicks in a row: the state must stay where it started after each.
            b->click();
            QCOMPARE(b->isChecked(), down);
            b->click();
            QCOMPARE(b->isChecked(), down);
        }
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("motif");
        QTest::addColumn<bool>("greyedTwin");
        // These seven motifs have no greyed twin, while sun and handpencil do.
        for (const char *m : {"globe", "regent", "calendar", "flask", "sheets", "printer", "door"})
            QTest::newRow(m) << QString(m) << false;
        QTest::newRow("sun") << "sun" << true;
        QTest::newRow("handpencil") << "handpencil" << true;
    }
    void pictures()
    {
        QFETCH(QString, motif);
        QFETCH(bool, greyedTwin);
        for (int size : {16, 32}) {
            // Example: motif "globe" at size 16 loads ":/icons/globe-16.png"; each picture must be
            // exactly size x size.
            const QImage image(QString(":/icons/%1-%2.png").arg(motif).arg(size));
            QCOMPARE(image.size(), QSize(size, size));
            // Drawn: opaque pixels inside, a transparent corner somewhere or a frame.
            int opaque = 0;
            QSet<QRgb> colours;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    // A pixel with alpha above 200 counts as opaque, and only those add to the
                    // colour set.
                    if (qAlpha(image.pixel(x, y)) > 200) {
                        ++opaque;
                        colours.insert(image.pixel(x, y));
                    }
                }
            }
            // More than a quarter must be opaque: over 64 pixels at 16 and over 256 at 32.
            QVERIFY2(opaque > size * size / 4, "too little drawn");
            // At least four distinct opaque colours.
            QVERIFY2(colours.size() >= 4, "too few colours");
            const QImage twin(QString(":/icons/%1-disabled-%2.png").arg(motif).arg(size));
            // The greyed picture must exist exactly for the motifs marked in pictures_data and be
            // absent for the others.
            QCOMPARE(!twin.isNull(), greyedTwin);
            if (greyedTwin) {
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        const QRgb px = twin.pixel(x, y);
                        // Greyed means each opaque pixel's red stays within 8 of its blue and of
                        // its green.
                        if (qAlpha(px) > 200)
                            QVERIFY(qAbs(qRed(px) - qBlue(px)) < 8 && qAbs(qRed(px) - qGreen(px)) < 8); // grey
                    }
                }
            }
        }
    }

    void glyphsAndProgramIcon()
    {
        for (orv::ctl::SpeedButton *b : {m_form->SpeedButton1, m_form->SpeedButton2, m_form->SpeedButton3}) {
            const QIcon icon = b->icon();
            QVERIFY(!icon.isNull());
            // Each glyph has both sizes in the normal and the disabled mode.
            QCOMPARE(icon.availableSizes(QIcon::Normal), QList<QSize>({QSize(16, 16), QSize(32, 32)}));
            QCOMPARE(icon.availableSizes(QIcon::Disabled), QList<QSize>({QSize(16, 16), QSize(32, 32)}));
            // The disabled picture must differ from the normal one, so a disabled button looks
            // different.
            QVERIFY(icon.pixmap(16, 16, QIcon::Normal).toImage() != icon.pixmap(16, 16, QIcon::Disabled).toImage());
        }
        const QIcon program = orv::app::programIcon();
        // The program icon carries four sizes, up to 256 x 256, and the window icon the same four.
        QCOMPARE(program.availableSizes(),
                 QList<QSize>({QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)}));
        QCOMPARE(m_form->windowIcon().availableSizes(), program.availableSizes());
        // The picture in the header strip of "Registreringer" must be loaded.
        QVERIFY(!m_form->Image3->picture().isNull());
    }

    void accessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        // Names for controls of the same kind repeat where a person hears them in context, such as
        // the picture buttons named by action and side, "Hent, Forside".
        const std::pair<const char *, const char *> names[] = {
            {"DBEdit1", "Lande og Stater"},
            {"DBEdit3", "Møntenheder 1"},
            {"DBEdit6", "Møntenheder 2"},
            {"DBGrid1", "Lande og Stater"},
            {"SpeedButton1", "Nyt"},
            {"SpeedButton2", "Slet"},
            {"SpeedButton3", "Gem"},
            {"DBEdit10", "Mønter fra"},
            {"DBEdit4", "Årstal"},
            {"DBEdit7", "Antal"},
            {"DBCheckBox1", "Jubilæum"},
            {"DBEdit5", "Regent"},
            {"DBEdit2", "Legering"},
            {"DBEdit11", "Version"},
            {"DBEdit12", "Motiv"},
            {"DBEdit8", "Pålydende 1"},
            {"DBEdit9", "Pålydende 2"},
            {"DBMemo1", "Bemærkninger"},
            {"SpinEdit4", "Årstal"},
            {"DBLookupComboBox1", "Regent"},
            {"DBLookupComboBox2", "Legering"},
            {"DBImage1", "Forside"},
            {"DBImage2", "Bagside"},
            {"SpeedButton15", "Hent, Forside"},
            {"SpeedButton16", "Gem, Forside"},
            {"SpeedButton17", "Slet, Forside"},
            {"SpeedButton7", "Hent, Bagside"},
            {"SpeedButton8", "Gem, Bagside"},
            {"SpeedButton9", "Slet, Bagside"},
            {"DBNavigator1", "Registreringer"},
            {"Find", "Find land"},
            {"SpeedButton10", "Find næste"},
            {"DBGrid3", "Oversigt"},
            {"DBMemo3", "Bemærkninger"},
            {"DBGrid4", "Redigering af regenter"},
            {"DBGrid5", "Redigering af legeringer"},
            {"DBNavigator2", "Redigering af regenter"},
            {"DBNavigator3", "Redigering af legeringer"},
            {"DBNavigator4", "Ret"},
            {"DBNavigator5", "Gem"},
            {"DBNavigator6", "Fortryd"},
            {"LandIndexBtn", "Sortering = Lande"},
            {"RegentIndexBtn", "Sortering = Regenter"},
            {"AarstalIndexBtn", "Sortering = Årstal"},
            {"LegeringIndexBtn", "Sortering = Legering"},
            {"LandBtn", "Vis valgte land"},
            {"AarBtn", "Vis valgte årstal"},
            {"AlleBtn", "Vis alle registreringer"},
            {"ToolButton6", "Udskriv orvintaen"},
            {"ToolButton9", "Afslut programmet"},
            {"RxLabel1", "Orvinta"},
            {"GroupBox1", "Lande og Stater"},
            {"GroupBox2", "Registreringer"},
            {"GroupBox5", "Hent informationer"},
            {"DBRadioGroup1", "Konserveringsgrad"},
        };
        // The object name doubles as the row's tag, so a failure reports the control by name.
        for (const auto &[name, spoken] : names)
            QTest::newRow(name) << QString(name) << QString(spoken);
    }
    void accessibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        QWidget *w = widget(name);
        QVERIFY(w);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        // The accessible name is read as a screen reader would get it, not from accessibleName().
        QCOMPARE(iface->text(QAccessible::Name), spoken);
    }

    // The labels beside the controls are their labels in the accessibility
    // tree too (where a drop-down list is named by its value).
    void labelRelations_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("label");
        QTest::newRow("DBLookupComboBox1") << "DBLookupComboBox1"
                                           << "Label19";
        QTest::newRow("DBLookupComboBox2") << "DBLookupComboBox2"
                                           << "Label20";
        QTest::newRow("SpinEdit4") << "SpinEdit4"
                                   << "Label12";
        QTest::newRow("DBEdit4") << "DBEdit4"
                                 << "Label1";
        QTest::newRow("DBMemo1") << "DBMemo1"
                                 << "Label7";
        QTest::newRow("Find") << "Find"
                              << "Label6";
        QTest::newRow("DBImage2") << "DBImage2"
                                  << "Label14";
    }
    void labelRelations()
    {
        QFETCH(QString, control);
        QFETCH(QString, label);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget(control));
        QVERIFY(iface);
        QStringList labels;
        // Collects the object names of every label the accessibility tree relates to the control.
        for (const auto &[other, relation] : iface->relations(QAccessible::Label))
            labels << other->object()->objectName();
        // On failure, the message lists the labels that were found.
        QVERIFY2(labels.contains(label), qPrintable(labels.join(',')));
    }

    // The names follow the labels when their captions change.
    void accessibleNamesFollowTheLabels()
    {
        // A fresh form, so the captions changed here do not reach the shared form that the other
        // tests read.
        TForm1 form;
        form.Label1->setText("Year");
        form.Label6->setText("Find year");
        form.updateAccessibleNames();
        // Label1 names DBEdit4 and Label6 names Find, the same pairs checked in labelRelations.
        QCOMPARE(form.DBEdit4->accessibleName(), QString("Year"));
        QCOMPARE(form.Find->accessibleName(), QString("Find year"));
    }

    // The navigators' buttons speak their hints; the tabs and the menu are
    // reachable through the accessibility tree.
    void accessibleTree()
    {
        // A single navigator button speaks its own hint; for Post that is "Gem".
        QAccessibleInterface *nav
            = QAccessible::queryAccessibleInterface(m_form->DBNavigator1->button(DBNavigator::Post));
        QCOMPARE(nav->text(QAccessible::Name), QString("Gem"));
        QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(m_form->PageControl1->tabBar());
        QVERIFY(tabs);
        QStringList names;
        // Only children with the page-tab role are collected; other children of the tab bar are
        // skipped.
        for (int i = 0; i < tabs->childCount(); ++i) {
            if (tabs->child(i)->role() == QAccessible::PageTab)
                names << tabs->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(names, QStringList({"Lande", "Registreringer", "Oversigt", "Diverse"}));
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(m_form->MainMenu1);
        QCOMPARE(bar->role(), QAccessible::MenuBar);
        // Five entries on the bar; the fifth, Afslut, is read without its & marker.
        QCOMPARE(bar->childCount(), 5);
        QCOMPARE(bar->child(4)->text(QAccessible::Name), QString("Afslut"));
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(m_form->DBGrid4);
        QCOMPARE(grid->role(), QAccessible::Table);
        QVERIFY(grid->tableInterface());
        // Two columns, matching DBGrid4's Land and Regent.
        QCOMPARE(grid->tableInterface()->columnCount(), 2);
    }

    // Every design handler is connected to its control by its design name.
    void handlers_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("handler");
        // Some handlers serve more than one control: Visalle1 and AlleBtn share AlleBtnClick,
        // Help1 runs SpeedButton4Click, SpeedButton8 runs SpeedButton16Click, ToolButton6 runs
        // Orvintaen1Click, and Exit1 and Afslut1 both run Exit1Click.
        const char *rows[][3] = {
            {"Orvintaen1", "trigger", "Orvintaen1Click"},
            {"Dataplacering1", "trigger", "Dataplacering1Click"},
            {"Dansk", "trigger", "DanskClick"},
            {"English", "trigger", "EnglishClick"},
            {"Norsk", "trigger", "NorskClick"},
            {"Svensk", "trigger", "SvenskClick"},
            {"Deutsch", "trigger", "DeutschClick"},
            {"Land", "trigger", "LandBtnClick"},
            {"Aar1", "trigger", "AarBtnClick"},
            {"Regent2", "trigger", "Regent2Click"},
            {"Legering2", "trigger", "Legering2Click"},
            {"Jubi1", "trigger", "Jubi1Click"},
            {"Visalle1", "trigger", "AlleBtnClick"},
            {"Help1", "trigger", "SpeedButton4Click"},
            {"Omskrmstrrelser1", "trigger", "Omskrmstrrelser1Click"},
            {"Vejledning1", "trigger", "Vejledning1Click"},
            {"Information1", "trigger", "SpeedButton5Click"},
            {"LandIndexBtn", "click", "LandIndexBtnClick"},
            {"RegentIndexBtn", "click", "RegentIndexBtnClick"},
            {"AarstalIndexBtn", "click", "AarstalIndexBtnClick"},
            {"LegeringIndexBtn", "click", "LegeringIndexBtnClick"},
            {"LandBtn", "click", "LandBtnClick"},
            {"AarBtn", "click", "AarBtnClick"},
            {"AlleBtn", "click", "AlleBtnClick"},
            {"ToolButton6", "click", "Orvintaen1Click"},
            {"Find", "text", "FindChange"},
            {"Find", "focus", "FindEnter"},
            {"SpeedButton10", "click", "SpeedButton10Click"},
            {"SpeedButton1", "click", "SpeedButton1Click"},
            {"SpeedButton2", "click", "SpeedButton2Click"},
            {"SpeedButton3", "click", "SpeedButton3Click"},
            {"SpeedButton4", "click", "SpeedButton4Click"},
            {"SpeedButton5", "click", "SpeedButton5Click"},
            {"DBGrid1", "dblclick", "DBGrid1DblClick"},
            {"SpinEdit4", "text", "SpinEdit4Change"},
            {"SpinEdit4", "focus", "SpinEdit4Enter"},
            {"SpeedButton15", "click", "SpeedButton15Click"},
            {"SpeedButton16", "click", "SpeedButton16Click"},
            {"SpeedButton17", "click", "SpeedButton17Click"},
            {"SpeedButton7", "click", "SpeedButton7Click"},
            {"SpeedButton8", "click", "SpeedButton16Click"},
            {"SpeedButton9", "click", "SpeedButton9Click"},
            {"DBGrid3", "dblclick", "DBGrid3DblClick"},
            {"PageControl1", "tab", "PageControl1Change"},
            {"Form1", "activate", "FormActivate"},
            {"Form1", "key", "FormKeyDown"},
            {"Exit1", "trigger", "Exit1Click"},
            {"Afslut1", "trigger", "Exit1Click"},
            {"ToolButton9", "click", "ToolButton9Click"},
        };
        // Each row's tag joins component and event, such as "Find text", so a component with two
        // events gets two distinct tags.
        for (const auto &r : rows)
            QTest::newRow(qPrintable(QString("%1 %2").arg(r[0], r[1])))
                << QString(r[0]) << QString(r[1]) << QString(r[2]);
    }
    void handlers()
    {
        QFETCH(QString, component);
        QFETCH(QString, event);
        QFETCH(QString, handler);
        TForm1 form; // no data module: the handlers run without touching a table
        // Nothing reaches a person or the desktop; the about window closes as
        // soon as it is up.
        orv::ctl::RecordingAnswerer answers;
        ShellOpenRecorder opened;
        HelpViewerRecorder help;
        // The about window is closed on the next pass of the event loop after it reports ready.
        connect(form.AboutBox1, &TAboutBox::aboutWindowReady, &form,
                [](QDialog *d) { QTimer::singleShot(0, d, &QDialog::reject); });
        // Each handler announces its name through handlerStarted; the spy collects every
        // announcement made during the row.
        QSignalSpy spy(&form, &TForm1::handlerStarted);
        // "Form1" names the form itself rather than a child.
        QObject *o = component == "Form1" ? &form : form.findChild<QObject *>(component);
        QVERIFY(o);
        if (event == "trigger") {
            qobject_cast<QAction *>(o)->trigger();
        } else if (event == "click") {
            qobject_cast<QAbstractButton *>(o)->click();
        } else if (event == "text") {
            // 1999 is inside the spin box's 1000 to 3000 range and differs from its start of 2002,
            // so the value really changes.
            if (auto *spin = qobject_cast<orv::ctl::WholeNumberSpinBox *>(o))
                spin->setValue(1999);
            else
                qobject_cast<QLineEdit *>(o)->setText("x");
        } else if (event == "focus") {
            // The focus event goes straight to the control, without moving the real focus.
            QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(o, &focus);
        } else if (event == "dblclick") {
            auto *grid = qobject_cast<orv::ctl::DBGrid *>(o);
            // A left double click at 5, 5 in the viewport's coordinates, with the global position
            // mapped to match.
            QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), grid->viewport()->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(grid->viewport(), &dbl);
        } else if (event == "tab") {
            // A fresh form starts on the first page, so index 2 is a real change.
            form.PageControl1->setCurrentIndex(2);
        } else if (event == "activate") {
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&form, &activate);
        } else if (event == "key") {
            // F1 pressed on the form is the key event that FormKeyDown must receive.
            QTest::keyClick(&form, Qt::Key_F1);
        }
        // Only the first announcement counts: it must name the expected handler, whatever handlers
        // run after it.
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.first().first().toString(), handler);
    }
};

// Expands to a main that creates the application object and runs every test slot of
// TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
