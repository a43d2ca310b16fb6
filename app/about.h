#pragma once

// The about box component of the main window (unit AboutBox) and the about
// window it shows (unit AboutFormU).

#include <QDialog>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace orv::ctl {
class AutoSizeLabel;
}

// The about box: the settings the about window is filled from, and the
// showing of the window.
class TAboutBox : public QObject
{
    Q_OBJECT

public:
    explicit TAboutBox(QObject *parent = nullptr);

    // The product name, in the title and the first line ("%s ®").
    QString AppName;
    // One line of the maker's copyright.
    QString Copyright;
    // The picture left of the texts; none when null.
    QImage Picture;
    // The address under the copyright line, shown as it is and opened when
    // clicked.
    QString Url;
    // The legal notice at the bottom. The maker's Danish notice unless set.
    QString Warning;

    // The maker's legal notice.
    static QString defaultWarning();

    // Makes the about window, fills it from the settings, shows it modally and
    // frees it when it closes.
    void ShowAboutWindow();

signals:
    // The window is filled and about to be shown (for tests that look at it).
    void aboutWindowReady(QDialog *window);
};

// The about window, made anew for each showing.
class TAboutWnd : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutWnd(QWidget *parent = nullptr);

    // The design size of the window's inside.
    static constexpr int DesignWidth = 297;
    static constexpr int DesignHeight = 321;

    QWidget *bvlOuter = nullptr;
    QLabel *imgApp = nullptr;
    orv::ctl::AutoSizeLabel *lblAppName = nullptr;
    orv::ctl::AutoSizeLabel *lblVersionInfo = nullptr;
    orv::ctl::AutoSizeLabel *lblVersion = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *lblUrl = nullptr;
    QWidget *bvlSep = nullptr;
    QLabel *lblWarning = nullptr;
    QPushButton *btnSysInfo = nullptr;
    QPushButton *btnOk = nullptr;

    // Fills the window from the about box's settings, in the order: title and
    // name, copyright, notice, address, picture, and last the version line.
    void fill(const TAboutBox &box);
    // Puts the picture into the window: the window grows by what the picture
    // needs beyond the design's 48 x 200; without a picture the frame is
    // hidden and the window keeps its design size.
    void placePicture(const QImage &picture);
    // The creation handler: the version line.
    void FormCreate();

    // "%d.%d (%s: %d.%d)" of the running program file's version, or the empty
    // text when it carries none.
    static QString GetFileVersionText();

    // The address as the window shows it: shortened at the start when it is
    // wider than the text column, so that it still names the page it opens.
    QString shownUrl() const;

    void lblUrlClick();
    void btnSysInfoClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum Anchor { AnchorTopLeft, AnchorRight, AnchorBottom };
    struct Anchored
    {
        QWidget *widget;
        QPoint designPos;
        Anchor anchor;
    };
    template<class T>
    T *place(T *control, const char *name, const QRect &bounds, Anchor anchor);
    void setUrl(const QString &url);
    // Moves the anchored elements for the present size.
    void realign();

    QList<Anchored> m_anchored;
};
