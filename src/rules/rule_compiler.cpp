// The rule compiler's entry points and message text, and the Compiler's outer loop; its parts
// are declared in rule_compiler_impl.h and defined in the rule_compile_*.cpp files.
#include "rules/rule_compiler.h"

#include "rules/rule_compiler_impl.h"

namespace vx::rules {

QString CompileMessage::ToString() const {
  const char* k = kind == Error ? "Error" : kind == Warning ? "Warning" : "Hint";
  return QStringLiteral("[%1] (%2:%3): %4").arg(QString::fromLatin1(k)).arg(line).arg(col).arg(text);
}

namespace compile_detail {

Compiler::Compiler(const QString& source, const RuleBindings* bindings)
    : toks_(Scan(source)), bindings_(bindings) {
  // Opens the outermost scope before Predefine runs, so the scope stack already has one level.
  scopes_.emplace_back();
  Predefine();
}

CompileResult Compiler::Compile() {
  CompileResult r;
  try {
    ProgramBody();
    // VerifyProgram returns true on a fault. Only then is it called a second time, with a reason
    // pointer, to get the text. That text is thrown at 1:1, so it becomes the compile's Error
    // message.
    if (VerifyProgram(&prog_, nullptr)) {
      QString why;
      VerifyProgram(&prog_, &why);
      throw CompileError{1, 1, "Internal error: " + why};
    }
    r.failed = false;
    r.program = std::move(prog_);
  } catch (const CompileError& e) {
    CompileMessage m;
    m.kind = CompileMessage::Error;
    m.line = e.line;
    m.col = e.col;
    m.text = e.text;
    messages_.push_back(m);
  }
  // Messages are handed back whether compiling succeeded or failed.
  r.messages = std::move(messages_);
  return r;
}

// Returns false on success and true on failure. The text must be PROCEDURE or FUNCTION, then a
// header, then an optional semicolon, then Tok::End.
bool Compiler::Declaration(Signature* out, QString* error) {
  try {
    const Tok k = Cur().kind;
    if (k != Tok::KwProcedure && k != Tok::KwFunction) Expected("PROCEDURE");
    Next();
    // Passing null means the parameter tokens are not collected; only the signature is filled.
    RoutineHeader(k == Tok::KwFunction, out, nullptr);
    if (Cur().kind == Tok::Semicolon) Next();
    if (Cur().kind != Tok::End) Expected("end of declaration");
    return false;
  } catch (const CompileError& e) {
    *error = QStringLiteral("(%1:%2): %3").arg(e.line).arg(e.col).arg(e.text);
    return true;
  }
}

}  // namespace compile_detail

CompileResult CompileProgram(const QString& source, const RuleBindings& bindings) {
  return compile_detail::Compiler(source, &bindings).Compile();
}

bool ParseDeclaration(const QString& text, Signature* out, QString* error) {
  // This compiler has no binding set.
  compile_detail::Compiler c(text, nullptr);
  return c.Declaration(out, error);
}

}  // namespace vx::rules
