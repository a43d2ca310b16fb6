/*
 * Shows a statistics window that counts the overview's rows grouped by a chosen field and shows
 * the groups as a chart and a table. A change of a choice box, of the overview's rows or
 * selection, or showing the window calls refresh. refresh starts a zero-delay single-shot timer,
 * so several changes close together start one count. startCount saves the query and grouping and
 * hands the query to a GroupRunner. The runner's answer carries a request number; only the latest
 * is used. showFigures then shapes the rows with the current order, top and language texts and
 * fills the chart, table and status line. Activating a group asks the main form to select it in
 * the overview.
 */
#include "app/statistik.h"

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/windowtexts.h"
#include "platform/base/error.h"
#include "platform/charts/grouprunner.h"
#include "platform/controls/dialogs.h"
#include "platform/language/localization.h"
#include "platform/report/printing.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The Danish texts; %1, %2 ... are filled in where they are shown.
const orv::app::WindowText kTexts[] = {
    {"Caption", "Statistik"},
    {"GroupedBy", "Grupperet efter:"},
    {"Counting", "Optælling:"},
    {"Chart", "Diagram:"},
    {"Stack", "Opdelt efter:"},
    {"Order", "Orden:"},
    {"Top", "Største grupper:"},
    {"Land", "Land"},
    {"Regent", "Regent"},
    {"LandRegent", "Land – regent"},
    {"Legering", "Legering"},
    {"Aarti", "Årstal i årtier"},
    {"Aarhundrede", "Årstal i århundreder"},
    {"Jubilaeum", "Jubilæum"},
    {"Vaerdi1", "Konserveringsgrad"},
    {"Aarstal", "Årstal"},
    {"Records", "Registreringer"},
    {"Coins", "Mønter (antal)"},
    {"Bar", "Søjler"},
    {"HorizontalBar", "Vandrette søjler"},
    {"Pie", "Lagkage"},
    {"StackedBar", "Stablede søjler"},
    {"BySize", "Efter størrelse"},
    {"ByName", "Efter navn"},
    {"Rest", "Andre"},
    {"Blank", "(tom)"},
    {"Yes", "Ja"},
    {"No", "Nej"},
    {"NoCoins", "Ingen mønter"},
    {"AllCoins", "Alle mønter"},
    {"Shows", "Viser: %1"},
    {"Title", "%1 efter %2"},
    {"TitleStacked", "%1 efter %2 og %3"},
    {"ChartName", "%1: %2, %3"},
    {"Group", "Gruppe"},
    {"Count", "Antal"},
    {"Share", "Andel (%)"},
    {"SaveAs", "Gem som…"},
    {"Print", "Udskriv…"},
    {"Copy", "Kopiér"},
    {"SaveCaption", "Gem diagrammet"},
    {"PngFiles", "PNG-billeder (*.png)"},
    {"SvgFiles", "SVG-tegninger (*.svg)"},
    {"PdfFiles", "PDF-dokumenter (*.pdf)"},
    {"FileName", "Statistik"},
    {"Saved", "Diagrammet er gemt i %1."},
    {"SaveFailed", "Diagrammet kunne ikke gemmes i %1: %2"},
    {"Printed", "Diagrammet er sendt til printeren."},
    {"Copied", "Tabellen er kopieret."},
    {"Busy", "Tæller …"},
    {"Groups", "%1 grupper, i alt %2."},
    {"GroupsShown", "%1 grupper, de %2 største vist, i alt %3."},
    {"CountFailed", "Tællingen mislykkedes."},
    {"NoSelection", "Oversigten kan ikke selektere efter %1."},
    {"RestNoSelection", "Gruppen \"%1\" samler flere grupper; oversigten kan ikke vise dem som én."},
    {"Selected", "Oversigten viser nu %1."},
};
// The window's text table under the name "Statistik"; text() looks keys up in it through the
// active language source.
constexpr orv::app::WindowTextTable kTextTable("Statistik", kTexts);

using orv::charts::ChartKind;
using Grouping = TStatistikForm::Grouping;

