#pragma once

#include "platform/charts/groupchartview.h"
#include "platform/charts/groupfigures.h"

#include <QLocale>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QTimer;
class TDM;
class TForm1;

namespace orv::charts {
class GroupRunner;
}

// The statistics window: the coins the overview shows, counted per group, as
// a chart and a table. It follows the overview's selection and the
// collection (a save, an import), and a double click on a group sets the
// overview to that group where the overview has such a selection.
//
// Its texts come from the section "Statistik" of the active language file,
// with the Danish texts below where the file has none.
class TStatistikForm : public QWidget
{
    Q_OBJECT

public:
    // What the coins are grouped by.
    enum class Grouping { Land, Regent, Legering, Aarti, Aarhundrede, Jubilaeum, Vaerdi1 };
    Q_ENUM(Grouping)

    TStatistikForm(TForm1 *form, TDM *dm);
    ~TStatistikForm() override;

    // Components, by name
    QLabel *GrupperingLabel = nullptr;
    QComboBox *GrupperingBox = nullptr;
    QLabel *OptaellingLabel = nullptr;
    QComboBox *OptaellingBox = nullptr; // records, or the sum of Antal
    QLabel *DiagramLabel = nullptr;
    QComboBox *DiagramBox = nullptr; // bar, horizontal bar, pie, stacked bar
    QLabel *OpdelingLabel = nullptr;
    QComboBox *OpdelingBox = nullptr; // the second field of stacked bars
    QLabel *OrdenLabel = nullptr;
    QComboBox *OrdenBox = nullptr; // by size, by name
    QLabel *AntalLabel = nullptr;
    QSpinBox *AntalBox = nullptr; // the top N
    QLabel *UdvalgLabel = nullptr; // which coins: "Alle mønter" or the selection
    QSplitter *Splitter = nullptr;
    QScrollArea *DiagramScroll = nullptr;
    orv::charts::GroupChartView *Diagram = nullptr;
    QTableWidget *Tabel = nullptr;
    QPushButton *GemSomBtn = nullptr;
    QPushButton *UdskrivBtn = nullptr;
    QPushButton *KopierBtn = nullptr;
    QLabel *StatusLinje = nullptr;

    // The text of `key` in the active language.
    QString text(const char *key) const;
    static QStringList textKeys();
    static QString danishText(const char *key);

    // The figures shown now, and whether a count is under way.
    const orv::charts::GroupedFigures &figures() const { return m_figures; }
    bool counting() const;
    // The query the present choices and the overview's selection give.
    orv::charts::GroupQuery query() const;
    Grouping grouping() const;
    orv::charts::ChartKind chartKind() const;

    // The handlers of the buttons and of a double click on a group.
    void GemSomBtnClick();
    void UdskrivBtnClick();
    void KopierBtnClick();
    void groupActivated(int group);

    // Counts again (coalesced: several requests in one turn of the event
    // loop make one count).
    void refresh();

signals:
    // A count ended and its figures are shown (or its error was reported).
    void figuresShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void retranslate();
    void startCount();
    void countFinished(quint64 request, const QList<orv::charts::GroupRow> &rows);
    void countFailed(quint64 request, const QString &message, const QString &source);
    void showFigures();
    QString selectionText() const;
    // The overview's selection: field and value, or an empty field for all coins.
    std::pair<QString, QString> selection() const;
    QString groupingText(Grouping g) const;
    QString groupLabel(Grouping g, const QStringList &keys) const;
    orv::charts::GroupShape shape() const;
    QLocale locale() const;
    void setStatus(const QString &text);

    TForm1 *m_form = nullptr;
    TDM *m_dm = nullptr;
    orv::charts::GroupRunner *m_runner = nullptr;
    QTimer *m_refresh = nullptr;
    quint64 m_request = 0;
    orv::charts::GroupQuery m_query; // of the count under way or shown
    Grouping m_grouping = Grouping::Land; // of the figures shown
    QList<orv::charts::GroupRow> m_rows;
    orv::charts::GroupedFigures m_figures;
    bool m_shown = false; // the figures answer the present choices
};
