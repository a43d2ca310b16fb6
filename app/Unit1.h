#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QWidget;
class TDM;
class TQLanguageSource;

// The main window. Its components carry their design names as object names,
// because the language files address them by name.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The data module is created after the window and handed to it.
    void setDataModule(TDM *dm);

    // Components
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QWidget *TabSheet4 = nullptr;
    QWidget *TabSheet5 = nullptr;
    QLabel *Sproget = nullptr;
    QMenu *Filer1 = nullptr;
    QAction *Exit1 = nullptr;
    QMenu *Sprog1 = nullptr;
    QAction *Dansk = nullptr;
    QAction *English = nullptr;
    QAction *Norsk = nullptr;
    QAction *Svensk = nullptr;
    QAction *Deutsch = nullptr;
    QMenu *Hjlp1 = nullptr;
    QAction *Help1 = nullptr;
    TQLanguageSource *QLanguageSource1 = nullptr;

    // Handlers
    void FormCreate();
    void FormShow();
    void FormClose();
    void Exit1Click();

    // Start-up's last step: the show handler, then the window centred on the
    // screen at the size the handler gave it.
    void showCentred();

    // The language menu item of a language index (-1 .. 3).
    QAction *languageItem(int index) const;

    // The window size to open with for a stored height and width: the stored
    // size when usable, otherwise the design size bounded by the screen.
    static QSize startSize(int storedHeight, int storedWidth, const QSize &available);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildDesign();

    TDM *m_dm = nullptr;
};

// The one main window of the program.
extern TForm1 *Form1;

// The first-run hint of a language index.
QString firstRunText(int languageIndex);
