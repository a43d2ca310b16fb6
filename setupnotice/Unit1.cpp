/*
 * Builds the notice window with fixed pixel geometry: a white header panel holding the logo and a
 * label that is never shown, a read-only memo filled from noticeLines(), and three focusless tool
 * buttons. Printing copies the memo text, with CR LF line breaks, into the global QuickReport2 and
 * prints it; the second button opens "Installation.txt" through the shell; closing runs the empty
 * FormClose() hook. setUpApplication() runs before the window is made and sets the application
 * name, font substitutions and window icon.
 */
#include "setupnotice/Unit1.h"

#include "platform/base/error.h"
#include "platform/report/printing.h"
#include "platform/system/shellopen.h"
#include "setupnotice/Unit2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

// Null until main() creates the window; main() deletes it once the event loop ends.
TForm1 *Form1 = nullptr;

namespace {

// The line break used in the hidden caption and in the text handed to the report.
const QLatin1String CrLf("\r\n");

} // namespace

// The logo and the icons, compiled into the library; outside any namespace.
static void initResources()
{
    // Called both from setUpApplication() and from the constructor, so the logo loads even when
    // the window is made without the start-up step.
    Q_INIT_RESOURCE(setupnotice);
}

namespace {

// Geometry is in the parent's coordinates; returning the widget with its own type lets callers
// assign it to a typed member in one step.
template<typename T>
T *place(T *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

// Each empty string becomes an empty line once the list is joined with '\n' for the memo.
QStringList TForm1::noticeLines()
{
    return {
        QStringLiteral("Installationen af Morvane programmet er nu udført!"),
        QString(),
        QStringLiteral("For at sikre en optimal afvikling af programmet skal der nu laves en opsætning,"),
        QStringLiteral("der passer til det Windows system, der er installeret på din computer."),
        QString(),
        QStringLiteral("Sådan gør du:"),
        QString(),
        QStringLiteral("1. Luk dette vindue"),
        QStringLiteral("2. Klik på \"Færdig\" knappen"),
        QStringLiteral("3. Dobbeltklik på \"Morvane opsætning\" ikonet, som du finder på dit skrivebord."),
        QStringLiteral("4. Følg anvisningerne i det vindue, der herefter vises."),
        QString(),
        QString(),
        QStringLiteral("Vi beklager denne ulejlighed, som skyldes Windows 7 og Vistas meget restriktive opsætning af "
                       "systemets brugerkontokontrol."),
        QString(),
        QStringLiteral("Med venlig hilsen"),
        QStringLiteral("Morvane Software"),
        QString(),
        QString(),
        QStringLiteral("P.S.: "),
        QString(),
        QStringLiteral("Udskriv evt. dette dokument ved at klikke på \"Udskriv\" under menupunktet \"Filer\" på "
                       "menulinien øverst."),
        QStringLiteral("eller"),
        QStringLiteral("Klik på knappen \"Kopier denne tekst til Notepad\" for at åbne teksten i Notepad."),
        QString(),
        QString(),
    };
}

QString TForm1::hiddenLabelCaption()
{
    return QStringLiteral("Hvis du tidligere har installeret et Morvane program") + CrLf
           + QStringLiteral("på denne computer, så kan du se bort fra nedenstående ") + CrLf
           + QStringLiteral("vejledning og blot klikke på \"Luk\" knappen.");
}

// CustomizeWindowHint with only the title and close hints leaves a title bar with a close button
// and no minimise or maximise buttons.
TForm1::TForm1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    initResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Morvane installation"));
    // A dialog border: a fixed client area of 653 x 500.
    setFixedSize(653, 500);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11); // 8 pt
    setFont(font);
    // With auto-fill on, the whole client area is painted in the palette's button colour.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // The header: a white raised panel with the logo and the hidden red label.
    Panel1 = place(new QFrame(this), "Panel1", 15, 10, 616, 66);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Panel1->setBackgroundRole(QPalette::Window); // not the window's button face
    Panel1->setAutoFillBackground(true);

