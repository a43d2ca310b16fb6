// The "Registreringer" tab: one coin record of the current country, its
// pickers and its two pictures.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/Unit1_design.h"
#include "app/artwork.h"
#include "platform/controls/dbcheckbox.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dbimage.h"
#include "platform/controls/dblookupcombobox.h"
#include "platform/controls/dbmemo.h"
#include "platform/controls/dbnavigator.h"
#include "platform/controls/dbradiogroup.h"
#include "platform/controls/dbtext.h"
#include "platform/controls/fieldlink.h"
#include "platform/picture/storedpicture.h"

#include <QGroupBox>
#include <QRadioButton>

using namespace orv::app::design;
using orv::ctl::Align;
using orv::ctl::DBNavigator;

// Builds the record tab's widgets with no data: the country header, the group of coin edits, memo,
// grade radio group and navigator, the year and list pickers, and the two pictures with their
// buttons. It then sets the tab order and accessible names. bindRegistreringer attaches the data
// afterwards and needs these widgets built first.
void TForm1::buildRegistreringer()
{
    QWidget *tab = TabSheet2;

    // The header: "Mønter fra" and the country, with the coins at the right.
    Panel6 = strip(tab, "Panel6", Align::Top, 39, orv::ctl::BevelPanel::Bevel::Lowered);
    Label5 = label(Panel6, "Label5", QStringLiteral("Mønter fra "), QPoint(6, 8));
    Label5->setFont(designFont(QStringLiteral("MS Sans Serif"), 12));
    setTextColour(Label5, Navy);
    // Read-only, because the country is only shown here; bindRegistreringer binds this box to
    // LandSource, not to the coin source like the edits below.
    DBEdit10 = place(new orv::ctl::DBEdit(Panel6), "DBEdit10", QRect(92, 8, 177, 24));
    DBEdit10->setReadOnly(true);
    Image3 = place(new orv::ctl::StretchedPicture(Panel6), "Image3", QRect(951, 1, 37, 36));
    Image3->setPicture(orv::app::programIcon());
    Panel7 = strip(tab, "Panel7", Align::Top, 19);

    GroupBox2 = place(new QGroupBox(QStringLiteral("Registreringer"), tab), "GroupBox2", QRect(5, 58, 986, 553));
    QWidget *box = GroupBox2;
    // Shared by every coin edit in the group box, so each one gets the same white base and black
    // text.
    auto edit = [box](const char *name, const QRect &bounds) {
        auto *e = place(new orv::ctl::DBEdit(box), name, bounds);
        setBaseColour(e, White);
        setTextColour(e, Black);
        return e;
    };
    const Qt::Alignment right = Qt::AlignRight;

    Label1 = label(box, "Label1", QStringLiteral("Årstal"), QPoint(21, 33), {}, right);
    DBEdit4 = edit("DBEdit4", QRect(21, 53, 40, 24));
    Label8 = label(box, "Label8", QStringLiteral("Antal"), QPoint(104, 33), {}, right);
    DBEdit7 = edit("DBEdit7", QRect(104, 53, 36, 24));
    DBCheckBox1
        = place(new orv::ctl::DBCheckBox(QStringLiteral("Jubilæum"), box), "DBCheckBox1", QRect(178, 58, 81, 17));
    // The field stores the words "Ja" and "Nej" rather than a boolean, so any other code that
    // writes Jubilaeum must use these two words.
    DBCheckBox1->setValueChecked(QStringLiteral("Ja"));
    DBCheckBox1->setValueUnchecked(QStringLiteral("Nej"));
    Label2 = label(box, "Label2", QStringLiteral("Regent"), QPoint(21, 83), {}, right);
    DBEdit5 = edit("DBEdit5", QRect(21, 104, 240, 24));
    Label3 = label(box, "Label3", QStringLiteral("Legering"), QPoint(21, 138), {}, right);
    DBEdit2 = edit("DBEdit2", QRect(21, 158, 240, 24));
    Label15 = label(box, "Label15", QStringLiteral("Version"), QPoint(21, 190));
    DBEdit11 = edit("DBEdit11", QRect(21, 209, 240, 24));
    Label22 = label(box, "Label22", QStringLiteral("Motiv"), QPoint(21, 240));
    DBEdit12 = edit("DBEdit12", QRect(21, 259, 240, 24));
    // DBText2 and DBText3 show the country's two unit fields, Enhed1 and Enhed2, and stand above
    // the two face-value edits DBEdit8 and DBEdit9: x 85 over 84, and 166 over 167.
    DBText2 = place(new orv::ctl::DBText(box), "DBText2", QRect(85, 298, 75, 15));
    DBText3 = place(new orv::ctl::DBText(box), "DBText3", QRect(166, 298, 72, 15));
    Label9 = label(box, "Label9", QStringLiteral("Pålydende"), QPoint(14, 324), {}, right);
    DBEdit8 = edit("DBEdit8", QRect(84, 318, 36, 24));
    DBEdit9 = edit("DBEdit9", QRect(167, 318, 33, 24));
    Label7 = label(box, "Label7", QStringLiteral("Bemærkninger"), QPoint(313, 37));
    DBMemo1 = place(new orv::ctl::DBMemo(box), "DBMemo1", QRect(312, 57, 654, 284));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setWantTabs(true);
    setBaseColour(DBMemo1, White);
    setTextColour(DBMemo1, Black);

    DBRadioGroup1 = place(new orv::ctl::DBRadioGroup(QStringLiteral("Konserveringsgrad"), box), "DBRadioGroup1",
                          QRect(16, 370, 340, 47));
    // The same five strings are both the captions and the stored values, so Vaerdi1 holds exactly
    // the text of the chosen button. Five columns put all five buttons on one row.
    const QStringList grades
        = {QStringLiteral("0"), QStringLiteral("01"), QStringLiteral("1+"), QStringLiteral("1"), QStringLiteral("1-")};
    DBRadioGroup1->setColumns(5);
    DBRadioGroup1->setItems(grades);
    DBRadioGroup1->setValues(grades);

    DBNavigator1 = place(new DBNavigator(box), "DBNavigator1", QRect(405, 377, 558, 37));
    DBNavigator1->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last,
                                     DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post,
                                     DBNavigator::Cancel});
    DBNavigator1->setHints({QStringLiteral("Første"), QStringLiteral("Forrige"), QStringLiteral("Næste"),
                            QStringLiteral("Sidste"), QStringLiteral("Tilføj"), QStringLiteral("Slet"),
                            QStringLiteral("Ret"), QStringLiteral("Gem"), QStringLiteral("Fortryd")});
    // Named from the group box title once here; languageChanged renames it from the translated
    // title.
    DBNavigator1->setAccessibleName(GroupBox2->title());

    // The pickers.
    GroupBox5 = place(new QGroupBox(QStringLiteral("Hent informationer"), box), "GroupBox5", QRect(16, 430, 340, 106));
    SpinEdit4 = place(new orv::ctl::WholeNumberSpinBox(GroupBox5), "SpinEdit4", QRect(8, 20, 57, 26));
    // The year picker runs from 1000 to 3000 and starts at 2002. SpinEdit4Change copies each new
    // value into the year box DBEdit4.
    SpinEdit4->setMinValue(1000);
    SpinEdit4->setMaxValue(3000);
    SpinEdit4->setValue(2002);
    Label12 = label(GroupBox5, "Label12", QStringLiteral("Årstal"), QPoint(72, 25));
    Label19 = label(GroupBox5, "Label19", QStringLiteral("Regent"), QPoint(9, 49));
    DBLookupComboBox1 = place(new orv::ctl::DBLookupComboBox(GroupBox5), "DBLookupComboBox1", QRect(8, 68, 143, 24));
    DBLookupComboBox1->setDropDownRows(18);
    DBLookupComboBox1->setDropDownWidth(200);
    Label20 = label(GroupBox5, "Label20", QStringLiteral("Legering"), QPoint(194, 48));
    DBLookupComboBox2 = place(new orv::ctl::DBLookupComboBox(GroupBox5), "DBLookupComboBox2", QRect(193, 66, 129, 24));
    DBLookupComboBox2->setDropDownRows(18);
    DBLookupComboBox2->setDropDownWidth(150);
    DBLookupComboBox2->setDropDownAlignRight(true);

    // The two pictures, each with its three buttons.
    auto picture = [box](const char *name, const QRect &bounds) {
        auto *image = place(new orv::ctl::DBImage(box), name, bounds);
        setBaseColour(image, Silver);
        image->setAutoFillBackground(true);
        return image;
    };
    auto pictureButton = [box](const char *name, const QString &caption, const QRect &bounds) {
        auto *b = place(new orv::ctl::SpeedButton(caption, box), name, bounds);
        b->setFont(designFont(QStringLiteral("Arial"), 8));
        return b;
    };
    Label13 = label(box, "Label13", QStringLiteral("Forside"), QPoint(412, 438));
    DBImage1 = picture("DBImage1", QRect(411, 456, 81, 81));
    SpeedButton15 = pictureButton("SpeedButton15", QStringLiteral("Hent"), QRect(499, 456, 64, 25));
    SpeedButton16 = pictureButton("SpeedButton16", QStringLiteral("Gem"), QRect(499, 484, 64, 25));
    SpeedButton17 = pictureButton("SpeedButton17", QStringLiteral("Slet"), QRect(499, 512, 64, 25));
    Label14 = label(box, "Label14", QStringLiteral("Bagside"), QPoint(601, 438));
    DBImage2 = picture("DBImage2", QRect(600, 456, 81, 81));
    SpeedButton7 = pictureButton("SpeedButton7", QStringLiteral("Hent"), QRect(688, 455, 64, 25));
    SpeedButton8 = pictureButton("SpeedButton8", QStringLiteral("Gem"), QRect(688, 483, 64, 25));
    SpeedButton9 = pictureButton("SpeedButton9", QStringLiteral("Slet"), QRect(688, 511, 64, 25));

    OpenDialog1 = new orv::ctl::OpenFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // The design's bitmaps, and every picture type the program reads, chosen
    // at first.
    OpenDialog1->Filter = QStringLiteral("Billeder (*.bmp)|*.bmp|Alle billeder|")
                          + orv::picture::readablePatterns().replace(QLatin1Char(' '), QLatin1Char(';'));
    // Each filter is a description|pattern pair. The space-separated list from readablePatterns is
    // joined with semicolons, e.g. "*.png *.jpg" becomes "*.png;*.jpg". Index 2 picks the second
    // pair, "Alle billeder".
    OpenDialog1->FilterIndex = 2;

    // The keyboard order of the record; the radio group is entered through its buttons.
    QList<QWidget *> order
        = {DBEdit10, DBEdit4, DBCheckBox1, DBEdit5, DBEdit2, DBEdit11, DBEdit12, DBEdit8, DBEdit9, DBEdit7};
    // The five grade buttons go in right after DBEdit7, in the order of grades, so Tab steps
    // through them one by one.
    for (int i = 0; i < grades.size(); ++i)
        order << static_cast<QWidget *>(DBRadioGroup1->button(i));
    order << DBMemo1 << SpinEdit4 << DBLookupComboBox1 << DBLookupComboBox2 << DBImage1 << DBImage2;
    // Links each control to the next one. 10 edits and the checkbox list, 5 grade buttons and 6
    // more controls make 21 entries, so there are 20 setTabOrder calls. The picture buttons are
    // not in the chain.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));

    // What a screen reader says for each control: the caption beside it.
    auto named = [this](QWidget *control, std::function<QString()> name) {
        // Each lambda is kept and read whenever the accessible names are refreshed. That way each
        // control follows the current, translated text of its caption.
        m_accessibleNames.append({control, std::move(name)});
    };
    named(DBEdit10, [this] { return Label5->text(); });
    named(DBEdit4, [this] { return Label1->text(); });
    named(DBEdit7, [this] { return Label8->text(); });
    named(DBEdit5, [this] { return Label2->text(); });
    named(DBEdit2, [this] { return Label3->text(); });
    named(DBEdit11, [this] { return Label15->text(); });
    named(DBEdit12, [this] { return Label22->text(); });
    // The two face-value edits share the one "Pålydende" label and are told apart by " 1" and "
    // 2", e.g. "Pålydende 1" and "Pålydende 2".
    named(DBEdit8, [this] { return Label9->text() + QStringLiteral(" 1"); });
    named(DBEdit9, [this] { return Label9->text() + QStringLiteral(" 2"); });
    named(DBMemo1, [this] { return Label7->text(); });
    named(SpinEdit4, [this] { return Label12->text(); });
    named(DBLookupComboBox1, [this] { return Label19->text(); });
    named(DBLookupComboBox2, [this] { return Label20->text(); });
    named(DBImage1, [this] { return Label13->text(); });
    named(DBImage2, [this] { return Label14->text(); });
    // The labels beside the boxes are their labels for the accessibility tree too.
    const std::pair<orv::ctl::AutoSizeLabel *, QWidget *> buddies[] = {{Label5, DBEdit10},
                                                                       {Label1, DBEdit4},
                                                                       {Label8, DBEdit7},
                                                                       {Label2, DBEdit5},
                                                                       {Label3, DBEdit2},
                                                                       {Label15, DBEdit11},
                                                                       {Label22, DBEdit12},
                                                                       {Label9, DBEdit8},
                                                                       {Label7, DBMemo1},
                                                                       {Label12, SpinEdit4},
                                                                       {Label19, DBLookupComboBox1},
                                                                       {Label20, DBLookupComboBox2},
                                                                       {Label13, DBImage1},
                                                                       {Label14, DBImage2}};
    // A QLabel has a single buddy, so Label9 belongs to DBEdit8 only; DBEdit9 is named only by its
    // accessible name. DBCheckBox1 carries its own caption and needs neither.
    for (const auto &[label, control] : buddies)
        label->setBuddy(control);
    const std::pair<orv::ctl::SpeedButton *, orv::ctl::AutoSizeLabel *> sides[]
        = {{SpeedButton15, Label13}, {SpeedButton16, Label13}, {SpeedButton17, Label13},
           {SpeedButton7, Label14},  {SpeedButton8, Label14},  {SpeedButton9, Label14}};
    for (const auto &pair : sides) {
        // Named copies: lambdas cannot capture structured bindings before clang 16.
        auto *button = pair.first;
        auto *side = pair.second;
        // The picture's side is added so the three buttons of each picture can be told apart, e.g.
        // "Hent, Forside" and "Hent, Bagside".
        named(button, [button, side] { return button->text() + QStringLiteral(", ") + side->text(); });
    }
}

