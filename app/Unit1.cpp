/*
 * The program's main window, built entirely in code: the menu, a hidden tool bar and search row,
 * and four tabs whose pages are filled by the build functions and bound to a data module once
 * setDataModule is given one. Start-up runs through showCentred and FormShow, which open every
 * table, take the stored outer size and language from the settings table, and hand the size to
 * setOuterSize. fitFrame then applies that size once the window manager's frame is known. Each
 * user handler runs through handle, which announces its name before the body runs. Closing ends
 * every edit first, keeps the window open if a save fails, and only then stores size and language.
 */
#include "app/Unit1.h"
#include "app/artwork.h"

#include "app/Data.h"
#include "app/Unit1_design.h"
#include "app/Unit1_hjaelp.h"
#include "platform/base/error.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/shadowlabel.h"
#include "platform/language/localization.h"
#include "platform/system/programfile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

using namespace orv::app::design;
using orv::ctl::Align;

// The one main window; its destructor clears this pointer when that window goes.
TForm1 *Form1 = nullptr;

namespace {

// The design size; see the class comment.
constexpr QSize kDesignSize(1024, 768);
// startSize treats a stored width below 200 or height below 150 as unusable and falls back to the
// design size.
constexpr QSize kSmallestUsable(200, 150);

// Letters and digits a menu accelerator may use.
const QString kHotkeyChars = QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Returns the upper-cased character after the first single '&', or a null QChar when there is
// none. For example, "Save && &Quit" steps over "&&" and returns 'Q'.
QChar hotkeyOf(const QString &caption)
{
    // Stopping one short of the end keeps caption.at(i + 1) in range, so an '&' in the last
    // position yields no accelerator.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (caption.at(i + 1) != QLatin1Char('&'))
                return caption.at(i + 1).toUpper();
            // The second '&' of a pair is skipped as well, so "&&x" is read as a literal ampersand
            // followed by 'x', not as the accelerator X.
            ++i;
        }
    }
    return {};
}

// The items of one menu level: those with an accelerator keep it, the others
// get the first letter of their caption that no item of the level uses yet.
void assignHotkeys(const QList<QAction *> &items)
{
    // Collects the accelerators the level already has, so no new one repeats them.
    QString used;
    for (QAction *a : items) {
        const QChar key = hotkeyOf(a->text());
        if (!key.isNull())
            used += key;
    }
    for (QAction *a : items) {
        // Separators, empty captions and items that already carry an accelerator keep their text
        // unchanged.
        if (a->isSeparator() || a->text().isEmpty() || !hotkeyOf(a->text()).isNull())
            continue;
        const QString caption = a->text();
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption.at(i).toUpper();
            // Only the ASCII letters and digits of kHotkeyChars count, so an upper-cased 'Æ' is
            // passed over for the next letter. With "Land" and "Legering" both bare, Land gets L,
            // and Legering, finding L used, gets E.
            if (kHotkeyChars.contains(c) && !used.contains(c)) {
                // The '&' is put in front of the chosen character, so the caption keeps its
                // original case.
                a->setText(caption.left(i) + QLatin1Char('&') + caption.mid(i));
                used += c;
                break;
            }
        }
    }
    // Each submenu is a level of its own, so a letter used here may be used again inside a
    // submenu.
    for (QAction *a : items) {
        if (QMenu *sub = a->menu())
            assignHotkeys(sub->actions());
    }
}

} // namespace

// Four name=file pairs with indexes 0 to 3. The design language Dansk is not in the list, which is
// why languageItem maps index -1 to the Dansk item.
QStringList orv::app::languageList()
{
    return {QStringLiteral("English=English.lng"), QStringLiteral("Norsk=Norsk.lng"),
            QStringLiteral("Svensk=Svensk.lng"), QStringLiteral("Deutsch=Deutsch.lng")};
}

