#pragma once

#include "platform/report/printing.h"

#include <QDir>
#include <QPrinter>
#include <QStringList>

#include <functional>
#include <memory>

// Prints into PDF files in a folder instead of on paper, and answers the
// print dialog without a person, for as long as it lives.
class PdfPrintTarget final : public orv::report::PrintTarget
{
public:
    explicit PdfPrintTarget(const QString &folder)
        : m_folder(folder)
    {
        orv::report::setPrintTarget(this);
    }
    ~PdfPrintTarget() override { orv::report::setPrintTarget(nullptr); }
    Q_DISABLE_COPY_MOVE(PdfPrintTarget)

    bool printerInstalled = true;
    bool acceptDialog = true;
    // What the person chooses in the dialog, on top of the defaults.
    std::function<void(QPrinter &)> choose;
    // Seen by the dialog: the printer's settings as offered, and the pages.
    struct Offer
    {
        int copies = 0;
        QPrinter::PrintRange range = QPrinter::AllPages;
        QPrinter::DuplexMode duplex = QPrinter::DuplexAuto;
        QPageLayout::Orientation orientation = QPageLayout::Landscape;
        int pageCount = 0;
    };
    QList<Offer> offers;
    int defaultPrinterRequests = 0;
    QStringList files; // the file of every job handed a printer, in order

    std::unique_ptr<QPrinter> defaultPrinter() override
    {
        ++defaultPrinterRequests;
        if (!printerInstalled)
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        toFile(*printer);
        return printer;
    }

    bool choosePrinter(QPrinter &printer, int pageCount, QWidget *) override
    {
        offers.append({printer.copyCount(), printer.printRange(), printer.duplex(), printer.pageLayout().orientation(),
                       pageCount});
        if (!acceptDialog)
            return false;
        toFile(printer);
        if (choose)
            choose(printer);
        return true;
    }

private:
    void toFile(QPrinter &printer)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = QDir(m_folder).filePath(QStringLiteral("job%1.pdf").arg(files.size() + 1));
        printer.setOutputFileName(file);
        files.append(file);
    }

    QString m_folder;
};
