#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QToolButton;

// The notice window: a fixed Danish notice that the installation is done and
// what the user must do next, with buttons to print it, to open the notice
// file "Installation.txt" in the text editor, and to close. It is the main
// window: closing it ends the program.
//
// Every component carries its design name as its object name.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QFrame *Panel1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton2 = nullptr;

    // "Udskriv": the notice straight to the default printer.
    void SpeedButton1Click();
    // "Kopier denne tekst til Notepad": "Installation.txt" of the working
    // folder opened with the program associated with text files.
    void SpeedButton3Click();
    // "Luk".
    void SpeedButton2Click();
    // Closing by any means; it has nothing to do.
    void FormClose();

    // The notice as the memo holds it: its lines joined by CR LF.
    QString memoText() const;

    // The design's texts.
    static QStringList noticeLines();
    static QString hiddenLabelCaption();

    // Centres the window on the screen and shows it.
    void showCentred();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The one notice window of the program.
extern TForm1 *Form1;

namespace setupnotice {

// What start-up does before the window: the application title "VovirUzuzor",
// its icon, and the fonts of the design mapped onto installed faces.
void setUpApplication();

} // namespace setupnotice
