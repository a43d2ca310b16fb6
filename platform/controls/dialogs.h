#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orv {
class Error;
}

namespace orv::ctl {

// The program's own dialogs. Every text the platform shows itself is Danish:
// message boxes captioned "Advarsel", "Fejl", "Information" and "Bekræft"
// with the buttons "OK" and "Annuller", and the standard error box, captioned
// with the application title, with one "OK".

// The application title: the caption of the error box. Until it is set, the
// application's name.
void setApplicationTitle(const QString &title);
QString applicationTitle();

// What a dialog is about to ask; handed to the answerer instead of a person.
struct DialogRequest
{
    enum class Kind { ErrorBox, Error, Warning, Information, Confirmation, Message };
    Kind kind = Kind::Information;
    QString caption;
    QString text;
    QStringList buttons; // in the order shown; the first is the default
};

struct FileRequest
{
    QString caption;
    QString filter; // Qt form: "Billeder (*.bmp)"
    QString folder;
    QString selectedFilter; // the entry of `filter` chosen when the dialog opens
};

// The seam through which tests (and only tests) answer the dialogs without a
// person. While an answerer is set no dialog is shown: the answerer is told
// what would have been asked and gives the answer.
class DialogAnswerer
{
public:
    virtual ~DialogAnswerer() = default;
    // The index of the button chosen, in request.buttons.
    virtual int answer(const DialogRequest &request) = 0;
    // The chosen file, or the empty text for a cancelled dialog.
    virtual QString openFile(const FileRequest &request) = 0;
    // The file to write, or the empty text for a cancelled dialog; answered
    // like an open-file dialog unless an answerer tells them apart.
    virtual QString saveFile(const FileRequest &request) { return openFile(request); }
};

// Installs an answerer (not owned); nullptr shows real dialogs again.
void setDialogAnswerer(DialogAnswerer *answerer);
DialogAnswerer *dialogAnswerer();

// The standard error box: caption the application title, error icon, one OK,
// the error's text ("Source: message" with a full stop added when missing).
void showError(const Error &error);
void showError(const QString &message);

// A plain message: caption the application title, no icon, one OK.
void showMessage(const QString &text);

// Message boxes with one OK.
void information(const QString &text); // "Information"
// "Information" with buttons of the caller's own; the first is the default
// and what closing the box chooses. The index of the chosen button.
int information(const QString &text, const QStringList &buttons);
void warning(const QString &text); // "Advarsel"
void error(const QString &text); // "Fejl"
// "Bekræft" with "OK" and "Annuller"; true for OK.
bool confirm(const QString &text);
// "Bekræft" with buttons of the caller's own; the first is the default, the
// last is also what closing the box chooses. The index of the chosen button.
int question(const QString &text, const QStringList &buttons);

// The open-file dialog; the chosen path, or the empty text when cancelled.
// `selectedFilter` is the entry of `filter` chosen when it opens (the first
// when empty).
QString openFile(const QString &caption, const QString &filter, const QString &folder = {},
                 const QString &selectedFilter = {});

// The language of Qt's own texts in the standard dialogs (file, print,
// colour) and buttons: "da", "en", "nb", "sv" or "de". Qt's translations are
// loaded from Qt's translation folder; English needs none, and Norwegian
// Bokmål takes Nynorsk where Qt has no Bokmål. False when no translation was
// found (the dialogs then speak English).
bool setStandardDialogLanguage(const QString &language);

// The save-file dialog (it asks before replacing a file); the chosen path, or
// the empty text when cancelled. `suggested` is the folder or file it starts with.
QString saveFile(const QString &caption, const QString &filter, const QString &suggested = {});

// Runs an event handler: an error it throws ends it and is shown in the
// standard error box, so no exception crosses the event loop. True when the
// handler ran to its end.
bool guarded(const std::function<void()> &handler);

} // namespace orv::ctl