// The index follows languageList: 0 is English, 2 Svensk and 3 Deutsch. Index 1 and any other
// value, -1 included, fall through to the Danish text.
QString orv::app::firstRunText(int languageIndex)
{
    switch (languageIndex) {
    case 0:
        return QStringLiteral("Before using this program, it would be a good idea, to read the on-line help!");
    case 2:
        return QStringLiteral(
            "Innan du användar programmet, vill det vära en god ide, at läsa vägledningen til programmet");
    case 3:
        return QStringLiteral("Bevor Sie dieses Programm benutzen, empfelen wir Ihnen, die Anleitung zum Gebrauch des "
                              "Programmes zu lesen!");
    default: // Danish, and Norwegian, which has no text of its own
        return QStringLiteral(
            "Inden du anvender programmet, vil det være en god ide, at læse vejledningen til programmet");
    }
}

// The design has to exist before FormCreate, because FormCreate records the layout of the resizer
// that buildDesign creates last.
TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
{
    // Registers the icons resource before any of the design is built.
    Q_INIT_RESOURCE(icons);
    setObjectName(QStringLiteral("Form1"));
    buildDesign();
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

// The order matters: the language source and localizer come first, then the menu and the controls.
// The resizer is created once every control exists, and the handlers are connected only after all
// their senders exist. Hotkeys are assigned after the whole menu is built.
void TForm1::buildDesign()
{
    setWindowTitle(QStringLiteral("Orvinta"));
    setWindowIcon(orv::app::programIcon());
    // A sizeable frame with the close box; no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // The design size, 1024 x 768. FormShow later replaces it with the stored size or a bounded
    // design size.
    resize(kDesignSize);

    QLanguageSource1 = new TQLanguageSource(this);
    QLanguageSource1->setObjectName(QStringLiteral("QLanguageSource1"));
    QLanguageSource1->Languages = orv::app::languageList();
    // The captions written in code are Danish, and the localizer translates them from this
    // language.
    QLanguageSource1->DesignLanguage = QStringLiteral("Dansk");
    // Translates the window's texts whenever the language source changes
    // language, the start-up language included.
    QFormLocalizer1 = new TQFormLocalizer(this);
    QFormLocalizer1->setObjectName(QStringLiteral("QFormLocalizer1"));
    QFormLocalizer1->setLanguageSource(QLanguageSource1);
    // The search field and the help target are data, not texts.
    QFormLocalizer1->setDataProperties(
        {{QStringLiteral("SoegLabel"), QStringLiteral("Caption")}, {QStringLiteral("Help1"), QStringLiteral("Hint")}});
    connect(QLanguageSource1, &TQLanguageSource::activeIndexChanged, this, &TForm1::languageChanged);

    buildMenu();

    // The client area: tool bar and search row at the top, the tabs below.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("qt_form_client"));
    setCentralWidget(client);
    buildToolBar(client);
    buildSearchRow(client);

    PageControl1 = place(new QTabWidget(client), "PageControl1");
    PageControl1->setDocumentMode(false);
    setAlign(PageControl1, Align::Client);
    // Creates a page, stores it through the referenced member pointer, and adds it as a tab with
    // its Danish caption.
    auto tab = [this](QWidget *&sheet, const char *name, const QString &caption) {
        sheet = place(new QWidget(PageControl1), name);
        setAlign(sheet, Align::Client);
        PageControl1->addTab(sheet, caption);
    };
    tab(TabSheet1, "TabSheet1", QStringLiteral("Lande"));
    tab(TabSheet2, "TabSheet2", QStringLiteral("Registreringer"));
    tab(TabSheet4, "TabSheet4", QStringLiteral("Oversigt"));
    tab(TabSheet5, "TabSheet5", QStringLiteral("Diverse"));
    // The window opens on the country tab. TabSheet4 is the overview, where PageControl1Change
    // shows the search row.
    PageControl1->setCurrentWidget(TabSheet1);

    buildLande();
    buildRegistreringer();
    buildOversigt();
    buildDiverse();
    buildHelp();

    FormResizer1 = new TFormResizer(this);
    connectHandlers();
    updateAccessibleNames();
    rethinkHotkeys();
    orv::ctl::realignTree(this);
}

void TForm1::buildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // A null parent puts the menu on the menu bar itself; otherwise it becomes a submenu.
    auto menu = [this](QMenu *parentMenu, const char *name, const QString &caption) {
        QMenu *m = parentMenu ? parentMenu->addMenu(caption) : MainMenu1->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto item = [](QMenu *m, QAction *&action, const char *name, const QString &caption) {
        action = m->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
    };

    Filer1 = menu(nullptr, "Filer1", QStringLiteral("Funktioner"));
    Udskrivning1 = menu(Filer1, "Udskrivning1", QStringLiteral("&Udskrivning"));
    item(Udskrivning1, Orvintaen1, "Orvintaen1", QStringLiteral("Orvintaen"));
    item(Filer1, Dataplacering1, "Dataplacering1", QStringLiteral("Dataplacering"));
    N1 = Filer1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    item(Filer1, Exit1, "Exit1", QStringLiteral("Afslut"));
    N2 = Filer1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    item(Filer1, Importer1, "Importer1", QStringLiteral("Importér…"));
    item(Filer1, Eksporter1, "Eksporter1", QStringLiteral("Eksportér oversigten til CSV…"));
    item(Filer1, Sikkerhedskopi1, "Sikkerhedskopi1", QStringLiteral("Sikkerhedskopiér nu…"));
    N3 = Filer1->addSeparator();
    N3->setObjectName(QStringLiteral("N3"));
    // Worked through assignHotkeys at this level, with U already taken by Udskrivning:
    // Dataplacering gets D, Afslut A, Importér I, Eksportér E, Sikkerhedskopiér S, and Statistik,
    // finding S used, gets T.
    item(Filer1, Statistik1, "Statistik1", QStringLiteral("Statistik…"));

    Sprog1 = menu(nullptr, "Sprog1", QStringLiteral("Sprog/Language/Sprache"));
    item(Sprog1, Dansk, "Dansk", QStringLiteral("Dansk"));
    item(Sprog1, English, "English", QStringLiteral("English"));
    item(Sprog1, Norsk, "Norsk", QStringLiteral("Norsk"));
    item(Sprog1, Svensk, "Svensk", QStringLiteral("Svensk"));
    item(Sprog1, Deutsch, "Deutsch", QStringLiteral("Deutsch"));
    // Checkable so that FormShow can tick only the start-up language.
    for (QAction *a : {Dansk, English, Norsk, Svensk, Deutsch})
        a->setCheckable(true);

    // On the menu bar, after Funktioner takes F and Sprog takes S, Selektering gets E, Hjælp H and
    // the bare Afslut item A.
    Selektering1 = menu(nullptr, "Selektering1", QStringLiteral("Selektering"));
    item(Selektering1, Land, "Land", QStringLiteral("Land"));
    item(Selektering1, Aar1, "Aar1", QStringLiteral("Årstal"));
    item(Selektering1, Regent2, "Regent2", QStringLiteral("Regent"));
    item(Selektering1, Legering2, "Legering2", QStringLiteral("Legering"));
    item(Selektering1, Jubi1, "Jubi1", QStringLiteral("Jubilæum"));
    item(Selektering1, Visalle1, "Visalle1", QStringLiteral("Vis alle"));

    Hjlp1 = menu(nullptr, "Hjlp1", QStringLiteral("Hjælp"));
    item(Hjlp1, Help1, "Help1", QStringLiteral("Emner i hjælp"));
    item(Hjlp1, Omskrmstrrelser1, "Omskrmstrrelser1", QStringLiteral("Om skærmstørrelser"));
    item(Hjlp1, Vejledning1, "Vejledning1", QStringLiteral("Vejledning til selektering"));
    item(Hjlp1, Information1, "Information1", QStringLiteral("Information"));

    // A menu-bar item without a menu of its own.
    Afslut1 = MainMenu1->addAction(QStringLiteral("Afslut"));
    Afslut1->setObjectName(QStringLiteral("Afslut1"));
}

void TForm1::buildToolBar(QWidget *client)
{
    // 29 pixels high; the search row starts at y = 29 directly below it.
    ToolBar1 = place(new orv::ctl::ToolBarStrip(client), "ToolBar1", QRect(0, 0, kDesignSize.width(), 29));
    setAlign(ToolBar1, Align::Top);

    ImageList1 = new orv::ctl::IconList(this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    // Each add returns the picture's index in the list, and the buttons below refer to their
    // picture by that index.
    const int globe = ImageList1->add(orv::app::artwork(QStringLiteral("globe")));
    const int regent = ImageList1->add(orv::app::artwork(QStringLiteral("regent")));
    const int calendar = ImageList1->add(orv::app::artwork(QStringLiteral("calendar")));
    const int flask = ImageList1->add(orv::app::artwork(QStringLiteral("flask")));
    const int sheets = ImageList1->add(orv::app::artwork(QStringLiteral("sheets")));
    const int printer = ImageList1->add(orv::app::artwork(QStringLiteral("printer")));
    const int door = ImageList1->add(orv::app::artwork(QStringLiteral("door")));

    // Four groups of buttons, 33 x 25, each group after an 8-pixel separator.
    int x = 0;
    int separators = 0;
    auto separator = [&] {
        // The separators are named ToolSeparator1 to ToolSeparator4 in the order they are placed.
        const QByteArray name = "ToolSeparator" + QByteArray::number(++separators);
        place(new orv::ctl::ToolSeparator(ToolBar1), name.constData(), QRect(x, 2, 8, 25));
        x += 8;
    };
    auto button = [&](orv::ctl::PictureToolButton *&b, const char *name, int image, const QString &hint, bool down) {
        b = place(new orv::ctl::PictureToolButton(ToolBar1), name, QRect(x, 2, 33, 25));
        b->setIcon(ImageList1->icon(image));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        // Sets the button's starting state; only the country sort button and the country selection
        // button start down.
        b->setChecked(down);
        x += 33;
    };
    separator();
    button(LandIndexBtn, "LandIndexBtn", globe, QStringLiteral("Sortering = Lande"), true);
    button(RegentIndexBtn, "RegentIndexBtn", regent, QStringLiteral("Sortering = Regenter"), false);
    button(AarstalIndexBtn, "AarstalIndexBtn", calendar, QStringLiteral("Sortering = Årstal"), false);
    button(LegeringIndexBtn, "LegeringIndexBtn", flask, QStringLiteral("Sortering = Legering"), false);
    separator();
    button(LandBtn, "LandBtn", globe, QStringLiteral("Vis valgte land"), true);
    button(AarBtn, "AarBtn", calendar, QStringLiteral("Vis valgte årstal"), false);
    button(AlleBtn, "AlleBtn", sheets, QStringLiteral("Vis alle registreringer"), false);
    separator();
    button(ToolButton6, "ToolButton6", printer, QStringLiteral("Udskriv orvintaen"), false);
    separator();
    button(ToolButton9, "ToolButton9", door, QStringLiteral("Afslut programmet"), false);
    // Hidden until showSearchRow(true) shows it together with the search controls on the overview.
    ToolBar1->hide();
}

void TForm1::buildSearchRow(QWidget *client)
{
    Panel1 = place(new orv::ctl::BevelPanel(client), "Panel1", QRect(0, 29, kDesignSize.width(), 33));
    setAlign(Panel1, Align::Top);

    Label6 = label(Panel1, "Label6", QStringLiteral("Find land"), QPoint(50, 12), QSize(55, 16), Qt::AlignRight);
    Find = place(new QLineEdit(Panel1), "Find", QRect(112, 4, 153, 24));
    setBaseColour(Find, White);
    SpeedButton10
        = place(new orv::ctl::SpeedButton(QStringLiteral("..."), Panel1), "SpeedButton10", QRect(270, 5, 23, 22));
    SpeedButton10->setToolTip(QStringLiteral("Find næste"));
    SpeedButton10->setAccessibleName(QStringLiteral("Find næste"));
    SoegLabel = label(Panel1, "SoegLabel", QStringLiteral("Land"), QPoint(390, 10), QSize(30, 16));
    // The search row's controls start hidden, like the tool bar.
    for (QWidget *w : {static_cast<QWidget *>(Label6), static_cast<QWidget *>(Find),
                       static_cast<QWidget *>(SpeedButton10), static_cast<QWidget *>(SoegLabel)})
        w->hide();
    Label6->setBuddy(Find);
    // Evaluated again at every updateAccessibleNames, so the search field's spoken name follows
    // the label's translated text.
    m_accessibleNames.append({Find, [this] { return Label6->text(); }});
}

// With a null module the window stays unbound, and closeEvent then closes without ending edits or
// saving settings.
void TForm1::setDataModule(TDM *dm)
{
    m_dm = dm;
    if (!dm)
        return;
    bindLande();
    bindRegistreringer();
    bindOversigt();
    bindDiverse();
    bindConflicts();
    dm->focusYearBox = [this] { DBEdit4->setFocus(); };
    dm->focusRegentGrid = [this] {
        DBGrid4->setFocus();
        DBGrid4->setCurrentColumn(1); // the Regent column
    };
    dm->focusAlloyGrid = [this] { DBGrid5->setFocus(); };
}

void TForm1::connectHandlers()
{
    // Page switches made by setActivePage set m_selectingInCode, so the page-change handler runs
    // only for switches made by the user.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (!m_selectingInCode)
            PageControl1Change();
    });

    // Menu
    connect(Orvintaen1, &QAction::triggered, this, &TForm1::Orvintaen1Click);
    connect(Dataplacering1, &QAction::triggered, this, &TForm1::Dataplacering1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(Importer1, &QAction::triggered, this, &TForm1::Importer1Click);
    connect(Eksporter1, &QAction::triggered, this, &TForm1::Eksporter1Click);
    connect(Sikkerhedskopi1, &QAction::triggered, this, &TForm1::Sikkerhedskopi1Click);
    connect(Statistik1, &QAction::triggered, this, &TForm1::Statistik1Click);
    connect(Afslut1, &QAction::triggered, this, &TForm1::Exit1Click);
    connect(Dansk, &QAction::triggered, this, &TForm1::DanskClick);
    connect(English, &QAction::triggered, this, &TForm1::EnglishClick);
    connect(Norsk, &QAction::triggered, this, &TForm1::NorskClick);
    connect(Svensk, &QAction::triggered, this, &TForm1::SvenskClick);
    connect(Deutsch, &QAction::triggered, this, &TForm1::DeutschClick);
    connect(Land, &QAction::triggered, this, &TForm1::LandBtnClick);
    connect(Aar1, &QAction::triggered, this, &TForm1::AarBtnClick);
    connect(Regent2, &QAction::triggered, this, &TForm1::Regent2Click);
    connect(Legering2, &QAction::triggered, this, &TForm1::Legering2Click);
    connect(Jubi1, &QAction::triggered, this, &TForm1::Jubi1Click);
    connect(Visalle1, &QAction::triggered, this, &TForm1::AlleBtnClick);
    connect(Help1, &QAction::triggered, this, &TForm1::SpeedButton4Click);
    connect(Omskrmstrrelser1, &QAction::triggered, this, &TForm1::Omskrmstrrelser1Click);
    connect(Vejledning1, &QAction::triggered, this, &TForm1::Vejledning1Click);
    connect(Information1, &QAction::triggered, this, &TForm1::SpeedButton5Click);

    // Tool bar and search row
    connect(LandIndexBtn, &QToolButton::clicked, this, &TForm1::LandIndexBtnClick);
    connect(RegentIndexBtn, &QToolButton::clicked, this, &TForm1::RegentIndexBtnClick);
    connect(AarstalIndexBtn, &QToolButton::clicked, this, &TForm1::AarstalIndexBtnClick);
    connect(LegeringIndexBtn, &QToolButton::clicked, this, &TForm1::LegeringIndexBtnClick);
    connect(LandBtn, &QToolButton::clicked, this, &TForm1::LandBtnClick);
    connect(AarBtn, &QToolButton::clicked, this, &TForm1::AarBtnClick);
    connect(AlleBtn, &QToolButton::clicked, this, &TForm1::AlleBtnClick);
    connect(ToolButton6, &QToolButton::clicked, this, &TForm1::Orvintaen1Click);
    connect(ToolButton9, &QToolButton::clicked, this, &TForm1::ToolButton9Click);
    connect(Find, &QLineEdit::textChanged, this, &TForm1::FindChange);
    Find->installEventFilter(this); // FindEnter
    connect(SpeedButton10, &QToolButton::clicked, this, &TForm1::SpeedButton10Click);

    // "Lande"
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    // Mouse double-clicks arrive at a grid's viewport, not the grid itself, so the filter is
    // installed there.
    DBGrid1->viewport()->installEventFilter(this); // DBGrid1DblClick

    // "Registreringer"
    connect(SpinEdit4, &orv::ctl::WholeNumberSpinBox::changed, this, &TForm1::SpinEdit4Change);
    connect(SpinEdit4, &orv::ctl::WholeNumberSpinBox::entered, this, &TForm1::SpinEdit4Enter);
    connect(SpeedButton15, &QToolButton::clicked, this, &TForm1::SpeedButton15Click);
    connect(SpeedButton16, &QToolButton::clicked, this, &TForm1::SpeedButton16Click);
    connect(SpeedButton17, &QToolButton::clicked, this, &TForm1::SpeedButton17Click);
    connect(SpeedButton7, &QToolButton::clicked, this, &TForm1::SpeedButton7Click);
    // SpeedButton8 and SpeedButton16 run the same handler.
    connect(SpeedButton8, &QToolButton::clicked, this, &TForm1::SpeedButton16Click);
    connect(SpeedButton9, &QToolButton::clicked, this, &TForm1::SpeedButton9Click);

    // "Oversigt"
    DBGrid3->viewport()->installEventFilter(this); // DBGrid3DblClick
}

// Emits the handler's name before its body runs, then runs the body through orv::ctl::guarded.
void TForm1::handle(const char *name, const std::function<void()> &body)
{
    emit handlerStarted(QString::fromLatin1(name));
    orv::ctl::guarded(body);
}

bool TForm1::event(QEvent *event)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool done = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    // The window manager's frame shows as a move (and activation) after mapping.
    if (m_pendingOuter.isValid()
        && (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate
            || event->type() == QEvent::Show)) {
        fitFrame();
        if (event->type() == QEvent::Show) {
            // A window manager that draws no frame: the size is given anyway.
            QTimer::singleShot(1000, this, [this] {
                m_frameWaitOver = true;
                fitFrame();
            });
        }
    }
    return done;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == Find) {
        FindEnter();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == DBGrid1->viewport())
            DBGrid1DblClick();
        else if (watched == DBGrid3->viewport())
            DBGrid3DblClick();
    }
    // The event is always passed on, so focus and double-clicks still reach the controls as usual.
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::updateAccessibleNames()
{
    for (const auto &[control, name] : std::as_const(m_accessibleNames))
        control->setAccessibleName(orv::app::spoken(name()));
    // A group box is named by its own caption, not by the box around it.
    for (QGroupBox *box : findChildren<QGroupBox *>()) {
        // Only boxes the resizer counts as controls take their title as their spoken name.
        if (TFormResizer::isControl(box))
            box->setAccessibleName(orv::app::spoken(box->title()));
    }
}

