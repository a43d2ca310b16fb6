// The language source and the form localizer on a small window laid out like
// the main window: switching languages, snapshot and restore, the entries
// that must change nothing, grid column titles, reading order.

#include "platform/base/error.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/dbgrid.h"
#include "platform/controls/dbnavigator.h"
#include "platform/controls/dbradiogroup.h"
#include "platform/controls/dbtext.h"
#include "platform/language/localization.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include <sys/stat.h>

using orv::lang::LanguageEntry;
using TQLanguageSource = orv::lang::LanguageSource;
using TQFormLocalizer = orv::lang::FormLocalizer;

namespace {

// The nine Danish column titles of DBGrid3 in column order. The constructor pairs each with a
// field name, and the tests use the list as the expected untranslated headers and, passed through
// formatColumnList, as the expected present text of DBGrid3.Columns.
const QStringList kGridTitles = QString::fromUtf8("Land|Årstal|Regent|Legering|Jubilæum|Antal|Pålydende1|Pålydende2|"
                                                  "Konserveringsgrad")
                                    .split(QLatin1Char('|'));

// A window with the kinds of component the main window has, each under its
// design name.
struct TestWindow : QMainWindow
{
    // The window owns every object below through Qt parenting, so these pointers are never deleted
    // by the struct; each object is found by the localizer and by readWhere through the object
    // name that named() gives it.
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet4;
    QGroupBox *GroupBox1;
    QPushButton *SpeedButton1;
    QLabel *Label4;
    QLabel *Sproget;
    QCheckBox *DBCheckBox1;
    orv::ctl::DBRadioGroup *DBRadioGroup1;
    orv::ctl::DBText *DBText7;
    QGroupBox *GroupBox3;
    orv::ctl::DBNavigator *DBNavigator1;
    orv::ctl::DBNavigator *DBNavigator2;
    orv::ctl::BevelPanel *Panel1; // a panel of the platform, as the main window's
    QLabel *Label6;
    QToolButton *SpeedButton10;
    QLabel *SoegLabel;
    QLabel *Label11;
    orv::ctl::DBGrid *DBGrid3;
    QTableView *DBGrid4;
    // Parented to DBGrid4, which is a plain QTableView, so that view's column titles live only in
    // this model's horizontal header and a Columns entry can only rename header labels.
    QStandardItemModel *regentModel;
    QToolBar *ToolBar1;
    QToolButton *LandIndexBtn;
    QAction *ToolButton6;
    QMenu *Filer1;
    QMenu *Udskrivning1;
    QAction *Orvintaen1;
    QAction *Exit1;
    QMenu *Sprog1;
    QList<QAction *> languageItems; // Dansk, English, Norsk, Svensk, Deutsch
    QMenu *Hjlp1;
    QAction *Help1;
    // The source keeps the language list and the active index; the localizer registered with it
    // below is the one startsDanish expects to find in localizers(), and switching the source's
    // index is what retranslates this window.
    TQLanguageSource *QLanguageSource1;
    TQFormLocalizer *QFormLocalizer1;