// This order is the order of GrupperingBox's items; startCount finds Regent's item by its place in
// this array.
constexpr Grouping kGroupings[] = {Grouping::Land,        Grouping::Regent,    Grouping::Legering, Grouping::Aarti,
                                   Grouping::Aarhundrede, Grouping::Jubilaeum, Grouping::Vaerdi1};
// The second fields of stacked bars.
constexpr Grouping kStacks[] = {Grouping::Legering, Grouping::Land,      Grouping::Aarhundrede,
                                Grouping::Aarti,    Grouping::Jubilaeum, Grouping::Vaerdi1};
// DiagramBox lists the kinds in this order, so the first one, horizontal bars, is the starting
// choice.
constexpr ChartKind kKinds[] = {ChartKind::HorizontalBar, ChartKind::Bar, ChartKind::Pie, ChartKind::StackedBar};
// A pie shows at most this many slices, the smaller groups gathered as one.
constexpr int kPieSlices = 12;

// The column a grouping counts by, as SQL. Texts are grouped as they are
// stored: the Danish collation holds two texts equal only when they are the
// same text, so its groups are the same, and grouping by the bytes spares a
// call of the collation per comparison; the groups are put in Danish order
// afterwards.
QString column(Grouping g)
{
    // Aarti and Aarhundrede divide the year. groupLabel turns a key back into a span, so key 198
    // for decades becomes "1980–1989".
    switch (g) {
    case Grouping::Land:
        return QStringLiteral("Land");
    case Grouping::Regent:
        return QStringLiteral("Regent");
    case Grouping::Legering:
        return QStringLiteral("Legering");
    case Grouping::Aarti:
        return QStringLiteral("Aarstal / 10");
    case Grouping::Aarhundrede:
        return QStringLiteral("Aarstal / 100");
    case Grouping::Jubilaeum:
        return QStringLiteral("Jubilaeum");
    case Grouping::Vaerdi1:
        return QStringLiteral("Vaerdi1");
    }
    // Reached only for a value outside the enumerators, such as an int from item data that names
    // no grouping.
    return {};
}

// Gives the kTexts key for a grouping's name, used for box items and chart titles.
const char *textKey(Grouping g)
{
    switch (g) {
    case Grouping::Land:
        return "Land";
    case Grouping::Regent:
        return "Regent";
    case Grouping::Legering:
        return "Legering";
    case Grouping::Aarti:
        return "Aarti";
    case Grouping::Aarhundrede:
        return "Aarhundrede";
    case Grouping::Jubilaeum:
        return "Jubilaeum";
    case Grouping::Vaerdi1:
        return "Vaerdi1";
    }
    return "";
}

// Gives the kTexts key for a chart kind's name in DiagramBox.
const char *kindKey(ChartKind k)
{
    switch (k) {
    case ChartKind::Bar:
        return "Bar";
    case ChartKind::HorizontalBar:
        return "HorizontalBar";
    case ChartKind::Pie:
        return "Pie";
    case ChartKind::StackedBar:
        return "StackedBar";
    }
    return "";
}

// The field of the overview a group of this grouping selects; empty when the
// overview has no such selection.
QString selectingField(Grouping g)
{
    // Decades, centuries and Vaerdi1 give an empty field, so groupActivated reports NoSelection
    // for them.
    switch (g) {
    case Grouping::Land:
        return QStringLiteral("Land");
    case Grouping::Regent:
        return QStringLiteral("Regent");
    case Grouping::Legering:
        return QStringLiteral("Legering");
    case Grouping::Jubilaeum:
        return QStringLiteral("Jubilaeum");
    default:
        return {};
    }
}

// Passed to the shaping as s.numeric; only the year spans are numeric keys.
bool numeric(Grouping g)
{
    return g == Grouping::Aarti || g == Grouping::Aarhundrede;
}

} // namespace