void TForm1::rethinkHotkeys()
{
    assignHotkeys(MainMenu1->actions());
}

// Maps the indexes -1 to 3 onto Dansk, English, Norsk, Svensk and Deutsch; for example, 1 gives
// Norsk, as in languageList. Any other index gives nullptr.
QAction *TForm1::languageItem(int index) const
{
    const QList<QAction *> items = {Dansk, English, Norsk, Svensk, Deutsch};
    return (index >= -1 && index < items.size() - 1) ? items.at(index + 1) : nullptr;
}

// ---------------------------------------------------------------------------
// The window's handlers

void TForm1::FormCreate()
{
    // The desktop's own font for the window itself; the controls carry the
    // design's fonts.
    setFont(QApplication::font());
    // The layout is recorded after the font is set, so rescaling starts from the window as it will
    // look.
    FormResizer1->recordLayout();
}

// The height comes first. With an empty settings row (0 x 0), the stored size is too small, so the
// result is 1024 x 768 bounded to the screen; a 1280 x 720 screen gives 1024 x 720.
QSize TForm1::startSize(qint64 storedHeight, qint64 storedWidth, const QSize &available)
{
    // The checks see the values as stored: a height beyond the range of int
    // must not wrap round into a usable one.
    const bool tooSmall = storedWidth < kSmallestUsable.width() || storedHeight < kSmallestUsable.height();
    // Without a known screen size, only Qt's widget maximum limits the stored size.
    const qint64 widest = available.isValid() ? available.width() : QWIDGETSIZE_MAX;
    const qint64 highest = available.isValid() ? available.height() : QWIDGETSIZE_MAX;
    const bool tooLarge = storedWidth > widest || storedHeight > highest;
    if (!tooSmall && !tooLarge)
        return QSize(int(storedWidth), int(storedHeight));
    return available.isValid() ? kDesignSize.boundedTo(available) : kDesignSize;
}