    // Objects are created depth first in the order tool bar, search panel, tabs, menus, and
    // snapshotKeysAndOrder expects the recorded keys in exactly this creation order, so moving a
    // step here changes that expected list.
    TestWindow()
    {
        // Named like the main window so that the [Form1] entries the tests write apply here; the
        // dotless key Caption is the window title, while a Form1.Caption key is ignored because
        // the window is no component of itself.
        setObjectName(QStringLiteral("Form1"));
        setWindowTitle(QStringLiteral("Orvinta"));

        // named() sets the object name and hands back the same typed pointer, so creating and
        // naming fit one expression.
        QLanguageSource1 = named(new TQLanguageSource(this), "QLanguageSource1");
        QFormLocalizer1 = named(new TQFormLocalizer(this), "QFormLocalizer1");
        // Linking the localizer to the source must come before any switch, since setActiveIndex on
        // the source is what drives translate and restore here.
        QFormLocalizer1->setLanguageSource(QLanguageSource1);
        // As the main window sets them up: its languages, and the search
        // field and help target, which hold data.
        QLanguageSource1->Languages
            = QStringList{"English=English.lng", "Norsk=Norsk.lng", "Svensk=Svensk.lng", "Deutsch=Deutsch.lng"};
        // The name reported for index -1, the built-in texts that need no file; languageName(-1)
        // returns it.
        QLanguageSource1->DesignLanguage = QStringLiteral("Dansk");
        // Component and property pairs that hold data rather than words: file entries for them
        // change nothing (the search field and help target rows of ignoredEntries) and presentText
        // returns a null string for them, while SoegLabel.Hint stays an ordinary text.
        QFormLocalizer1->setDataProperties({{"SoegLabel", "Caption"}, {"Help1", "Hint"}});

        // An untitled tool bar; its empty window title still shows up in allTexts, so a switch
        // that touched it would be noticed.
        ToolBar1 = named(addToolBar(QString()), "ToolBar1");
        LandIndexBtn = named(new QToolButton(ToolBar1), "LandIndexBtn");
        LandIndexBtn->setToolTip(QStringLiteral("Sortering = Lande"));
        ToolBar1->addWidget(LandIndexBtn);
        // An action, not a widget: its Hint entry lands on the action's tool tip, read through
        // ActionTip in readWhere.
        ToolButton6 = named(new QAction(this), "ToolButton6");
        ToolButton6->setToolTip(QStringLiteral("Udskriv orvintaen"));
        ToolBar1->addAction(ToolButton6);

        auto *central = new QWidget(this);
        Panel1 = named(new orv::ctl::BevelPanel(central), "Panel1");
        // A label inside the platform panel; the panel's own Caption entry is ignored, but texts
        // of its children are still translated.
        Label6 = named(new QLabel(QStringLiteral("Find land"), Panel1), "Label6");
        SpeedButton10 = named(new QToolButton(Panel1), "SpeedButton10");
        // The find button shows three dots, which translatedProperty replaces with the code page's
        // single ellipsis byte to check the file is read in that code page.
        SpeedButton10->setText(QStringLiteral("..."));
        SpeedButton10->setToolTip(QString::fromUtf8("Find næste"));
        SoegLabel = named(new QLabel(QStringLiteral("Land"), Panel1), "SoegLabel");
        // Hidden because its text is the current search field, data that no language switch may
        // change.
        SoegLabel->hide();

        PageControl1 = named(new QTabWidget(central), "PageControl1");
        // A tab page's Caption means its tab text in PageControl1, not the page widget's window
        // title.
        TabSheet1 = named(new QWidget(PageControl1), "TabSheet1");
        PageControl1->addTab(TabSheet1, QStringLiteral("Lande"));
        TabSheet4 = named(new QWidget(PageControl1), "TabSheet4");
        PageControl1->addTab(TabSheet4, QStringLiteral("Oversigt"));

        GroupBox1 = named(new QGroupBox(QStringLiteral("Lande og Stater"), TabSheet1), "GroupBox1");
        Label4 = named(new QLabel(QString::fromUtf8("Møntenheder"), GroupBox1), "Label4");
        SpeedButton1 = named(new QPushButton(QStringLiteral("Nyt"), GroupBox1), "SpeedButton1");
        SpeedButton1->setToolTip(QString::fromUtf8("Indsæt et nyt land"));
        // Hidden label that chooseLanguage fills with the active language's name; it is also a
        // recorded Caption text, so tests reset it to Dansk before comparing allTexts with a
        // Danish baseline.
        Sproget = named(new QLabel(QStringLiteral("Dansk"), TabSheet1), "Sproget");
        Sproget->hide();
        DBCheckBox1 = named(new QCheckBox(QString::fromUtf8("Jubilæum"), TabSheet1), "DBCheckBox1");
        // A radio group's Caption is its group title, while a Columns entry for it is ignored,
        // since there Columns is a layout count set below, not a list of titles.
        DBRadioGroup1
            = named(new orv::ctl::DBRadioGroup(QStringLiteral("Konserveringsgrad"), TabSheet1), "DBRadioGroup1");
        DBRadioGroup1->setItems({"0", "01", "1+", "1", "1-"});
        DBRadioGroup1->setColumns(5);
        // A data-aware text: its Caption is data, so presentText treats it as no text and a file
        // entry for it changes nothing.
        DBText7 = named(new orv::ctl::DBText(TabSheet1), "DBText7");
        DBText7->setText(QStringLiteral("Danmark"));
        // A group box without a title: with nothing to replace, a Caption entry for it is ignored
        // and presentText returns an empty, non-null string.
        GroupBox3 = named(new QGroupBox(TabSheet1), "GroupBox3");
        // The per-button hints are set here as a list, so file entries for single navigator
        // buttons such as Insert.Hint, and a Hint for the navigator itself, change nothing.
        DBNavigator1 = named(new orv::ctl::DBNavigator(TabSheet1), "DBNavigator1");
        DBNavigator1->setHints(QString::fromUtf8("Første|Forrige|Næste|Sidste|Tilføj|Slet|Ret|Gem|Fortryd").split('|'));
        DBNavigator2 = named(new orv::ctl::DBNavigator(TabSheet1), "DBNavigator2");
        DBNavigator2->setHints(QString::fromUtf8("Første|Forrige|Næste|Sidste|Ny|Slet|Ret|Gem|Fortryd").split('|'));

        // The count label that handlers overwrite; recordedTextsWinOverHandlerTexts checks that
        // the value seen at the switch, not a later one, returns with Danish.
        Label11 = named(new QLabel(QStringLiteral("0"), TabSheet4), "Label11");
        DBGrid3 = named(new orv::ctl::DBGrid(TabSheet4), "DBGrid3");
        DBGrid3->setToolTip(QStringLiteral("Dobbeltklik for redigering"));
        // Field names of the nine grid columns; where a field equals its title the column gets an
        // empty title, which happens for Land, Regent, Legering and Antal.
        const QStringList fields
            = {"Land", "Aarstal", "Regent", "Legering", "Jubilaeum", "Antal", "Paalydende1", "Paalydende2", "Vaerdi1"};
        QList<orv::ctl::DBGridColumn> columns;
        // The header then falls back to the field name, which equals the title for those four, so
        // gridTitles still reads kGridTitles before any switch.
        for (int i = 0; i < fields.size(); ++i)
            columns << orv::ctl::DBGridColumn{fields.at(i),
                                              fields.at(i) == kGridTitles.at(i) ? QString() : kGridTitles.at(i)};
        DBGrid3->setColumns(columns);
        // A plain table view with two columns, to show a Columns entry also reaches views that are
        // not the platform grid.
        DBGrid4 = named(new QTableView(TabSheet4), "DBGrid4");
        regentModel = new QStandardItemModel(0, 2, DBGrid4);
        regentModel->setHorizontalHeaderLabels({QStringLiteral("Land"), QStringLiteral("Regent")});
        DBGrid4->setModel(regentModel);
        setCentralWidget(central);

        // Menus are addressed by object name while their visible title differs, so Filer1.Caption
        // sets the title Funktioner.
        Filer1 = named(menuBar()->addMenu(QStringLiteral("Funktioner")), "Filer1");
        Udskrivning1 = named(Filer1->addMenu(QStringLiteral("&Udskrivning")), "Udskrivning1");
        Orvintaen1 = named(Udskrivning1->addAction(QStringLiteral("Orvintaen")), "Orvintaen1");
        Exit1 = named(Filer1->addAction(QStringLiteral("Afslut")), "Exit1");
        // The language menu keeps the languages' own names; its title and items are recorded in
        // the snapshot like any other text.
        Sprog1 = named(menuBar()->addMenu(QStringLiteral("Sprog/Language/Sprache")), "Sprog1");
        // Dansk comes first, so the item at position i stands for language index i - 1;
        // chooseLanguage and checkedItem both rely on this offset.
        for (const char *name : {"Dansk", "English", "Norsk", "Svensk", "Deutsch"}) {
            QAction *item = named(Sprog1->addAction(QString::fromLatin1(name)), name);
            item->setCheckable(true);
            languageItems << item;
        }
        // The window starts in Danish, matching the source's initial index of -1.
        languageItems.first()->setChecked(true);
        Hjlp1 = named(menuBar()->addMenu(QString::fromUtf8("Hjælp")), "Hjlp1");
        Help1 = named(Hjlp1->addAction(QString::fromUtf8("Emner i hjælp")), "Help1");
        // Both the status tip and the tool tip hold the help path; because Help1.Hint is a data
        // property, neither moves on a switch, which recordedTextsWinOverHandlerTexts checks.
        Help1->setStatusTip(QStringLiteral("Help/Dansk/index.html"));
        Help1->setToolTip(QStringLiteral("Help/Dansk/index.html"));
    }

    // A template so that the caller keeps the concrete pointer type it created.
    template<typename T>
    static T *named(T *object, const char *name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }

    // Reads the horizontal header of every model column, which works for both the platform grid
    // and the plain table view since both are item views with a model.
    QStringList gridTitles(QAbstractItemView *view) const
    {
        QStringList titles;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            titles << view->model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    }

    // Every text of every object of the window, named or not, with where it
    // is; used to see that a switch changed nothing it should not.
    QStringList allTexts() const
    {
        // The window's own title and tool tip come first, then every descendant through collect.
        QStringList out;
        out << QStringLiteral("title=") + windowTitle() << QStringLiteral("tip=") + toolTip();
        collect(this, QStringLiteral("Form1"), out);
        return out;
    }

