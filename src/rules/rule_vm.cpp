// The rule VM: one loop over the checked bytecode. The loader has verified operands, jump targets
// and the kind of every stack entry, so the loop only checks what depends on values (indexes,
// divisors, limits).
#include "rules/rule_vm.h"

#include <chrono>

#include "rules/rule_builtins.h"
#include "rules/rule_host.h"
#include "rules/rule_ops.h"

namespace vx::rules {

QString RunError::ToString() const {
  // A line of 0 or less means no source position was found, so none is shown.
  if (line <= 0) return QStringLiteral("[Runtime Error]: %1").arg(text);
  return QStringLiteral("[Runtime Error] (%1:%2): %3").arg(line).arg(col).arg(text);
}

namespace {

// Cap on the local slots of all active frames together, checked on each call.
constexpr size_t kMaxLiveSlots = 1 << 18;

// Bulk work counts against the instruction budget too, so that a few instructions that each copy
// a large array or string cannot hold the program for minutes or exhaust its memory: every array
// element copied or created costs kArrayElementCost units, every kCharsPerUnit characters of a
// string that an instruction reads or produces cost one.
int64_t StringCost(const Value& v) { return static_cast<int64_t>(v.s.size()) / kCharsPerUnit; }
// Cost of copying a value's array; 10 elements cost 10 * kArrayElementCost.
int64_t ArrayCost(const Value& v) { return static_cast<int64_t>(v.a.size()) * kArrayElementCost; }

// Array cost of a function's slots from index from onward; callers pass the parameter count to
// skip slots that arguments fill.
int64_t ArraysOf(const Function& f, size_t from) {
  int64_t n = 0;
  for (size_t s = from; s < f.slotArraySize.size(); ++s) n += f.slotArraySize[s];
  return n * kArrayElementCost;
}

// Units are handed out in slices; between two slices the meter looks at the run's clock and its
// memory, so neither is read on every instruction.
constexpr int64_t kSlice = 4096;

using Clock = std::chrono::steady_clock;

struct Meter {
  enum Stop { None, Budget, Time, Memory };

  // The whole budget starts in the reserve with left at 0, so the first instruction makes left
  // negative and calls Refill.
  explicit Meter(const RunLimits& l) : limits(l), reserve(l.budget), start(Clock::now()) {}

  // Called when the slice is spent (left < 0): the overdraft comes out of the reserve, then the
  // next slice is handed out unless a limit is reached.
  Stop Refill(int64_t liveAtStart) {
    // With a budget of 10000, the first Refill sees left at -1, so the reserve becomes 9999, then
    // left becomes 4096 and the reserve 5903; the decrement that triggered the refill is thus paid
    // for.
    reserve += left;
    left = 0;
    if (reserve < 0) return Budget;
    // Only elements made since this run began count, not arrays living elsewhere on the thread.
    if (ArrayStore::LiveElements() - liveAtStart > kMaxLiveArrayElements) return Memory;
    // Time spent waiting for the user is taken out, so a rule is not stopped for it.
    if (limits.wallClockMs > 0 &&
        Clock::now() - start - waited > std::chrono::milliseconds(limits.wallClockMs))
      return Time;
    // The last slice can be smaller than kSlice; once the reserve is spent, the next overdraft
    // stops the run.
    left = std::min(kSlice, reserve);
    reserve -= left;
    return None;
  }