TStatistikForm::TStatistikForm(TForm1 *form, TDM *dm)
    : QWidget(form, Qt::Window)
    , m_form(form)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("StatistikForm"));
    // Closing only hides the window, so it keeps its last figures for the next show.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_runner = new orv::charts::GroupRunner(this);
    // Each refresh restarts this timer, so changes made in one pass of the event loop lead to one
    // count.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(0);
    connect(m_refresh, &QTimer::timeout, this, [this] { orv::ctl::guarded([this] { startCount(); }); });
    // Both signals carry the request number that countFinished and countFailed compare with
    // m_request.
    connect(m_runner, &orv::charts::GroupRunner::finished, this, &TStatistikForm::countFinished);
    connect(m_runner, &orv::charts::GroupRunner::failed, this, &TStatistikForm::countFailed);
    build();
    // retranslate needs the widgets build() creates, so the calls go in this order.
    retranslate();
    resize(1000, 640);

    // The overview's rows: another selection, a save, an import.
    orv::db::TableCursor &overview = m_dm->MontAllTable;
    connect(&overview, &orv::db::TableCursor::dataSetChanged, this, &TStatistikForm::refresh);
    // A state change recounts only when the overview is back in Browse, not while a row is being
    // edited.
    connect(&overview, &orv::db::TableCursor::stateChanged, this, [this] {
        if (m_dm->MontAllTable.state() == orv::db::TableCursor::State::Browse)
            refresh();
    });
    // A language change relabels the window. It redraws the existing figures without counting
    // again, since shape() takes the rest, blank and yes/no labels from the new language.
    connect(m_form->QLanguageSource1, &TQLanguageSource::activeIndexChanged, this, [this] {
        retranslate();
        if (!m_rows.isEmpty() || m_shown)
            showFigures();
    });
}

TStatistikForm::~TStatistikForm() = default;

QStringList TStatistikForm::textKeys()
{
    return kTextTable.keys();
}

QString TStatistikForm::danishText(const char *key)
{
    return kTextTable.danish(QLatin1StringView(key));
}

QString TStatistikForm::text(const char *key) const
{
    // A WindowTexts is built for each lookup from the table and the form's current language
    // source.
    return orv::app::WindowTexts(kTextTable, *m_form->QLanguageSource1)(key);
}

QLocale TStatistikForm::locale() const
{
    // Indexes 0 to 3 pick English, Norwegian, Swedish and German number formats; any other index
    // gives Danish.
    switch (m_form->QLanguageSource1->activeIndex()) {
    case 0:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case 1:
        return QLocale(QLocale::NorwegianBokmal, QLocale::Norway);
    case 2:
        return QLocale(QLocale::Swedish, QLocale::Sweden);
    case 3:
        return QLocale(QLocale::German, QLocale::Germany);
    default:
        return QLocale(QLocale::Danish, QLocale::Denmark);
    }
}

