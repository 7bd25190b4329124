// Writing, reading and checking the compiled form of a rule.
#include "rules/rule_program.h"

#include <QCryptographicHash>
#include <cstring>
#include <map>

#include "rules/rule_builtins.h"

namespace vx::rules {

namespace {

// Every compiled form starts with these four bytes; LoadProgram refuses anything else before
// reading further.
constexpr char kMagic[4] = {'V', 'X', 'R', 'C'};
// Length of the SHA-256 digest appended after the payload.
constexpr int kHashBytes = 32;

// Builds the byte string with every integer written little-endian, so U16(0x1234) appends 0x34 and
// then 0x12.
class Writer {
 public:
  void U8(uint8_t v) { b_.append(static_cast<char>(v)); }
  void U16(uint16_t v) { for (int k = 0; k < 2; ++k) U8(static_cast<uint8_t>(v >> (8 * k))); }
  void U32(uint32_t v) { for (int k = 0; k < 4; ++k) U8(static_cast<uint8_t>(v >> (8 * k))); }
  void U64(uint64_t v) { for (int k = 0; k < 8; ++k) U8(static_cast<uint8_t>(v >> (8 * k))); }
  // A string is written as its length in UTF-16 units, then each unit as two bytes, so "AB" takes
  // 4 + 2 * 2 = 8 bytes.
  void Str(const QString& s) {
    U32(static_cast<uint32_t>(s.size()));
    for (QChar c : s) U16(c.unicode());
  }
  // A byte vector carries a 32-bit length prefix, followed by its raw bytes.
  void Bytes(const std::vector<uint8_t>& v) {
    U32(static_cast<uint32_t>(v.size()));
    b_.append(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
  }
  QByteArray& Data() { return b_; }

 private:
  QByteArray b_;
};

// Reads the little-endian form back. A read past the end sets a failure flag that stays set and
// yields zeros instead of stopping, so a caller may read a whole record and test Fail() once.
class Reader {
 public:
  Reader(const char* p, size_t n) : p_(reinterpret_cast<const uint8_t*>(p)), n_(n) {}
  bool Fail() const { return fail_; }
  bool AtEnd() const { return pos_ == n_; }
  // Every read goes through here, so pos_ can never pass n_.
  uint8_t U8() {
    if (pos_ + 1 > n_) { fail_ = true; return 0; }
    return p_[pos_++];
  }
  uint16_t U16() { uint16_t v = U8(); v |= static_cast<uint16_t>(U8() << 8); return v; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(U8()) << (8 * k);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v |= static_cast<uint64_t>(U8()) << (8 * k);
    return v;
  }
  // A count that must fit both the limit and the bytes left (each element needs >= unit bytes).
  uint32_t Count(uint32_t limit, size_t unit) {
    // With 10 bytes left and unit 4, a count of 2 passes and 3 is refused (12 > 10), so a forged
    // count cannot drive a huge reserve or loop.
    const uint32_t c = U32();
    if (c > limit || c * unit > n_ - pos_) { fail_ = true; return 0; }
    return c;
  }
  // Count with unit 2 limits the reserve to the bytes actually present, and the loop stops at the
  // first failed read.
  QString Str(uint32_t limit) {
    const uint32_t len = Count(limit, 2);
    QString s;
    s.reserve(len);
    for (uint32_t k = 0; k < len && !fail_; ++k) s.append(QChar(static_cast<char16_t>(U16())));
    return s;
  }
  std::vector<uint8_t> Bytes(uint32_t limit) {
    const uint32_t len = Count(limit, 1);
    if (fail_) return {};
    // Count has already proved that len bytes remain, so this range stays inside the buffer.
    std::vector<uint8_t> v(p_ + pos_, p_ + pos_ + len);
    pos_ += len;
    return v;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool fail_ = false;
};

// Failure convention of this file: fills *error when one is given and returns true, so callers
// write return Err(...).
bool Err(QString* error, const QString& text) {
  if (error) *error = text;
  return true;
}

// Little-endian reads from code; they are used only inside instructions whose full length pass 1
// has already checked.
uint16_t Rd16(const std::vector<uint8_t>& c, size_t at) {
  return static_cast<uint16_t>(c[at] | (c[at + 1] << 8));
}
uint32_t Rd32(const std::vector<uint8_t>& c, size_t at) {
  return static_cast<uint32_t>(c[at]) | (static_cast<uint32_t>(c[at + 1]) << 8) |
         (static_cast<uint32_t>(c[at + 2]) << 16) | (static_cast<uint32_t>(c[at + 3]) << 24);
}

// Checks one function against the opcode table: every operand in range, every jump to the start
// of an instruction, and along every path the kind of each stack entry ('V' or 'R', as the table
// writes them) what the next instruction expects, the same at every join.
bool VerifyFunction(const Program& p, size_t fi, Function& f, QString* error) {
  // Prefix for every message from this function, e.g. "function 3: bad jump target".
  const QString where = QStringLiteral("function %1: ").arg(fi);
  const size_t nslots = f.slotArraySize.size();
  const size_t nparams = f.paramIsRef.size();
  // Parameters occupy the first nparams slots, so there can be no more of them than slots.
  if (nslots > kMaxSlots || nparams > nslots || nparams > kMaxArgs)
    return Err(error, where + "bad slot table");
  // Function 0 is the main block: it is entered directly, not called, so it takes no arguments and
  // returns nothing.
  if (fi == 0 && (nparams != 0 || f.hasResult)) return Err(error, where + "main block has parameters");
  // The result must live in a slot of its own, past the parameters.
  if (f.hasResult && (f.resultSlot < nparams || f.resultSlot >= nslots))
    return Err(error, where + "bad result slot");
  // The sizes are summed in 64 bits, so many large slot sizes cannot wrap before the total is
  // compared.
  uint64_t total = 0;
  for (size_t s = 0; s < nslots; ++s) {
    if (f.slotArraySize[s] > kMaxArrayElements) return Err(error, where + "array too large");
    total += f.slotArraySize[s];
    // Parameter slots are filled from arguments, so they may not carry a preset array size.
    if (s < nparams && f.slotArraySize[s] != 0) return Err(error, where + "bad parameter slot");
  }
  if (total > kMaxArrayElements) return Err(error, where + "arrays too large");
  if (f.hasResult && f.slotArraySize[f.resultSlot] != 0) return Err(error, where + "bad result slot");
  // Only parameter slots can hold a reference, and only those whose flag is set.
  auto slotIsRef = [&](size_t s) { return s < nparams && f.paramIsRef[s] != 0; };
  const auto& code = f.code;
  if (code.empty() || code.size() > kMaxCode) return Err(error, where + "bad code size");
  // Entries must be sorted by pc, because the VM's position lookup stops at the first entry past
  // the failing pc.
  for (size_t k = 1; k < f.lines.size(); ++k)
    if (f.lines[k].pc < f.lines[k - 1].pc) return Err(error, where + "bad line table");

  // Pass 1: instruction boundaries.
  std::vector<uint8_t> isStart(code.size() + 1, 0);
  for (size_t pc = 0; pc < code.size();) {
    // A negative operand size marks a byte that is not an opcode in the table.
    const int ob = OperandBytes(code[pc]);
    if (ob < 0) return Err(error, where + QStringLiteral("bad opcode at %1").arg(pc));
    if (pc + 1 + static_cast<size_t>(ob) > code.size()) return Err(error, where + "truncated instruction");
    isStart[pc] = 1;
    pc += 1 + static_cast<size_t>(ob);
  }

  // Pass 2: stack kinds along every path; states are kept at jump targets only.
  std::map<uint32_t, std::vector<char>> atTarget;
  std::vector<std::pair<uint32_t, std::vector<char>>> work;
  std::vector<uint8_t> isTarget(code.size(), 0);
  // Pass 1 proved that each instruction fits, so stepping by operand size and reading the 32-bit
  // target cannot leave the code.
  for (size_t pc = 0; pc < code.size(); pc += 1 + static_cast<size_t>(OperandBytes(code[pc]))) {
    if (OpRow(code[pc]).operand == Operand::Target) {
      const uint32_t t = Rd32(code, pc + 1);
      // A target inside an operand would let a jump run operand bytes as opcodes.
      if (t >= code.size() || !isStart[t]) return Err(error, where + "bad jump target");
      isTarget[t] = 1;
    }
  }
  uint32_t maxDepth = 0;
  // Records the stack state at a target. It returns 1 when the target is first seen, 0 when the
  // state equals the recorded one, and -1 on a conflict; a loop head reached first with "V" and
  // later with "VV" gives -1.
  auto merge = [&](uint32_t t, const std::vector<char>& st) -> int {
    auto it = atTarget.find(t);
    if (it == atTarget.end()) {
      atTarget.emplace(t, st);
      return 1;  // new
    }
    return it->second == st ? 0 : -1;
  };
  // Execution starts at pc 0 with an empty stack.
  work.push_back({0, {}});
  // If some jump leads back to 0, the state it brings must equal the empty entry state.
  if (isTarget[0]) atTarget.emplace(0, std::vector<char>{});
  while (!work.empty()) {
    uint32_t pc = work.back().first;
    std::vector<char> st = std::move(work.back().second);
    work.pop_back();
    // The state of a queued item was recorded by merge before it was queued; merging it again
    // would find it equal and end the path before the instruction is checked.
    bool first = true;
    for (;;) {
      if (pc >= code.size()) return Err(error, where + "code runs off its end");
      // Falling through into a target is also a join: if the recorded state is equal, the rest of
      // this path has already been explored.
      if (!first && isTarget[pc]) {
        const int m = merge(pc, st);
        if (m < 0) return Err(error, where + "inconsistent stack at jump target");
        if (m == 0) break;
      }
      first = false;
      const uint8_t op = code[pc];
      const OpInfo& info = OpRow(op);
      const size_t next = pc + 1 + static_cast<size_t>(OperandBytes(op));
      // '*' accepts either kind; any other letter must match the top entry.
      auto pop = [&](char kind) -> bool {
        if (st.empty() || (kind != '*' && st.back() != kind)) return false;
        st.pop_back();
        return true;
      };
      // The last letter names the top entry, so "RV" pops a V and then an R.
      auto popKinds = [&](std::string_view kinds) -> bool {
        for (size_t k = kinds.size(); k-- > 0;)
          if (!pop(kinds[k])) return false;
        return true;
      };
      auto popValues = [&](size_t n) -> bool {
        for (size_t k = 0; k < n; ++k)
          if (!pop('V')) return false;
        return true;
      };
      auto pushKinds = [&](std::string_view kinds) { st.insert(st.end(), kinds.begin(), kinds.end()); };

      // The operand, by its kind in the table.
      bool ok = true;
      switch (info.operand) {
        case Operand::None: case Operand::Bound: case Operand::Count: case Operand::Target: break;
        // Each index operand must fall inside its table, so the VM can index without checking.
        case Operand::Const: ok = Rd32(code, pc + 1) < p.consts.size(); break;
        // A Local operand names a non-reference slot; an AnyLocal operand may also name a var
        // parameter.
        case Operand::Local: ok = Rd16(code, pc + 1) < nslots && !slotIsRef(Rd16(code, pc + 1)); break;
        case Operand::AnyLocal: ok = Rd16(code, pc + 1) < nslots; break;
        // Globals are the main block's slots.
        case Operand::Global: ok = Rd16(code, pc + 1) < p.funcs[0].slotArraySize.size(); break;
        case Operand::Width: ok = code[pc + 1] >= TrU8 && code[pc + 1] <= TrS32; break;
        // Index 0 is the main block, which cannot be called.
        case Operand::Func: ok = Rd16(code, pc + 1) != 0 && Rd16(code, pc + 1) < p.funcs.size(); break;
        case Operand::Host: ok = Rd16(code, pc + 1) < p.hosts.size(); break;
        case Operand::Builtin: {
          const uint16_t b = Rd16(code, pc + 1);
          // The argument count is the byte after the 16-bit builtin id.
          const uint8_t argc = code[pc + 3];
          ok = b < BiCount && argc >= Builtin(b).minArgs && argc <= Builtin(b).maxArgs;
          break;
        }
      }

      // What it pops; the rows marked kByOperand take their effect from the operand checked above.
      if (ok && info.pops == kByOperand) {
        switch (op) {
          case OpCall: {
            const Function& callee = p.funcs[Rd16(code, pc + 1)];
            // Arguments were pushed first to last, so the last parameter is on top and is checked
            // first.
            for (size_t a = callee.paramIsRef.size(); a-- > 0 && ok;) ok = pop(callee.paramIsRef[a] ? 'R' : 'V');
            break;
          }
          case OpCallHost: {
            const HostRef& host = p.hosts[Rd16(code, pc + 1)];
            for (size_t a = host.paramIsRef.size(); a-- > 0 && ok;) ok = pop(host.paramIsRef[a] ? 'R' : 'V');
            break;
          }
          case OpCallBuiltin: ok = popValues(code[pc + 3]); break;
          case OpMkArr: ok = popValues(Rd16(code, pc + 1)); break;
          default: ok = false;  // a row the loader cannot check yet
        }
      } else if (ok) {
        ok = popKinds(info.pops);
      }

      // What it pushes.
      if (ok && info.pushes == kByOperand) {
        switch (op) {
          // Loading a var parameter pushes its reference, not a value.
          case OpLoadL: pushKinds(slotIsRef(Rd16(code, pc + 1)) ? "R" : "V"); break;
          case OpCall: pushKinds(p.funcs[Rd16(code, pc + 1)].hasResult ? "V" : ""); break;
          case OpCallHost: pushKinds(p.hosts[Rd16(code, pc + 1)].hasResult ? "V" : ""); break;
          case OpCallBuiltin: pushKinds(Builtin(Rd16(code, pc + 1)).hasResult ? "V" : ""); break;
          default: ok = false;
        }
      } else if (ok) {
        pushKinds(info.pushes);
      }

      bool endPath = false;
      if (ok) {
        switch (info.flow) {
          case Flow::Next: break;
          case Flow::Branch: case Flow::Jump: {
            const uint32_t t = Rd32(code, pc + 1);
            const int m = merge(t, st);
            if (m < 0) return Err(error, where + "inconsistent stack at jump target");
            // Only a target seen for the first time is queued; if its state is equal, the target
            // was already explored from that state.
            if (m > 0) work.push_back({t, st});
            // A conditional branch also continues into the next instruction; an unconditional jump
            // does not.
            endPath = info.flow == Flow::Jump;
            break;
          }
          case Flow::Return:
            // A return must leave nothing on the stack.
            ok = st.empty();
            endPath = true;
            break;
        }
      }
      if (!ok) return Err(error, where + QStringLiteral("bad operands or stack at %1").arg(pc));
      if (st.size() > kMaxStackDepth) return Err(error, where + "stack too deep");
      maxDepth = std::max<uint32_t>(maxDepth, static_cast<uint32_t>(st.size()));
      if (endPath) break;
      pc = static_cast<uint32_t>(next);
    }
  }
  // The deepest stack along any path; the VM sizes its value stack from this on entry.
  f.maxStack = maxDepth;
  // False means the function passed every check.
  return false;
}

}  // namespace

// Writes the payload (constants, host references, functions) first, then wraps it in magic,
// version, length and digest; a 100-byte payload gives 4 + 2 + 4 + 100 + 32 = 142 bytes.
QByteArray SaveProgram(const Program& p) {
  Writer w;
  w.U32(static_cast<uint32_t>(p.consts.size()));
  for (size_t k = 0; k < p.consts.size(); ++k) {
    // Each constant is preceded by its kind byte, which decides how the loader reads it.
    w.U8(p.constKind[k]);
    const Value& v = p.consts[k];
    switch (p.constKind[k]) {
      case CkInt: w.U64(static_cast<uint64_t>(v.i)); break;
      case CkReal: {
        uint64_t bits;
        // Reals are stored as the raw bits of the double, so they load back unchanged.
        std::memcpy(&bits, &v.r, 8);
        w.U64(bits);
        break;
      }
      default: w.Str(v.s); break;
    }
  }
  w.U32(static_cast<uint32_t>(p.hosts.size()));
  for (const HostRef& h : p.hosts) {
    w.Str(h.signature);
    w.Bytes(h.paramIsRef);
    w.U8(h.hasResult ? 1 : 0);
  }
  w.U32(static_cast<uint32_t>(p.funcs.size()));
  for (const Function& f : p.funcs) {
    w.Str(f.name);
    w.Bytes(f.paramIsRef);
    w.U8(f.hasResult ? 1 : 0);
    w.U16(f.resultSlot);
    w.U32(static_cast<uint32_t>(f.slotArraySize.size()));
    for (uint32_t s : f.slotArraySize) w.U32(s);
    w.Bytes(f.code);
    w.U32(static_cast<uint32_t>(f.lines.size()));
    for (const LinePos& l : f.lines) {
      w.U32(l.pc);
      w.U32(l.line);
      w.U32(l.col);
    }
  }
  // The payload is built separately so that its length can go into the header ahead of it.
  const QByteArray payload = w.Data();
  Writer out;
  out.Data().append(kMagic, 4);
  out.U16(kCompiledFormatVersion);
  out.U32(static_cast<uint32_t>(payload.size()));
  out.Data().append(payload);
  // The digest covers the magic, version, length and payload; LoadProgram checks it by hashing
  // everything except the last 32 bytes.
  out.Data().append(QCryptographicHash::hash(out.Data(), QCryptographicHash::Sha256));
  return out.Data();
}

bool LoadProgram(const QByteArray& bytes, Program* out, QString* error) {
  constexpr int kHeader = 4 + 2 + 4;
  // Header plus digest: nothing shorter than 42 bytes can be valid.
  if (bytes.size() < kHeader + kHashBytes) return Err(error, "compiled rule is truncated");
  if (std::memcmp(bytes.constData(), kMagic, 4) != 0) return Err(error, "not a compiled rule");
  // Reads the version and the payload length from the six bytes after the magic.
  Reader head(bytes.constData() + 4, 6);
  const uint16_t version = head.U16();
  const uint32_t len = head.U32();
  if (version != kCompiledFormatVersion) return Err(error, "compiled rule has an unknown version");
  // The stated length must account for every byte between header and digest, no more and no less.
  if (static_cast<qint64>(len) != bytes.size() - kHeader - kHashBytes)
    return Err(error, "compiled rule is truncated");
  const QByteArray hash = QCryptographicHash::hash(
      QByteArrayView(bytes.constData(), bytes.size() - kHashBytes), QCryptographicHash::Sha256);
  if (hash != bytes.right(kHashBytes)) return Err(error, "compiled rule is corrupted");

  // This reader sees only the payload, so no field can read into the digest.
  Reader r(bytes.constData() + kHeader, len);
  Program p;
  const uint32_t nconst = r.Count(kMaxConsts, 9);
  // These loops stop once the reader fails; whatever was read by then is refused by the check
  // after the loops.
  for (uint32_t k = 0; k < nconst && !r.Fail(); ++k) {
    const uint8_t kind = r.U8();
    Value v;
    if (kind == CkInt) {
      v.i = static_cast<int64_t>(r.U64());
    } else if (kind == CkReal) {
      const uint64_t bits = r.U64();
      std::memcpy(&v.r, &bits, 8);
    } else if (kind == CkStr) {
      v.s = r.Str(kMaxStringLength);
    } else {
      return Err(error, "compiled rule has a bad constant");
    }
    p.constKind.push_back(kind);
    p.consts.push_back(std::move(v));
  }
  const uint32_t nhost = r.Count(kMaxFunctions, 9);
  for (uint32_t k = 0; k < nhost && !r.Fail(); ++k) {
    HostRef h;
    h.signature = r.Str(4096);
    h.paramIsRef = r.Bytes(kMaxArgs);
    const uint8_t res = r.U8();
    // Flags must be exactly 0 or 1.
    if (res > 1) return Err(error, "compiled rule has a bad host function");
    for (uint8_t b : h.paramIsRef)
      if (b > 1) return Err(error, "compiled rule has a bad host function");
    h.hasResult = res != 0;
    p.hosts.push_back(std::move(h));
  }
  const uint32_t nfunc = r.Count(kMaxFunctions, 20);
  // A program needs at least function 0, the main block.
  if (nfunc == 0 && !r.Fail()) return Err(error, "compiled rule has no main block");
  for (uint32_t k = 0; k < nfunc && !r.Fail(); ++k) {
    Function f;
    f.name = r.Str(1024);
    f.paramIsRef = r.Bytes(kMaxArgs);
    for (uint8_t b : f.paramIsRef)
      if (b > 1) return Err(error, "compiled rule has a bad function");
    const uint8_t res = r.U8();
    if (res > 1) return Err(error, "compiled rule has a bad function");
    f.hasResult = res != 0;
    f.resultSlot = r.U16();
    const uint32_t nslots = r.Count(kMaxSlots, 4);
    for (uint32_t s = 0; s < nslots && !r.Fail(); ++s) f.slotArraySize.push_back(r.U32());
    f.code = r.Bytes(kMaxCode);
    const uint32_t nlines = r.Count(kMaxCode, 12);
    for (uint32_t l = 0; l < nlines && !r.Fail(); ++l) {
      LinePos lp;
      lp.pc = r.U32();
      lp.line = r.U32();
      lp.col = r.U32();
      f.lines.push_back(lp);
    }
    p.funcs.push_back(std::move(f));
  }
  // Bytes left over after the last function are refused as well.
  if (r.Fail() || !r.AtEnd()) return Err(error, "compiled rule is malformed");
  // Structural checks come last and also set each function's maxStack; *out is written only after
  // they pass, so it stays untouched on any failure.
  if (VerifyProgram(&p, error)) return true;
  *out = std::move(p);
  return false;
}

bool VerifyProgram(Program* p, QString* error) {
  // The table limits are repeated here because a program built in memory, rather than loaded, has
  // not yet been held to them.
  if (p->funcs.empty() || p->funcs.size() > kMaxFunctions) return Err(error, "bad function table");
  if (p->constKind.size() != p->consts.size() || p->consts.size() > kMaxConsts)
    return Err(error, "bad constant table");
  for (const Value& v : p->consts)
    if (v.s.size() > static_cast<qsizetype>(kMaxStringLength)) return Err(error, "constant too long");
  // Stops at the first function that fails, leaving its message in *error.
  for (size_t fi = 0; fi < p->funcs.size(); ++fi)
    if (VerifyFunction(*p, fi, p->funcs[fi], error)) return true;
  return false;
}

}  // namespace vx::rules
