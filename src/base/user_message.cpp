// Message dispatch through the installed handler.
#include "base/user_message.h"

#include <cstdio>

#include "base/terminal_text.h"
#include "base/test_seams.h"

namespace vx {
namespace {
// Global because messages are raised from every layer, far from any window that could be passed in;
// the desktop program installs its message boxes here, tests their recorder.
MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}
[[maybe_unused]] const bool kMessageSeam = RegisterSeam("user messages", &Handler);
}  // namespace

MsgAnswer ShowMessage(const UserMessage& m) {
  if (Handler()) return Handler()(m);
  // The text may quote a file (a port's name); see terminal_text.h.
  std::fprintf(stderr, "%s: %s\n", qPrintable(m.caption),
               EscapeForTerminal(m.text).toUtf8().constData());
  switch (m.buttons) {
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
    case MsgButtons::Yes: return MsgAnswer::Yes;
    default: return MsgAnswer::Ok;
  }
}

// The program's own error notices are confirmed with Yes, like its other one-button notices.
void ShowError(const QString& text, const QObject* origin) {
  ShowMessage({"Error", text, MsgIcon::Error, MsgButtons::Yes, origin});
}
void ShowWarning(const QString& text, const QObject* origin) {
  ShowMessage({"Warning", text, MsgIcon::Warning, MsgButtons::Ok, origin});
}
void ShowInfo(const QString& text, const QObject* origin) {
  ShowMessage({"Info", text, MsgIcon::Info, MsgButtons::Ok, origin});
}
void ShowConfirmation(const QString& text, const QObject* origin) {
  ShowMessage({"Info", text, MsgIcon::Question, MsgButtons::Yes, origin});
}
bool AskQuestion(const QString& text, const QObject* origin) {
  return ShowMessage({"Question", text, MsgIcon::Question, MsgButtons::YesNo, origin}) ==
         MsgAnswer::Yes;
}

MsgAnswer AskYesNoCancel(const QString& text, const QObject* origin) {
  const MsgAnswer a =
      ShowMessage({"Question", text, MsgIcon::Question, MsgButtons::YesNoCancel, origin});
  return a == MsgAnswer::Yes || a == MsgAnswer::No ? a : MsgAnswer::Cancel;
}

MessageHandler SetMessageHandler(MessageHandler handler) {
  MessageHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

}  // namespace vx
