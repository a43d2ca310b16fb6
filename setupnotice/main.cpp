// setupnotice: the installation notice. Run once by the installer; takes no
// arguments.

#include "setupnotice/Unit1.h"
#include "setupnotice/Unit2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setupnotice::setUpApplication();
    Form1 = new TForm1;
    QuickReport2 = new TQuickReport2(&app);
    Form1->showCentred();
    const int result = app.exec();
    delete Form1;
    delete QuickReport2;
    return result;
}