    Image2 = place(new QLabel(Panel1), "Image2", 13, 11, 120, 45);
    Image2->setPixmap(QPixmap(QStringLiteral(":/setupnotice/morvane-logo.jpg")));
    // Lets the white panel show around the logo instead of a background of the label's own.
    Image2->setAttribute(Qt::WA_TranslucentBackground);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setAccessibleName(QStringLiteral("Morvane Software"));

    Label1 = place(new QLabel(Panel1), "Label1", 335, 13, 269, 39);
    Label1->setText(hiddenLabelCaption());
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    Label1->setVisible(false); // never shown

    Memo1 = place(new QPlainTextEdit(this), "Memo1", 15, 90, 616, 336);
    // The memo holds LF line breaks; memoText() turns them into CR LF.
    Memo1->setPlainText(noticeLines().join(QLatin1Char('\n')));
    Memo1->setReadOnly(true);
    // Read-only, but the text can be selected and copied from the keyboard too.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With lines wrapped at the widget width no horizontal bar is needed; text taller than the
    // memo is reached only by scrolling without a bar.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setAccessibleName(windowTitle());

    // Speed buttons: they never take the focus.
    auto button = [this](QToolButton *&b, const char *name, const QString &caption, int left, int width) {
        b = place(new QToolButton(this), name, left, 445, width, 36);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::NoFocus);
    };
    button(SpeedButton1, "SpeedButton1", QStringLiteral("Udskriv"), 20, 91);
    button(SpeedButton3, "SpeedButton3", QStringLiteral("Kopier denne tekst til Notepad"), 130, 186);
    button(SpeedButton2, "SpeedButton2", QStringLiteral("Luk"), 540, 91);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);

    // Tab order: the memo first (it has the focus at start), then the header.
    setTabOrder(Memo1, Panel1);
    Memo1->setFocus();
}

TForm1::~TForm1() = default;

QString TForm1::memoText() const
{
    // For example "A\n\nB" becomes "A\r\n\r\nB"; an empty memo gives an empty string.
    return Memo1->toPlainText().split(QLatin1Char('\n')).join(CrLf);
}

void TForm1::SpeedButton1Click()
{
    // main() creates the report after the window, so a click before that point does nothing.
    if (!QuickReport2)
        return;
    QuickReport2->setLabelText(memoText());
    try {
        QuickReport2->print(this); // no printer: nothing happens
    } catch (const orv::Error &error) {
        orv::report::reportError(error);
    }
}

void TForm1::SpeedButton3Click()
{
    // The name has no folder: it is looked for in the working folder as it is
    // at the moment of the click.
    orv::sys::shellOpenFile(QDir::current().absoluteFilePath(QStringLiteral("Installation.txt")));
}

void TForm1::SpeedButton2Click()
{
    close();
}

// An empty hook; closeEvent() calls it before the default handling.
void TForm1::FormClose() { }

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TForm1::showCentred()
{
    // Shown first because the frame size, which the centring needs, is only known once the window
    // is shown.
    show();
    // The frame is known once the window is shown; the whole window, frame
    // included, is centred.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect frame = frameGeometry();
        // move() places the frame's top-left corner. Example: available area 1920 x 1040 at the
        // origin has centre (959, 519); a frame of 661 x 530 gives (959 - 330, 519 - 265) + (1, 1)
        // = (630, 255).
        move(screen->availableGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2) + QPoint(1, 1));
    }
    // Showing and moving the window can move the focus, so it is put back on the memo.
    Memo1->setFocus();
}

namespace setupnotice {

void setUpApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("VovirUzuzor"));
    // The design's fonts map onto an installed face where they are missing, so the fixed layout
    // keeps its metrics.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    initResources();
    QIcon icon;
    // One icon file for each of the four sizes; the platform picks the size it needs.
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/setupnotice/notice-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

} // namespace setupnotice
