// The "Hjælp" menu and "Dataplacering": the help pages of the start-up
// language, the F1 key, the three information messages and the about window.
// None of them reads or writes the collection.

#include "app/Unit1_hjaelp.h"

#include "app/Unit1.h"
#include "app/about.h"
#include "app/messagedlg.h"
#include "platform/language/localization.h"
#include "platform/system/datahome.h"
#include "platform/system/helpviewer.h"
#include "platform/system/programfile.h"
#include "platform/system/shellopen.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

// Line feed followed by carriage return: the line break of these texts.
const QString LFCR = QStringLiteral("\n\r");

// Lets the main window see every key pressed in it before the control that
// has the focus does, and passes the key on unchanged. A key that no control
// takes travels up to the window through the same filter; only its first
// arrival counts.
class KeyPreview final : public QObject
{
public:
    explicit KeyPreview(TForm1 *form)
        : QObject(form)
        , m_form(form)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != m_form)
            return false;
        const bool passedUp = event == m_lastEvent && m_lastReceiver && m_lastReceiver->parentWidget() == widget;
        m_lastEvent = event;
        m_lastReceiver = widget;
        if (passedUp)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        m_form->FormKeyDown(key->key(), key->modifiers());
        return false;
    }

private:
    TForm1 *m_form;
    const QEvent *m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
};

// The help viewer's command for its contents page.
constexpr int HELP_FINDER = 11;

// A request to the desktop's help browser: for HELP_FINDER, the contents of
// the help file. The owner window and the data are not needed for it.
void WinHelp(QWidget *owner, const QString &helpFile, int command, int data)
{
    Q_UNUSED(owner)
    Q_UNUSED(data)
    if (command == HELP_FINDER)
        orv::sys::requestHelpContents(helpFile);
}

} // namespace

// The help folders are named alike on every platform; only the separator
// differs. On Windows the same pages are "Help\Dansk\index.html",
// "Help\Engelsk\index.html", "Help\Norsk\index.html", "Help\Svensk\index.html"
// and "Help\Tysk\index.html" below the program folder.
QString helpPagePath(const QString &programFolder, int languageIndex)
{
    switch (languageIndex) {
    case -1:
        return programFolder + QStringLiteral("Help/Dansk/index.html");
    case 0:
        return programFolder + QStringLiteral("Help/Engelsk/index.html");
    case 1:
        return programFolder + QStringLiteral("Help/Norsk/index.html");
    case 2:
        return programFolder + QStringLiteral("Help/Svensk/index.html");
    case 3:
        return programFolder + QStringLiteral("Help/Tysk/index.html");
    default:
        return {};
    }
}

// clang-format off
// Each text stays on one line, as it is shown.
QString selectionGuidanceText(int languageIndex)
{
    switch (languageIndex) {
    case 0:
        return QStringLiteral("SELEKTERING") + LFCR + QStringLiteral("If you want to view only a part of your coin collection in tabsheet 'Listing all' (e.g. all coins from 1968), then click on a line in the listbo, containing the year 1968 and then clik on 'Shortcut key' with 'JAN 1' icon (no. 4 from right).");
    case 3:
        return QStringLiteral("SELEKTERING") + LFCR + QStringLiteral("Wenn Sie nur einen Teil der Orvinta auf Fahnenblatt 'Übersicht' sehen möchten (z.B. Münzen von 1968), eine Linie in der Listenbox anklicken, die die Jahreszahl 1968 enthält und danach den 'Kurzweg-Knopf' mit dem 'JAN 1'-Ikon (Nr. 4 von rechts).");
    default: // Danish, and Norwegian and Swedish, which have no text of their own
        return QStringLiteral("SELEKTERING") + LFCR + QStringLiteral("Hvis du kun vil se en del af orvintaen på fanebladet 'Oversigt' (f.eks. alle mønter fra 1968), så klik på en linie i listboxen, der indeholder årstallet 1968 og klik derefter på 'Genvejsknappen' med 'JAN 1' ikonen (nr. 4 fra højre).");
    }
}

QString screenSizesText()
{
    return QStringLiteral("SKÆRMSTØRRELSER") + LFCR + LFCR
           + QStringLiteral("I dag findes der et utal af forskellige skærmstørrelser og skærmopløsninger. Vinduerne i dette program kan tilpasse sig den skærm og opløsning, som du anvender på denne PC.  Placér musen på en af de fire vinduesrammer, hold venstre musetast nede og træk rammen større eller mindre.  Indholdet i vinduet vil automatisk tilpasse sig vinduets størrelse. ")
           + LFCR + LFCR + QStringLiteral("BEMÆRK") + LFCR
           + QStringLiteral("Den størrelse på vinduet, som du har valgt, vil være den størrelse, som vinduet åbnes med, næste gang du åbner dette program!");
}
// clang-format on

