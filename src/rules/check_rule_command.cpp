// "veltrapax-cli check-rule FILE".
#include "rules/check_rule_command.h"

#include <cstdio>

#include "base/file_read.h"
#include "base/terminal_text.h"
#include "rules/rule_check.h"

namespace vx {

namespace {

// Every text printed here may quote the rule file (its path, identifiers, SHOWMESSAGE texts), so
// each goes out with the characters a terminal would act on written out.
void Print(FILE* f, const QString& s) {
  const QByteArray b = EscapeForTerminal(s).toUtf8() + '\n';
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
  std::fflush(f);
}

}  // namespace

int CheckRuleMain(const QStringList& args) {
  if (args.size() != 1) {
    Print(stderr, QStringLiteral("usage: veltrapax-cli check-rule FILE"));
    return 2;
  }
  QByteArray bytes;
  QString why;
  const FileReadFault fault = ReadFileCapped(args[0], kMaxInputFileBytes, bytes, why);
  if (fault != FileReadFault::None) {
    Print(stderr, (fault == FileReadFault::TooLarge ? QStringLiteral("check-rule: %1 is %2")
                                                    : QStringLiteral("check-rule: cannot read %1: %2"))
                      .arg(args[0], why));
    return 2;
  }
  QString text = QString::fromUtf8(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // editors may save UTF-8 with a mark

  rules::RuleCheckSink sink;
  sink.appendLine = [](const QString& s) { Print(stdout, s); };
  sink.showMessage = [](const QString& s) { Print(stdout, s); };
  const rules::RuleCheckResult r = rules::CheckRule(text, sink);
  if (!r.runError.isEmpty()) Print(stderr, r.runError);
  return r.passed ? 0 : 1;
}

}  // namespace vx