    // Each entry carries a path of class name, object name and sibling index, so unnamed objects
    // are told apart and any text moving to another object shows as a difference.
    static void collect(const QObject *parent, const QString &path, QStringList &out)
    {
        // The index counts every child, widgets or not, so an added or removed child shifts the
        // paths of its later siblings.
        int n = 0;
        for (const QObject *child : parent->children()) {
            const QString here = path + QLatin1Char('/') + QString::fromLatin1(child->metaObject()->className())
                                 + QLatin1Char(':') + child->objectName() + QLatin1Char('#') + QString::number(n++);
            // Actions give text, tool tip and status tip, covering menu items and the tool bar
            // action.
            if (auto *a = qobject_cast<const QAction *>(child)) {
                out << here + QStringLiteral(" text=") + a->text() << here + QStringLiteral(" tip=") + a->toolTip()
                    << here + QStringLiteral(" status=") + a->statusTip();
            }
            // Every widget gives tool tip, status tip and window title, then the texts of its
            // kind; a menu is a widget, so its title is collected here too.
            if (auto *w = qobject_cast<const QWidget *>(child)) {
                out << here + QStringLiteral(" tip=") + w->toolTip()
                    << here + QStringLiteral(" status=") + w->statusTip()
                    << here + QStringLiteral(" wtitle=") + w->windowTitle();
                if (auto *l = qobject_cast<const QLabel *>(w))
                    out << here + QStringLiteral(" text=") + l->text();
                if (auto *b = qobject_cast<const QAbstractButton *>(w))
                    out << here + QStringLiteral(" text=") + b->text();
                if (auto *g = qobject_cast<const QGroupBox *>(w))
                    out << here + QStringLiteral(" title=") + g->title();
                if (auto *m = qobject_cast<const QMenu *>(w))
                    out << here + QStringLiteral(" menu=") + m->title();
                // Tab labels belong to the tab widget, not to the pages, so they are read here.
                if (auto *t = qobject_cast<const QTabWidget *>(w)) {
                    for (int i = 0; i < t->count(); ++i)
                        out << here + QStringLiteral(" tab=") + t->tabText(i);
                }
                // Column headers of any table view come from its model, one entry per column.
                if (auto *v = qobject_cast<const QTableView *>(w)) {
                    for (int c = 0; c < v->model()->columnCount(); ++c)
                        out << here + QStringLiteral(" column=") + v->model()->headerData(c, Qt::Horizontal).toString();
                }
            }
            // Recursion reaches nested objects such as labels inside the panel and actions inside
            // menus.
            collect(child, here, out);
        }
    }

    // What the menu handler of language `index` does: the language, its name
    // in the hidden label, the check mark on its item.
    void chooseLanguage(int index)
    {
        // The source switches first: when it throws for a bad index or a refused file, the label
        // and check marks below stay untouched, which indexOutOfBounds and
        // refusedFileChangesNothing check through checkedItem.
        QLanguageSource1->setActiveIndex(index);
        // For index -1 this is the design language Dansk; otherwise the name before the equals
        // sign, e.g. index 3 gives Deutsch.
        Sproget->setText(QLanguageSource1->languageName(index));
        // Exactly one item ends up checked, at position index + 1; index 3 checks Deutsch at
        // position 4 and clears the others, undoing any marks a test set by hand.
        for (int i = 0; i < languageItems.size(); ++i) {
            languageItems.at(i)->setCheckable(true);
            languageItems.at(i)->setChecked(i == index + 1);
        }
    }

    // Gives the language index of the single checked item: -2 if none is checked, 99 if more than
    // one, else position minus one, e.g. only position 0 checked gives -1.
    int checkedItem() const
    {
        int found = -2;
        for (int i = 0; i < languageItems.size(); ++i) {
            if (languageItems.at(i)->isChecked()) {
                if (found != -2)
                    return 99; // more than one
                found = i - 1;
            }
        }
        return found;
    }
};

// Keys in snapshot order, so the comparison in snapshotKeysAndOrder also checks the order.
QStringList keysOf(const QList<LanguageEntry> &entries)
{
    QStringList keys;
    for (const LanguageEntry &e : entries)
        keys << e.key;
    return keys;
}

} // namespace

class tst_Localizer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Each test function runs between init and cleanup, so none depends on files or a language
    // left by another.
    void startsDanish();
    void danishEnglishGermanDanish();
    void missingLanguageFile();
    void translatedProperty_data();
    void translatedProperty();
    void ignoredEntries_data();
    void ignoredEntries();
    void presentText_data();
    void presentText();
    void columnsWithThreeItems();
    void columnsOfAPlainTableView();
    void twoLineValue();
    void sameLanguageAgain();
    void indexOutOfBounds_data();
    void indexOutOfBounds();
    void snapshotKeysAndOrder();
    void snapshotRoundTrip_data();
    void snapshotRoundTrip();
    void recordedTextsWinOverHandlerTexts();
    void readingOrderAndCharacterSet();
    void activeIndexSignal();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void manyEntriesOneLookupEach();

private:
    // Writes into the temporary working folder; the file is closed when QFile goes out of scope,
    // so a later switch reads the whole content.
    void writeFile(const QString &name, const QByteArray &content);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    std::unique_ptr<TestWindow> w;
};

// The working folder is changed before the window exists, and the language files are listed by
// bare name, so the files a test writes are the ones the source reads.
void tst_Localizer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    w = std::make_unique<TestWindow>();
}

