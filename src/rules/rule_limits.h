// How long one run of a rule may hold the GUI thread: an instruction budget (deterministic, so a
// rule that passes the editor's check also fits a window), a wall-clock limit behind it for work
// the budget misjudges, and a cap on the message boxes one run may show.
#pragma once

#include <cstdint>

namespace vx::rules {

struct RunLimits {
  // Instruction units: one plain instruction is one unit; library and host calls are charged
  // what their work costs in units (a float formatted, a clock read, each character produced).
  int64_t budget = 0;
  // Milliseconds of the run's own work; time spent waiting in a SHOWMESSAGE box is not counted.
  // 0: no clock limit.
  int64_t wallClockMs = 0;
  // SHOWMESSAGE calls one run may make; the next one stops the rule.
  int maxMessages = 0;
};

// Message boxes one run may show, in a window and in the check alike (a rule the check passes
// must not be stopped in a window). A rule that reports what it reads one value a box (the widest
// register holds 4 words, 8 bytes) with a few lines of its own around them fits; a rule that shows
// boxes without end is stopped after 16 clicks, a few seconds of the user's time, and fails its
// check rather than holding the editor until the program is killed.
inline constexpr int kMaxMessagesPerRun = 16;

// A window runs every enabled rule on each 100 ms tick of its scan, on the GUI thread: a run may
// hold it for about 50 ms at most. A million units are about 8 ms of processor time (the rule
// benchmark prints what each kind of endless loop takes to be stopped); the clock catches a slow
// machine, and work the units misjudge, such as the first touch of memory for large arrays.
inline constexpr RunLimits kWindowRunLimits{1'000'000, 50, kMaxMessagesPerRun};

// The rule editor's check and "veltrapax-cli check-rule": the window's budget and message cap, so
// that a rule the check passes also runs in a window, and a clock limit of 2 s behind them.
inline constexpr RunLimits kCheckRunLimits{kWindowRunLimits.budget, 2000, kWindowRunLimits.maxMessages};

// What work costs, in units, so that the budget bounds the time a rule takes however it spends
// it. Each is the slow end of what the call takes, measured with the rule benchmark against a
// plain instruction.
inline constexpr int64_t kCharsPerUnit = 8;           // characters a string operation reads or writes
inline constexpr int64_t kStringMakeCost = 8;         // a string made by concatenation
inline constexpr int64_t kArrayElementCost = 8;       // an array element created or copied
inline constexpr int64_t kHostCallCost = 2;           // a host function called (besides its own work)
inline constexpr int64_t kBuiltinCallCost = 5;        // a library function called (besides its work)
inline constexpr int64_t kParseCost = 10;             // a number read from a string
inline constexpr int64_t kFloatTextCost = 80;         // a real turned into digits
inline constexpr int64_t kExactFloatTextCost = 250;   // ... when a tie needs the exact expansion
inline constexpr int64_t kFormatItemCost = 20;        // one % directive of Format
inline constexpr int64_t kReplaceCost = 25;           // StringReplace (plus 1 a 4 characters searched)
inline constexpr int64_t kClockReadCost = 40;         // Now, Date, Time: the clock, at times the zone
inline constexpr int64_t kDateCost = 20;              // a date-time split into its fields or built
inline constexpr int64_t kDateTextCost = 100;         // ... and written out (plus 4 a format letter)
inline constexpr int64_t kMathCost = 4;               // Power, Exp, Ln, Sin, Cos

}  // namespace vx::rules