void TForm1::FormShow()
{
    // Every error ends the remaining steps and is shown; none leaves start-up.
    orv::ctl::guarded([this] {
        // Must come first, because every following step reads the settings table.
        m_dm->openAll();

        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize available = screen ? screen->availableGeometry().size() : QSize();
        // Height before width, as startSize takes them.
        setOuterSize(startSize(m_dm->ConfigTable.fieldInt(QStringLiteral("H_Main")),
                               m_dm->ConfigTable.fieldInt(QStringLiteral("W_Main")), available));

        // The language is read back from the source instead of the stored value, so the steps
        // below use the index the source actually accepted.
        QLanguageSource1->setActiveIndex(m_dm->ConfigTable.fieldInt(QStringLiteral("Sprog")));
        const int language = QLanguageSource1->activeIndex();

        // An empty coin table counts as a first run and shows the advice to read the help.
        if (m_dm->MontTable.recordCount() == 0)
            orv::ctl::information(orv::app::firstRunText(language));

        Sproget->setText(QLanguageSource1->languageName(language));
        // Ticks exactly one of the five language items.
        for (int i = -1; i <= 3; ++i)
            languageItem(i)->setChecked(i == language);
        // The help target: the pages of the start-up language, for the whole run.
        Help1->setStatusTip(helpPagePath(orv::sys::programFolder(), language));
        setWindowTitle(QStringLiteral("Orvinta"));
    });
}

