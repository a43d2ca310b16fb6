#pragma once

#include "platform/controls/basicwidgets.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QWidget;
class TAboutBox;
class TDM;
class TFormResizer;
class TStatistikForm;

namespace orv::transfer {
struct ImportReport;
} // namespace orv::transfer

namespace orv::db {
class TableCursor;
} // namespace orv::db

namespace orv::lang {
class FormLocalizer;
class LanguageSource;
} // namespace orv::lang

// The main window's language source and form localizer.
using TQLanguageSource = orv::lang::LanguageSource;
using TQFormLocalizer = orv::lang::FormLocalizer;

namespace orv::ctl {
class IncrementalSearch;
class ShadowLabel;
class DBCheckBox;
class DBEdit;
class DBGrid;
class DBImage;
class DBLookupComboBox;
class DBMemo;
class DBNavigator;
class DBRadioGroup;
class DBText;
} // namespace orv::ctl

// The main window. Its components carry their design names as object names,
// because the language files address them by name.
//
// The window's size is the size of the area inside its frame (menu bar
// included); the window's layout at 1024 x 768 is that size here, and it is the
// reference the proportional resizer records at creation. Every control is
// placed by its design bounds at that size; strips aligned to an edge of
// their parent and controls that fill their parent are placed by their
// alignment (alignment.h).
//
// The building of the window is split by area: the shell (menus, tool bar,
// search row, tab control) in Unit1.cpp, and one file per tab.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The data module is created after the window and handed to it: the
    // data-bound controls are bound to its sources here, and its focus
    // requests answered.
    void setDataModule(TDM *dm);
    TDM *dataModule() const { return m_dm; }

    // --- Components -------------------------------------------------------

    // Main menu
    QMenuBar *MainMenu1 = nullptr;
    QMenu *Filer1 = nullptr;
    QMenu *Udskrivning1 = nullptr;
    QAction *Orvintaen1 = nullptr;
    QAction *Dataplacering1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Exit1 = nullptr;
    // Collections in and out, after the original menu items (Unit1_overfoersel.cpp)
    QAction *N2 = nullptr;
    QAction *Importer1 = nullptr;
    QAction *Eksporter1 = nullptr;
    QAction *Sikkerhedskopi1 = nullptr;
    // The statistics window, after those (Unit1_statistik.cpp)
    QAction *N3 = nullptr;
    QAction *Statistik1 = nullptr;
    QMenu *Sprog1 = nullptr;
    QAction *Dansk = nullptr;
    QAction *English = nullptr;
    QAction *Norsk = nullptr;
    QAction *Svensk = nullptr;
    QAction *Deutsch = nullptr;
    QMenu *Selektering1 = nullptr;
    QAction *Land = nullptr;
    QAction *Aar1 = nullptr;
    QAction *Regent2 = nullptr;
    QAction *Legering2 = nullptr;
    QAction *Jubi1 = nullptr;
    QAction *Visalle1 = nullptr;
    QMenu *Hjlp1 = nullptr;
    QAction *Help1 = nullptr;
    QAction *Omskrmstrrelser1 = nullptr;
    QAction *Vejledning1 = nullptr;
    QAction *Information1 = nullptr;
    QAction *Afslut1 = nullptr;

    // Tool bar
    orv::ctl::ToolBarStrip *ToolBar1 = nullptr;
    orv::ctl::PictureToolButton *LandIndexBtn = nullptr;
    orv::ctl::PictureToolButton *RegentIndexBtn = nullptr;
    orv::ctl::PictureToolButton *AarstalIndexBtn = nullptr;
    orv::ctl::PictureToolButton *LegeringIndexBtn = nullptr;
    orv::ctl::PictureToolButton *LandBtn = nullptr;
    orv::ctl::PictureToolButton *AarBtn = nullptr;
    orv::ctl::PictureToolButton *AlleBtn = nullptr;
    orv::ctl::PictureToolButton *ToolButton6 = nullptr;
    orv::ctl::PictureToolButton *ToolButton9 = nullptr;
    orv::ctl::IconList *ImageList1 = nullptr;

    // Search row
    orv::ctl::BevelPanel *Panel1 = nullptr;
    orv::ctl::AutoSizeLabel *Label6 = nullptr;
    QLineEdit *Find = nullptr;
    orv::ctl::SpeedButton *SpeedButton10 = nullptr;
    orv::ctl::AutoSizeLabel *SoegLabel = nullptr;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet4 = nullptr;
    QWidget *TabSheet5 = nullptr;

    // "Lande"
    orv::ctl::ShadowLabel *RxLabel1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    orv::ctl::DBEdit *DBEdit1 = nullptr;
    orv::ctl::AutoSizeLabel *Label4 = nullptr;
    orv::ctl::DBEdit *DBEdit3 = nullptr;
    orv::ctl::DBEdit *DBEdit6 = nullptr;
    orv::ctl::SpeedButton *SpeedButton1 = nullptr;
    orv::ctl::SpeedButton *SpeedButton2 = nullptr;
    orv::ctl::SpeedButton *SpeedButton3 = nullptr;
    orv::ctl::BevelPanel *Panel2 = nullptr;
    orv::ctl::DBGrid *DBGrid1 = nullptr;
    orv::ctl::SpeedButton *SpeedButton4 = nullptr;
    orv::ctl::SpeedButton *SpeedButton5 = nullptr;
    orv::ctl::AutoSizeLabel *Sproget = nullptr;

    // "Registreringer"
    orv::ctl::BevelPanel *Panel6 = nullptr;
    orv::ctl::AutoSizeLabel *Label5 = nullptr;
    orv::ctl::DBEdit *DBEdit10 = nullptr;
    orv::ctl::StretchedPicture *Image3 = nullptr;
    orv::ctl::BevelPanel *Panel7 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    orv::ctl::AutoSizeLabel *Label1 = nullptr;
    orv::ctl::DBEdit *DBEdit4 = nullptr;
    orv::ctl::AutoSizeLabel *Label8 = nullptr;
    orv::ctl::DBEdit *DBEdit7 = nullptr;
    orv::ctl::DBCheckBox *DBCheckBox1 = nullptr;
    orv::ctl::AutoSizeLabel *Label2 = nullptr;
    orv::ctl::DBEdit *DBEdit5 = nullptr;
    orv::ctl::AutoSizeLabel *Label3 = nullptr;
    orv::ctl::DBEdit *DBEdit2 = nullptr;
    orv::ctl::AutoSizeLabel *Label15 = nullptr;
    orv::ctl::DBEdit *DBEdit11 = nullptr;
    orv::ctl::AutoSizeLabel *Label22 = nullptr;
    orv::ctl::DBEdit *DBEdit12 = nullptr;
    orv::ctl::DBText *DBText2 = nullptr;
    orv::ctl::DBText *DBText3 = nullptr;
    orv::ctl::AutoSizeLabel *Label9 = nullptr;
    orv::ctl::DBEdit *DBEdit8 = nullptr;
    orv::ctl::DBEdit *DBEdit9 = nullptr;
    orv::ctl::AutoSizeLabel *Label7 = nullptr;
    orv::ctl::DBMemo *DBMemo1 = nullptr;
    orv::ctl::DBRadioGroup *DBRadioGroup1 = nullptr;
    orv::ctl::DBNavigator *DBNavigator1 = nullptr;
    QGroupBox *GroupBox5 = nullptr;
    orv::ctl::WholeNumberSpinBox *SpinEdit4 = nullptr;
    orv::ctl::AutoSizeLabel *Label12 = nullptr;
    orv::ctl::DBLookupComboBox *DBLookupComboBox1 = nullptr;
    orv::ctl::AutoSizeLabel *Label19 = nullptr;
    orv::ctl::DBLookupComboBox *DBLookupComboBox2 = nullptr;
    orv::ctl::AutoSizeLabel *Label20 = nullptr;
    orv::ctl::AutoSizeLabel *Label13 = nullptr;
    orv::ctl::DBImage *DBImage1 = nullptr;
    orv::ctl::SpeedButton *SpeedButton15 = nullptr;
    orv::ctl::SpeedButton *SpeedButton16 = nullptr;
    orv::ctl::SpeedButton *SpeedButton17 = nullptr;
    orv::ctl::AutoSizeLabel *Label14 = nullptr;
    orv::ctl::DBImage *DBImage2 = nullptr;
    orv::ctl::SpeedButton *SpeedButton7 = nullptr;
    orv::ctl::SpeedButton *SpeedButton8 = nullptr;
    orv::ctl::SpeedButton *SpeedButton9 = nullptr;
    orv::ctl::OpenFileDialog *OpenDialog1 = nullptr;

    // "Oversigt"
    orv::ctl::BevelPanel *Panel14 = nullptr;
    orv::ctl::AutoSizeLabel *Label10 = nullptr;
    orv::ctl::AutoSizeLabel *Label11 = nullptr;
    orv::ctl::DBGrid *DBGrid3 = nullptr;
    orv::ctl::IncrementalSearch *EasySearch1 = nullptr;
    orv::ctl::BevelPanel *Panel13 = nullptr;

    // "Diverse"
    QGroupBox *GroupBox3 = nullptr;
    orv::ctl::BevelPanel *Panel10 = nullptr;
    orv::ctl::AutoSizeLabel *Label16 = nullptr;
    orv::ctl::AutoSizeLabel *Label21 = nullptr;
    orv::ctl::DBText *DBText7 = nullptr;
    orv::ctl::BevelPanel *Panel3 = nullptr;
    orv::ctl::DBMemo *DBMemo3 = nullptr;
    orv::ctl::BevelPanel *Panel9 = nullptr;
    orv::ctl::DBNavigator *DBNavigator4 = nullptr;
    orv::ctl::DBNavigator *DBNavigator5 = nullptr;
    orv::ctl::DBNavigator *DBNavigator6 = nullptr;
    orv::ctl::BevelPanel *Panel11 = nullptr;
    orv::ctl::BevelPanel *Panel4 = nullptr;
    orv::ctl::AutoSizeLabel *Label17 = nullptr;
    orv::ctl::AutoSizeLabel *Label18 = nullptr;
    orv::ctl::DBGrid *DBGrid4 = nullptr;
    orv::ctl::DBGrid *DBGrid5 = nullptr;
    orv::ctl::BevelPanel *Panel5 = nullptr;
    orv::ctl::DBNavigator *DBNavigator2 = nullptr;
    orv::ctl::DBNavigator *DBNavigator3 = nullptr;
    orv::ctl::BevelPanel *Panel12 = nullptr;
    orv::ctl::BevelPanel *Panel8 = nullptr;

    TQLanguageSource *QLanguageSource1 = nullptr;
    TQFormLocalizer *QFormLocalizer1 = nullptr;
    TFormResizer *FormResizer1 = nullptr;
    TAboutBox *AboutBox1 = nullptr;

    // --- Handlers ---------------------------------------------------------
    // Each runs to its end or stops at an error, which the standard error box
    // shows.

    // The window
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    void FormActivate();
    // Every key pressed in the window, before the control with the focus.
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void PageControl1Change();
    void Exit1Click();
    void ToolButton9Click();

    // Countries
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void DBGrid1DblClick();

    // Coin record
    void SpinEdit4Change();
    void SpinEdit4Enter();
    void SpeedButton15Click();
    void SpeedButton7Click();
    void SpeedButton16Click();
    void SpeedButton17Click();
    void SpeedButton9Click();

    // Sort orders and selections
    void LandIndexBtnClick();
    void RegentIndexBtnClick();
    void AarstalIndexBtnClick();
    void LegeringIndexBtnClick();
    void LandBtnClick();
    void AarBtnClick();
    void AlleBtnClick();
    void Regent2Click();
    void Legering2Click();
    void Jubi1Click();

    // Search and the jump to a coin record
    void FindChange();
    void FindEnter();
    void SpeedButton10Click();
    void DBGrid3DblClick();

    // Languages
    void DanskClick();
    void EnglishClick();
    void NorskClick();
    void SvenskClick();
    void DeutschClick();

    // Report, help and information
    void Orvintaen1Click();
    void Dataplacering1Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void Omskrmstrrelser1Click();
    void Vejledning1Click();

    // Collections in and out (Unit1_overfoersel.cpp)
    void Importer1Click();
    void Eksporter1Click();
    void Sikkerhedskopi1Click();
    // The daily backup when the window closes: Backup/<date>/ beside the data
    // folder, unless today's is there; the newest 14 kept.
    void keepDailyBackup();

    // The statistics window (Unit1_statistik.cpp): opened by "Statistik…",
    // brought to the front by a second request.
    void Statistik1Click();
    TStatistikForm *statistikForm() const { return m_statistik; }
    // Sets the overview to the coins whose `field` equals `value` and shows
    // the overview tab, as the selections of "Selektering" do.
    void showOverviewSelection(const QString &field, const QString &value);

    // --- Helpers for the handlers -------------------------------------------

    // Makes a tab the active page from the program. Unlike a tab change by the
    // user, this runs no tab-change handling.
    void setActivePage(QWidget *sheet);
    // Runs a search of EasySearch1 with the wait cursor and the overview grid
    // drawn once, at the end.
    void runSearch(const std::function<void()> &search);

    // Start-up's last step: the show handler, then the window centred on the
    // screen at the size the handler gave it.
    void showCentred();

    // The window's outer size, frame and title included, as the settings
    // keep it. Before the window manager has framed the window its frame is
    // not known: the size asked for is then given to the frame once known
    // (see fitFrame), and kept within the screen's available area.
    QSize outerSize() const { return size() + frameExtent(); }
    void setOuterSize(const QSize &size);
    // The outer size asked for and not yet given (empty when none waits).
    QSize pendingOuterSize() const { return m_pendingOuter; }

    // The language menu item of a language index (-1 .. 3).
    QAction *languageItem(int index) const;

    // The window's outer size to open with for a stored height and width (as
    // stored, 64-bit): the stored size when usable, otherwise the layout size
    // bounded by the screen's available area (`available`, which the frame
    // must fit too).
    static QSize startSize(qint64 storedHeight, qint64 storedWidth, const QSize &available);

    // The accessible names that come from the labels beside the controls,
    // read again from the labels' present captions (after a language change,
    // or after the search prompt changed).
    void updateAccessibleNames();

    // Gives every menu item without an accelerator the first free letter of
    // its caption, menu by menu, as the original menus do by themselves.
    void rethinkHotkeys();