// Binds the header box and the two unit texts to the country source LandSource, and every other
// control to the coin source MontSource. The pickers' lists come from RegentSource and
// LegeringSource.
void TForm1::bindRegistreringer()
{
    orv::ctl::DataSource *coins = m_dm->MontSource;
    DBEdit10->setDataSource(m_dm->LandSource);
    DBEdit10->setDataField(QStringLiteral("Land"));
    const std::pair<orv::ctl::DBEdit *, const char *> edits[]
        = {{DBEdit4, "Aarstal"},  {DBEdit7, "Antal"},  {DBEdit5, "Regent"},      {DBEdit2, "Legering"},
           {DBEdit11, "Version"}, {DBEdit12, "Motiv"}, {DBEdit8, "Paalydende1"}, {DBEdit9, "Paalydende2"}};
    for (const auto &[e, field] : edits) {
        e->setDataSource(coins);
        // The field names in the table are plain ASCII, so fromLatin1 converts them exactly.
        e->setDataField(QString::fromLatin1(field));
    }
    DBCheckBox1->setDataSource(coins);
    DBCheckBox1->setDataField(QStringLiteral("Jubilaeum"));
    DBText2->setDataSource(m_dm->LandSource);
    DBText2->setDataField(QStringLiteral("Enhed1"));
    DBText3->setDataSource(m_dm->LandSource);
    DBText3->setDataField(QStringLiteral("Enhed2"));
    DBMemo1->setDataSource(coins);
    DBMemo1->setDataField(QStringLiteral("Notater1"));
    DBRadioGroup1->setDataSource(coins);
    DBRadioGroup1->setDataField(QStringLiteral("Vaerdi1"));
    // The navigator works on MontSource, so its buttons move among, add, delete and save coin
    // records, not countries.
    DBNavigator1->setDataSource(coins);

    DBLookupComboBox1->setDataSource(coins);
    DBLookupComboBox1->setDataField(QStringLiteral("Regent"));
    DBLookupComboBox1->setListSource(m_dm->RegentSource);
    // Key and list field are both the name, so the Regent field stores the chosen name itself.
    // DBLookupComboBox2 does the same for Legering.
    DBLookupComboBox1->setKeyField(QStringLiteral("Regent"));
    DBLookupComboBox1->setListField(QStringLiteral("Regent"));
    DBLookupComboBox2->setDataSource(coins);
    DBLookupComboBox2->setDataField(QStringLiteral("Legering"));
    DBLookupComboBox2->setListSource(m_dm->LegeringSource);
    DBLookupComboBox2->setKeyField(QStringLiteral("Legering"));
    DBLookupComboBox2->setListField(QStringLiteral("Legering"));

    DBImage1->setDataSource(coins);
    DBImage1->setDataField(QStringLiteral("Billede"));
    DBImage2->setDataSource(coins);
    DBImage2->setDataField(QStringLiteral("Billede2"));
}