void TStatistikForm::build()
{
    // Returns the same pointer with its own type, so each member keeps its widget type.
    auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto *layout = new QVBoxLayout(this);
    auto *choices = new QGridLayout;
    layout->addLayout(choices);

    GrupperingLabel = named(new QLabel(this), "GrupperingLabel");
    GrupperingBox = named(new QComboBox(this), "GrupperingBox");
    OptaellingLabel = named(new QLabel(this), "OptaellingLabel");
    OptaellingBox = named(new QComboBox(this), "OptaellingBox");
    DiagramLabel = named(new QLabel(this), "DiagramLabel");
    DiagramBox = named(new QComboBox(this), "DiagramBox");
    OpdelingLabel = named(new QLabel(this), "OpdelingLabel");
    OpdelingBox = named(new QComboBox(this), "OpdelingBox");
    OrdenLabel = named(new QLabel(this), "OrdenLabel");
    OrdenBox = named(new QComboBox(this), "OrdenBox");
    AntalLabel = named(new QLabel(this), "AntalLabel");
    AntalBox = named(new QSpinBox(this), "AntalBox");
    // The number of largest groups shown, from 1 to 500 and 30 at the start; shape() reads it as
    // s.top.
    AntalBox->setRange(1, 500);
    AntalBox->setValue(30);
    // Each item stores its enum as an int in its item data; grouping() and chartKind() read it
    // back. The text is set in retranslate.
    for (Grouping g : kGroupings)
        GrupperingBox->addItem(QString(), QVariant::fromValue(int(g)));
    // Index 0 counts records and index 1 sums the Antal column (query()); index 0 and 1 of
    // OrdenBox mean by size and by name (shape()).
    OptaellingBox->addItem(QString());
    OptaellingBox->addItem(QString());
    for (ChartKind k : kKinds)
        DiagramBox->addItem(QString(), QVariant::fromValue(int(k)));
    for (Grouping g : kStacks)
        OpdelingBox->addItem(QString(), QVariant::fromValue(int(g)));
    OrdenBox->addItem(QString());
    OrdenBox->addItem(QString());
    const std::pair<QLabel *, QWidget *> rows[]
        = {{GrupperingLabel, GrupperingBox}, {OptaellingLabel, OptaellingBox}, {DiagramLabel, DiagramBox},
           {OpdelingLabel, OpdelingBox},     {OrdenLabel, OrdenBox},           {AntalLabel, AntalBox}};
    // Six label and control pairs in two rows of three; for example i = 4 puts its label at row 1,
    // column 2 and its control at row 1, column 3.
    for (int i = 0; i < 6; ++i) {
        rows[i].first->setBuddy(rows[i].second);
        choices->addWidget(rows[i].first, i / 3, (i % 3) * 2);
        choices->addWidget(rows[i].second, i / 3, (i % 3) * 2 + 1);
    }
    // Only the control columns stretch; the label columns keep their natural width.
    for (int c : {1, 3, 5})
        choices->setColumnStretch(c, 1);

    UdvalgLabel = named(new QLabel(this), "UdvalgLabel");
    UdvalgLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(UdvalgLabel);

    Splitter = named(new QSplitter(Qt::Horizontal, this), "Splitter");
    // The chart grows with the number of groups; the window scrolls it.
    DiagramScroll = named(new QScrollArea(Splitter), "DiagramScroll");
    DiagramScroll->setWidgetResizable(true);
    DiagramScroll->setFrameShape(QFrame::NoFrame);
    Diagram = named(new orv::charts::GroupChartView, "Diagram");
    Diagram->setFocusPolicy(Qt::StrongFocus);
    DiagramScroll->setWidget(Diagram);
    // Three columns: group, count and share; retranslate sets the headers.
    Tabel = named(new QTableWidget(0, 3, Splitter), "Tabel");
    Tabel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabel->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tabel->setSelectionMode(QAbstractItemView::SingleSelection);
    Tabel->verticalHeader()->hide();
    Tabel->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Tabel->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Tabel->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    Splitter->addWidget(DiagramScroll);
    Splitter->addWidget(Tabel);
    // Extra width goes three parts to the chart and one part to the table; the starting sizes are
    // 680 and 300.
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({680, 300});
    layout->addWidget(Splitter, 1);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    GemSomBtn = named(new QPushButton(this), "GemSomBtn");
    UdskrivBtn = named(new QPushButton(this), "UdskrivBtn");
    KopierBtn = named(new QPushButton(this), "KopierBtn");
    StatusLinje = named(new QLabel(this), "StatusLinje");
    StatusLinje->setTextInteractionFlags(Qt::TextSelectableByMouse);
    buttons->addWidget(GemSomBtn);
    buttons->addWidget(UdskrivBtn);
    buttons->addWidget(KopierBtn);
    buttons->addSpacing(12);
    buttons->addWidget(StatusLinje, 1);

    // Every choice, including order and top count, leads to a new count. The stack box is usable
    // only for stacked bars.
    auto changed = [this] {
        OpdelingBox->setEnabled(chartKind() == ChartKind::StackedBar);
        refresh();
    };
    for (QComboBox *box : {GrupperingBox, OptaellingBox, DiagramBox, OpdelingBox, OrdenBox})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    connect(AntalBox, &QSpinBox::valueChanged, this, changed);
    // Disabled at the start because the first kind in DiagramBox is not stacked.
    OpdelingBox->setEnabled(false);

    connect(Diagram, &orv::charts::GroupChartView::groupActivated, this, &TStatistikForm::groupActivated);
    // A double click on a row, or Enter on it.
    connect(Tabel, &QTableWidget::cellActivated, this, [this](int row, int) { groupActivated(row); });
    connect(GemSomBtn, &QPushButton::clicked, this, &TStatistikForm::GemSomBtnClick);
    connect(UdskrivBtn, &QPushButton::clicked, this, &TStatistikForm::UdskrivBtnClick);
    connect(KopierBtn, &QPushButton::clicked, this, &TStatistikForm::KopierBtnClick);
}

