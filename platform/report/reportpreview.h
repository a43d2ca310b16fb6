#pragma once

#include <QImage>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;

namespace orv::report {

class Report;
class PageView;

// The print preview of a laid-out report: one page at a time on a grey
// desk, paged with the tool bar or the page keys, zoomed, and printed through
// the print dialog. The keyboard is on the page. The report is the caller's
// and must outlive the window.
//
// Closing the window (its "Luk", the close box, Escape) emits closed().
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWindow(Report &report, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    Report &report() const { return m_report; }

    // The page shown, from 1; 0 when the report has no page.
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);
    void firstPage() { setCurrentPage(1); }
    void priorPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage();

    // The zoom: 1.0 shows a millimetre as a millimetre of the screen.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void fitWidth(); // the page's width fills the window
    void fitPage(); // the whole page in the window

    // The print dialog, then the report produced again and printed. Errors
    // are shown by the report's error reporter.
    void print();

    // The pages again after the report was laid out anew.
    void refresh();

    // A page as the preview paints it at a zoom (for the screen's resolution).
    QImage pageImage(int page, double zoom) const;

    QAction *action(const QString &name) const;

    // The keys of a document viewer: Page Up and Page Down, Home and End
    // (with Ctrl as without) page, + and - zoom. False for any other key.
    bool pageKey(QKeyEvent *event);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Fit { None, Width, Page };
    void updateControls();
    void applyFit();
    void chooseZoom(int index);

    Report &m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    QScrollArea *m_scroll = nullptr;
    PageView *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QList<QAction *> m_actions;
};

} // namespace orv::report
