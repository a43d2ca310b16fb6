/*
 * Tests the platform's dialog helpers in two modes. While a RecordingAnswerer is in scope, each
 * box or file request is recorded with its kind, caption, text and buttons (or filter and folder)
 * and answered from queued values. Without one, the helpers open real QMessageBox windows, which
 * the tests inspect and close from a zero-delay timer that fires inside the box's modal loop. The
 * answerer is active only for the lifetime of its object, so each recording test builds it on the
 * stack before calling a helper. Each *_data table feeds the test slot of the same name, one run
 * per row.
 */
#include "platform/base/error.h"
#include "platform/controls/dialogs.h"
#include "tests/recordinganswerer.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using orv::Error;
using orv::ctl::DialogRequest;
using orv::ctl::RecordingAnswerer;
using Kind = orv::ctl::DialogRequest::Kind;

// Lets QTest::addColumn<Kind> and QFETCH carry the request kind through the data tables;
// messageBoxes_data and messageBoxes need it.
Q_DECLARE_METATYPE(Kind)

// The platform's dialogs: the standard error box and the Danish message boxes,
// through the seam that answers them in tests, and once each for real.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before every test function and every data row, so the title is restored
    // after errorBoxCaptionIsTheApplicationTitle clears it.
    void init() { orv::ctl::setApplicationTitle("Orvinta"); }

    // The expected text is "source: message" plus a full stop, and the stop is left off when the
    // message already ends in one. The "other end" row shows that only a full stop counts: "Er du
    // sikker?" becomes "Er du sikker?.".
    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::newRow("database layer") << "Dataset not in edit or insert mode"
                                        << "LandTable"
                                        << "LandTable: Dataset not in edit or insert mode.";
        QTest::newRow("empty dataset") << "Cannot perform this operation on an empty dataset"
                                       << "LandTable"
                                       << "LandTable: Cannot perform this operation on an empty dataset.";
        QTest::newRow("no source") << "Bitmap image is not valid"
                                   << ""
                                   << "Bitmap image is not valid.";
        QTest::newRow("full stop kept") << "Index out of bounds (7)."
                                        << ""
                                        << "Index out of bounds (7).";
        QTest::newRow("source, full stop kept") << "Key violation."
                                                << "MontTable"
                                                << "MontTable: Key violation.";
        QTest::newRow("other end") << "Er du sikker?"
                                   << ""
                                   << "Er du sikker?.";
    }
    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, source);
        QFETCH(QString, text);
        RecordingAnswerer answers;
        // The Error overload carries the source prefix. The bare string overload has no source, so
        // it is compared only in rows with an empty source.
        orv::ctl::showError(Error(message, source));
        if (source.isEmpty())
            orv::ctl::showError(message);
        // Rows without a source make two calls and expect two identical requests. Rows with a
        // source expect one.
        QCOMPARE(answers.requests.size(), source.isEmpty() ? 2 : 1);
        for (const DialogRequest &r : std::as_const(answers.requests)) {
            QCOMPARE(r.kind, Kind::ErrorBox);
            QCOMPARE(r.caption, QString("Orvinta"));
            QCOMPARE(r.text, text);
            // The error box always records a single OK button, whatever the text.
            QCOMPARE(r.buttons, QStringList({"OK"}));
        }
    }

    void errorBoxCaptionIsTheApplicationTitle()
    {
        RecordingAnswerer answers;
        // With the title cleared, the caption falls back to QCoreApplication's application name;
        // once the title is set again, the title wins. The application name stays changed for the
        // rest of the run.
        orv::ctl::setApplicationTitle(QString());
        QCoreApplication::setApplicationName("orvinta-test");
        orv::ctl::showError("x");
        orv::ctl::setApplicationTitle("Orvinta");
        orv::ctl::showError("y");
        QCOMPARE(answers.requests.at(0).caption, QString("orvinta-test"));
        QCOMPARE(answers.requests.at(1).caption, QString("Orvinta"));
    }

    void messageBoxes_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");
        // The captions of four kinds are fixed Danish words. The plain message uses the
        // application title, and only the confirmation has a second button.
        QTest::newRow("information") << "information" << Kind::Information << "Information" << QStringList{"OK"};
        QTest::newRow("warning") << "warning" << Kind::Warning << "Advarsel" << QStringList{"OK"};
        QTest::newRow("error") << "error" << Kind::Error << "Fejl" << QStringList{"OK"};
        QTest::newRow("confirm") << "confirm" << Kind::Confirmation << "Bekræft" << QStringList{"OK", "Annuller"};
        QTest::newRow("plain message") << "message" << Kind::Message << "Orvinta" << QStringList{"OK"};
    }
    void messageBoxes()
    {
        QFETCH(QString, which);
        QFETCH(Kind, kind);
        QFETCH(QString, caption);
        QFETCH(QStringList, buttons);
        RecordingAnswerer answers;
        // The text holds an LF CR pair. The recorder receives it unchanged, while
        // lineBreaksShownOnce checks what a real box displays.
        const QString text = "Teksten\n\rmed to linjer";
        orv::ctl::setApplicationTitle("Orvinta");
        if (which == "message")
            orv::ctl::showMessage(text);
        else if (which == "information")
            orv::ctl::information(text);
        else if (which == "warning")
            orv::ctl::warning(text);
        else if (which == "error")
            orv::ctl::error(text);
        else
            orv::ctl::confirm(text);
        // Each helper call makes exactly one request, whichever branch ran.
        QCOMPARE(answers.requests.size(), 1);
        QCOMPARE(answers.requests.first().kind, kind);
        QCOMPARE(answers.requests.first().caption, caption);
        QCOMPARE(answers.requests.first().text, text); // shown as given
        QCOMPARE(answers.requests.first().buttons, buttons);
    }

    void confirmAnswers_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("result");
        // The answer is the index of the chosen button in the request's list: 0 (OK) makes confirm
        // return true, and 1 (Annuller) makes it return false.
        QTest::newRow("OK") << 0 << true;
        QTest::newRow("Annuller") << 1 << false;
    }
    void confirmAnswers()
    {
        QFETCH(int, button);
        QFETCH(bool, result);
        RecordingAnswerer answers;
        // Queues the index the recorder returns for the next request that asks for an answer.
        answers.nextAnswers << button;
        QCOMPARE(orv::ctl::confirm("Slet denne post?"), result);
    }

    // A question with buttons of its own, as a real box: the caption, the
    // buttons in order with the first as default, the index of the one
    // clicked, and closing the box (Escape) choosing the last.
    void questionWithOwnButtons_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("Konvertér") << "Konvertér" << 0;
        QTest::newRow("Annuller") << "Annuller" << 1;
        // With two buttons, the last index is 1, so Escape and Annuller give the same result.
        QTest::newRow("Escape") << "Escape" << 1;
    }
    void questionWithOwnButtons()
    {
        QFETCH(QString, press);
        QFETCH(int, result);
        QStringList seenButtons;
        QString seenCaption, seenDefault;
        // The test relies on question() running a modal loop. The timer then fires while the box
        // is open, and the locals captured by reference are still alive.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // If no message box is active, nothing is recorded or clicked, and the comparisons
            // below fail on empty values.
            if (!box)
                return;
            seenCaption = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                seenButtons << b->text();
            // An empty string stands for "no default button", so a missing default fails the
            // comparison instead of crashing.
            seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (press == "Escape") {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == press)
                    b->click();
            }
        });
        QCOMPARE(orv::ctl::question("Konvertere samlingen?", {"Konvertér", "Annuller"}), result);
        QCOMPARE(seenCaption, QString("Bekræft"));
        // Sorted first, so the check does not depend on the order buttons() reports. The given
        // order is checked only through the default button.
        std::sort(seenButtons.begin(), seenButtons.end());
        QCOMPARE(seenButtons, QStringList({"Annuller", "Konvertér"}));
        QCOMPARE(seenDefault, QString("Konvertér"));
    }

    void guardedShowsWhatEndsAHandler_data()
    {
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<bool>("ranToTheEnd");
        QTest::addColumn<QString>("shown");
        // An empty "thrown" lets the callable finish. "orv" throws the platform Error, and "std"
        // throws a standard exception whose what() text gets a full stop and no source prefix.
        QTest::newRow("nothing") << "" << true << "";
        QTest::newRow("database error") << "orv" << false << "LandTable: Key violation.";
        QTest::newRow("other exception") << "std" << false << "out of memory.";
    }
    void guardedShowsWhatEndsAHandler()
    {
        QFETCH(QString, thrown);
        QFETCH(bool, ranToTheEnd);
        QFETCH(QString, shown);
        RecordingAnswerer answers;
        bool reachedEnd = false;
        // guarded is expected to return true only when the callable runs to its end. A thrown
        // exception must be turned into a single error box and a false result.
        const bool result = orv::ctl::guarded([&] {
            if (thrown == "orv")
                throw Error("Key violation", "LandTable");
            if (thrown == "std")
                throw std::runtime_error("out of memory");
            reachedEnd = true;
        });
        QCOMPARE(result, ranToTheEnd);
        QCOMPARE(reachedEnd, ranToTheEnd);
        // A clean run must raise no dialog at all.
        QCOMPARE(answers.requests.size(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty()) {
            QCOMPARE(answers.requests.first().text, shown);
            QCOMPARE(answers.requests.first().kind, Kind::ErrorBox);
        }
    }

    void openFileThroughTheSeam()
    {
        RecordingAnswerer answers;
        // Only one file answer is queued. The second openFile finds the queue empty and returns an
        // empty string, which is how a cancelled dialog looks here.
        answers.nextFiles << "/tmp/a.bmp";
        QCOMPARE(orv::ctl::openFile(QString(), "Billeder (*.bmp)"), QString("/tmp/a.bmp"));
        QCOMPARE(orv::ctl::openFile("Vælg", "Billeder (*.bmp)", "/tmp"), QString()); // cancelled
        // Both requests are logged, including the cancelled one, each with the caption, filter and
        // folder it was given.
        QCOMPARE(answers.fileRequests.size(), 2);
        QCOMPARE(answers.fileRequests.at(0).filter, QString("Billeder (*.bmp)"));
        QCOMPARE(answers.fileRequests.at(1).caption, QString("Vælg"));
        QCOMPARE(answers.fileRequests.at(1).folder, QString("/tmp"));
    }

    // Qt's own dialog texts speak the program's language: Danish at start,
    // then each language of the language menu; English needs no translation.
    // (Qt's Swedish catalogue is an older, partial one; Norwegian takes
    // Nynorsk, as Qt has no Bokmål.)
    void standardDialogsSpeakTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        // The expected translation of QFileDialog's "Open" source text in the language named in
        // the first column.
        QTest::addColumn<QString>("open");
        QTest::newRow("Danish") << "da"
                                << "Åbn";
        QTest::newRow("English") << "en"
                                 << "Open";
        QTest::newRow("Norwegian") << "nb"
                                   << "Opna";
        QTest::newRow("Swedish") << "sv"
                                 << "Öppna";
        QTest::newRow("German") << "de"
                                << "Öffnen";
    }
    void standardDialogsSpeakTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, open);
        // setStandardDialogLanguage reports whether the language could be installed.
        QVERIFY(orv::ctl::setStandardDialogLanguage(language));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), open);
        // Switches back to English so later tests and rows see Qt's untranslated texts. The check
        // then shows that English yields the source text unchanged.
        QVERIFY(orv::ctl::setStandardDialogLanguage("en"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QString("Open"));
    }

    void answererUninstallsItself()
    {
        {
            RecordingAnswerer answers;
            // Construction alone makes the recorder the active answerer.
            QCOMPARE(orv::ctl::dialogAnswerer(), &answers);
        }
        // Once the recorder is destroyed, no answerer remains, which is what the real-box tests
        // check first.
        QCOMPARE(orv::ctl::dialogAnswerer(), nullptr);
    }

    // Without an answerer the boxes are real message boxes: captions, texts,
    // icons and the Danish buttons, closed here by clicking a button.
    void realBoxes_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("caption");
        // The expected QMessageBox::Icon, stored and compared as an int.
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("click");
        QTest::newRow("error box") << "errorbox"
                                   << "Orvinta" << int(QMessageBox::Critical) << QStringList{"OK"} << "OK";
        QTest::newRow("information") << "information"
                                     << "Information" << int(QMessageBox::Information) << QStringList{"OK"} << "OK";
        QTest::newRow("warning") << "warning"
                                 << "Advarsel" << int(QMessageBox::Warning) << QStringList{"OK"} << "OK";
        QTest::newRow("error") << "error"
                               << "Fejl" << int(QMessageBox::Critical) << QStringList{"OK"} << "OK";
        QTest::newRow("confirm, OK") << "confirm"
                                     << "Bekræft" << int(QMessageBox::Question) << QStringList{"OK", "Annuller"}
                                     << "OK";
        QTest::newRow("confirm, Annuller")
            << "confirm"
            << "Bekræft" << int(QMessageBox::Question) << QStringList{"OK", "Annuller"} << "Annuller";
        QTest::newRow("plain message") << "message"
                                       << "Orvinta" << int(QMessageBox::NoIcon) << QStringList{"OK"} << "OK";
    }
    // A box shown while a tool window that destroys itself on losing the
    // activation (the splash) is active must survive that window.
    void boxOutlivesASelfDestroyingToolWindow()
    {
        // QPointer becomes null when the widget is deleted, so the final check can see the
        // deletion without touching a dangling pointer.
        QPointer<QWidget> tool = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        tool->resize(100, 50);
        tool->show();
        tool->activateWindow();
        // The tool window must really hold the activation before the box opens, or the situation
        // under test never arises.
        QVERIFY(QTest::qWaitForWindowActive(tool));
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            delete tool.data(); // as the splash does when the box takes the activation
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = true;
                // Clicks the standard Ok button if the box has one, otherwise the first button, so
                // the modal loop ends either way.
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
            }
        });
        orv::ctl::information("Tekst");
        // A false value means no modal box was active when the timer fired.
        QVERIFY(seen);
        QVERIFY(tool.isNull());
    }

    // A line feed and carriage return pair is one line break on the screen;
    // the text is shown as plain text.
    void lineBreaksShownOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // LF CR and CR LF each become one LF, a lone CR becomes LF, and angle brackets are shown
        // literally.
        QTest::newRow("LF CR") << "VIGTIGT!\n\rDette"
                               << "VIGTIGT!\nDette";
        QTest::newRow("LF CR LF CR") << "BEMÆRK\n\r\n\rDen"
                                     << "BEMÆRK\n\nDen";
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\nb";
        QTest::newRow("lone LF and CR") << "a\nb\rc"
                                        << "a\nb\nc";
        QTest::newRow("angle brackets") << "<b>x</b>"
                                        << "<b>x</b>";
    }
    void lineBreaksShownOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QString seen;
        // Stays -1 if no box appeared, which fails the format check.
        int format = -1;
        QTimer::singleShot(0, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = box->text();
                format = int(box->textFormat());
                box->buttons().first()->click();
            }
        });
        orv::ctl::showMessage(text);
        QCOMPARE(seen, shown);
        // Plain text format is why "<b>x</b>" is expected as typed and not rendered as markup.
        QCOMPARE(format, int(Qt::PlainText));
    }

    void realBoxes()
    {
        QFETCH(QString, which);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, click);
        // A recorder left over from another test would turn these real boxes back into recorded
        // requests.
        QVERIFY(orv::ctl::dialogAnswerer() == nullptr);
        QString seenCaption, seenText;
        QStringList seenButtons;
        int seenIcon = -1;
        QString seenDefault;
        // Runs once the box's own event loop runs.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seenCaption = box->windowTitle();
            seenText = box->text();
            seenIcon = int(box->icon());
            for (QAbstractButton *b : box->buttons())
                seenButtons << b->text();
            if (box->defaultButton())
                seenDefault = box->defaultButton()->text();
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == click)
                    b->click();
            }
        });
        // Starts true because only the confirm branch assigns it. Every other row clicks OK, so it
        // still matches click == "OK".
        bool answer = true;
        if (which == "errorbox")
            orv::ctl::showError(Error("Dataset not in edit or insert mode", "LandTable"));
        else if (which == "information")
            orv::ctl::information("Tekst");
        else if (which == "message")
            orv::ctl::showMessage("Tekst");
        else if (which == "warning")
            orv::ctl::warning("Tekst");
        else if (which == "error")
            orv::ctl::error("Tekst");
        else
            answer = orv::ctl::confirm("Slet denne post?");
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenIcon, icon);
        std::sort(seenButtons.begin(), seenButtons.end());
        std::sort(buttons.begin(), buttons.end());
        // Both lists are sorted, so only the set of button texts is compared.
        QCOMPARE(seenButtons, buttons);
        // Every real box, the confirmation included, is expected to have OK as its default button.
        QCOMPARE(seenDefault, QString("OK"));
        if (which == "errorbox")
            QCOMPARE(seenText, QString("LandTable: Dataset not in edit or insert mode."));
        // confirm returns true for OK and false for Annuller.
        QCOMPARE(answer, click == "OK");
    }
};

// QTEST_MAIN creates the QApplication that the real message boxes need. The moc include is
// required because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
