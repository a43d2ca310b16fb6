// A window with every data-bound control bound to a demo collection made in
// a temporary folder: the country list and form, the coin record with its
// pickers and pictures, and the regent and alloy grids with their navigators.
// A scene named on the command line is played once the window is shown, so
// that a screenshot shows the controls at work:
//   browse  (default) the first country's first coin
//   edit    a year typed into the year box, a new regent started in its grid
//   popup   the regent list open
//   error   a year that is not a number, then Gem: the error box
//   delete  the navigator's Slet: the question
//   grid    the alloy grid editing a cell of a new row

#include "collection/generator.h"
#include "collection/schema.h"
#include "platform/base/error.h"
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
#include "platform/db/tablecursor.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orv;
using namespace orv::ctl;

namespace {

// Focuses the widget, then sends each character as a press and release with key code 0, carrying
// the character only as the event text. The receiver is re-read from QApplication::focusWidget()
// for every event, so if the first key makes a control move focus (a grid opening its cell editor,
// say), the rest of the characters go to that new widget and not to the one passed in.
void typeInto(QWidget *widget, const QString &text)
{
    widget->setFocus();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

// Each caption is parented to the given widget, so Qt deletes it together with that widget.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    return label;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setApplicationTitle(QStringLiteral("Orvinta"));
    // Only the scene names tested in the timer below do anything; any other name leaves the window
    // just as "browse" does.
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("browse");

    // The temporary folder, with the whole demo collection in it, is removed when dir goes out of
    // scope after app.exec() returns, so nothing survives the run.
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("Data"));
    collection::createCollection(folder);
    collection::fillDemo(folder);

    // Each cursor gets its folder and table file in the loop below; all four must be set up before
    // the open call further down.
    db::TableCursor land(QStringLiteral("LandTable"));
    db::TableCursor regent(QStringLiteral("RegentTable"));
    db::TableCursor legering(QStringLiteral("LegeringTable"));
    db::TableCursor mont(QStringLiteral("MontTable"));
    for (auto [cursor, file] : {std::pair{&land, "MontLand.DB"}, std::pair{&regent, "MontRege.DB"},
                                std::pair{&legering, "MontLege.DB"}, std::pair{&mont, "MontReg.DB"}}) {
        cursor->setDatabaseFolder(folder);
        cursor->setTableName(QString::fromLatin1(file));
    }
    // Linking mont to land on the field Land makes the coin cursor follow the current country row,
    // so the record column shows only the coins of the country selected in the list.
    mont.setIndexFieldNames(QStringLiteral("Land"));
    mont.setMasterSource(&land, QStringLiteral("Land"));
    // The sources are stack objects declared before the window, so they are destroyed after it and
    // the controls never outlive the sources they are bound to.
    DataSource landSource(QStringLiteral("LandSource"), &land);
    DataSource regentSource(QStringLiteral("RegentSource"), &regent);
    DataSource legeringSource(QStringLiteral("LegeringSource"), &legering);
    DataSource montSource(QStringLiteral("MontSource"), &mont);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Orvinta - kontroller"));
    // The three group boxes are parented to the window and laid out side by side; the record
    // column gets the stretch.
    auto *columns = new QHBoxLayout(&window);

    // Countries: the list, the form and the notes.
    auto *countries = new QGroupBox(QStringLiteral("Lande og Stater"), &window);
    auto *countryLayout = new QVBoxLayout(countries);
    // A read-only, whole-row list of countries; moving in it moves the land cursor and with it the
    // master-linked coin cursor.
    auto *landGrid = new DBGrid(countries);
    landGrid->setObjectName(QStringLiteral("DBGrid1"));
    landGrid->setColumns({{QStringLiteral("Land"), QStringLiteral("Land"), 134}});
    landGrid->setReadOnly(true);
    landGrid->setRowSelect(true);
    landGrid->setDataSource(&landSource);
    landGrid->setFixedWidth(190);
    countryLayout->addWidget(landGrid, 1);
    // Unlike the list above it, this box can edit the current country's name.
    auto *landEdit = new DBEdit(countries);
    landEdit->setObjectName(QStringLiteral("DBEdit1"));
    landEdit->setDataSource(&landSource);
    landEdit->setDataField(QStringLiteral("Land"));
    countryLayout->addWidget(landEdit);
    countryLayout->addWidget(caption(QStringLiteral("Møntenheder"), countries));
    auto *units = new QHBoxLayout;
    for (const char *field : {"Enhed1", "Enhed2"}) {
        auto *unit = new DBEdit(countries);
        unit->setDataSource(&landSource);
        unit->setDataField(QString::fromLatin1(field));
        units->addWidget(unit);
    }
    countryLayout->addLayout(units);
    auto *notes = new DBMemo(countries);
    notes->setObjectName(QStringLiteral("DBMemo3"));
    notes->setWantTabs(true);
    notes->setDataSource(&landSource);
    notes->setDataField(QStringLiteral("Notater"));
    notes->setFixedHeight(70);
    countryLayout->addWidget(notes);
    // The hint list is given in the full nine-button order (First, Prior, Next, Last, Insert,
    // Delete, Edit, Post, Cancel, as on the record navigator), so the hidden buttons get empty
    // entries and only the last three are used.
    auto *notesNav = new DBNavigator(countries);
    notesNav->setVisibleButtons({DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel});
    notesNav->setHints(
        {{}, {}, {}, {}, {}, {}, QStringLiteral("Ret"), QStringLiteral("Gem"), QStringLiteral("Fortryd")});
    notesNav->setDataSource(&landSource);
    notesNav->setFixedSize(90, 25);
    countryLayout->addWidget(notesNav);
    columns->addWidget(countries);