  RunLimits limits;
  int64_t left = 0;
  int64_t reserve;
  Clock::time_point start;
  Clock::duration waited{};  // in calls that wait for the user
  int messages = 0;
};

struct Frame {
  const Function* fn = nullptr;
  std::vector<Value> locals;
  size_t pc = 0;
  // On return, the stack is cut back to this height, dropping whatever the frame left on it.
  size_t base = 0;  // stack height when the frame was entered
};

// Operand bytes of an opcode, as the table gives them.
template <Op op>
constexpr size_t kOperands = static_cast<size_t>(OperandBytes(op));

// Little-endian operand reads from the instruction stream, in the order the loader wrote them.
uint16_t U16(const uint8_t* c) { return static_cast<uint16_t>(c[0] | (c[1] << 8)); }
uint32_t U32(const uint8_t* c) {
  return static_cast<uint32_t>(c[0]) | (static_cast<uint32_t>(c[1]) << 8) |
         (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[3]) << 24);
}

// Takes the last entry at or before pc, which relies on the table being sorted by pc; if nothing
// matches, the position stays unset.
void Position(const Function& f, size_t pc, RunError* e) {
  const LinePos* best = nullptr;
  for (const LinePos& l : f.lines) {
    if (l.pc > pc) break;
    best = &l;
  }
  if (best) {
    e->line = static_cast<int>(best->line);
    e->col = static_cast<int>(best->col);
  }
}

// Gives each slot from index from onward that has a static array size an array of that length;
// slots below from are parameters, already filled from arguments.
void InitLocals(const Function& f, std::vector<Value>* locals, size_t from) {
  for (size_t s = from; s < f.slotArraySize.size(); ++s)
    if (f.slotArraySize[s]) (*locals)[s].a = ArrayStore(f.slotArraySize[s]);
}

}  // namespace

// Runs with the window limits but with the given instruction budget.
bool RunProgram(const Program& p, const RuleBindings& bindings, TViewReg* row, RunError* error,
                int64_t budget) {
  RunLimits limits = kWindowRunLimits;
  limits.budget = budget;
  return RunProgram(p, bindings, row, error, limits);
}

