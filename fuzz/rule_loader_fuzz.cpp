// Fuzzes the loader of compiled rules. Besides raw bytes (which the checksum stops early), the
// input is also used as edits to a real compiled rule that is then re-checksummed, so the
// structural check and the VM meet near-valid programs; whatever loads is run with a small budget.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "model/view_reg.h"
#include "rules/rule_engine.h"
#include "rules/rule_host_functions.h"
#include "rules/rule_program.h"

namespace {

const char* const kSeed =
    "var i: Word; a: array[0..3] of Byte; s: string; k: Integer; d, e: array of Integer;\n"
    "const t: array[0..1] of Integer = (1, 2);\n"
    "function F(var x: Word; y: Integer): Integer; begin x := x + y; Result := x * 2 end;\n"
    "begin\n"
    "  if GET_VALUE_U16(i) then SET_FONT_COLOR(clRed);\n"
    "  for k := 0 to 3 do a[k] := k;\n"
    "  s := Format('%d %s', [F(i, 3), Copy('abc', 2, 1)]);\n"
    "  case i of 1..5: SET_DISP_STRING(s); else SET_VALUE_Byte(a, 1) end;\n"
    "  while i < 10 do Inc(i);\n"
    "  SetLength(d, k); d[0] := Floor(Power(2, k)); e := d; SetLength(e, 1);\n"
    "  SHOWMESSAGE(FormatFloat('#,##0.00', i) + StringReplace(s, 'a', 'b', [rfReplaceAll]));\n"
    "end.";

void Run(const vx::rules::Program& p) {
  static const vx::rules::RuleBindings live = vx::rules::MakeLiveBindings([](const QString&) {});
  vx::TViewReg row;
  vx::rules::RunProgram(p, live, &row, nullptr, 20000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vx::rules::Program seed = [] {
    vx::rules::Program p;
    const auto c = vx::rules::CompileRule(QString(kSeed), vx::rules::TestBindings());
    if (c.failed || vx::rules::LoadProgram(c.compiled, &p, nullptr)) __builtin_trap();
    return p;
  }();

  vx::rules::Program p;
  const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!vx::rules::LoadProgram(raw, &p, nullptr)) Run(p);

  // Edits: (function, offset, value) triples applied to the seed's code, slots and constants.
  vx::rules::Program edited = seed;
  for (size_t k = 0; k + 3 <= size; k += 3) {
    auto& f = edited.funcs[data[k] % edited.funcs.size()];
    const uint8_t v = data[k + 2];
    switch (data[k] >> 6) {
      case 0:
      case 1:
        if (!f.code.empty()) f.code[data[k + 1] % f.code.size()] = v;
        break;
      case 2:
        if (!f.slotArraySize.empty()) f.slotArraySize[data[k + 1] % f.slotArraySize.size()] = v;
        break;
      default:
        if (!f.code.empty()) f.code.insert(f.code.begin() + data[k + 1] % f.code.size(), v);
        break;
    }
  }
  const QByteArray bytes = vx::rules::SaveProgram(edited);
  if (!vx::rules::LoadProgram(bytes, &p, nullptr)) Run(p);
  return 0;
}