void TForm1::SpinEdit4Change()
{
    handle("SpinEdit4Change", [this] {
        // Into the year box, not the field: the box hands it over when the
        // record is saved, as if it had been typed.
        DBEdit4->setText(QString::number(SpinEdit4->value()));
        // Only a link that is editing is marked modified. SpinEdit4Enter calls MontTable.edit()
        // when the picker gains focus, which makes that the case for the changes that follow.
        if (DBEdit4->link()->isEditing())
            DBEdit4->link()->setModified();
    });
}

void TForm1::SpinEdit4Enter()
{
    handle("SpinEdit4Enter", [this] {
        // Entering the picker puts the current coin into edit mode first, so the year changes that
        // follow count as edits of that record.
        if (m_dm)
            m_dm->MontTable.edit();
    });
}

void TForm1::loadPicture(orv::ctl::DBImage *image)
{
    if (!m_dm)
        return;
    // edit() comes before the dialog so the image is loaded into a record in edit mode. Nothing is
    // posted here; SpeedButton16 does that. If the dialog is cancelled, no file is loaded.
    m_dm->MontTable.edit();
    if (OpenDialog1->execute())
        image->loadFromFile(OpenDialog1->FileName);
}

void TForm1::clearPicture(const QString &field)
{
    if (!m_dm)
        return;
    // Unlike loading, clearing saves at once: it edits, empties the picture field and posts, all
    // on the current coin.
    m_dm->MontTable.edit();
    m_dm->MontTable.clearField(field);
    m_dm->MontTable.post();
}