void TStatistikForm::retranslate()
{
    setWindowTitle(text("Caption"));
    GrupperingLabel->setText(text("GroupedBy"));
    OptaellingLabel->setText(text("Counting"));
    DiagramLabel->setText(text("Chart"));
    OpdelingLabel->setText(text("Stack"));
    OrdenLabel->setText(text("Order"));
    AntalLabel->setText(text("Top"));
    // The Regent item's text depends on the overview's selection (groupingText), so it is rebuilt
    // each time.
    for (int i = 0; i < GrupperingBox->count(); ++i)
        GrupperingBox->setItemText(i, groupingText(Grouping(GrupperingBox->itemData(i).toInt())));
    for (int i = 0; i < OpdelingBox->count(); ++i)
        OpdelingBox->setItemText(i, text(textKey(Grouping(OpdelingBox->itemData(i).toInt()))));
    OptaellingBox->setItemText(0, text("Records"));
    OptaellingBox->setItemText(1, text("Coins"));
    for (int i = 0; i < DiagramBox->count(); ++i)
        DiagramBox->setItemText(i, text(kindKey(ChartKind(DiagramBox->itemData(i).toInt()))));
    OrdenBox->setItemText(0, text("BySize"));
    OrdenBox->setItemText(1, text("ByName"));
    Tabel->setHorizontalHeaderLabels({text("Group"), text("Count"), text("Share")});
    Tabel->setAccessibleName(text("Caption"));
    GemSomBtn->setText(text("SaveAs"));
    UdskrivBtn->setText(text("Print"));
    KopierBtn->setText(text("Copy"));
    UdvalgLabel->setText(text("Shows").arg(selectionText()));
}

QString TStatistikForm::groupingText(Grouping g) const
{
    // Regents within the country the overview shows, or paired with their country.
    if (g == Grouping::Regent && selection().first != QLatin1String("Land"))
        return text("LandRegent");
    return text(textKey(g));
}

// Gives an empty pair when the overview is unfiltered, its filter does not parse or the filter
// names no field; otherwise the filter's field and value.
std::pair<QString, QString> TStatistikForm::selection() const
{
    const orv::db::TableCursor &overview = m_dm->MontAllTable;
    if (!overview.filtered())
        return {};
    const std::optional<orv::db::FilterExpression> f = orv::db::parseFilter(overview.filter());
    if (!f || f->field.isEmpty())
        return {};
    return {f->field, f->value};
}

QString TStatistikForm::selectionText() const
{
    const auto [field, value] = selection();
    if (field.isEmpty())
        return text("AllCoins");
    // Known fields get their translated name, and any other field is shown as stored. A blank
    // value shows as "(tom)", and Jubilaeum's Ja and Nej are translated.
    const char *key = field == QLatin1String("Land")        ? "Land"
                      : field == QLatin1String("Aarstal")   ? "Aarstal"
                      : field == QLatin1String("Regent")    ? "Regent"
                      : field == QLatin1String("Legering")  ? "Legering"
                      : field == QLatin1String("Jubilaeum") ? "Jubilaeum"
                                                            : nullptr;
    QString shown = value.trimmed().isEmpty() ? text("Blank") : value;
    if (field == QLatin1String("Jubilaeum"))
        shown = value == QLatin1String("Ja") ? text("Yes") : value == QLatin1String("Nej") ? text("No") : shown;
    return (key ? text(key) : field) + QStringLiteral(": ") + shown;
}

TStatistikForm::Grouping TStatistikForm::grouping() const
{
    return Grouping(GrupperingBox->currentData().toInt());
}