void tst_Localizer::cleanup()
{
    // The window goes first, then the working folder is restored and the temporary folder deleted,
    // so nothing still refers to the folder when it is removed.
    w.reset();
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void tst_Localizer::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(m_dir->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// ---------------------------------------------------------------------------

void tst_Localizer::startsDanish()
{
    // Index -1 means the built-in Danish texts: no file is loaded and nothing is recorded until
    // the first switch away from Danish.
    QCOMPARE(w->QLanguageSource1->activeIndex(), -1);
    QVERIFY(!w->QLanguageSource1->hasLoadedFile());
    QVERIFY(w->QFormLocalizer1->snapshot().isEmpty());
    QCOMPARE(w->QLanguageSource1->localizers(), QList<TQFormLocalizer *>{w->QFormLocalizer1});
    // The three properties a key may name after its dot.
    QCOMPARE(w->QFormLocalizer1->PropNames, (QStringList{"Caption", "Hint", "Columns"}));
    QCOMPARE(w->QLanguageSource1->Languages,
             (QStringList{"English=English.lng", "Norsk=Norsk.lng", "Svensk=Svensk.lng", "Deutsch=Deutsch.lng"}));
    QCOMPARE(w->QLanguageSource1->languageName(-1), QStringLiteral("Dansk"));
    QCOMPARE(w->QLanguageSource1->languageName(3), QStringLiteral("Deutsch"));
    // The file part of the Languages entry, after the equals sign.
    QCOMPARE(w->QLanguageSource1->languageFile(1), QStringLiteral("Norsk.lng"));
}

void tst_Localizer::danishEnglishGermanDanish()
{
    // English file with a comment line and CR LF ends; quoted column items may hold spaces, giving
    // the nine English titles.
    writeFile(QStringLiteral("English.lng"),
              "; English texts\r\n"
              "[Form1]\r\n"
              "Caption=Coin collection\r\n"
              "TabSheet4.Caption=Overview\r\n"
              "TabSheet1.Caption=Countries\r\n"
              "Label6.Caption=Find country\r\n"
              "GroupBox1.Caption=Countries and states\r\n"
              "SpeedButton1.Caption=New\r\n"
              "SpeedButton1.Hint=Insert a new country\r\n"
              "Filer1.Caption=&Functions\r\n"
              "Exit1.Caption=E&xit\r\n"
              "LandIndexBtn.Hint=Sort by country\r\n"
              "DBGrid3.Columns=Country,Year,Regent,Alloy,Jubilee,Count,\"Face value 1\",\"Face value 2\",Grade\r\n");
    // German file with bare line feeds and a byte outside ASCII, to show both are read; its column
    // list has only two items.
    writeFile(QStringLiteral("Deutsch.lng"), "[Form1]\n"
                                             "TabSheet4.Caption=\xDC\x62\x65rsicht\n"
                                             "Label6.Caption=Land suchen\n"
                                             "SpeedButton1.Caption=Neu\n"
                                             "DBGrid3.Columns=Land,Jahr\n");

    // Danish baseline for the final comparison after returning.
    const QStringList danish = w->allTexts();

    // The first switch away from Danish records the Danish texts; the snapshot therefore holds
    // Oversigt for the tab that now reads Overview.
    w->chooseLanguage(0);
    QCOMPARE(w->QLanguageSource1->activeIndex(), 0);
    QCOMPARE(w->windowTitle(), QStringLiteral("Coin collection"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("Overview"));
    QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("Countries"));
    QCOMPARE(w->Label6->text(), QStringLiteral("Find country"));
    QCOMPARE(w->GroupBox1->title(), QStringLiteral("Countries and states"));
    QCOMPARE(w->SpeedButton1->text(), QStringLiteral("New"));
    QCOMPARE(w->SpeedButton1->toolTip(), QStringLiteral("Insert a new country"));
    QCOMPARE(w->Filer1->title(), QStringLiteral("&Functions"));
    QCOMPARE(w->Exit1->text(), QStringLiteral("E&xit"));
    QCOMPARE(w->LandIndexBtn->toolTip(), QStringLiteral("Sort by country"));
    QCOMPARE(w->gridTitles(w->DBGrid3), (QStringList{"Country", "Year", "Regent", "Alloy", "Jubilee", "Count",
                                                     "Face value 1", "Face value 2", "Grade"}));
    QCOMPARE(w->Sproget->text(), QStringLiteral("English"));
    QCOMPARE(w->checkedItem(), 0);
    const QList<LanguageEntry> snapshot = w->QFormLocalizer1->snapshot();
    QVERIFY(!snapshot.isEmpty());
    QVERIFY(snapshot.contains(LanguageEntry{QStringLiteral("TabSheet4.Caption"), QStringLiteral("Oversigt")}));

    // German on top of English: only the keys in the German file change, so the first two grid
    // titles become German and the other seven stay English.
    w->chooseLanguage(3);
    QCOMPARE(w->QLanguageSource1->activeIndex(), 3);
    // German entries overwrite the English texts ...
    QCOMPARE(w->PageControl1->tabText(1), QString::fromUtf8("Übersicht"));
    QCOMPARE(w->Label6->text(), QStringLiteral("Land suchen"));
    QCOMPARE(w->SpeedButton1->text(), QStringLiteral("Neu"));
    QCOMPARE(w->gridTitles(w->DBGrid3), (QStringList{"Land", "Jahr", "Regent", "Alloy", "Jubilee", "Count",
                                                     "Face value 1", "Face value 2", "Grade"}));
    // ... and what the German file leaves out keeps its English text.
    QCOMPARE(w->windowTitle(), QStringLiteral("Coin collection"));
    QCOMPARE(w->GroupBox1->title(), QStringLiteral("Countries and states"));
    QCOMPARE(w->SpeedButton1->toolTip(), QStringLiteral("Insert a new country"));
    QCOMPARE(w->Exit1->text(), QStringLiteral("E&xit"));
    QCOMPARE(w->Sproget->text(), QStringLiteral("Deutsch"));
    QCOMPARE(w->checkedItem(), 3);
    // No new snapshot between two translated languages.
    QCOMPARE(w->QFormLocalizer1->snapshot(), snapshot);

    // Returning to Danish writes the snapshot back, clears it and drops the loaded file, leaving
    // every collected text as before.
    w->chooseLanguage(-1);
    QCOMPARE(w->QLanguageSource1->activeIndex(), -1);
    QVERIFY(!w->QLanguageSource1->hasLoadedFile());
    QVERIFY(w->QFormLocalizer1->snapshot().isEmpty());
    QCOMPARE(w->checkedItem(), -1);
    QCOMPARE(w->allTexts(), danish);
}

// No English.lng exists in the working folder: the switch succeeds with an empty loaded file and
// changes no text but Sproget.
void tst_Localizer::missingLanguageFile()
{
    const QStringList danish = w->allTexts();
    w->chooseLanguage(0);
    QCOMPARE(w->QLanguageSource1->activeIndex(), 0);
    QVERIFY(w->QLanguageSource1->hasLoadedFile());
    QVERIFY(w->QLanguageSource1->loadedFile().isEmpty());
    QCOMPARE(w->checkedItem(), 0);
    QCOMPARE(w->Sproget->text(), QStringLiteral("English"));
    w->Sproget->setText(QStringLiteral("Dansk")); // the one text the switch itself sets
    QCOMPARE(w->allTexts(), danish);
    // Without general settings the reading order and character set keep their defaults.
    QCOMPARE(w->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(w->QFormLocalizer1->fontCharSet(), int(orv::lang::DEFAULT_CHARSET));
}

// ---------------------------------------------------------------------------

enum Where { Title, Text, TabText, GroupTitle, MenuTitle, ToolTip, ActionText, ActionTip };

// Each row gives the key, the object to read, how to read it, the Danish text and the text the
// file gives; the rows named without case show both component and property names match regardless
// of case.
void tst_Localizer::translatedProperty_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("where");
    QTest::addColumn<QString>("danish");
    QTest::addColumn<QString>("translated");

    QTest::newRow("window title") << "Caption"
                                  << "Form1" << int(Title) << "Orvinta"
                                  << "Coins";
    QTest::newRow("tab text") << "TabSheet4.Caption"
                              << "TabSheet4" << int(TabText) << "Oversigt"
                              << "Overview";
    QTest::newRow("name without case") << "tabsheet4.CAPTION"
                                       << "TabSheet4" << int(TabText) << "Oversigt"
                                       << "Overview";
    QTest::newRow("label") << "Label4.Caption"
                           << "Label4" << int(Text) << QString::fromUtf8("Møntenheder") << "Coin units";
    QTest::newRow("label inside a panel") << "Label6.Caption"
                                          << "Label6" << int(Text) << "Find land"
                                          << "Find country";
    // The count label does take a file entry, even though its text is a number set by handlers.
    QTest::newRow("count label") << "Label11.Caption"
                                 << "Label11" << int(Text) << "0"
                                 << "none";
    QTest::newRow("push button") << "SpeedButton1.Caption"
                                 << "SpeedButton1" << int(Text) << "Nyt"
                                 << "&New";
    QTest::newRow("tool button") << "SpeedButton10.Caption"
                                 << "SpeedButton10" << int(Text) << "..."
                                 << "…";
    QTest::newRow("check box") << "DBCheckBox1.Caption"
                               << "DBCheckBox1" << int(Text) << QString::fromUtf8("Jubilæum") << "Jubilee";
    QTest::newRow("group box") << "GroupBox1.Caption"
                               << "GroupBox1" << int(GroupTitle) << "Lande og Stater"
                               << "Countries";
    QTest::newRow("radio group") << "DBRadioGroup1.Caption"
                                 << "DBRadioGroup1" << int(GroupTitle) << "Konserveringsgrad"
                                 << "Grade";
    QTest::newRow("menu") << "Filer1.Caption"
                          << "Filer1" << int(MenuTitle) << "Funktioner"
                          << "&Functions";
    QTest::newRow("submenu") << "Udskrivning1.Caption"
                             << "Udskrivning1" << int(MenuTitle) << "&Udskrivning"
                             << "&Printing";
    QTest::newRow("menu item") << "Orvintaen1.Caption"
                               << "Orvintaen1" << int(ActionText) << "Orvintaen"
                               << "Collection list";
    QTest::newRow("language item") << "Sprog1.Caption"
                                   << "Sprog1" << int(MenuTitle) << "Sprog/Language/Sprache"
                                   << "Language/Sprog/Sprache";
    QTest::newRow("help item caption") << "Help1.Caption"
                                       << "Help1" << int(ActionText) << QString::fromUtf8("Emner i hjælp")
                                       << "Help topics";
    QTest::newRow("widget hint") << "SpeedButton1.Hint"
                                 << "SpeedButton1" << int(ToolTip) << QString::fromUtf8("Indsæt et nyt land")
                                 << "Insert a country";
    QTest::newRow("grid hint") << "DBGrid3.Hint"
                               << "DBGrid3" << int(ToolTip) << "Dobbeltklik for redigering"
                               << "Double-click to edit";
    QTest::newRow("tool bar button hint") << "LandIndexBtn.Hint"
                                          << "LandIndexBtn" << int(ToolTip) << "Sortering = Lande"
                                          << "Sort = Countries";
    QTest::newRow("tool bar action hint") << "ToolButton6.Hint"
                                          << "ToolButton6" << int(ActionTip) << "Udskriv orvintaen"
                                          << "Print the collection";
    QTest::newRow("property without case") << "Label6.caption"
                                           << "Label6" << int(Text) << "Find land"
                                           << "Find country";
}

// Finds the object by name, Form1 meaning the window itself, and gives <no object> when absent so
// a failed compare shows why; the casts are chosen by where, so each data row must pair the
// object's real type with its kind.
static QString readWhere(TestWindow *w, const QString &objectName, int where)
{
    QObject *o = objectName == QLatin1String("Form1") ? static_cast<QObject *>(w) : w->findChild<QObject *>(objectName);
    if (!o)
        return QStringLiteral("<no object>");
    switch (Where(where)) {
    case Title:
        return static_cast<QWidget *>(o)->windowTitle();
    case Text:
        // A text is either a label's or a button's, the only two kinds the Text rows use.
        if (auto *l = qobject_cast<QLabel *>(o))
            return l->text();
        return static_cast<QAbstractButton *>(o)->text();
    case TabText:
        // The tab text at the page's position in the tab widget.
        return w->PageControl1->tabText(w->PageControl1->indexOf(static_cast<QWidget *>(o)));
    case GroupTitle:
        return static_cast<QGroupBox *>(o)->title();
    case MenuTitle:
        return static_cast<QMenu *>(o)->title();
    case ToolTip:
        return static_cast<QWidget *>(o)->toolTip();
    case ActionText:
        return static_cast<QAction *>(o)->text();
    case ActionTip:
        return static_cast<QAction *>(o)->toolTip();
    }
    return {};
}

void tst_Localizer::translatedProperty()
{
    QFETCH(QString, key);
    QFETCH(QString, object);
    QFETCH(int, where);
    QFETCH(QString, danish);
    QFETCH(QString, translated);

    // One-entry Norwegian file: the key as Latin-1 and the value as UTF-8, which matches the code
    // page because every translated value but the ellipsis is ASCII.
    QByteArray file = "[Form1]\r\n" + key.toLatin1() + '=' + translated.toUtf8() + "\r\n";
    if (translated == QString::fromUtf8("…"))
        file = "[Form1]\r\n" + key.toLatin1() + "=\x85\r\n"; // the ellipsis of the code page
    writeFile(QStringLiteral("Norsk.lng"), file);

    // presentText agrees with the widget before the switch, after it, and the Danish text is back
    // after returning.
    QCOMPARE(readWhere(w.get(), object, where), danish);
    QCOMPARE(w->QFormLocalizer1->presentText(key), danish);
    w->chooseLanguage(1);
    QCOMPARE(readWhere(w.get(), object, where), translated);
    QCOMPARE(w->QFormLocalizer1->presentText(key), translated);
    w->chooseLanguage(-1);
    QCOMPARE(readWhere(w.get(), object, where), danish);
}

// ---------------------------------------------------------------------------

void tst_Localizer::ignoredEntries_data()
{
    // Each row is a file whose entries must change no collected text, neither on the switch nor on
    // the way back.
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("empty value") << QByteArray("[Form1]\nLabel6.Caption=\n");
    QTest::newRow("value decoding to empty") << QByteArray("[Form1]\nLabel6.Caption=\"\"\n");
    QTest::newRow("panel caption (empty)") << QByteArray("[Form1]\nPanel1.Caption=Search row\n");
    QTest::newRow("group box without caption") << QByteArray("[Form1]\nGroupBox3.Caption=Notes\n");
    QTest::newRow("empty hint") << QByteArray("[Form1]\nLabel4.Hint=Units of the country\n");
    QTest::newRow("menu item without hint") << QByteArray("[Form1]\nExit1.Hint=Leave the program\n");
    QTest::newRow("window without hint") << QByteArray("[Form1]\nHint=Window tip\n");
    QTest::newRow("search field") << QByteArray("[Form1]\nSoegLabel.Caption=Country\n");
    QTest::newRow("search field, other case") << QByteArray("[Form1]\nsoeglabel.caption=Country\n");
    QTest::newRow("help target") << QByteArray("[Form1]\nHelp1.Hint=Help\\English\\index.html\n");
    QTest::newRow("unknown component") << QByteArray("[Form1]\nLabel99.Caption=Nowhere\n");
    QTest::newRow("unknown property") << QByteArray("[Form1]\nLabel6.Font=Arial\n");
    QTest::newRow("nested property") << QByteArray("[Form1]\nLabel6.Caption.Text=x\n");
    QTest::newRow("window is no component of itself") << QByteArray("[Form1]\nForm1.Caption=Coins\n");
    QTest::newRow("columns of a radio group") << QByteArray("[Form1]\nDBRadioGroup1.Columns=a,b,c\n");
    QTest::newRow("columns of a label") << QByteArray("[Form1]\nLabel6.Columns=a,b\n");
    QTest::newRow("columns of the window") << QByteArray("[Form1]\nColumns=a,b\n");
    QTest::newRow("data text has no caption") << QByteArray("[Form1]\nDBText7.Caption=Denmark\n");
    QTest::newRow("record navigator button") << QByteArray("[Form1]\nInsert.Hint=New\nFirst.Hint=Start\n");
    QTest::newRow("navigator itself has no hint") << QByteArray("[Form1]\nDBNavigator1.Hint=Rows\n");
    QTest::newRow("Qt's own parts") << QByteArray("[Form1]\nqt_tabwidget_tabbar.Hint=Tabs\n");
    QTest::newRow("other section") << QByteArray("[Form2]\nLabel6.Caption=Find country\n");
    // One byte more than the localizer's largest value length, so the entry is dropped rather than
    // applied.
    QTest::newRow("value longer than any caption")
        << "[Form1]\nLabel6.Caption=" + QByteArray(TQFormLocalizer::kMaxValueLength + 1, 'x') + "\n";
    // The entry before the header belongs to no section, so Form1 gets nothing from it.
    QTest::newRow("line before any section") << QByteArray("Label6.Caption=Find country\n[Form1]\n");
    QTest::newRow("comment") << QByteArray("[Form1]\n;Label6.Caption=Find country\n");
    QTest::newRow("no =") << QByteArray("[Form1]\nLabel6.Caption Find country\n");
    QTest::newRow("general settings only") << QByteArray("[General Settings]\nBiDiMode=0\nFontCharSet=ANSI_CHARSET\n");
}

void tst_Localizer::ignoredEntries()
{
    QFETCH(QByteArray, file);
    writeFile(QStringLiteral("English.lng"), file);
    w->Label6->setToolTip(QString()); // no hint: stays without one

    const QStringList before = w->allTexts();
    w->chooseLanguage(0);
    // The switch itself sets Sproget to English, so it is reset before comparing with the Danish
    // baseline.
    w->Sproget->setText(QStringLiteral("Dansk"));
    QCOMPARE(w->allTexts(), before);
    // Back to Danish changes nothing either.
    w->chooseLanguage(-1);
    QCOMPARE(w->allTexts(), before);
}

// property says whether presentText returns a non-null string, meaning the key names a text the
// window has; text is that string, empty but not null for a component that has the property
// without a value.
void tst_Localizer::presentText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("property");
    QTest::addColumn<QString>("text");

    QTest::newRow("window title") << "Caption" << true << "Orvinta";
    QTest::newRow("window hint, empty") << "Hint" << true << "";
    QTest::newRow("group box without caption") << "GroupBox3.Caption" << true << "";
    QTest::newRow("label without hint") << "Label6.Hint" << true << "";
    // Present column titles come as one column list, built from the nine Danish titles.
    QTest::newRow("grid columns") << "DBGrid3.Columns" << true << orv::lang::formatColumnList(kGridTitles);
    // Keys match regardless of case; the plain view's two headers form Land,Regent.
    QTest::newRow("plain table columns") << "dbgrid4.columns" << true << "Land,Regent";
    QTest::newRow("search field") << "SoegLabel.Caption" << false << "";
    QTest::newRow("search field hint is a text") << "SoegLabel.Hint" << true << "";
    QTest::newRow("help target") << "Help1.Hint" << false << "";
    QTest::newRow("panel") << "Panel1.Caption" << false << "";
    QTest::newRow("data text") << "DBText7.Caption" << false << "";
    QTest::newRow("navigator button") << "Insert.Hint" << false << "";
    QTest::newRow("unknown component") << "Label99.Caption" << false << "";
    QTest::newRow("other property") << "Label6.Font" << false << "";
    QTest::newRow("window columns") << "Columns" << false << "";
}

void tst_Localizer::presentText()
{
    QFETCH(QString, key);
    QFETCH(bool, property);
    QFETCH(QString, text);

    const QString present = w->QFormLocalizer1->presentText(key);
    QCOMPARE(!present.isNull(), property);
    if (property)
        QCOMPARE(present, text);
}

// ---------------------------------------------------------------------------

void tst_Localizer::columnsWithThreeItems()
{
    // Three items for nine columns: the first three titles change and the other six keep their
    // Danish text; the quoted item with a comma is one title.
    writeFile(QStringLiteral("English.lng"), "[Form1]\r\nDBGrid3.Columns=Country,Year,\"Regent, king or queen\"\r\n");
    QCOMPARE(w->gridTitles(w->DBGrid3), kGridTitles);

    w->chooseLanguage(0);
    QStringList expected = kGridTitles;
    expected[0] = QStringLiteral("Country");
    expected[1] = QStringLiteral("Year");
    expected[2] = QStringLiteral("Regent, king or queen");
    QCOMPARE(w->gridTitles(w->DBGrid3), expected);
    // The grid's columns are still the same fields.
    QCOMPARE(w->DBGrid3->columns().size(), 9);
    QCOMPARE(w->DBGrid3->columns().at(8).field, QStringLiteral("Vaerdi1"));

    // Takes the recorded DBGrid3.Columns value from the snapshot, or an empty string if absent;
    // decoded and read as a list it gives the nine Danish titles.
    const QString recorded = orv::lang::decodeLanguageValue([&] {
        for (const LanguageEntry &e : w->QFormLocalizer1->snapshot()) {
            if (e.key == QLatin1String("DBGrid3.Columns"))
                return e.value;
        }
        return QString();
    }());
    QCOMPARE(orv::lang::parseColumnList(recorded), kGridTitles);

    w->chooseLanguage(-1);
    QCOMPARE(w->gridTitles(w->DBGrid3), kGridTitles);
}

void tst_Localizer::columnsOfAPlainTableView()
{
    // Surplus items are ignored.
    writeFile(QStringLiteral("Norsk.lng"), "[Form1]\nDBGrid4.Columns=Country,Ruler,Surplus,More\n");
    w->chooseLanguage(1);
    QCOMPARE(w->gridTitles(w->DBGrid4), (QStringList{"Country", "Ruler"}));
    QCOMPARE(w->regentModel->columnCount(), 2);

    // A list whose first item is quoted is itself written as a quoted value,
    // since every value is decoded before the list is read.
    writeFile(QStringLiteral("Svensk.lng"), "[Form1]\nDBGrid4.Columns=\"\"\"Land \"\"\"\"A\"\"\"\"\"\",Regent\"\n");
    w->chooseLanguage(2);
    QCOMPARE(w->gridTitles(w->DBGrid4), (QStringList{"Land \"A\"", "Regent"}));

    // Without that outer quoting the value decoding keeps the first item only.
    writeFile(QStringLiteral("Deutsch.lng"), "[Form1]\nDBGrid4.Columns=\"Land A\",Herrscher\n");
    w->chooseLanguage(3);
    // Decoding the unquoted-list value keeps only Land A, and the list reader splits that at the
    // space into two titles.
    QCOMPARE(w->gridTitles(w->DBGrid4), (QStringList{"Land", "A"}));

    w->chooseLanguage(-1);
    // Danish restores both headers of the plain view from the snapshot.
    QCOMPARE(w->gridTitles(w->DBGrid4), (QStringList{"Land", "Regent"}));
}

// Quoted parts with doubled quotes inside are joined with character codes: "Units of ""money"""
// then #13#10 then "  second line" decodes to Units of "money", CR LF, and the second line with
// its two leading spaces.
void tst_Localizer::twoLineValue()
{
    writeFile(QStringLiteral("English.lng"),
              "[Form1]\r\nLabel4.Caption=\"Units of \"\"money\"\"\"#13#10\"  second line\"\r\n");
    w->chooseLanguage(0);
    QCOMPARE(w->Label4->text(), QStringLiteral("Units of \"money\"\r\n  second line"));
    w->chooseLanguage(-1);
    QCOMPARE(w->Label4->text(), QString::fromUtf8("Møntenheder"));
}

// Choosing the active language again reads nothing: a handler-set text stays, the changed file is
// not applied and the snapshot is unchanged; only Sproget and the check marks, which
// chooseLanguage sets itself, are reset.
void tst_Localizer::sameLanguageAgain()
{
    writeFile(QStringLiteral("English.lng"), "[Form1]\nLabel6.Caption=Find country\nLabel11.Caption=none\n");
    w->chooseLanguage(0);
    QCOMPARE(w->Label6->text(), QStringLiteral("Find country"));
    const QList<LanguageEntry> snapshot = w->QFormLocalizer1->snapshot();

    // A handler changes texts; the file changes meanwhile.
    w->Label6->setText(QStringLiteral("Find year"));
    writeFile(QStringLiteral("English.lng"), "[Form1]\nLabel6.Caption=Changed file\n");
    // The same disturbance is made before the baseline and again after the switch, so allTexts
    // compares everything except what chooseLanguage resets.
    w->Sproget->setText(QStringLiteral("x"));
    w->languageItems.at(1)->setChecked(false);
    w->languageItems.at(4)->setChecked(true);
    const QStringList before = w->allTexts();

    w->chooseLanguage(0);
    QCOMPARE(w->Label6->text(), QStringLiteral("Find year"));
    QCOMPARE(w->Sproget->text(), QStringLiteral("English"));
    QCOMPARE(w->checkedItem(), 0);
    QCOMPARE(w->QFormLocalizer1->snapshot(), snapshot);
    w->Sproget->setText(QStringLiteral("x"));
    w->languageItems.at(1)->setChecked(false);
    w->languageItems.at(4)->setChecked(true);
    QCOMPARE(w->allTexts(), before);

    // Danish again while Danish is active: nothing but the menu state.
    w->chooseLanguage(-1);
    // A second switch to Danish while Danish is active has nothing to restore and changes no text.
    const QStringList danish = w->allTexts();
    w->chooseLanguage(-1);
    QCOMPARE(w->allTexts(), danish);
}

// With four languages the valid indexes run from -1 to 3; each row lies outside that range, from
// Danish or from English.
void tst_Localizer::indexOutOfBounds_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("index");

    QTest::newRow("4 from Danish") << -1 << 4;
    QTest::newRow("7 from Danish") << -1 << 7;
    QTest::newRow("-2 from Danish") << -1 << -2;
    QTest::newRow("4 from English") << 0 << 4;
    QTest::newRow("-100 from English") << 0 << -100;
}

