// Fuzzes the rule compiler with arbitrary text; whatever compiles is stored, reloaded and run
// with a small budget, so the compiler's output is exercised by the loader and the VM as well.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "model/view_reg.h"
#include "rules/rule_engine.h"
#include "rules/rule_host_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vx::rules::RuleBindings live = vx::rules::MakeLiveBindings([](const QString&) {});
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Odd sizes are taken as statements inside a small program, so the search reaches beyond the
  // program's outline sooner.
  if (size % 2)
    text = "var i: Word; k: Integer; s: string; d: Double; a: array[0..3] of Byte; q: QWord; v: array of Integer;\n"
           "function F(var x: Integer; y: string): Integer; begin Result := x + Length(y) end;\nbegin\n" +
           text + "\nend.";
  const vx::rules::CompiledRule c = vx::rules::CompileRule(text, live);
  if (c.failed) return 0;
  vx::rules::RuleProgram p;
  if (p.Load(c.compiled)) __builtin_trap();  // the compiler must only emit programs the loader accepts
  vx::TViewReg row;
  row.RegType = static_cast<vx::TRegType>(size % vx::kRegTypeCount);
  row.Words = {static_cast<uint16_t>(size * 7), 1, 2, 3};
  p.Run(live, row, nullptr, 20000);
  return 0;
}