// The switch below must have a case for every row of the opcode table: the build fails otherwise.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
bool RunProgram(const Program& p, const RuleBindings& bindings, TViewReg* row, RunError* error,
                const RunLimits& limits) {
  RunError scratch;
  // err always points to something, so the rest of the function never checks error for null.
  RunError* err = error ? error : &scratch;
  *err = RunError{};

  // Bind the host functions the program calls; they must be declared exactly alike.
  std::vector<const RuleBindings::Entry*> hosts;
  for (const HostRef& h : p.hosts) {
    const RuleBindings::Entry* e = bindings.FindByCanonical(h.signature);
    // A host must match by canonical signature and also by result, parameter count and the var
    // flag of each parameter; hosts[k] then serves host index k.
    bool same = e && e->sig.isFunction == h.hasResult && e->sig.params.size() == h.paramIsRef.size();
    for (size_t k = 0; same && k < h.paramIsRef.size(); ++k) same = (e->sig.params[k].byRef ? 1 : 0) == h.paramIsRef[k];
    if (!same) {
      err->text = QStringLiteral("Host function not available: %1").arg(h.signature);
      return true;
    }
    hosts.push_back(e);
  }
  if (p.funcs.empty()) {
    err->text = "Empty program";
    return true;
  }

  const int64_t liveAtStart = ArrayStore::LiveElements();
  std::vector<Value> st;
  size_t sp = 0;
  std::vector<Frame> frames;
  frames.reserve(16);
  // The main block's slots count as live from the start.
  size_t liveSlots = p.funcs[0].slotArraySize.size();

  // Grows the value stack so that the callee's deepest stack fits above sp, with 64 extra entries
  // so that nearby calls need no new resize.
  auto enter = [&](const Function& f) {
    if (st.size() < sp + f.maxStack + 1) st.resize(sp + f.maxStack + 1 + 64);
  };

  {
    Frame main;
    main.fn = &p.funcs[0];
    main.locals.resize(main.fn->slotArraySize.size());
    InitLocals(*main.fn, &main.locals, 0);
    main.base = 0;
    frames.push_back(std::move(main));
    enter(p.funcs[0]);
  }

  QString text;
  // The error takes its position from the frame's saved pc, so each failing case sets fr.pc to the
  // instruction first.
  auto fail = [&](const QString& t) {
    const Frame& fr = frames.back();
    err->text = t;
    Position(*fr.fn, fr.pc, err);
    return true;
  };

  Meter meter(limits);
  int64_t& left = meter.left;
  // The main block's arrays were made above; like a call's, they are paid for.
  left -= ArraysOf(p.funcs[0], 0);
  auto stopText = [&](Meter::Stop why) -> QString {
    switch (why) {
      case Meter::Budget: return QStringLiteral("Rule stopped: it exceeded %1 instructions").arg(limits.budget);
      case Meter::Time: return QStringLiteral("Rule stopped: it ran longer than %1 ms").arg(limits.wallClockMs);
      case Meter::Memory: return QStringLiteral("Out of memory");
      case Meter::None: break;
    }
    return QString();
  };
  QString overBudget;
  // Rebinds the current frame after every call or return, because push_back on frames may move the
  // frames, and fr, loc and code must then point at the new ones.
  for (;;) {
    Frame& fr = frames.back();
    const Function& fn = *fr.fn;
    const uint8_t* code = fn.code.data();
    size_t pc = fr.pc;
    std::vector<Value>& loc = fr.locals;
    // Globals are the main block's locals, which stay at the front of frames.
    Value* g = frames.front().locals.data();

    // Runs until the frame changes (call or return) or something fails.
    for (;;) {
      if (--left < 0) {
        // Saved so that a stop points at the instruction about to run.
        fr.pc = pc;
        if (const Meter::Stop why = meter.Refill(liveAtStart)) return fail(stopText(why));
      }
      // Start of this instruction, used to report errors.
      const size_t at = pc;
      const uint8_t op = code[pc++];
      // Charges bulk work of this instruction; true when that reaches a limit, with the reason
      // in overBudget.
      auto charge = [&](int64_t units) {
        left -= units;
        if (left >= 0) return false;
        fr.pc = at;
        const Meter::Stop why = meter.Refill(liveAtStart);
        if (why == Meter::None) return false;
        overBudget = stopText(why);
        return true;
      };
      switch (static_cast<Op>(op)) {
        case OpNop: break;
        case OpPushK: {
          // Only the scalar parts are copied, since constants hold integers, reals or strings.
          const Value& k = p.consts[U32(code + pc)];
          pc += kOperands<OpPushK>;
          Value& d = st[sp++];
          d.i = k.i;
          d.r = k.r;
          d.s = k.s;
          // Cleared because a stack entry reused from earlier may still hold a reference.
          d.ref = nullptr;
          break;
        }
        case OpLoadL: {
          const Value& v = loc[U16(code + pc)];
          if (charge(ArrayCost(v))) return fail(overBudget);
          pc += kOperands<OpLoadL>;
          // A full copy, array included, which is why the array's size was charged first.
          st[sp++] = v;
          break;
        }
        case OpStoreL: {
          if (charge(ArrayCost(st[sp - 1]))) return fail(overBudget);
          // Assign reuses the slot's existing element storage, so references into it stay valid.
          Assign(loc[U16(code + pc)], st[--sp]);
          pc += kOperands<OpStoreL>;
          break;
        }
        case OpRefL: {
          Value& d = st[sp++];
          // Only the reference field is set; the other fields keep whatever the stack entry held
          // before.
          d.ref = &loc[U16(code + pc)];
          pc += kOperands<OpRefL>;
          break;
        }
        case OpLoadG: {
          if (charge(ArrayCost(g[U16(code + pc)]))) return fail(overBudget);
          st[sp++] = g[U16(code + pc)];
          pc += kOperands<OpLoadG>;
          break;
        }
        case OpStoreG: {
          if (charge(ArrayCost(st[sp - 1]))) return fail(overBudget);
          Assign(g[U16(code + pc)], st[--sp]);
          pc += kOperands<OpStoreG>;
          break;
        }
        case OpRefG: {
          Value& d = st[sp++];
          d.ref = &g[U16(code + pc)];
          pc += kOperands<OpRefG>;
          break;
        }
        case OpDeref: {
          Value& d = st[sp - 1];
          Value* target = d.ref;
          if (charge(ArrayCost(*target))) return fail(overBudget);
          d = *target;
          d.ref = nullptr;
          break;
        }
        case OpStoreRef: {
          Value& v = st[sp - 1];
          Value* target = st[sp - 2].ref;
          if (charge(ArrayCost(v))) return fail(overBudget);
          Assign(*target, v);
          sp -= 2;
          break;
        }
        case OpElemRef:
        case OpElemLoad: {
          static_assert(kOperands<OpElemRef> == kOperands<OpElemLoad>);
          // The lower bound is a signed 32-bit operand. The subtraction is unsigned, so an index
          // below lo wraps to a huge offset and one comparison refuses both sides: with lo 1,
          // index 0 gives 2^64 - 1, while index 3 gives 2.
          const int64_t lo = static_cast<int32_t>(U32(code + pc));
          pc += kOperands<OpElemRef>;
          const int64_t idx = st[sp - 1].i;
          Value* arr = st[sp - 2].ref;
          const uint64_t off = static_cast<uint64_t>(idx) - static_cast<uint64_t>(lo);
          if (off >= arr->a.size()) {
            fr.pc = at;
            return fail("Index out of range");
          }
          --sp;
          Value& d = st[sp - 1];
          // The index entry is popped, and the array reference below it becomes either the
          // element's reference or a copy of its value.
          if (op == OpElemRef) {
            d.ref = &arr->a[off];
          } else {
            d = arr->a[off];
            d.ref = nullptr;
          }
          break;
        }
        case OpArrLen: {
          Value& d = st[sp - 1];
          d.i = static_cast<int64_t>(d.ref->a.size());
          d.ref = nullptr;
          break;
        }
        case OpStrChar: {
          const int64_t idx = st[sp - 1].i;
          Value& s = st[sp - 2];
          // String indexes start at 1, so index 1 is the first character.
          if (idx < 1 || idx > s.s.size()) {
            fr.pc = at;
            return fail("Index out of range");
          }
          // The character code replaces the string entry's integer; its s field is left as it was.
          s.i = s.s[static_cast<qsizetype>(idx - 1)].unicode();
          --sp;
          break;
        }
        case OpStrSetChar: {
          const int64_t ch = st[sp - 1].i;
          const int64_t idx = st[sp - 2].i;
          Value* target = st[sp - 3].ref;
          if (idx < 1 || idx > target->s.size()) {
            fr.pc = at;
            return fail("Index out of range");
          }
          // Changing a character of a string that is shared copies it first.
          if (!target->s.isDetached() && charge(StringCost(*target))) return fail(overBudget);
          target->s[static_cast<qsizetype>(idx - 1)] = QChar(static_cast<char16_t>(ch));
          sp -= 3;
          break;
        }
        // Added as unsigned so that overflow wraps as two's complement instead of being undefined.
        case OpAddI: st[sp - 2].i = static_cast<int64_t>(static_cast<uint64_t>(st[sp - 2].i) + static_cast<uint64_t>(st[sp - 1].i)); --sp; break;
        case OpSubI: st[sp - 2].i = static_cast<int64_t>(static_cast<uint64_t>(st[sp - 2].i) - static_cast<uint64_t>(st[sp - 1].i)); --sp; break;
        // Comparisons leave 1 or 0 in the left operand's slot.
        case OpEqI: st[sp - 2].i = st[sp - 2].i == st[sp - 1].i; --sp; break;
        case OpLtI: st[sp - 2].i = st[sp - 2].i < st[sp - 1].i; --sp; break;
        case OpGtI: st[sp - 2].i = st[sp - 2].i > st[sp - 1].i; --sp; break;
        case OpMulI: case OpDivI: case OpModI: case OpDivU: case OpModU: case OpAndI: case OpOrI:
        case OpXorI: case OpShlI: case OpShrI: case OpNeI: case OpLeI: case OpGeI: case OpLtU:
        case OpLeU: case OpGtU: case OpGeU: case OpAddR: case OpSubR: case OpMulR: case OpDivR:
        case OpEqR: case OpNeR: case OpLtR: case OpLeR: case OpGtR: case OpGeR: case OpConcat:
        case OpEqS: case OpNeS: case OpLtS: case OpLeS: case OpGtS: case OpGeS: {
          // The string lengths of both operands are charged, plus a fixed cost when concatenation
          // makes a new string.
          if (charge(StringCost(st[sp - 2]) + StringCost(st[sp - 1]) + (op == OpConcat ? kStringMakeCost : 0)))
            return fail(overBudget);
          Value r;
          if (EvalBinary(op, st[sp - 2], st[sp - 1], &r, &text)) {
            fr.pc = at;
            return fail(text);
          }
          // The result overwrites the left operand, whose array and reference stay untouched.
          Value& d = st[sp - 2];
          d.i = r.i;
          d.r = r.r;
          d.s = std::move(r.s);
          --sp;
          break;
        }
        case OpNegI: case OpNotI: case OpNotB: case OpNegR: case OpI2R: case OpU2R: case OpSingle:
        case OpC2S:
          EvalUnary(op, &st[sp - 1]);
          break;
        case OpTrunc:
          // The width byte was range-checked by the loader.
          st[sp - 1].i = Narrow(code[pc], st[sp - 1].i);
          pc += kOperands<OpTrunc>;
          break;
        case OpJmp:
          pc = U32(code + pc);
          break;
        case OpJz:
          // The condition is popped whether or not the jump is taken.
          pc = st[--sp].i == 0 ? U32(code + pc) : pc + kOperands<OpJz>;
          break;
        case OpJnz:
          pc = st[--sp].i != 0 ? U32(code + pc) : pc + kOperands<OpJnz>;
          break;
        case OpPop:
          --sp;
          break;
        case OpCall: {
          const Function& callee = p.funcs[U16(code + pc)];
          pc += kOperands<OpCall>;
          // Both the call depth and the total of live slots are limited, so deep recursion ends
          // with an error instead of exhausting memory.
          if (frames.size() >= static_cast<size_t>(kMaxCallDepth) ||
              liveSlots + callee.slotArraySize.size() > kMaxLiveSlots) {
            fr.pc = at;
            return fail("Stack overflow");
          }
          // Only the callee's non-parameter arrays are new; parameter slots take the arguments.
          if (charge(ArraysOf(callee, callee.paramIsRef.size()))) return fail(overBudget);
          // The return address is the instruction after the call.
          fr.pc = pc;
          Frame nf;
          nf.fn = &callee;
          nf.locals.resize(callee.slotArraySize.size());
          const size_t n = callee.paramIsRef.size();
          // Arguments are the top n entries, with the first argument deepest. A var argument
          // passes only its reference; a value argument is moved into the slot with any reference
          // cleared.
          for (size_t k = 0; k < n; ++k) {
            Value& a = st[sp - n + k];
            if (callee.paramIsRef[k]) {
              nf.locals[k].ref = a.ref;
            } else {
              nf.locals[k] = std::move(a);
              nf.locals[k].ref = nullptr;
            }
          }
          sp -= n;
          liveSlots += callee.slotArraySize.size();
          InitLocals(callee, &nf.locals, n);
          // Taken after the arguments are removed, so the callee's return leaves the caller's
          // stack as it was before they were pushed.
          nf.base = sp;
          frames.push_back(std::move(nf));
          enter(callee);
          // Leaves the inner loop so that the new frame is bound.
          goto next_frame;
        }
        case OpCallHost: {
          const uint16_t h = U16(code + pc);
          pc += kOperands<OpCallHost>;
          const HostRef& ref = p.hosts[h];
          const RuleBindings::Entry& entry = *hosts[h];
          const int n = static_cast<int>(ref.paramIsRef.size());
          // Set before the host runs, so an error it reports points at this call.
          fr.pc = at;
          // Only calls that wait for the user count against the message limit.
          if (entry.waitsForUser && ++meter.messages > limits.maxMessages)
            return fail(QStringLiteral("Rule stopped: it tried to show more than %1 messages").arg(limits.maxMessages));
          Value result;
          HostCall call;
          // The host works on the arguments in place on the stack, so no copy is made.
          call.args = st.data() + sp - n;
          // Only var arguments carry a reference; a stale one must not reach the host.
          for (int k = 0; k < n; ++k)
            if (!ref.paramIsRef[static_cast<size_t>(k)]) call.args[k].ref = nullptr;
          call.argc = n;
          call.result = ref.hasResult ? &result : nullptr;
          call.row = row;
          if (entry.waitsForUser) {
            const Clock::time_point shown = Clock::now();
            entry.fn(call);
            meter.waited += Clock::now() - shown;
          } else {
            entry.fn(call);
          }
          if (!call.error.isEmpty()) return fail(call.error);
          // Charged after the call, using the work the host reported for itself.
          if (charge(kHostCallCost + call.work)) return fail(overBudget);
          sp -= static_cast<size_t>(n);
          if (ref.hasResult) {
            result.ref = nullptr;
            st[sp++] = std::move(result);
          }
          break;
        }
        case OpCallBuiltin: {
          const uint16_t id = U16(code + pc);
          // The argument count is the byte after the 16-bit id.
          const int argc = code[pc + 2];
          pc += kOperands<OpCallBuiltin>;
          Value result;
          int64_t cost = 0;
          for (int k = 0; k < argc; ++k) cost += StringCost(st[sp - argc + k]);
          // Charged before the call: a fixed cost, the length of every string argument, and the
          // builtin's own estimate from its arguments.
          if (charge(kBuiltinCallCost + cost + BuiltinCost(id, st.data() + sp - argc, argc))) return fail(overBudget);
          int64_t work = 0;
          if (CallBuiltin(id, st.data() + sp - argc, argc, result, &text, &work)) {
            fr.pc = at;
            return fail(text);
          }
          // Charged after the call: the work the builtin reported and the length of the string it
          // produced.
          if (charge(work + StringCost(result))) return fail(overBudget);
          sp -= static_cast<size_t>(argc);
          if (Builtin(id).hasResult) st[sp++] = std::move(result);
          break;
        }
        case OpCopyRef: {
          Value* target = st[sp - 2].ref;
          const Value* source = st[sp - 1].ref;
          // Copies the value behind one reference into the value behind another, charging for the
          // source's array size.
          if (charge(ArrayCost(*source))) return fail(overBudget);
          Assign(*target, *source);
          sp -= 2;
          break;
        }
        case OpSetLen: {
          const int64_t n = st[sp - 1].i;
          Value* target = st[sp - 2].ref;
          // Elements hold scalars only, so growing an array inside one is refused.
          if (target->a.InElement()) {
            fr.pc = at;
            return fail("Invalid instruction");
          }
          if (n < 0) {
            fr.pc = at;
            return fail("Range check error");
          }
          if (n > static_cast<int64_t>(kMaxArrayElements)) {
            fr.pc = at;
            return fail("Array too large");
          }
          // Only growth is charged; shrinking keeps the storage and costs nothing extra.
          if (n > static_cast<int64_t>(target->a.size()) &&
              charge((n - static_cast<int64_t>(target->a.size())) * kArrayElementCost))
            return fail(overBudget);
          target->a.Resize(static_cast<size_t>(n));
          sp -= 2;
          break;
        }
        case OpMkArr: {
          const uint16_t n = U16(code + pc);
          pc += kOperands<OpMkArr>;
          Value arr;
          // Elements take only the scalar fields of the stack entries; their arrays and references
          // are not copied.
          arr.a = ArrayStore(n);
          for (size_t k = 0; k < n; ++k) {
            Value& src = st[sp - n + k];
            Value& dst = arr.a[k];
            dst.i = src.i;
            dst.r = src.r;
            dst.s = src.s;
          }
          sp -= n;
          st[sp++] = std::move(arr);
          break;
        }
        case OpRet: {
          Value result;
          // Read before the frame is dropped; an out-of-range result slot gives an empty value.
          if (fn.hasResult) result = fn.resultSlot < loc.size() ? loc[fn.resultSlot] : Value{};
          sp = fr.base;
          liveSlots -= fn.slotArraySize.size();
          frames.pop_back();
          // Returning from the main block ends the run, and false means success.
          if (frames.empty()) return false;
          if (fn.hasResult) {
            result.ref = nullptr;
            // The result is returned as a scalar, and any array it held is dropped.
            result.a = ArrayStore();
            st[sp++] = std::move(result);
          }
          goto next_frame;
        }
        default:
          fr.pc = at;
          return fail("Invalid instruction");
      }
    }
  next_frame:;
  }
}
#pragma GCC diagnostic pop

}  // namespace vx::rules
