// "veltrapax-cli check-rule FILE".
#include "rules/check_rule_command.h"

#include <QFile>
#include <cstdio>

#include "rules/rule_check.h"

namespace vx {

namespace {

constexpr qint64 kMaxRuleFileBytes = 16 * 1024 * 1024;

void Print(FILE* f, const QString& s) {
  const QByteArray b = s.toUtf8() + '\n';
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
  std::fflush(f);
}

}  // namespace

int CheckRuleMain(const QStringList& args) {
  if (args.size() != 1) {
    Print(stderr, QStringLiteral("usage: veltrapax-cli check-rule FILE"));
    return 2;
  }
  QFile file(args[0]);
  if (!file.open(QIODevice::ReadOnly)) {
    Print(stderr, QStringLiteral("check-rule: cannot read %1: %2").arg(args[0], file.errorString()));
    return 2;
  }
  if (file.size() > kMaxRuleFileBytes) {
    Print(stderr, QStringLiteral("check-rule: %1 is too large for a rule").arg(args[0]));
    return 2;
  }
  QString text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // editors may save UTF-8 with a mark

  rules::RuleCheckSink sink;
  sink.appendLine = [](const QString& s) { Print(stdout, s); };
  sink.showMessage = [](const QString& s) { Print(stdout, s); };
  const rules::RuleCheckResult r = rules::CheckRule(text, sink);
  if (!r.runError.isEmpty()) Print(stderr, r.runError);
  return r.passed ? 0 : 1;
}

}  // namespace vx