ChartKind TStatistikForm::chartKind() const
{
    return ChartKind(DiagramBox->currentData().toInt());
}

// Builds the query from the overview's own table. The table is its file name without the last
// suffix, and the condition is the one the overview uses, so the count covers the rows it shows.
orv::charts::GroupQuery TStatistikForm::query() const
{
    const orv::db::TableCursor &overview = m_dm->MontAllTable;
    orv::charts::GroupQuery q;
    q.file = QDir(overview.databaseFolder()).filePath(overview.tableName());
    q.table = QFileInfo(overview.tableName()).completeBaseName();
    const Grouping g = grouping();
    // With a Land selection every row has the same country, so Regent alone is the key; otherwise
    // Land comes first and groups are country and regent pairs.
    if (g == Grouping::Regent && selection().first != QLatin1String("Land"))
        q.keys << column(Grouping::Land);
    q.keys << column(g);
    if (chartKind() == ChartKind::StackedBar)
        q.stack = column(Grouping(OpdelingBox->currentData().toInt()));
    if (OptaellingBox->currentIndex() == 1)
        q.sum = QStringLiteral("Antal");
    // rowsCondition fills q.binds with the values the condition's placeholders take.
    q.where = overview.rowsCondition(q.binds);
    return q;
}

void TStatistikForm::refresh()
{
    // A hidden window does not count; it marks its figures out of date, and showEvent counts when
    // it opens again.
    if (isVisible())
        m_refresh->start();
    else
        m_shown = false; // counted again when shown
}

void TStatistikForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The language or the overview's selection may have changed while the window was hidden, so
    // the texts are set again before any count.
    retranslate();
    if (!m_shown)
        m_refresh->start();
}

bool TStatistikForm::counting() const
{
    // True both while a count waits for the timer and while the runner works on one.
    return m_runner->busy() || m_refresh->isActive();
}

void TStatistikForm::startCount()
{
    UdvalgLabel->setText(text("Shows").arg(selectionText()));
    // The Regent item's text follows the selection, which may have changed since the last
    // retranslate.
    GrupperingBox->setItemText(
        int(std::find(std::begin(kGroupings), std::end(kGroupings), Grouping::Regent) - std::begin(kGroupings)),
        groupingText(Grouping::Regent));
    // The query and grouping are stored, so showing the result uses the settings that were counted
    // even if the boxes change meanwhile.
    m_query = query();
    m_grouping = grouping();
    // A new request number makes any earlier answer stale; countFinished and countFailed ignore
    // it.
    m_request = m_runner->request(m_query);
    setStatus(text("Busy"));
}

void TStatistikForm::countFinished(quint64 request, const QList<orv::charts::GroupRow> &rows)
{
    // The answer to an earlier request is dropped, so only the latest count is shown.
    if (request != m_request)
        return;
    m_rows = rows;
    orv::ctl::guarded([this] { showFigures(); });
    emit figuresShown();
}

void TStatistikForm::countFailed(quint64 request, const QString &message, const QString &source)
{
    if (request != m_request)
        return;
    m_rows.clear();
    m_figures = {};
    // Marked as shown, so showing the window again does not retry the failed count by itself.
    m_shown = true;
    Tabel->setRowCount(0);
    Diagram->showMessage(text("CountFailed"));
    setStatus(text("CountFailed"));
    orv::ctl::showError(orv::Error(message, source));
    // Emitted after a failure as well as after a finished count.
    emit figuresShown();
}

QString TStatistikForm::groupLabel(Grouping g, const QStringList &keys) const
{
    QStringList parts;
    for (int i = 0; i < keys.size(); ++i) {
        const QString &k = keys.at(i);
        const bool last = i == keys.size() - 1;
        // Only the last key is read as a year span or a yes/no; an earlier key, the country in a
        // country and regent pair, stays as stored. For centuries key 18 gives "1800–1899", and
        // keys {"", "18"} would give "(tom) – 1800–1899".
        if (k.isEmpty()) {
            parts << text("Blank");
        } else if (last && (g == Grouping::Aarti || g == Grouping::Aarhundrede)) {
            const qint64 span = g == Grouping::Aarti ? 10 : 100;
            const qint64 from = k.toLongLong() * span;
            parts << QStringLiteral("%1–%2").arg(from).arg(from + span - 1);
        } else if (last && g == Grouping::Jubilaeum) {
            parts << (k == QLatin1String("Ja") ? text("Yes") : k == QLatin1String("Nej") ? text("No") : k);
        } else {
            parts << k;
        }
    }
    return parts.join(QStringLiteral(" – "));
}