void tst_Localizer::indexOutOfBounds()
{
    QFETCH(int, start);
    QFETCH(int, index);
    writeFile(QStringLiteral("English.lng"), "[Form1]\nLabel6.Caption=Find country\n");
    w->chooseLanguage(start);
    const QStringList before = w->allTexts();
    const QList<LanguageEntry> snapshot = w->QFormLocalizer1->snapshot();

    // The source throws orv::Error with the index in the message; since the throw leaves
    // chooseLanguage early, texts, snapshot and check marks all stay as they were.
    try {
        w->chooseLanguage(index);
        QFAIL("no error");
    } catch (const orv::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Index out of bounds (%1)").arg(index));
    }
    QCOMPARE(w->QLanguageSource1->activeIndex(), start);
    QCOMPARE(w->allTexts(), before);
    QCOMPARE(w->QFormLocalizer1->snapshot(), snapshot);
    QCOMPARE(w->checkedItem(), start);
}

// ---------------------------------------------------------------------------

void tst_Localizer::snapshotKeysAndOrder()
{
    // A text of only spaces is not recorded, so Label4.Caption is absent from the expected keys.
    w->Label4->setText(QStringLiteral("   ")); // only spaces: left out
    // No Swedish file exists, yet leaving Danish still records the snapshot.
    w->chooseLanguage(2); // no file
    const QStringList keys = keysOf(w->QFormLocalizer1->snapshot());
    // Missing besides Label4 are data properties, the panel, the untitled group box, the data
    // text, the navigators and empty hints; present are the hidden Sproget and each language item.
    const QStringList expected = {
        "Caption",
        "LandIndexBtn.Hint",
        "ToolButton6.Hint",
        "Label6.Caption",
        "SpeedButton10.Caption",
        "SpeedButton10.Hint",
        "TabSheet1.Caption",
        "GroupBox1.Caption",
        "SpeedButton1.Caption",
        "SpeedButton1.Hint",
        "Sproget.Caption",
        "DBCheckBox1.Caption",
        "DBRadioGroup1.Caption",
        "TabSheet4.Caption",
        "Label11.Caption",
        "DBGrid3.Hint",
        "DBGrid3.Columns",
        "DBGrid4.Columns",
        "Filer1.Caption",
        "Udskrivning1.Caption",
        "Orvintaen1.Caption",
        "Exit1.Caption",
        "Sprog1.Caption",
        "Dansk.Caption",
        "English.Caption",
        "Norsk.Caption",
        "Svensk.Caption",
        "Deutsch.Caption",
        "Hjlp1.Caption",
        "Help1.Caption",
    };
    QCOMPARE(keys, expected);
}