signals:
    // A menu or button handler is about to run, by its name in the window's layout.
    void handlerStarted(const QString &handler);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the window manager's frame adds to the window's size: nothing
    // before it is known, and nothing on a platform without one (the
    // offscreen platform's frame is no frame a user sees).
    QSize frameExtent() const;
    // Gives a waiting outer size to the window once its frame is known,
    // bounded by the available area of its screen, and centres it there.
    void fitFrame();

    void buildDesign();
    void buildMenu();
    void buildToolBar(QWidget *client);
    void buildSearchRow(QWidget *client);
    void buildLande();
    void buildRegistreringer();
    void buildDiverse();
    void buildOversigt();
    void buildHelp();
    void bindLande();
    void bindRegistreringer();
    void bindOversigt();
    void bindDiverse();
    void connectHandlers();
    // After every change of language: menu accelerators for the new captions,
    // and the names and descriptions a screen reader gives from the texts.
    void languageChanged();

    // Runs a handler body by its design name: errors end it and are shown.
    void handle(const char *name, const std::function<void()> &body);
    // Shows the tool bar and the search row's prompt, text and button.
    void showSearchRow(bool on);
    // The overview's count label from the overview cursor.
    void refreshCount();
    // A selection of the overview by a field of another cursor's current row.
    void selectBy(const QString &field, const QString &value);
    // The sort orders: button, index name and field.
    void sortBy(orv::ctl::PictureToolButton *button, const QString &indexName, const QString &field, int order);
    // The "Hent" and "Slet" picture buttons.
    void loadPicture(orv::ctl::DBImage *image);
    // After an import: every cursor read again, the country kept, the count set.
    void reloadCollection();
    // Reads the collection again when another program has saved into it
    // since it was read, unless an edit is in progress; FormActivate asks.
    void reloadIfChangedElsewhere();
    // Asks the user which version to keep when a save meets a record that
    // another program changed or deleted since the window showed it.
    void bindConflicts();
    // A field of a cursor as the window names it, for messages.
    QString fieldLabel(const orv::db::TableCursor &cursor, const QString &field) const;
    void clearPicture(const QString &field);

    TDM *m_dm = nullptr;
    TStatistikForm *m_statistik = nullptr;
    bool m_selectingInCode = false;
    QSize m_pendingOuter;
    bool m_frameWaitOver = false;
    QList<std::pair<QWidget *, std::function<QString()>>> m_accessibleNames;
};