orv::charts::GroupShape TStatistikForm::shape() const
{
    orv::charts::GroupShape s;
    s.order = OrdenBox->currentIndex() == 1 ? orv::charts::GroupOrder::ByName : orv::charts::GroupOrder::BySize;
    s.top = AntalBox->value();
    // Pies keep one slice for the gathered rest (see kPieSlices).
    if (chartKind() == ChartKind::Pie)
        s.top = std::min(s.top, kPieSlices - 1);
    s.restLabel = text("Rest");
    s.blankLabel = text("Blank");
    // Numeric and stacked come from the counted grouping and query, not from the boxes now.
    s.numeric = numeric(m_grouping);
    s.stacked = !m_query.stack.isEmpty();
    const Grouping g = m_grouping;
    s.label = [this, g](const QStringList &keys) { return groupLabel(g, keys); };
    const Grouping stack = Grouping(OpdelingBox->currentData().toInt());
    // Stack values go through groupLabel too, so decade, century and yes/no stacks get the same
    // labels as groups.
    s.stackLabel = [this, stack](const QString &value) { return groupLabel(stack, {value}); };
    return s;
}

void TStatistikForm::showFigures()
{
    m_shown = true;
    // Shaped again on each call with the current order, top count and language.
    m_figures = orv::charts::shapeGroups(m_rows, shape());
    const QLocale loc = locale();
    Tabel->setRowCount(0);
    // With no rows the figures are reset, so saving and printing find nothing, and copying gets
    // empty figures.
    if (m_rows.isEmpty()) {
        m_figures = {};
        Diagram->showMessage(text("NoCoins"));
        Diagram->setAccessibleName(text("NoCoins"));
        setStatus(text("NoCoins"));
        return;
    }
    // The counting name follows the counted query's sum, not the box's current choice.
    const QString counting = OptaellingBox->itemText(m_query.sum.isEmpty() ? 0 : 1);
    const QString title = m_query.stack.isEmpty()
                              ? text("Title").arg(counting, groupingText(m_grouping))
                              : text("TitleStacked")
                                    .arg(counting, groupingText(m_grouping),
                                         text(textKey(Grouping(OpdelingBox->currentData().toInt()))));
    // Rows counted without a stack field are drawn as plain bars even when stacked bars are now
    // chosen.
    const ChartKind kind
        = m_query.stack.isEmpty() && chartKind() == ChartKind::StackedBar ? ChartKind::Bar : chartKind();
    Diagram->showFigures(m_figures, kind, title, counting, loc);
    Diagram->setAccessibleName(text("ChartName").arg(DiagramBox->currentText(), title, selectionText()));

    Tabel->setRowCount(int(m_figures.groups.size()));
    for (int i = 0; i < m_figures.groups.size(); ++i) {
        const orv::charts::Group &g = m_figures.groups.at(i);
        auto *name = new QTableWidgetItem(g.label);
        auto *value = new QTableWidgetItem(loc.toString(g.value));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The share is shown with one decimal in the window's locale.
        auto *share = new QTableWidgetItem(loc.toString(m_figures.share(i), 'f', 1));
        share->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Tabel->setItem(i, 0, name);
        Tabel->setItem(i, 1, value);
        Tabel->setItem(i, 2, share);
    }
    // A gathered last group means only the largest were shown. With 40 distinct groups and a top
    // of 30, there are 31 groups and the status names 40 groups with the 30 largest shown.
    const bool gathered = !m_figures.groups.isEmpty() && m_figures.groups.last().rest;
    setStatus(gathered ? text("GroupsShown")
                             .arg(m_figures.distinct)
                             .arg(m_figures.groups.size() - 1)
                             .arg(loc.toString(m_figures.total))
                       : text("Groups").arg(m_figures.distinct).arg(loc.toString(m_figures.total)));
}