// Texts the recorded form must carry exactly: edge spaces, quotes, hash signs, line ends, a tab,
// characters outside the code page and an accelerator mark.
void tst_Localizer::snapshotRoundTrip_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "Find land";
    QTest::newRow("leading and trailing spaces") << "  I alt:  ";
    QTest::newRow("quotes") << "\"Gem\" gemmer";
    QTest::newRow("quote and hash") << "Nr.\"#1\"";
    QTest::newRow("two lines") << "Linje et\r\nLinje to";
    QTest::newRow("line feed and tab") << "\tindrykket\n";
    QTest::newRow("beyond the code page") << QString::fromUtf8("Ω € ł");
    QTest::newRow("accelerator") << "&Afslut";
}

void tst_Localizer::snapshotRoundTrip()
{
    QFETCH(QString, text);
    writeFile(QStringLiteral("English.lng"), "[Form1]\nLabel4.Caption=Units\n");
    w->Label4->setText(text);

    w->chooseLanguage(0);
    QCOMPARE(w->Label4->text(), QStringLiteral("Units"));
    const QList<LanguageEntry> snapshot = w->QFormLocalizer1->snapshot();
    const auto entry = std::find_if(snapshot.cbegin(), snapshot.cend(),
                                    [](const LanguageEntry &e) { return e.key == QLatin1String("Label4.Caption"); });
    QVERIFY(entry != snapshot.cend());
    // The snapshot holds the encoded form of the Danish text, and decoding it on the way back
    // gives the original exactly.
    QCOMPARE(entry->value, orv::lang::encodeLanguageValue(text));

    w->chooseLanguage(-1);
    QCOMPARE(w->Label4->text(), text);
}

