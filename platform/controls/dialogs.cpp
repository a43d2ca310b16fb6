#include "platform/controls/dialogs.h"

#include "platform/base/error.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>

#include <new>

namespace orv::ctl {

namespace {

QString g_title;
DialogAnswerer *g_answerer = nullptr;

const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Annuller");

// The window a box belongs to: an open modal dialog, else the active window
// when it is an ordinary one. A tool window such as the splash is never a
// parent: it may destroy itself, and its children with it, while the box is
// still open.
QWidget *dialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    QWidget *active = QApplication::activeWindow();
    if (active && (active->windowType() == Qt::Window || active->windowType() == Qt::Dialog))
        return active;
    return nullptr;
}

// The texts break their lines with line feed and carriage return, the two
// characters together one break; the box shows each break once, as it does a
// lone line feed or carriage return.
QString shownText(QString text)
{
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Shows one box, or hands it to the answerer; the index of the chosen button.
// `escape` is the button that closing the box chooses; -1 for the last.
int ask(DialogRequest::Kind kind, const QString &caption, const QString &text, const QStringList &buttons,
        int escape = -1)
{
    if (escape < 0 || escape >= buttons.size())
        escape = int(buttons.size()) - 1;
    DialogRequest request;
    request.kind = kind;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    if (g_answerer)
        return g_answerer->answer(request);

    QMessageBox box(dialogParent());
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(shownText(text));
    switch (kind) {
    case DialogRequest::Kind::ErrorBox:
    case DialogRequest::Kind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case DialogRequest::Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case DialogRequest::Kind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case DialogRequest::Kind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case DialogRequest::Kind::Message:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    QList<QPushButton *> pushButtons;
    for (int i = 0; i < buttons.size(); ++i) {
        const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        pushButtons << box.addButton(buttons.at(i), role);
    }
    if (!pushButtons.isEmpty()) {
        box.setDefaultButton(pushButtons.first());
        box.setEscapeButton(pushButtons.at(escape));
    }
    box.exec();
    const int chosen = int(pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    // Closing the box otherwise counts as its escape button (Annuller, or the one OK).
    return chosen < 0 ? escape : chosen;
}

} // namespace

void setApplicationTitle(const QString &title)
{
    g_title = title;
}

QString applicationTitle()
{
    return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title;
}

void setDialogAnswerer(DialogAnswerer *answerer)
{
    g_answerer = answerer;
}

DialogAnswerer *dialogAnswerer()
{
    return g_answerer;
}

void showError(const Error &error)
{
    ask(DialogRequest::Kind::ErrorBox, applicationTitle(), error.displayText(), {kOk});
}

void showError(const QString &message)
{
    showError(Error(message));
}

void showMessage(const QString &text)
{
    ask(DialogRequest::Kind::Message, applicationTitle(), text, {kOk});
}

void information(const QString &text)
{
    ask(DialogRequest::Kind::Information, QStringLiteral("Information"), text, {kOk});
}

int information(const QString &text, const QStringList &buttons)
{
    return ask(DialogRequest::Kind::Information, QStringLiteral("Information"), text, buttons, 0);
}

void warning(const QString &text)
{
    ask(DialogRequest::Kind::Warning, QStringLiteral("Advarsel"), text, {kOk});
}

void error(const QString &text)
{
    ask(DialogRequest::Kind::Error, QStringLiteral("Fejl"), text, {kOk});
}

bool confirm(const QString &text)
{
    return ask(DialogRequest::Kind::Confirmation, QStringLiteral("Bekræft"), text, {kOk, kCancel}) == 0;
}

int question(const QString &text, const QStringList &buttons)
{
    return ask(DialogRequest::Kind::Confirmation, QStringLiteral("Bekræft"), text, buttons);
}

QString openFile(const QString &caption, const QString &filter, const QString &folder, const QString &selectedFilter)
{
    if (g_answerer)
        return g_answerer->openFile(FileRequest{caption, filter, folder, selectedFilter});
    QString selected = selectedFilter;
    return QFileDialog::getOpenFileName(dialogParent(), caption, folder, filter,
                                        selected.isEmpty() ? nullptr : &selected);
}

bool setStandardDialogLanguage(const QString &language)
{
    static QPointer<QTranslator> translator;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    if (language == QLatin1String("en"))
        return true;
    QStringList names{language};
    if (language == QLatin1String("nb"))
        names << QStringLiteral("no") << QStringLiteral("nn");
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *loaded = new QTranslator(QCoreApplication::instance());
    for (const QString &name : std::as_const(names)) {
        // "qt_xx" gathers every Qt module's catalogue, or holds them itself.
        for (const QString &catalogue : {QStringLiteral("qt_"), QStringLiteral("qtbase_")}) {
            if (loaded->load(catalogue + name, folder) && !loaded->isEmpty()) {
                QCoreApplication::installTranslator(loaded);
                translator = loaded;
                return true;
            }
        }
    }
    delete loaded;
    return false;
}

QString saveFile(const QString &caption, const QString &filter, const QString &suggested)
{
    if (g_answerer)
        return g_answerer->saveFile(FileRequest{caption, filter, suggested, QString()});
    return QFileDialog::getSaveFileName(dialogParent(), caption, suggested, filter);
}

bool guarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const Abort &) {
        // The user stopped it; nothing to tell.
    } catch (const Error &e) {
        showError(e);
    } catch (const std::bad_alloc &) {
        showError(QStringLiteral("Not enough memory"));
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace orv::ctl