void TStatistikForm::setStatus(const QString &text)
{
    StatusLinje->setText(text);
}

void TStatistikForm::groupActivated(int group)
{
    orv::ctl::guarded([&] {
        // An index outside the shown groups, such as -1, is ignored.
        if (group < 0 || group >= m_figures.groups.size())
            return;
        const orv::charts::Group &g = m_figures.groups.at(group);
        // The gathered rest holds several groups, so it cannot become one selection.
        if (g.rest) {
            setStatus(text("RestNoSelection").arg(g.label));
            return;
        }
        const QString field = selectingField(m_grouping);
        if (field.isEmpty()) {
            setStatus(text("NoSelection").arg(groupingText(m_grouping)));
            return;
        }
        const QString label = g.label;
        // The last key is the counted field's value; for country and regent pairs it is the
        // regent.
        m_form->showOverviewSelection(field, g.keys.last());
        setStatus(text("Selected").arg(label));
    });
}

void TStatistikForm::GemSomBtnClick()
{
    orv::ctl::guarded([this] {
        if (!Diagram->hasFigures())
            return;
        const QString png = text("PngFiles");
        const QString svg = text("SvgFiles");
        const QString pdf = text("PdfFiles");
        // The dialog opens in the directory part of the database folder's absolute path, with the
        // default name Statistik.png.
        const QString folder = QFileInfo(QFileInfo(m_dm->MontAllTable.databaseFolder()).absoluteFilePath()).path();
        QString file = orv::ctl::saveFile(text("SaveCaption"), QStringList{png, svg, pdf}.join(QStringLiteral(";;")),
                                          QDir(folder).filePath(text("FileName") + QStringLiteral(".png")));
        if (file.isEmpty())
            return;
        // The format follows the suffix, ignoring case, so "Chart.SVG" is saved as SVG. Any other
        // suffix or none is saved as PNG with ".png" added, so "chart.jpg" becomes
        // "chart.jpg.png".
        const QString suffix = QFileInfo(file).suffix().toLower();
        orv::charts::ChartFile format = orv::charts::ChartFile::Png;
        if (suffix == QLatin1String("svg"))
            format = orv::charts::ChartFile::Svg;
        else if (suffix == QLatin1String("pdf"))
            format = orv::charts::ChartFile::Pdf;
        else if (suffix != QLatin1String("png"))
            file += QStringLiteral(".png");
        QString why;
        if (!Diagram->write(file, format, &why)) {
            orv::ctl::showError(text("SaveFailed").arg(QDir::toNativeSeparators(file), why));
            return;
        }
        setStatus(text("Saved").arg(QDir::toNativeSeparators(file)));
    });
}

void TStatistikForm::UdskrivBtnClick()
{
    orv::ctl::guarded([this] {
        if (!Diagram->hasFigures())
            return;
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(Diagram->chart()->title());
        // Nothing is printed when no printer is chosen.
        if (!orv::report::choosePrinter(printer, 1, this))
            return;
        QPainter painter;
        if (!painter.begin(&printer))
            throw orv::Error(QStringLiteral("The printer could not be started"));
        // The paint rectangle in device pixels, moved to start at 0,0, which is where the
        // painter's origin lies on the printable area.
        const QRectF page = printer.pageLayout()
                                .paintRectPixels(printer.resolution())
                                .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
        Diagram->paintChart(painter, page);
        painter.end();
        setStatus(text("Printed"));
    });
}

void TStatistikForm::KopierBtnClick()
{
    orv::ctl::guarded([this] {
        // Copies the figures last shown, with the table's three headers in the current language
        // and numbers in the window's locale.
        QApplication::clipboard()->setText(
            orv::charts::figuresAsText(m_figures, {text("Group"), text("Count"), text("Share")}, locale()));
        setStatus(text("Copied"));
    });
}
