// The one seam through which the program shows a message box to the user.
// The desktop program installs a Qt message box; tests and the command-line tool install their own
// handler, so nothing blocks on a modal box and every message can be asserted.
#pragma once

#include <QString>
#include <functional>

class QObject;

namespace vx {

enum class MsgIcon { Error, Warning, Info, Question };
enum class MsgButtons { Ok, YesNo, Yes, YesNoCancel };  // Yes alone: a notice the user confirms
enum class MsgAnswer { Ok, Yes, No, Cancel };

struct UserMessage {
  QString caption;  // "Error", "Warning", "Info" or "Question"
  QString text;
  MsgIcon icon = MsgIcon::Info;
  MsgButtons buttons = MsgButtons::Ok;
  // What raised the message (a dialog, a window), when the caller knows: the desktop shows the box
  // over that object's window rather than whichever window happens to be active. The message
  // itself stays free of widgets; only the desktop's handler looks behind the pointer.
  const QObject* origin = nullptr;
};

using MessageHandler = std::function<MsgAnswer(const UserMessage&)>;

// Shows a message through the installed handler. Without a handler the text goes to stderr and the
// answer is Ok (or No for a question, Cancel for one that can be cancelled: nothing is done that
// the user did not confirm).
MsgAnswer ShowMessage(const UserMessage& m);

// Convenience forms with the captions and icons of the program's message boxes; `origin` as in
// UserMessage.
// Caption "Error" with the error icon and one Yes button.
void ShowError(const QString& text, const QObject* origin = nullptr);
void ShowWarning(const QString& text, const QObject* origin = nullptr);
void ShowInfo(const QString& text, const QObject* origin = nullptr);
// Caption "Info" with the confirmation icon and one Yes button.
void ShowConfirmation(const QString& text, const QObject* origin = nullptr);
bool AskQuestion(const QString& text, const QObject* origin = nullptr);  // true for "Yes"
// Caption "Question" with Yes, No and Cancel. A handler's answer other than Yes or No counts as
// Cancel.
MsgAnswer AskYesNoCancel(const QString& text, const QObject* origin = nullptr);

// Installs a handler and returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

}  // namespace vx
