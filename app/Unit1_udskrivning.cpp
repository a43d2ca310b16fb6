// The list report of the overview: the menu item "Orvintaen" and the tool
// bar's printer button.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/report/reportpreview.h"

#include <QApplication>

void TForm1::Orvintaen1Click()
{
    handle("Orvintaen1Click", [this] {
        // The preview's wait lets this window handle input, so the request
        // can come again while a report is shown. That report stays the one
        // the variable holds and is freed once, by the request that made it:
        // a second request only brings its preview to the front.
        if (QRListForm) {
            if (orv::report::PreviewWindow *window = QRListForm->previewWindow()) {
                window->raise();
                window->activateWindow();
            }
            return;
        }
        if (!m_dm)
            return; // no data module: nothing to list
        QRListForm = new TQRListForm(m_dm->MontAllTable, qApp);
        struct Free
        {
            ~Free()
            {
                delete QRListForm;
                QRListForm = nullptr;
            }
        } free;
        QRListForm->preview(this);
    });
}
