#include "Unit1.h"

#include "Data.h"
#include "dialogs.h"
#include "error.h"
#include "localization.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

TForm1 *Form1 = nullptr;

namespace {

constexpr QSize kDesignSize(1024, 768);
constexpr QSize kSmallestUsable(200, 150);

} // namespace

QString firstRunText(int languageIndex)
{
    switch (languageIndex) {
    case 0:
        return QStringLiteral("Before using this program, it would be a good idea, to read the on-line help!");
    case 2:
        return QStringLiteral("Innan du användar programmet, vill det vära en god ide, at läsa vägledningen til programmet");
    case 3:
        return QStringLiteral("Bevor Sie dieses Programm benutzen, empfelen wir Ihnen, die Anleitung zum Gebrauch des "
                              "Programmes zu lesen!");
    default: // Danish, and Norwegian, which has no text of its own
        return QStringLiteral("Inden du anvender programmet, vil det være en god ide, at læse vejledningen til programmet");
    }
}

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    buildDesign();
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::setDataModule(TDM *dm)
{
    m_dm = dm;
}

void TForm1::buildDesign()
{
    setWindowTitle(QStringLiteral("Orvinta"));
    resize(kDesignSize);

    QLanguageSource1 = new TQLanguageSource(this);
    QLanguageSource1->setObjectName(QStringLiteral("QLanguageSource1"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto tab = [this](QWidget *&sheet, const char *name, const QString &caption) {
        sheet = new QWidget(PageControl1);
        sheet->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(sheet, caption);
    };
    tab(TabSheet1, "TabSheet1", QStringLiteral("Lande"));
    tab(TabSheet2, "TabSheet2", QStringLiteral("Registreringer"));
    tab(TabSheet4, "TabSheet4", QStringLiteral("Oversigt"));
    tab(TabSheet5, "TabSheet5", QStringLiteral("Diverse"));
    setCentralWidget(PageControl1);

    Sproget = new QLabel(QStringLiteral("Dansk"), TabSheet1);
    Sproget->setObjectName(QStringLiteral("Sproget"));
    Sproget->hide();

    auto action = [this](QMenu *menu, QAction *&item, const char *name, const QString &caption) {
        item = menu->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
    };
    Filer1 = menuBar()->addMenu(QStringLiteral("&Funktioner"));
    Filer1->setObjectName(QStringLiteral("Filer1"));
    action(Filer1, Exit1, "Exit1", QStringLiteral("&Afslut"));
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });

    Sprog1 = menuBar()->addMenu(QStringLiteral("Sprog/Language/Sprache"));
    Sprog1->setObjectName(QStringLiteral("Sprog1"));
    action(Sprog1, Dansk, "Dansk", QStringLiteral("Dansk"));
    action(Sprog1, English, "English", QStringLiteral("English"));
    action(Sprog1, Norsk, "Norsk", QStringLiteral("Norsk"));
    action(Sprog1, Svensk, "Svensk", QStringLiteral("Svensk"));
    action(Sprog1, Deutsch, "Deutsch", QStringLiteral("Deutsch"));
    for (QAction *item : {Dansk, English, Norsk, Svensk, Deutsch})
        item->setCheckable(true);

    Hjlp1 = menuBar()->addMenu(QStringLiteral("&Hjælp"));
    Hjlp1->setObjectName(QStringLiteral("Hjlp1"));
    action(Hjlp1, Help1, "Help1", QStringLiteral("Emner i hjælp"));
}

QAction *TForm1::languageItem(int index) const
{
    const QList<QAction *> items = {Dansk, English, Norsk, Svensk, Deutsch};
    return (index >= -1 && index < items.size() - 1) ? items.at(index + 1) : nullptr;
}

void TForm1::FormCreate()
{
    // The desktop's own font for the window itself.
    setFont(QApplication::font());
}

QSize TForm1::startSize(int storedHeight, int storedWidth, const QSize &available)
{
    const QSize stored(storedWidth, storedHeight);
    const bool tooSmall = stored.width() < kSmallestUsable.width() || stored.height() < kSmallestUsable.height();
    const bool tooLarge = available.isValid() && (stored.width() > available.width() || stored.height() > available.height());
    if (!tooSmall && !tooLarge)
        return stored;
    return available.isValid() ? kDesignSize.boundedTo(available) : kDesignSize;
}

void TForm1::FormShow()
{
    try {
        m_dm->openAll();

        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize available = screen ? screen->availableGeometry().size() : QSize();
        resize(startSize(int(m_dm->ConfigTable.fieldInt(QStringLiteral("H_Main"))),
                         int(m_dm->ConfigTable.fieldInt(QStringLiteral("W_Main"))), available));

        QLanguageSource1->setActiveIndex(int(m_dm->ConfigTable.fieldInt(QStringLiteral("Sprog"))));
        const int language = QLanguageSource1->activeIndex();

        if (m_dm->MontTable.recordCount() == 0)
            orv::ctl::information(firstRunText(language));

        Sproget->setText(QLanguageSource1->languageName(language));
        for (int i = -1; i <= 3; ++i)
            languageItem(i)->setChecked(i == language);
        static const char *const helpFolders[] = {"Dansk", "Engelsk", "Norsk", "Svensk", "Tysk"};
        Help1->setStatusTip(QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral("Help/%1/index.html")
                                              .arg(QString::fromLatin1(helpFolders[language + 1]))));
        setWindowTitle(QStringLiteral("Orvinta"));
    } catch (const orv::Error &e) {
        orv::ctl::showError(e);
    }
}

void TForm1::FormClose()
{
    orv::db::TableCursor &config = m_dm->ConfigTable;
    config.edit(); // an empty settings table gets its row here
    config.setFieldInt(QStringLiteral("H_Main"), height());
    config.setFieldInt(QStringLiteral("W_Main"), width());
    config.setFieldInt(QStringLiteral("Sprog"), QLanguageSource1->activeIndex());
    config.post();
    config.close();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::showCentred()
{
    FormShow();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!m_dm) {
        event->accept();
        return;
    }
    // Nothing the collector typed is thrown away: every edit in progress is
    // ended first, and if its save fails the window stays open.
    try {
        m_dm->endAllEdits();
    } catch (const orv::Error &e) {
        orv::ctl::showError(e);
        event->ignore();
        return;
    }
    // The settings cannot keep the program from closing.
    try {
        FormClose();
    } catch (const orv::Error &e) {
        orv::ctl::showError(e);
    }
    event->accept();
}