QString dataLocationText(int languageIndex, const QString &folder)
{
    QString introduction, advice, heading, closing;
    switch (languageIndex) {
    case 0:
        introduction = QStringLiteral("Data for this program are located in: ");
        advice = QStringLiteral("It is very important, to backup files in the data folder at least once a day!");
        heading = QStringLiteral("IMPORTANT!");
        closing = QStringLiteral("This program should NOT be open during data backup.");
        break;
    case 1: // Norwegian, under the Danish heading
        introduction = QStringLiteral("Data for dette programmet ligger i: ");
        advice = QStringLiteral(
            "Det er svært viktig at du sikkerhetskopierer data filene i mappen minst en gang om dagen!");
        heading = QStringLiteral("VIGTIGT!");
        closing = QStringLiteral("Dette programmet bør IKKE være åpen under sikkerhetskopiering av data.");
        break;
    case 2: // Swedish, under the Danish heading
        introduction = QStringLiteral("Data för detta program finns i: ");
        advice = QStringLiteral(
            "Det är mycket viktigt att du säkerhetskopierar data filer i mappen minst en gång om dagen!");
        heading = QStringLiteral("VIGTIGT!");
        closing = QStringLiteral("Detta program bör inte vara öppet under säkerhetskopiering av data.");
        break;
    case 3:
        introduction = QStringLiteral("Die Daten für dieses Programm befinden sich in: ");
        advice = QStringLiteral(
            "Es ist sehr wichtig, dass Sie eine Sicherungskopie von Daten-Dateien, mindestens einmal pro Tag!");
        heading = QStringLiteral("Von großer Bedeutung!");
        closing = QStringLiteral("Dieses Programm sollte nicht geöffnet werden, während der Daten-Backup.");
        break;
    default:
        introduction = QStringLiteral("Data for dette program er placeret i: ");
        advice = QStringLiteral(
            "Det er meget vigtigt, at du sikkerhedskopierer filer i datamappen mindst en gang om dagen!");
        heading = QStringLiteral("VIGTIGT!");
        closing = QStringLiteral("Dette program må IKKE være åbent under sikkerhedskopiering af data.");
        break;
    }
    return introduction + LFCR + LFCR + folder + QStringLiteral("Data") + LFCR + LFCR + advice + LFCR + LFCR + heading
           + LFCR + closing;
}

void TForm1::buildHelp()
{
    // The about box: its settings, shown by "Information".
    AboutBox1 = new TAboutBox(this);
    AboutBox1->setObjectName(QStringLiteral("AboutBox1"));
    AboutBox1->AppName = QStringLiteral("Orvinta");
    AboutBox1->Copyright = QStringLiteral("Copyright © 2026 Morvane Software");
    AboutBox1->Picture = QImage(QStringLiteral(":/about/morvane.jpg"));

    new KeyPreview(this);
}

// "Emner i hjælp": the help page of the start-up language, held in the hint
// of the menu item, opened with the desktop's browser. The hidden button of
// the countries tab is connected too, and does nothing.
void TForm1::SpeedButton4Click()
{
    QObject *from = sender();
    handle("SpeedButton4Click", [from] {
        if (auto *item = qobject_cast<QAction *>(from))
            orv::sys::shellOpenFile(item->statusTip());
    });
}

// F1, with or without Shift, Ctrl and Alt: the help browser's contents for
// the application's help file, which is empty. Every key passes on unchanged.
void TForm1::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift)
    handle("FormKeyDown", [this, Key] {
        if (Key == Qt::Key_F1)
            WinHelp(this, orv::sys::applicationHelpFile(), HELP_FINDER, 0);
    });
}

void TForm1::Vejledning1Click()
{
    handle("Vejledning1Click", [this] {
        setActivePage(TabSheet4);
        MessageDlg(selectionGuidanceText(QLanguageSource1->activeIndex()), mtInformation, {mbOK}, 0);
    });
}

void TForm1::Omskrmstrrelser1Click()
{
    handle("Omskrmstrrelser1Click", [] { MessageDlg(screenSizesText(), mtInformation, {mbOK}, 0); });
}

void TForm1::Dataplacering1Click()
{
    handle("Dataplacering1Click",
           [this] { ShowMessage(dataLocationText(QLanguageSource1->activeIndex(), orv::sys::collectionFolder())); });
}

// "Information": the about window. Its address is the installed help index of
// the language in use, opened as a file.
void TForm1::SpeedButton5Click()
{
    handle("SpeedButton5Click", [this] {
        AboutBox1->Url = helpPagePath(orv::sys::programFolder(), QLanguageSource1->activeIndex());
        AboutBox1->ShowAboutWindow();
    });
}