    // The coin record.
    auto *record = new QGroupBox(QStringLiteral("Registreringer"), &window);
    auto *grid = new QGridLayout(record);
    auto *header = new QHBoxLayout;
    header->addWidget(caption(QStringLiteral("Mønter fra "), record));
    // Read-only and bound to landSource, this shows which country the coin fields below belong to.
    auto *country = new DBEdit(record);
    country->setObjectName(QStringLiteral("DBEdit10"));
    country->setReadOnly(true);
    country->setDataSource(&landSource);
    country->setDataField(QStringLiteral("Land"));
    header->addWidget(country);
    grid->addLayout(header, 0, 0, 1, 4);

    // Puts the caption at (row, col) and the edit one row below it in the same column, bound to
    // montSource; for example the year caption lands at row 1, column 0 and its box at row 2,
    // column 0.
    auto addEdit = [&](const QString &name, const QString &label, const QString &field, int row, int col) {
        grid->addWidget(caption(label, record), row, col);
        auto *edit = new DBEdit(record);
        edit->setObjectName(name);
        edit->setDataSource(&montSource);
        edit->setDataField(field);
        grid->addWidget(edit, row + 1, col);
        return edit;
    };
    // The year box is kept because the coin insert hook focuses it and the edit and error scenes
    // type into it.
    DBEdit *year = addEdit(QStringLiteral("DBEdit4"), QStringLiteral("Årstal"), QStringLiteral("Aarstal"), 1, 0);
    addEdit(QStringLiteral("DBEdit7"), QStringLiteral("Antal"), QStringLiteral("Antal"), 1, 1);
    auto *jubilee = new DBCheckBox(QStringLiteral("Jubilæum"), record);
    jubilee->setObjectName(QStringLiteral("DBCheckBox1"));
    jubilee->setDataSource(&montSource);
    jubilee->setDataField(QStringLiteral("Jubilaeum"));
    grid->addWidget(jubilee, 2, 2);
    addEdit(QStringLiteral("DBEdit5"), QStringLiteral("Regent"), QStringLiteral("Regent"), 3, 0);
    addEdit(QStringLiteral("DBEdit2"), QStringLiteral("Legering"), QStringLiteral("Legering"), 3, 1);
    addEdit(QStringLiteral("DBEdit11"), QStringLiteral("Version"), QStringLiteral("Version"), 5, 0);
    addEdit(QStringLiteral("DBEdit12"), QStringLiteral("Motiv"), QStringLiteral("Motiv"), 5, 1);
    // These bold texts read the unit names from landSource, not montSource, so they follow the
    // country while the value boxes below them hold the coin's own figures.
    for (const auto &[field, col] : {std::pair{"Enhed1", 0}, std::pair{"Enhed2", 1}}) {
        auto *unit = new DBText(record);
        unit->setDataSource(&landSource);
        unit->setDataField(QString::fromLatin1(field));
        QFont bold = unit->font();
        bold.setBold(true);
        unit->setFont(bold);
        grid->addWidget(unit, 7, col);
    }
    addEdit(QStringLiteral("DBEdit8"), QStringLiteral("Pålydende"), QStringLiteral("Paalydende1"), 8, 0)
        ->setParent(record);
    // This second value box has no caption of its own; the single Pålydende caption at row 8,
    // column 0 stands above both value columns.
    auto *value2 = new DBEdit(record);
    value2->setDataSource(&montSource);
    value2->setDataField(QStringLiteral("Paalydende2"));
    grid->addWidget(value2, 9, 1);
    auto *grade = new DBRadioGroup(QStringLiteral("Konserveringsgrad"), record);
    grade->setObjectName(QStringLiteral("DBRadioGroup1"));
    grade->setItems(
        {QStringLiteral("0"), QStringLiteral("01"), QStringLiteral("1+"), QStringLiteral("1"), QStringLiteral("1-")});
    // Five columns for five items keeps all the grades on one row.
    grade->setColumns(5);
    grade->setDataSource(&montSource);
    grade->setDataField(QStringLiteral("Vaerdi1"));
    grid->addWidget(grade, 10, 0, 1, 3);
    grid->addWidget(caption(QStringLiteral("Bemærkninger"), record), 1, 3);
    auto *remarks = new DBMemo(record);
    remarks->setObjectName(QStringLiteral("DBMemo1"));
    remarks->setWantTabs(true);
    remarks->setDataSource(&montSource);
    remarks->setDataField(QStringLiteral("Notater1"));
    // The remarks memo spans rows 2 to 9 of the fourth column, beside all the edit boxes.
    grid->addWidget(remarks, 2, 3, 8, 1);
    auto *nav = new DBNavigator(record);
    nav->setObjectName(QStringLiteral("DBNavigator1"));
    nav->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                            DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post,
                            DBNavigator::Cancel});
    nav->setHints({QStringLiteral("Første"), QStringLiteral("Forrige"), QStringLiteral("Næste"),
                   QStringLiteral("Sidste"), QStringLiteral("Tilføj"), QStringLiteral("Slet"), QStringLiteral("Ret"),
                   QStringLiteral("Gem"), QStringLiteral("Fortryd")});
    nav->setDataSource(&montSource);
    nav->setFixedHeight(37);
    grid->addWidget(nav, 10, 3);

    auto *pickers = new QGroupBox(QStringLiteral("Hent informationer"), record);
    auto *pickerLayout = new QGridLayout(pickers);
    pickerLayout->addWidget(caption(QStringLiteral("Regent"), pickers), 0, 0);
    // Picking a regent writes the list's Regent value into the coin's Regent field, the same field
    // that DBEdit5 shows, so the two controls always display the same value.
    auto *regentList = new DBLookupComboBox(pickers);
    regentList->setObjectName(QStringLiteral("DBLookupComboBox1"));
    regentList->setDataSource(&montSource);
    regentList->setDataField(QStringLiteral("Regent"));
    regentList->setListSource(&regentSource);
    regentList->setKeyField(QStringLiteral("Regent"));
    regentList->setListField(QStringLiteral("Regent"));
    regentList->setDropDownRows(18);
    regentList->setDropDownWidth(200);
    regentList->setFixedWidth(143);
    pickerLayout->addWidget(regentList, 1, 0);
    pickerLayout->addWidget(caption(QStringLiteral("Legering"), pickers), 0, 1);
    auto *alloyList = new DBLookupComboBox(pickers);
    alloyList->setObjectName(QStringLiteral("DBLookupComboBox2"));
    alloyList->setDataSource(&montSource);
    alloyList->setDataField(QStringLiteral("Legering"));
    alloyList->setListSource(&legeringSource);
    alloyList->setKeyField(QStringLiteral("Legering"));
    alloyList->setListField(QStringLiteral("Legering"));
    alloyList->setDropDownRows(18);
    alloyList->setDropDownWidth(150);
    // The drop-down is wider than the box (150 against 129), and aligning it right keeps it from
    // running off to the right of the box.
    alloyList->setDropDownAlignRight(true);
    alloyList->setFixedWidth(129);
    pickerLayout->addWidget(alloyList, 1, 1);
    grid->addWidget(pickers, 11, 0, 1, 3);

    auto *pictures = new QHBoxLayout;
    for (const auto &[name, label, field] :
         {std::tuple{"DBImage1", "Forside", "Billede"}, std::tuple{"DBImage2", "Bagside", "Billede2"}}) {
        auto *box = new QVBoxLayout;
        box->addWidget(caption(QString::fromUtf8(label), record));
        auto *image = new DBImage(record);
        image->setObjectName(QString::fromLatin1(name));
        image->setFixedSize(81, 81);
        // The Window role is set to silver so the picture boxes show a grey area where there is no
        // picture.
        QPalette silver = image->palette();
        silver.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
        image->setPalette(silver);
        image->setDataSource(&montSource);
        image->setDataField(QString::fromLatin1(field));
        box->addWidget(image);
        pictures->addLayout(box);
    }
    // The stretch keeps both pictures packed to the left of their cell.
    pictures->addStretch();
    grid->addLayout(pictures, 11, 3);
    columns->addWidget(record, 1);

    // Regents and alloys.
    auto *lists = new QGroupBox(QStringLiteral("Redigering af regenter og legeringer"), &window);
    auto *listLayout = new QGridLayout(lists);
    auto *regentGrid = new DBGrid(lists);
    regentGrid->setObjectName(QStringLiteral("DBGrid4"));
    regentGrid->setReadOnly(false);
    regentGrid->setColumns({{QStringLiteral("Land"), QStringLiteral("Land"), 110},
                            {QStringLiteral("Regent"), QStringLiteral("Regent"), 130}});
    regentGrid->setDataSource(&regentSource);
    listLayout->addWidget(regentGrid, 0, 0);
    auto *alloyGrid = new DBGrid(lists);
    alloyGrid->setObjectName(QStringLiteral("DBGrid5"));
    alloyGrid->setReadOnly(false);
    alloyGrid->setColumns({{QStringLiteral("Legering"), QStringLiteral("Legering"), -1}});
    alloyGrid->setDataSource(&legeringSource);
    alloyGrid->setFixedWidth(170);
    listLayout->addWidget(alloyGrid, 0, 1);
    // Same nine-place hint order as the other navigators; the four navigation places stay empty
    // because those buttons are hidden.
    const QStringList listHints = {{},
                                   {},
                                   {},
                                   {},
                                   QStringLiteral("Ny"),
                                   QStringLiteral("Slet"),
                                   QStringLiteral("Ret"),
                                   QStringLiteral("Gem"),
                                   QStringLiteral("Fortryd")};
    const QList<DBNavigator::Button> listButtons
        = {DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel};
    // The navigators go in row 1, in columns 0 and 1 under the regent and alloy grids, in the same
    // order as the sources in the loop.
    int col = 0;
    for (DataSource *source : {&regentSource, &legeringSource}) {
        auto *listNav = new DBNavigator(lists);
        listNav->setVisibleButtons(listButtons);
        listNav->setHints(listHints);
        listNav->setDataSource(source);
        listNav->setFixedHeight(22);
        listLayout->addWidget(listNav, 1, col++);
    }
    columns->addWidget(lists);

    // What the data module does for new rows.
    regent.setAfterInsert([&](db::TableCursor &c) {
        c.setFieldText(QStringLiteral("Land"), land.fieldText(QStringLiteral("Land")));
        regentGrid->setFocus();
        regentGrid->setCurrentColumn(1);
    });
    legering.setAfterInsert([&](db::TableCursor &) { alloyGrid->setFocus(); });
    // A new coin is numbered one above the table's highest Regnr (if the highest is 57, it gets
    // 58), takes the current country, starts with Jubilaeum set to "Nej", and puts the cursor in
    // the year box.
    mont.setAfterInsert([&](db::TableCursor &c) {
        c.setFieldInt(QStringLiteral("Regnr"), c.tableMaximum(QStringLiteral("Regnr")) + 1);
        c.setFieldText(QStringLiteral("Land"), land.fieldText(QStringLiteral("Land")));
        c.setFieldText(QStringLiteral("Jubilaeum"), QStringLiteral("Nej"));
        year->setFocus();
    });

    // The hooks are set before the cursors open, and land is opened before its detail mont; if
    // guarded reports a failure the program quits with 1 before showing the window.
    if (!guarded([&] {
            for (db::TableCursor *c : {&land, &regent, &legering, &mont})
                c->open();
        }))
        return 1;

    window.resize(1260, 700);
    window.show();

    // Runs once, 300 ms after the event loop starts, so the window has been shown and laid out
    // before a scene is played; tying the timer to the window drops the scene if the window is
    // already gone.
    QTimer::singleShot(300, &window, [&] {
        if (scene == QLatin1String("edit")) {
            // Selecting the text first lets the typed year replace the old one instead of being
            // added to it.
            year->selectAll();
            typeInto(year, QStringLiteral("1911"));
            regent.last();
            regentGrid->setFocus();
            // The Insert key starts a new regent row, which runs the regent insert hook (country
            // copied, Regent column chosen); the name is then typed into whatever widget holds
            // focus afterwards.
            QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
            QApplication::sendEvent(regentGrid, &insert);
            typeInto(QApplication::focusWidget(), QStringLiteral("Christian XI"));
        } else if (scene == QLatin1String("popup")) {
            regentList->setFocus();
            regentList->showPopup();
        } else if (scene == QLatin1String("error")) {
            year->selectAll();
            // "19x1" cannot be stored as a year, so clicking Gem makes the post fail and shows the
            // error box.
            typeInto(year, QStringLiteral("19x1"));
            nav->button(DBNavigator::Post)->click();
        } else if (scene == QLatin1String("delete")) {
            nav->button(DBNavigator::Delete)->click();
        } else if (scene == QLatin1String("grid")) {
            // From the last alloy row, Down starts a new row below it, and the typed text goes
            // into that row's cell.
            legering.last();
            alloyGrid->setFocus();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(alloyGrid, &down);
            typeInto(alloyGrid, QStringLiteral("Platin"));
        }
    });
    // When the window closes and exec returns, the stack objects are destroyed in reverse order:
    // window, then sources, cursors and the temporary folder.
    return app.exec();
}
