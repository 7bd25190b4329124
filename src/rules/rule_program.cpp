// Writing, reading and checking the compiled form of a rule.
#include "rules/rule_program.h"

#include <QCryptographicHash>
#include <cstring>
#include <map>

#include "rules/rule_builtins.h"

namespace vx::rules {

namespace {

constexpr char kMagic[4] = {'V', 'X', 'R', 'C'};
constexpr int kHashBytes = 32;

class Writer {
 public:
  void U8(uint8_t v) { b_.append(static_cast<char>(v)); }
  void U16(uint16_t v) { for (int k = 0; k < 2; ++k) U8(static_cast<uint8_t>(v >> (8 * k))); }
  void U32(uint32_t v) { for (int k = 0; k < 4; ++k) U8(static_cast<uint8_t>(v >> (8 * k))); }
  void U64(uint64_t v) { for (int k = 0; k < 8; ++k) U8(static_cast<uint8_t>(v >> (8 * k))); }
  void Str(const QString& s) {
    U32(static_cast<uint32_t>(s.size()));
    for (QChar c : s) U16(c.unicode());
  }
  void Bytes(const std::vector<uint8_t>& v) {
    U32(static_cast<uint32_t>(v.size()));
    b_.append(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
  }
  QByteArray& Data() { return b_; }

 private:
  QByteArray b_;
};

class Reader {
 public:
  Reader(const char* p, size_t n) : p_(reinterpret_cast<const uint8_t*>(p)), n_(n) {}
  bool Fail() const { return fail_; }
  bool AtEnd() const { return pos_ == n_; }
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
    const uint32_t c = U32();
    if (c > limit || c * unit > n_ - pos_) { fail_ = true; return 0; }
    return c;
  }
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

bool Err(QString* error, const QString& text) {
  if (error) *error = text;
  return true;
}

enum Kind : uint8_t { KV = 0, KR = 1 };

uint16_t Rd16(const std::vector<uint8_t>& c, size_t at) {
  return static_cast<uint16_t>(c[at] | (c[at + 1] << 8));
}
uint32_t Rd32(const std::vector<uint8_t>& c, size_t at) {
  return static_cast<uint32_t>(c[at]) | (static_cast<uint32_t>(c[at + 1]) << 8) |
         (static_cast<uint32_t>(c[at + 2]) << 16) | (static_cast<uint32_t>(c[at + 3]) << 24);
}

bool VerifyFunction(const Program& p, size_t fi, Function& f, QString* error) {
  const QString where = QStringLiteral("function %1: ").arg(fi);
  const size_t nslots = f.slotArraySize.size();
  const size_t nparams = f.paramIsRef.size();
  if (nslots > kMaxSlots || nparams > nslots || nparams > kMaxArgs)
    return Err(error, where + "bad slot table");
  if (fi == 0 && (nparams != 0 || f.hasResult)) return Err(error, where + "main block has parameters");
  if (f.hasResult && (f.resultSlot < nparams || f.resultSlot >= nslots))
    return Err(error, where + "bad result slot");
  uint64_t total = 0;
  for (size_t s = 0; s < nslots; ++s) {
    if (f.slotArraySize[s] > kMaxArrayElements) return Err(error, where + "array too large");
    total += f.slotArraySize[s];
    if (s < nparams && f.slotArraySize[s] != 0) return Err(error, where + "bad parameter slot");
  }
  if (total > kMaxArrayElements) return Err(error, where + "arrays too large");
  if (f.hasResult && f.slotArraySize[f.resultSlot] != 0) return Err(error, where + "bad result slot");
  auto slotIsRef = [&](size_t s) { return s < nparams && f.paramIsRef[s] != 0; };
  const auto& code = f.code;
  if (code.empty() || code.size() > kMaxCode) return Err(error, where + "bad code size");
  for (size_t k = 1; k < f.lines.size(); ++k)
    if (f.lines[k].pc < f.lines[k - 1].pc) return Err(error, where + "bad line table");

  // Pass 1: instruction boundaries.
  std::vector<uint8_t> isStart(code.size() + 1, 0);
  for (size_t pc = 0; pc < code.size();) {
    const int ob = OperandBytes(code[pc]);
    if (ob < 0) return Err(error, where + QStringLiteral("bad opcode at %1").arg(pc));
    if (pc + 1 + static_cast<size_t>(ob) > code.size()) return Err(error, where + "truncated instruction");
    isStart[pc] = 1;
    pc += 1 + static_cast<size_t>(ob);
  }

  // Pass 2: stack kinds along every path; states are kept at jump targets only.
  std::map<uint32_t, std::vector<uint8_t>> atTarget;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> work;
  std::vector<uint8_t> isTarget(code.size(), 0);
  for (size_t pc = 0; pc < code.size(); pc += 1 + static_cast<size_t>(OperandBytes(code[pc]))) {
    const uint8_t op = code[pc];
    if (op == OpJmp || op == OpJz || op == OpJnz) {
      const uint32_t t = Rd32(code, pc + 1);
      if (t >= code.size() || !isStart[t]) return Err(error, where + "bad jump target");
      isTarget[t] = 1;
    }
  }
  uint32_t maxDepth = 0;
  auto merge = [&](uint32_t t, const std::vector<uint8_t>& st) -> int {
    auto it = atTarget.find(t);
    if (it == atTarget.end()) {
      atTarget.emplace(t, st);
      return 1;  // new
    }
    return it->second == st ? 0 : -1;
  };
  work.push_back({0, {}});
  if (isTarget[0]) atTarget.emplace(0, std::vector<uint8_t>{});
  while (!work.empty()) {
    uint32_t pc = work.back().first;
    std::vector<uint8_t> st = std::move(work.back().second);
    work.pop_back();
    bool first = true;
    for (;;) {
      if (pc >= code.size()) return Err(error, where + "code runs off its end");
      if (!first && isTarget[pc]) {
        const int m = merge(pc, st);
        if (m < 0) return Err(error, where + "inconsistent stack at jump target");
        if (m == 0) break;
      }
      first = false;
      const uint8_t op = code[pc];
      const size_t next = pc + 1 + static_cast<size_t>(OperandBytes(op));
      auto pop = [&](uint8_t kind) -> bool {
        if (st.empty() || st.back() != kind) return false;
        st.pop_back();
        return true;
      };
      auto popAny = [&]() -> bool {
        if (st.empty()) return false;
        st.pop_back();
        return true;
      };
      bool ok = true;
      bool endPath = false;
      switch (op) {
        case OpNop: break;
        case OpPushK: {
          const uint32_t k = Rd32(code, pc + 1);
          ok = k < p.consts.size();
          st.push_back(KV);
          break;
        }
        case OpLoadL: {
          const uint16_t s = Rd16(code, pc + 1);
          ok = s < nslots;
          st.push_back(ok && slotIsRef(s) ? KR : KV);
          break;
        }
        case OpStoreL: {
          const uint16_t s = Rd16(code, pc + 1);
          ok = s < nslots && !slotIsRef(s) && pop(KV);
          break;
        }
        case OpRefL: {
          const uint16_t s = Rd16(code, pc + 1);
          ok = s < nslots && !slotIsRef(s);
          st.push_back(KR);
          break;
        }
        case OpLoadG: case OpStoreG: case OpRefG: {
          const uint16_t s = Rd16(code, pc + 1);
          ok = s < p.funcs[0].slotArraySize.size();
          if (op == OpLoadG) st.push_back(KV);
          else if (op == OpRefG) st.push_back(KR);
          else ok = ok && pop(KV);
          break;
        }
        case OpDeref: ok = pop(KR); st.push_back(KV); break;
        case OpStoreRef: ok = pop(KV) && pop(KR); break;
        case OpElemRef: ok = pop(KV) && pop(KR); st.push_back(KR); break;
        case OpElemLoad: ok = pop(KV) && pop(KR); st.push_back(KV); break;
        case OpArrLen: ok = pop(KR); st.push_back(KV); break;
        case OpStrChar: ok = pop(KV) && pop(KV); st.push_back(KV); break;
        case OpStrSetChar: ok = pop(KV) && pop(KV) && pop(KR); break;
        case OpAddI: case OpSubI: case OpMulI: case OpDivI: case OpModI: case OpDivU: case OpModU:
        case OpAndI: case OpOrI: case OpXorI: case OpShlI: case OpShrI:
        case OpEqI: case OpNeI: case OpLtI: case OpLeI: case OpGtI: case OpGeI:
        case OpLtU: case OpLeU: case OpGtU: case OpGeU:
        case OpAddR: case OpSubR: case OpMulR: case OpDivR:
        case OpEqR: case OpNeR: case OpLtR: case OpLeR: case OpGtR: case OpGeR:
        case OpConcat: case OpEqS: case OpNeS: case OpLtS: case OpLeS: case OpGtS: case OpGeS:
          ok = pop(KV) && pop(KV);
          st.push_back(KV);
          break;
        case OpNegI: case OpNotI: case OpNotB: case OpNegR: case OpI2R: case OpU2R: case OpSingle:
        case OpC2S:
          ok = pop(KV);
          st.push_back(KV);
          break;
        case OpTrunc: {
          const uint8_t t = code[pc + 1];
          ok = t >= TrU8 && t <= TrS32 && pop(KV);
          st.push_back(KV);
          break;
        }
        case OpJmp: {
          const uint32_t t = Rd32(code, pc + 1);
          const int m = merge(t, st);
          if (m < 0) return Err(error, where + "inconsistent stack at jump target");
          if (m > 0) work.push_back({t, st});
          endPath = true;
          break;
        }
        case OpJz: case OpJnz: {
          ok = pop(KV);
          if (!ok) break;
          const uint32_t t = Rd32(code, pc + 1);
          const int m = merge(t, st);
          if (m < 0) return Err(error, where + "inconsistent stack at jump target");
          if (m > 0) work.push_back({t, st});
          break;
        }
        case OpPop: ok = popAny(); break;
        case OpCall: {
          const uint16_t g = Rd16(code, pc + 1);
          if (g == 0 || g >= p.funcs.size()) { ok = false; break; }
          const Function& callee = p.funcs[g];
          for (size_t a = callee.paramIsRef.size(); a-- > 0 && ok;)
            ok = pop(callee.paramIsRef[a] ? KR : KV);
          if (callee.hasResult) st.push_back(KV);
          break;
        }
        case OpCallHost: {
          const uint16_t h = Rd16(code, pc + 1);
          if (h >= p.hosts.size()) { ok = false; break; }
          const HostRef& host = p.hosts[h];
          for (size_t a = host.paramIsRef.size(); a-- > 0 && ok;) ok = pop(host.paramIsRef[a] ? KR : KV);
          if (host.hasResult) st.push_back(KV);
          break;
        }
        case OpCallBuiltin: {
          const uint16_t b = Rd16(code, pc + 1);
          const uint8_t argc = code[pc + 3];
          if (b >= BiCount) { ok = false; break; }
          const BuiltinInfo& info = Builtin(b);
          ok = argc >= info.minArgs && argc <= info.maxArgs;
          for (int a = 0; a < argc && ok; ++a) ok = pop(KV);
          if (info.hasResult) st.push_back(KV);
          break;
        }
        case OpMkArr: {
          const uint16_t n = Rd16(code, pc + 1);
          for (int a = 0; a < n && ok; ++a) ok = pop(KV);
          st.push_back(KV);
          break;
        }
        case OpSetLen: ok = pop(KV) && pop(KR); break;
        case OpCopyRef: ok = pop(KR) && pop(KR); break;
        case OpRet:
          ok = st.empty();
          endPath = true;
          break;
        default:
          ok = false;
      }
      if (!ok) return Err(error, where + QStringLiteral("bad operands or stack at %1").arg(pc));
      if (st.size() > kMaxStackDepth) return Err(error, where + "stack too deep");
      maxDepth = std::max<uint32_t>(maxDepth, static_cast<uint32_t>(st.size()));
      if (endPath) break;
      pc = static_cast<uint32_t>(next);
    }
  }
  f.maxStack = maxDepth;
  return false;
}

}  // namespace

int OperandBytes(uint8_t op) {
  switch (op) {
    case OpPushK: case OpJmp: case OpJz: case OpJnz: case OpElemRef: case OpElemLoad: return 4;
    case OpLoadL: case OpStoreL: case OpRefL: case OpLoadG: case OpStoreG: case OpRefG:
    case OpCall: case OpCallHost: case OpMkArr: return 2;
    case OpCallBuiltin: return 3;
    case OpTrunc: return 1;
    default: return op < OpCount ? 0 : -1;
  }
}

QByteArray SaveProgram(const Program& p) {
  Writer w;
  w.U32(static_cast<uint32_t>(p.consts.size()));
  for (size_t k = 0; k < p.consts.size(); ++k) {
    w.U8(p.constKind[k]);
    const Value& v = p.consts[k];
    switch (p.constKind[k]) {
      case CkInt: w.U64(static_cast<uint64_t>(v.i)); break;
      case CkReal: {
        uint64_t bits;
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
  const QByteArray payload = w.Data();
  Writer out;
  out.Data().append(kMagic, 4);
  out.U16(kCompiledFormatVersion);
  out.U32(static_cast<uint32_t>(payload.size()));
  out.Data().append(payload);
  out.Data().append(QCryptographicHash::hash(out.Data(), QCryptographicHash::Sha256));
  return out.Data();
}

bool LoadProgram(const QByteArray& bytes, Program* out, QString* error) {
  constexpr int kHeader = 4 + 2 + 4;
  if (bytes.size() < kHeader + kHashBytes) return Err(error, "compiled rule is truncated");
  if (std::memcmp(bytes.constData(), kMagic, 4) != 0) return Err(error, "not a compiled rule");
  Reader head(bytes.constData() + 4, 6);
  const uint16_t version = head.U16();
  const uint32_t len = head.U32();
  if (version != kCompiledFormatVersion) return Err(error, "compiled rule has an unknown version");
  if (static_cast<qint64>(len) != bytes.size() - kHeader - kHashBytes)
    return Err(error, "compiled rule is truncated");
  const QByteArray hash = QCryptographicHash::hash(
      QByteArrayView(bytes.constData(), bytes.size() - kHashBytes), QCryptographicHash::Sha256);
  if (hash != bytes.right(kHashBytes)) return Err(error, "compiled rule is corrupted");

  Reader r(bytes.constData() + kHeader, len);
  Program p;
  const uint32_t nconst = r.Count(kMaxConsts, 9);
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
    if (res > 1) return Err(error, "compiled rule has a bad host function");
    for (uint8_t b : h.paramIsRef)
      if (b > 1) return Err(error, "compiled rule has a bad host function");
    h.hasResult = res != 0;
    p.hosts.push_back(std::move(h));
  }
  const uint32_t nfunc = r.Count(kMaxFunctions, 20);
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
  if (r.Fail() || !r.AtEnd()) return Err(error, "compiled rule is malformed");
  if (VerifyProgram(&p, error)) return true;
  *out = std::move(p);
  return false;
}

bool VerifyProgram(Program* p, QString* error) {
  if (p->funcs.empty() || p->funcs.size() > kMaxFunctions) return Err(error, "bad function table");
  if (p->constKind.size() != p->consts.size() || p->consts.size() > kMaxConsts)
    return Err(error, "bad constant table");
  for (const Value& v : p->consts)
    if (v.s.size() > static_cast<qsizetype>(kMaxStringLength)) return Err(error, "constant too long");
  for (size_t fi = 0; fi < p->funcs.size(); ++fi)
    if (VerifyFunction(*p, fi, p->funcs[fi], error)) return true;
  return false;
}

}  // namespace vx::rules