void TForm1::SpeedButton15Click()
{
    // The front picture's buttons are SpeedButton15, 16 and 17; the back picture's are
    // SpeedButton7, 8 and 9.
    handle("SpeedButton15Click", [this] { loadPicture(DBImage1); });
}

void TForm1::SpeedButton7Click()
{
    handle("SpeedButton7Click", [this] { loadPicture(DBImage2); });
}

void TForm1::SpeedButton16Click()
{
    handle("SpeedButton16Click", [this] {
        if (!m_dm)
            return;
        // edit() first puts the current coin into edit mode, and post() then saves it, including a
        // picture that loadPicture put into either image.
        m_dm->MontTable.edit();
        m_dm->MontTable.post();
    });
}

void TForm1::SpeedButton17Click()
{
    handle("SpeedButton17Click", [this] { clearPicture(QStringLiteral("Billede")); });
}

void TForm1::SpeedButton9Click()
{
    handle("SpeedButton9Click", [this] { clearPicture(QStringLiteral("Billede2")); });
}

// Cursors are compared by address, so only the data module's MontTable and MontAllTable get
// labels. Any other cursor, or a field not in the list, gets the field name back unchanged.
QString TForm1::fieldLabel(const orv::db::TableCursor &cursor, const QString &field) const
{
    // A coin record's fields by the labels the "Registreringer" tab shows
    // them under, in the program's language.
    if (&cursor == &m_dm->MontTable || &cursor == &m_dm->MontAllTable) {
        // The labels are read each time, so they follow a language switch. Vaerdi1 is named by the
        // radio group's title, "Konserveringsgrad", and Jubilaeum by the checkbox's own caption.
        const std::pair<const char *, QString> shown[] = {{"Aarstal", Label1->text()},
                                                          {"Antal", Label8->text()},
                                                          {"Jubilaeum", DBCheckBox1->text()},
                                                          {"Regent", Label2->text()},
                                                          {"Legering", Label3->text()},
                                                          {"Version", Label15->text()},
                                                          {"Motiv", Label22->text()},
                                                          {"Paalydende1", Label9->text() + QStringLiteral(" 1")},
                                                          {"Paalydende2", Label9->text() + QStringLiteral(" 2")},
                                                          {"Notater1", Label7->text()},
                                                          {"Vaerdi1", DBRadioGroup1->title()}};
        for (const auto &[name, label] : shown) {
            if (field == QLatin1String(name)) {
                QString text = label;
                // Mnemonic ampersands are dropped and surrounding spaces trimmed, e.g. a label
                // "&Regent " gives "Regent".
                text.remove(QLatin1Char('&'));
                return text.trimmed();
            }
        }
    }
    return field;
}