// The one main window of the program.
extern TForm1 *Form1;

namespace orv::app {

// The first-run hint of a language index.
QString firstRunText(int languageIndex);

// The language source's list: "Name=File" for language indexes 0 to 3.
QStringList languageList();

// The texts of the import, export and backup commands, in the language
// file's section "Transfer": its keys, and a text by key for a language index
// (-1 Danish, from the program; the others from the language file in the
// working folder, Danish where the file lacks the key). A key ending in "1"
// is the singular of the key without it.
QStringList transferTextKeys();
QString transferText(const QString &key, int languageIndex);
// What the import brought, in the words of a language. With `reportFile`
// null every note is listed; otherwise the first kShownImportNotes, then a
// line that the rest are in `reportFile` (just "…" when it is empty).
inline constexpr qsizetype kShownImportNotes = 12;
QString importSummary(const orv::transfer::ImportReport &report, int languageIndex, const QString &reportFile);

// The body of the language menu handlers (DanskClick .. DeutschClick) for
// language index `index`: makes it the active language, sets `sproget` to
// the language's own name, and gives the menu item of the language the check
// mark, taking it from the others. `items` are the language menu's items
// Dansk, English, Norsk, Svensk, Deutsch in this order (item i + 1 belongs to
// index i). An index out of bounds fails with "Index out of bounds (%d)"
// before anything changes.
void switchLanguage(TQLanguageSource &source, int index, QLabel *sproget, const QList<QAction *> &items);

// The name a screen reader gives for a caption: without accelerator marks,
// surrounding spaces and a closing colon.
QString spoken(QString text);

} // namespace orv::app
