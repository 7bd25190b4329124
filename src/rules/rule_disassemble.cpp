// Text of compiled code, from the opcode table's names and operands.
#include "rules/rule_disassemble.h"

#include "rules/rule_library.h"
#include "rules/rule_opcodes.h"

namespace vx::rules {

namespace {

// Reads bytes little-endian, low byte first: with bytes 0x34 0x12 and a count of 2, the result is
// 0x1234. The caller must make sure that at+bytes stays within c.
uint32_t Read(const std::vector<uint8_t>& c, size_t at, int bytes) {
  uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(c[at + static_cast<size_t>(k)]) << (8 * k);
  return v;
}

// at is the first byte after the opcode. Each operand kind decides how many bytes are read and
// which prefix is written. Bound is read as a signed 32-bit value. Target is padded to four
// digits, like the address column.
QString OperandText(const std::vector<uint8_t>& c, size_t at, Operand o) {
  switch (o) {
    case Operand::None: return {};
    case Operand::Const: return QStringLiteral("k%1").arg(Read(c, at, 4));
    case Operand::Local: case Operand::AnyLocal: return QStringLiteral("l%1").arg(Read(c, at, 2));
    case Operand::Global: return QStringLiteral("g%1").arg(Read(c, at, 2));
    case Operand::Bound: return QString::number(static_cast<int32_t>(Read(c, at, 4)));
    case Operand::Width: return QString::number(c[at]);
    case Operand::Target: return QStringLiteral("%1").arg(Read(c, at, 4), 4, 10, QChar('0'));
    case Operand::Func: return QStringLiteral("f%1").arg(Read(c, at, 2));
    case Operand::Host: return QStringLiteral("h%1").arg(Read(c, at, 2));
    // This operand is three bytes: a 16-bit builtin id, then one byte of argument count. An id of
    // 7 with a count of 1 gives "<name>/1". An id outside the table prints as "#id".
    case Operand::Builtin: {
      const uint32_t id = Read(c, at, 2);
      const QString name = id < BiCount ? QString::fromLatin1(Builtin(static_cast<uint16_t>(id)).name)
                                        : QStringLiteral("#%1").arg(id);
      return QStringLiteral("%1/%2").arg(name).arg(c[at + 2]);
    }
    case Operand::Count: return QString::number(Read(c, at, 2));
  }
  return {};
}

}  // namespace

QString Disassemble(const std::vector<uint8_t>& code) {
  QString out;
  for (size_t pc = 0; pc < code.size();) {
    const int ob = OperandBytes(code[pc]);
    const QString at = QStringLiteral("%1 ").arg(pc, 4, 10, QChar('0'));
    // A negative operand size marks an unknown opcode. The text built so far is returned with one
    // closing line.
    if (ob < 0) return out + at + QStringLiteral("unknown opcode %1\n").arg(code[pc]);
    // The whole instruction must fit before Read touches it. For example, size 3, pc 1 and 4
    // operand bytes gives 6 > 3, so the line says "truncated".
    if (pc + 1 + static_cast<size_t>(ob) > code.size()) return out + at + "truncated\n";
    const OpInfo& info = OpRow(code[pc]);
    out += at + QString::fromLatin1(info.name.data(), static_cast<qsizetype>(info.name.size()));
    const QString operand = OperandText(code, pc + 1, info.operand);
    if (!operand.isEmpty()) out += ' ' + operand;
    out += '\n';
    // Moves past the opcode byte and its operand bytes.
    pc += 1 + static_cast<size_t>(ob);
  }
  return out;
}

}  // namespace vx::rules
