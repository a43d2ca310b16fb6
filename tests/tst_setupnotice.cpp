// The installation notice program: its window and texts, printing straight
// to the default printer (here into PDF files), and the request to open
// "Installation.txt" (recorded, never carried out).

#include "platform/base/error.h"
#include "platform/report/printing.h"
#include "setupnotice/Unit1.h"
#include "setupnotice/Unit2.h"
#include "tests/pdfprinttarget.h"
#include "tests/pdftext.h"
#include "tests/shellopenrecorder.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Each test gets a new window, report template and PDF print target from init and loses them in
// cleanup, so files and counts from one test's clicks never reach the next.
class TestSetupNotice : public QObject
{
    Q_OBJECT

private:
    // Owns the window; the global Form1 points at it between init and cleanup, and cleanup clears
    // that global before the window is destroyed.
    std::unique_ptr<TForm1> m_form;
    // A new temporary folder per test, where the print target writes one PDF per job; it is made
    // before the target that writes into it.
    std::unique_ptr<QTemporaryDir> m_jobs;
    // Records default-printer requests, print dialog offers and written files; setting
    // printerInstalled to false makes it report no printer.
    std::unique_ptr<PdfPrintTarget> m_printer;
    // Display texts of the errors handed to the reporter set in initTestCase; init clears it after
    // the window is shown, so only errors raised by a test's own clicks are counted.
    QStringList m_errors;
    // Working folder at start; cleanup restores it because openTheNoticeFile moves the process
    // into temporary folders.
    QString m_startFolder;