void TForm1::FormClose()
{
    orv::db::TableCursor &config = m_dm->ConfigTable;
    config.edit(); // an empty settings table gets its row here
    // The outer size, as it was restored: a window closed as it opened keeps
    // its size from start to start.
    const QSize outer = m_pendingOuter.isValid() ? m_pendingOuter : outerSize();
    config.setFieldInt(QStringLiteral("H_Main"), outer.height());
    config.setFieldInt(QStringLiteral("W_Main"), outer.width());
    config.setFieldInt(QStringLiteral("Sprog"), QLanguageSource1->activeIndex());
    config.post();
    // The settings cursor is closed once the row is saved.
    config.close();
}

void TForm1::FormResize()
{
    // resize() in buildDesign runs before FormResizer1 is created, so early resizes find it null.
    if (FormResizer1)
        FormResizer1->rescale();
}

void TForm1::FormActivate()
{
    handle("FormActivate", [this] {
        // Runs on every activation, so changes another program saved while the window was inactive
        // are picked up when the user returns.
        reloadIfChangedElsewhere();
        if (PageControl1->currentWidget() == TabSheet4)
            showSearchRow(true);
    });
}

void TForm1::PageControl1Change()
{
    handle("PageControl1Change", [this] {
        QWidget *page = PageControl1->currentWidget();
        // The search row belongs to the overview only.
        if (page != TabSheet4)
            showSearchRow(false);

        // The coin record tab offers the current country's regents only.
        if (m_dm) {
            orv::db::TableCursor &regents = m_dm->RegentTable;
            if (page == TabSheet2) {
                // Filtered on the country current at the moment of switching; every other page
                // shows all regents.
                regents.setFilter(
                    orv::db::equalsFilter(QStringLiteral("Land"), m_dm->LandTable.fieldText(QStringLiteral("Land"))));
                regents.setFiltered(true);
            } else {
                regents.setFiltered(false);
            }
        }

        // The overview shows every coin record, in the order chosen.
        if (page == TabSheet4) {
            showSearchRow(true);
            if (m_dm)
                m_dm->MontAllTable.setFiltered(false);
            // The selection buttons show that the overview now holds all records.
            LandBtn->setChecked(false);
            AarBtn->setChecked(false);
            AlleBtn->setChecked(true);
            refreshCount();
        }
    });
}

