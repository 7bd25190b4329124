// The rule compiler: a single-pass Pascal-dialect compiler that type-checks a rule text against
// the standard library and a set of host-function declarations and emits a checked Program.
#pragma once

#include <QString>
#include <vector>

#include "rules/rule_bytecode.h"
#include "rules/rule_types.h"

namespace vx::rules {

class RuleBindings;

struct CompileMessage {
  enum Kind { Hint, Warning, Error };
  Kind kind = Error;
  int line = 0;
  int col = 0;
  QString text;  // the short text: "Unknown identifier 'FOO'"

  // One line: "[Error] (6:3): Unknown identifier 'FOO'".
  QString ToString() const;
  QString ShortText() const { return text; }
};

struct CompileResult {
  bool failed = true;
  Program program;
  std::vector<CompileMessage> messages;
};

CompileResult CompileProgram(const QString& source, const RuleBindings& bindings);

// Parses one routine declaration ("function  NAME(var a: T; b: U): R;"). True on failure.
bool ParseDeclaration(const QString& text, Signature* out, QString* error);

}  // namespace vx::rules