    // True when any top-level QMessageBox is visible; a hidden box does not count, so this proves
    // a click raised no dialog.
    bool messageBoxShown() const
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(w) && w->isVisible())
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        // Runs once before any test reads the application name or window icon.
        setupnotice::setUpApplication();
        m_startFolder = QDir::currentPath();
        // The lambda captures this; the test object lives for the whole run, so the reporter never
        // outlives it.
        orv::report::setErrorReporter([this](const orv::Error &e) { m_errors << e.displayText(); });
    }
    void init()
    {
        m_jobs = std::make_unique<QTemporaryDir>();
        m_printer = std::make_unique<PdfPrintTarget>(m_jobs->path());
        // Parented to qApp but deleted explicitly in cleanup, so each test starts from a new
        // report template instead of one left over from earlier prints.
        QuickReport2 = new TQuickReport2(qApp);
        m_form = std::make_unique<TForm1>();
        Form1 = m_form.get();
        m_form->showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_errors.clear();
    }
    void cleanup()
    {
        // The global is cleared before the window it points at is freed, so it never dangles
        // between tests.
        Form1 = nullptr;
        m_form.reset();
        delete QuickReport2;
        QuickReport2 = nullptr;
        m_printer.reset();
        QDir::setCurrent(m_startFolder);
    }

    void applicationAndWindow()
    {
        QCOMPARE(QCoreApplication::applicationName(), QString("VovirUzuzor"));
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        for (int size : {16, 24, 32, 48})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(m_form->objectName(), QString("Form1"));
        QCOMPARE(m_form->windowTitle(), QString("Morvane installation"));
        // Size, minimum and maximum are all 653 by 500, which fixes the window's size.
        QCOMPARE(m_form->size(), QSize(653, 500));
        QCOMPARE(m_form->minimumSize(), QSize(653, 500)); // not resizable
        QCOMPARE(m_form->maximumSize(), QSize(653, 500));
        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint) && !(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(m_form->font().pixelSize(), 11);
        QCOMPARE(m_form->font().family(), QString("MS Sans Serif"));
        QCOMPARE(m_form->backgroundRole(), QPalette::Button);
        // Centred on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // A one-pixel tolerance covers rounding: for example, a 1920-pixel-wide screen leaves
        // (1920 - 653) / 2 = 633.5 pixels on each side, so the integer centres can differ by one.
        QVERIFY(std::abs(m_form->frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(std::abs(m_form->frameGeometry().center().y() - screen.center().y()) <= 1);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");
        QTest::newRow("Panel1") << "Panel1"
                                << "Form1" << QRect(15, 10, 616, 66) << "";
        QTest::newRow("Image2") << "Image2"
                                << "Panel1" << QRect(13, 11, 120, 45) << "";
        QTest::newRow("Label1") << "Label1"
                                << "Panel1" << QRect(335, 13, 269, 39) << TForm1::hiddenLabelCaption();
        QTest::newRow("Memo1") << "Memo1"
                               << "Form1" << QRect(15, 90, 616, 336) << "";
        QTest::newRow("SpeedButton1") << "SpeedButton1"
                                      << "Form1" << QRect(20, 445, 91, 36) << "Udskriv";
        QTest::newRow("SpeedButton3") << "SpeedButton3"
                                      << "Form1" << QRect(130, 445, 186, 36) << "Kopier denne tekst til Notepad";
        QTest::newRow("SpeedButton2") << "SpeedButton2"
                                      << "Form1" << QRect(540, 445, 91, 36) << "Luk";
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        auto *w = m_form->findChild<QWidget *>(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), bounds);
        // Text, focus and visibility are checked only for tool buttons; a label's text is compared
        // only when the row gives some, so the empty texts of the panel, image and memo rows are
        // ignored.
        if (auto *b = qobject_cast<QToolButton *>(w)) {
            QCOMPARE(b->text(), text);
            QCOMPARE(b->focusPolicy(), Qt::NoFocus); // speed buttons take no focus
            QVERIFY(b->isVisible());
        }
        if (auto *l = qobject_cast<QLabel *>(w); l && !text.isEmpty())
            QCOMPARE(l->text(), text);
    }

    void texts()
    {
        const QStringList lines = TForm1::noticeLines();
        // Indexes below are 0-based; the empty-line loop reports index + 1, so a failure names the
        // line as a reader counts it.
        QCOMPARE(int(lines.size()), 26);
        QCOMPARE(lines.at(0), QString("Installationen af Morvane programmet er nu udført!"));
        QCOMPARE(lines.at(8), QString("2. Klik på \"Færdig\" knappen"));
        QCOMPARE(lines.at(9),
                 QString("3. Dobbeltklik på \"Morvane opsætning\" ikonet, som du finder på dit skrivebord."));
        QCOMPARE(lines.at(13), QString("Vi beklager denne ulejlighed, som skyldes Windows 7 og Vistas meget "
                                       "restriktive opsætning af systemets brugerkontokontrol."));
        QCOMPARE(lines.at(19), QString("P.S.: "));
        QCOMPARE(lines.at(21), QString("Udskriv evt. dette dokument ved at klikke på \"Udskriv\" under "
                                       "menupunktet \"Filer\" på menulinien øverst."));
        QCOMPARE(lines.at(23), QString("Klik på knappen \"Kopier denne tekst til Notepad\" for at åbne teksten i "
                                       "Notepad."));
        for (int empty : {1, 4, 6, 11, 12, 14, 17, 18, 20, 24, 25})
            QVERIFY2(lines.at(empty).isEmpty(), qPrintable(QString::number(empty + 1)));
        // The memo holds the lines joined by newlines, while memoText gives them joined by CR LF;
        // both must match the same 26 lines.
        QCOMPARE(m_form->Memo1->toPlainText().split('\n'), lines);
        QCOMPARE(m_form->memoText(), lines.join("\r\n"));
        QCOMPARE(TForm1::hiddenLabelCaption(), QString("Hvis du tidligere har installeret et Morvane program\r\n"
                                                       "på denne computer, så kan du se bort fra nedenstående \r\n"
                                                       "vejledning og blot klikke på \"Luk\" knappen."));
        // The red label is never shown.
        QVERIFY(!m_form->Label1->isVisible());
        QCOMPARE(m_form->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(!m_form->Image2->pixmap().isNull());
        QCOMPARE(m_form->Image2->pixmap().size(), QSize(120, 45));
        QCOMPARE(m_form->Image2->cursor().shape(), Qt::PointingHandCursor);
    }

    // The memo has the focus, cannot be changed, has no scroll bars, and can
    // be selected and copied; Escape does not close the window.
    void memoAndKeys()
    {
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QCOMPARE(QApplication::focusWidget(), m_form->Memo1);
        QVERIFY(m_form->Memo1->isReadOnly());
        QCOMPARE(m_form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(m_form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(m_form->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        const QString before = m_form->Memo1->toPlainText();
        // Typing and Delete are sent to a read-only memo, so the text must come out unchanged.
        QTest::keyClicks(m_form->Memo1, "abc");
        QTest::keyClick(m_form->Memo1, Qt::Key_Delete);
        QCOMPARE(m_form->Memo1->toPlainText(), before);
        // The cursor starts at the beginning of the text, so Shift+End selects exactly the first
        // notice line.
        QTest::keyClick(m_form->Memo1, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(m_form->Memo1->textCursor().selectedText(), TForm1::noticeLines().first());
        QTest::keyClick(m_form.get(), Qt::Key_Escape);
        QVERIFY(m_form->isVisible());
    }

    void reportTemplate()
    {
        const TQuickReport2 &r = *QuickReport2;
        QCOMPARE(r.objectName(), QString("QuickReport2"));
        // An A4 page in millimetres with 10 mm margins; the band width of 190 checked below is 210
        // - 10 - 10.
        QCOMPARE(r.page().pageWidth(), 210.0);
        QCOMPARE(r.page().pageHeight(), 297.0);
        QCOMPARE(r.page().topMargin, 10.0);
        QCOMPARE(r.page().leftMargin, 10.0);
        QVERIFY(r.printIfEmpty());
        QVERIFY(!r.source());
        QCOMPARE(int(r.bands().size()), 1);
        const orv::report::Band &band = r.bands().first();
        QCOMPARE(band.name, QString("QRBand1"));
        QCOMPARE(band.type, orv::report::BandType::Detail);
        // Compared with a tolerance because 11.377 does not come out exactly in floating point.
        QVERIFY(std::abs(band.height - 11.377) < 1e-9);
        QCOMPARE(r.page().bandWidth(), 190.0);
        const orv::report::Element &label = band.elements.first();
        QCOMPARE(label.name, QString("QRLabel1"));
        QVERIFY(label.autoSize && label.autoStretch && label.wordWrap);
        QVERIFY(!label.alignToBand);
        QCOMPARE(label.background, QColor(Qt::white));
        QCOMPARE(label.font.family(), QString("Arial"));
        QCOMPARE(label.font.pointSizeF(), 10.0);
        // 2.6458 mm is 10 design pixels at 96 per inch: 10 × 25.4 / 96 ≈ 2.6458.
        QVERIFY(std::abs(label.box.left() - 2.6458) < 0.001 && std::abs(label.box.top() - 2.6458) < 0.001);
    }

    // "Udskriv": the notice, every line of it, straight to the default
    // printer, with no dialog; twice gives the same print twice.
    void printTwice()
    {
        m_form->SpeedButton1->click();
        m_form->SpeedButton1->click();
        // Two clicks give two requests and two files, so each click prints once and nothing is
        // queued or merged.
        QCOMPARE(m_printer->defaultPrinterRequests, 2);
        QVERIFY(m_printer->offers.isEmpty()); // no print dialog
        QCOMPARE(int(m_printer->files.size()), 2);
        QCOMPARE(QuickReport2->labelText(), m_form->memoText());
        const orv::test::PdfText first = orv::test::readPdf(m_printer->files.at(0));
        const orv::test::PdfText second = orv::test::readPdf(m_printer->files.at(1));
        QVERIFY2(first.ok && second.ok, qPrintable(first.error + second.error));
        QCOMPARE(int(first.pages.size()), 1);
        QVERIFY(std::abs(first.pages.first().width() - 210.0) < 0.1);
        QVERIFY(std::abs(first.pages.first().height() - 297.0) < 0.1);
        QStringList expected;
        for (const QString &line : TForm1::noticeLines())
            expected += line.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(first.pageText(1).split(' '), expected);
        QCOMPARE(second.pageText(1), first.pageText(1));
        // The label's first line at its place: 10 mm margin and 10 design
        // pixels into the band.
        const orv::test::PdfWord word = first.words.first();
        QCOMPARE(word.text, QString("Installationen"));
        // The left edge expected is 10 mm margin + 2.6458 mm offset = 12.6458 mm.
        QVERIFY2(std::abs(word.mm.left() - (10.0 + 2.6458)) < 0.1, qPrintable(QString::number(word.mm.left())));
        // The word's top lies within 1 mm below the margin plus the label's 2.6 mm offset, between
        // 12.6 and 13.6 mm.
        QVERIFY(word.mm.top() > 10.0 + 2.6 && word.mm.top() < 10.0 + 2.6 + 1.0);
        // The long line wraps inside the page's printable width.
        for (const orv::test::PdfWord &w : first.words)
            QVERIFY2(w.mm.right() <= 200.0 + 0.1, qPrintable(w.text));
        QVERIFY(!messageBoxShown());
        QVERIFY(m_errors.isEmpty());
    }

    void noPrinterNothingHappens()
    {
        m_printer->printerInstalled = false;
        m_form->SpeedButton1->click();
        // The default printer is still asked for once, but with none installed no file is written
        // and neither a dialog nor an error appears.
        QCOMPARE(m_printer->defaultPrinterRequests, 1);
        QVERIFY(m_printer->files.isEmpty());
        QVERIFY(!messageBoxShown());
        QVERIFY(m_errors.isEmpty());
        QVERIFY(m_form->isVisible());
    }

    void printerErrorShownAndWindowStays()
    {
        // Its default printer is a PDF printer aimed at a folder that does not exist, so the print
        // fails on output; choosePrinter returns false, so no dialog can step in.
        struct BrokenPrinter final : orv::report::PrintTarget
        {
            std::unique_ptr<QPrinter> defaultPrinter() override
            {
                auto printer = std::make_unique<QPrinter>();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName("/nonexistent-folder/x/notice.pdf");
                return printer;
            }
            bool choosePrinter(QPrinter &, int, QWidget *) override { return false; }
        } broken;
        // The regular target is restored right after the click because broken lives on this stack
        // frame and later code must not print through it.
        orv::report::setPrintTarget(&broken);
        m_form->SpeedButton1->click();
        orv::report::setPrintTarget(m_printer.get());
        // The failure reaches the reporter exactly once and the window stays open.
        QCOMPARE(int(m_errors.size()), 1);
        QVERIFY(m_form->isVisible());
    }

    // "Kopier denne tekst til Notepad": the file of the working folder at the
    // moment of the click, whether it is there or not; nothing else happens.
    void openTheNoticeFile()
    {
        ShellOpenRecorder opened;
        // Two folders, with Installation.txt made only in the first, show that the requested path
        // follows the working folder at click time and not the file's existence.
        QTemporaryDir one, two;
        QFile file(QDir(one.path()).filePath("Installation.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QDir::setCurrent(one.path()));
        m_form->SpeedButton3->click();
        QVERIFY(QDir::setCurrent(two.path())); // no Installation.txt here
        m_form->SpeedButton3->click();
        // Each click records exactly one open request as a file URL; nothing is opened, shown or
        // printed.
        QCOMPARE(int(opened.requests.size()), 2);
        QCOMPARE(opened.requests.at(0), QUrl::fromLocalFile(QDir(one.path()).filePath("Installation.txt")));
        QCOMPARE(opened.requests.at(1), QUrl::fromLocalFile(QDir(two.path()).filePath("Installation.txt")));
        QVERIFY(!messageBoxShown());
        QVERIFY(m_form->isVisible());
        QVERIFY(m_printer->files.isEmpty());
    }

    void closeEndsTheWindow()
    {
        // The "Luk" button hides the window; it is then shown again to check that close() also
        // succeeds and hides it.
        m_form->SpeedButton2->click();
        QVERIFY(!m_form->isVisible());
        m_form->showCentred();
        QVERIFY(m_form->close());
        QVERIFY(!m_form->isVisible());
    }
};

QTEST_MAIN(TestSetupNotice)
#include "tst_setupnotice.moc"
