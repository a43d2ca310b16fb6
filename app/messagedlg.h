#pragma once

// The message boxes as the window handlers ask for them: MessageDlg with a
// type, its buttons and a help context (always 0 here), and ShowMessage, shown
// through the platform's Danish dialogs.

#include "platform/controls/dialogs.h"

#include <QString>

#include <initializer_list>

enum TMsgDlgType { mtInformation, mtError };
enum TMsgDlgBtn { mbOK };

// A box with the type's caption and icon ("Information", "Fejl") and one "OK".
inline void MessageDlg(const QString &text, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
                       int helpContext)
{
    Q_UNUSED(buttons) // [mbOK] is the only set the program asks for
    Q_UNUSED(helpContext)
    if (type == mtError)
        orv::ctl::error(text);
    else
        orv::ctl::information(text);
}

// A plain box: caption the application title, no icon, one "OK".
inline void ShowMessage(const QString &text)
{
    orv::ctl::showMessage(text);
}