void TForm1::Exit1Click()
{
    handle("Exit1Click", [this] { close(); });
}

void TForm1::ToolButton9Click()
{
    handle("ToolButton9Click", [this] { close(); });
}

void TForm1::setActivePage(QWidget *sheet)
{
    // The keyboard focus, when it is on the page being left, goes into the new
    // page's first control, as on a page change by the user; left to itself it
    // would wander to the next control of the window, the search text among them.
    QWidget *focus = QApplication::focusWidget();
    QWidget *leaving = PageControl1->currentWidget();
    const bool focusLeaves = focus && leaving && leaving != sheet && leaving->isAncestorOf(focus);
    // Keeps PageControl1Change from running for this switch.
    m_selectingInCode = true;
    if (focusLeaves)
        PageControl1->setFocus(Qt::OtherFocusReason);
    PageControl1->setCurrentWidget(sheet);
    if (focusLeaves) {
        // Walks the focus chain from the sheet and stops at the first descendant that is visible,
        // enabled and reachable by Tab. The walk ends when the chain returns to the sheet.
        for (QWidget *w = sheet->nextInFocusChain(); w && w != sheet; w = w->nextInFocusChain()) {
            if (sheet->isAncestorOf(w) && w->isVisibleTo(sheet) && w->isEnabled()
                && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    m_selectingInCode = false;
}

void TForm1::showSearchRow(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(ToolBar1), static_cast<QWidget *>(Label6), static_cast<QWidget *>(Find),
                       static_cast<QWidget *>(SpeedButton10)})
        w->setVisible(on);
}

void TForm1::refreshCount()
{
    // Shows how many records the overview cursor holds under its current selection.
    if (m_dm)
        Label11->setText(QString::number(m_dm->MontAllTable.recordCount()));
}

void TForm1::showCentred()
{
    // FormShow runs first, so the size pending from the settings is used for centring.
    FormShow();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_pendingOuter.isValid() ? m_pendingOuter : outerSize());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    fitFrame(); // where the frame is known at once, or there is none
}

