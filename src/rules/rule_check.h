// The rule editor's check, shared by the editor window and "veltrapax-cli check-rule": compile
// the text against the test bindings, list the messages, and run it once.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "rules/rule_limits.h"

namespace vx::rules {

inline const QString kCheckPassed = QStringLiteral("检查通过");
inline const QString kCheckFailed = QStringLiteral("检查失败");

struct RuleCheckSink {
  // A line for the message area, as soon as it is known.
  std::function<void(const QString&)> appendLine;
  // The text of a SHOWMESSAGE call of the rule; empty: shown through vx::ShowInfo.
  std::function<void(const QString&)> showMessage;
};

struct RuleCheckResult {
  QStringList lines;          // every line for the message area, in order
  QStringList shownMessages;  // SHOWMESSAGE texts, in order
  bool compiled = false;      // compiling succeeded
  bool passed = false;        // compiled and ran without a run-time error
  QByteArray compiledForm;    // the stored form of the text, when it compiled
  QString runError;           // the run-time error ("[Runtime Error] (5:3): Division by zero")
};

// The text a new rule editor starts with, one entry per line: red on yellow without a valid
// value, the text coloured by range, and the value plus 100 shown.
const QStringList& DefaultRuleLines();

// Compiles the text as the check does, without running it: the stored form when it compiled, and
// the lines the check shows for it (for a text loaded from a file, whose errors the editor shows).
RuleCheckResult CompileRuleText(const QStringList& lines, const RuleCheckSink& sink = {});

// The run is bounded by limits (by default the check's, rule_limits.h).
RuleCheckResult CheckRule(const QString& text, const RuleCheckSink& sink = {},
                          const RunLimits& limits = kCheckRunLimits);
RuleCheckResult CheckRule(const QStringList& lines, const RuleCheckSink& sink = {},
                          const RunLimits& limits = kCheckRunLimits);

}  // namespace vx::rules