// The snapshot is taken at the switch, so texts a handler set before it are what return, and texts
// set while English is active are overwritten on the way back.
void tst_Localizer::recordedTextsWinOverHandlerTexts()
{
    writeFile(QStringLiteral("English.lng"), "[Form1]\nLabel6.Caption=Find country\n");
    // A sort handler set the prompt while Danish was active.
    w->Label6->setText(QStringLiteral("Find regent"));
    w->Label11->setText(QStringLiteral("42"));
    w->setWindowTitle(QStringLiteral("Orvinta"));

    w->chooseLanguage(0);
    QCOMPARE(w->Label6->text(), QStringLiteral("Find country"));
    // Handlers change texts while English is active.
    w->Label6->setText(QStringLiteral("Find year"));
    w->Label11->setText(QStringLiteral("7"));
    w->setWindowTitle(QStringLiteral("Other"));

    w->chooseLanguage(-1);
    QCOMPARE(w->Label6->text(), QStringLiteral("Find regent"));
    QCOMPARE(w->Label11->text(), QStringLiteral("42"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Orvinta"));
    // Data never moves: the search field and the help target stay.
    QCOMPARE(w->SoegLabel->text(), QStringLiteral("Land"));
    QCOMPARE(w->Help1->statusTip(), QStringLiteral("Help/Dansk/index.html"));
    QCOMPARE(w->Help1->toolTip(), QStringLiteral("Help/Dansk/index.html"));
}

// English sets BiDiMode 1 and a named character set, Norwegian only BiDiMode 3, and Swedish has no
// general settings section at all.
void tst_Localizer::readingOrderAndCharacterSet()
{
    writeFile(QStringLiteral("English.lng"),
              "[General Settings]\r\nBiDiMode=1\r\nFontCharSet=HEBREW_CHARSET\r\n[Form1]\r\nLabel6.Caption=Find\r\n");
    writeFile(QStringLiteral("Norsk.lng"), "[General Settings]\r\nBiDiMode=3\r\n");
    writeFile(QStringLiteral("Svensk.lng"), "[Form1]\r\nLabel6.Caption=Hitta land\r\n");

    w->chooseLanguage(0);
    QCOMPARE(w->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(w->Label6->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(w->Filer1->layoutDirection(), Qt::RightToLeft); // a menu is a window of its own
    QCOMPARE(w->DBGrid3->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(w->QFormLocalizer1->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(w->QFormLocalizer1->fontCharSet(), int(orv::lang::HEBREW_CHARSET));
    QCOMPARE(w->QLanguageSource1->generalSettings().fontCharSet, int(orv::lang::HEBREW_CHARSET));

    w->chooseLanguage(1);
    QCOMPARE(w->layoutDirection(), Qt::RightToLeft);
    // Norwegian names no character set, so the default replaces the Hebrew one English left
    // behind.
    QCOMPARE(w->QFormLocalizer1->fontCharSet(), int(orv::lang::DEFAULT_CHARSET));

    w->chooseLanguage(2); // no general settings: the defaults
    QCOMPARE(w->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(w->Filer1->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(w->Label6->text(), QStringLiteral("Hitta land"));

    // Right-to-left is set again on the menu when English returns, and Danish then restores
    // left-to-right on window, label and menu alike.
    w->chooseLanguage(0);
    QCOMPARE(w->Filer1->layoutDirection(), Qt::RightToLeft);
    w->chooseLanguage(-1);
    QCOMPARE(w->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(w->Label6->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(w->Filer1->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(w->QFormLocalizer1->fontCharSet(), int(orv::lang::DEFAULT_CHARSET));
    QCOMPARE(w->Label6->text(), QStringLiteral("Find land"));
}

// The signal carries the previous and the new index and fires only on a real change: the repeated
// 0 and the refused 5 add nothing, leaving three pairs.
void tst_Localizer::activeIndexSignal()
{
    QList<QPair<int, int>> seen;
    connect(w->QLanguageSource1, &TQLanguageSource::activeIndexChanged, this, [&seen](int previous, int index) {
        seen.append({previous, index});
    });
    w->chooseLanguage(0);
    w->chooseLanguage(0);
    w->chooseLanguage(3);
    try {
        w->chooseLanguage(5);
    } catch (const orv::Error &) {
    }
    w->chooseLanguage(-1);
    QCOMPARE(seen, (QList<QPair<int, int>>{{-1, 0}, {0, 3}, {3, -1}}));
}

// ---------------------------------------------------------------------------
// Hostile files

// A language file the reader refuses (too large to be one, or no file) fails
// the switch with its message before anything changes, from Danish and from
// another language.
void tst_Localizer::refusedFileChangesNothing_data()
{
    // pipe chooses a named pipe in place of English.lng instead of a file with a ten megabyte
    // caption; start is the language active before the refused switch.
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("pipe");
    QTest::newRow("10 MB caption, from Danish") << -1 << false;
    QTest::newRow("10 MB caption, from Norwegian") << 1 << false;
    QTest::newRow("named pipe, from Danish") << -1 << true;
}

void tst_Localizer::refusedFileChangesNothing()
{
    QFETCH(int, start);
    QFETCH(bool, pipe);
    writeFile(QStringLiteral("Norsk.lng"), "[Form1]\nLabel6.Caption=Finn land\n");
    // The pipe is created where English.lng would be, so the reader meets something that is no
    // regular file.
    if (pipe)
        QVERIFY(::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("English.lng"))).constData(), 0600) == 0);
    else
        writeFile(QStringLiteral("English.lng"),
                  "[Form1]\nLabel6.Caption=" + QByteArray(10 * 1024 * 1024, 'x') + "\nLabel4.Caption=Units\n");
    // The starting language is set first, so the baseline and snapshot are those of that language.
    w->chooseLanguage(start);
    const QStringList before = w->allTexts();
    const QList<LanguageEntry> snapshot = w->QFormLocalizer1->snapshot();
    try {
        w->chooseLanguage(0);
        QFAIL("no error");
    } catch (const orv::Error &e) {
        // Only the start of the message is fixed, naming the file; the reason after it may differ
        // between a too large file and a pipe.
        QVERIFY2(e.message().startsWith(QStringLiteral("The language file English.lng ")), qPrintable(e.message()));
    }
    QCOMPARE(w->QLanguageSource1->activeIndex(), start);
    QCOMPARE(w->allTexts(), before);
    QCOMPARE(w->QFormLocalizer1->snapshot(), snapshot);
    QCOMPARE(w->checkedItem(), start);
}

// 600,000 entries (more than a file the reader accepts may hold, handed to
// the localizer directly): every entry for a component is applied, the first
// occurrence of a key counting, and entries naming no component change
// nothing.
void tst_Localizer::manyEntriesOneLookupEach()
{
    // The loop writes 599,998 generic labels plus a lower-case Label6 key, TabSheet4 and a second
    // Label6 key at the end, 600,001 lines in all.
    QByteArray text = "[Form1]\n";
    for (int i = 0; i < 600000; ++i) {
        if (i == 300000)
            text += "label6.caption=Find country\n";
        else if (i == 599999)
            text += "TabSheet4.Caption=Overview\nLabel6.Caption=Too late\n";
        else
            text += "Label" + QByteArray::number(i + 100) + ".Caption=x\n";
    }
    const orv::lang::LanguageFile file = orv::lang::LanguageFile::fromBytes(text);
    // One fewer than the lines written: the reader keeps only the first of the two Label6 keys
    // that differ only by case.
    QCOMPARE(file.entries(QStringLiteral("Form1")).size(), 600000);
    // The file goes to the localizer directly, without the source or its size check; the generic
    // labels name no component and change nothing.
    w->QFormLocalizer1->translate(file);
    QCOMPARE(w->Label6->text(), QStringLiteral("Find country"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("Overview"));
    // Label4 has no entry in this file, so it keeps its Danish text.
    QCOMPARE(w->Label4->text(), QString::fromUtf8("Møntenheder"));
}

QTEST_MAIN(tst_Localizer)
#include "tst_localizer.moc"