QSize TForm1::frameExtent() const
{
    // Only under X11 is the frame counted. Elsewhere the extent is zero, and the outer size is
    // given to the window unchanged.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QSize(0, 0);
    return frameGeometry().size() - size();
}

void TForm1::setOuterSize(const QSize &size)
{
    // The frame's share as far as it is known now; none before mapping.
    const QSize frame = frameExtent();
    // Before mapping the frame is 0 x 0, so the window briefly takes the whole outer size;
    // fitFrame later subtracts the real frame. For example, 1024 x 768 with a 10 x 30 frame
    // becomes a client of 1014 x 738.
    m_pendingOuter = size;
    resize(size - frame);
    fitFrame();
}

void TForm1::fitFrame()
{
    // Nothing is waiting, or the window is not shown yet and its frame cannot be known.
    if (!m_pendingOuter.isValid() || !isVisible())
        return;
    const QSize frame = frameExtent();
    // A window manager frames a window after it is mapped: until the frame
    // is there (it moves the window), the size waits.
    if (frame.isNull() && QGuiApplication::platformName() == QLatin1String("xcb") && !m_frameWaitOver)
        return;
    QSize outer = m_pendingOuter;
    // Cleared before resizing, so the move and resize events this causes do not apply the size a
    // second time.
    m_pendingOuter = QSize();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (available.isValid())
        outer = outer.boundedTo(available.size());
    resize(outer - frame);
    if (available.isValid()) {
        QRect placed(QPoint(), outer);
        placed.moveCenter(available.center());
        move(placed.topLeft());
    }
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // No data module: nothing to save, so the window closes at once.
    if (!m_dm) {
        event->accept();
        return;
    }
    // Nothing the collector typed is thrown away: every edit in progress is
    // ended first, and if its save fails the window stays open.
    try {
        m_dm->endAllEdits();
    } catch (const orv::Error &e) {
        orv::ctl::showError(e);
        event->ignore();
        return;
    }
    // The settings cannot keep the program from closing.
    try {
        FormClose();
    } catch (const orv::Error &e) {
        orv::ctl::showError(e);
    }
    // Runs whether or not the settings were saved.
    keepDailyBackup();
    event->accept();
}
