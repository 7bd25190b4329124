// The verdict of a benchmark row: each figure is printed beside its anchor (a bound worked out from
// the line, or a peer measured in the same run) and the row ends with "verdict=ok" or
// "verdict=BELOW GOAL", so a row far from where it should be stands out in the plain output.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vx::bench {

// One goal of a row: figure >= share * anchor (a rate), or with at_most figure <= share * anchor
// (a cost, share then being a factor such as 3).
struct Goal {
  std::string name;    // the figure's counter, e.g. "tx_per_s"
  double figure = 0;
  std::string source;  // what the anchor is: "libmodbus", "line limit", "tick bound"
  double anchor = 0;
  double share = 1;
  bool at_most = false;
};

// A figure of 0 (nothing got through), a missing anchor (the peer did not run) or a NaN is no
// measurement at all: it never meets a goal.
inline bool Met(const Goal& g) {
  if (!std::isfinite(g.figure) || !std::isfinite(g.anchor) || g.figure <= 0 || g.anchor <= 0)
    return false;
  return g.at_most ? g.figure <= g.share * g.anchor : g.figure >= g.share * g.anchor;
}

inline std::string Figure(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// Sets the counters <name> and anchor_<name> of every goal and goal_met (1 or 0), and the label
// "<what>: <name>=F anchor=A (<source>, >=80%) ok; ...; verdict=ok|BELOW GOAL". An empty goal list
// is a row that could not run (why: `what`), and is below its goal.
inline void ReportGoals(benchmark::State& state, const std::string& what,
                        const std::vector<Goal>& goals) {
  bool all = !goals.empty();
  std::string label = what;
  for (const Goal& g : goals) {
    const bool met = Met(g);
    all = all && met;
    state.counters[g.name] = g.figure;
    state.counters["anchor_" + g.name] = g.anchor;
    const std::string limit = g.at_most ? "<=" + Figure(g.share) + "x"
                                        : ">=" + Figure(g.share * 100) + "%";
    label += (&g == &goals.front() ? ": " : "; ") + g.name + "=" + Figure(g.figure) +
             " anchor=" + Figure(g.anchor) + " (" + g.source + ", " + limit + ")" +
             (met ? " ok" : " BELOW GOAL");
  }
  state.counters["goal_met"] = all ? 1 : 0;
  state.SetLabel(label + (goals.empty() ? ": " : "; ") + "verdict=" + (all ? "ok" : "BELOW GOAL"));
}

// The processor time the calling thread spends in a benchmark's timed loop, per iteration, for a
// cost row's figure: made just before the loop, read after it. The thread's own clock, so that
// other programs sharing the machine do not count against the row.
class LoopCpuClock {
 public:
  LoopCpuClock() : start_(Now()) {}
  double UsPerIteration(const benchmark::State& state) const {
    return state.iterations() > 0 ? (Now() - start_) * 1e6 / double(state.iterations()) : 0;
  }

 private:
  static double Now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
  }
  double start_;
};

}  // namespace vx::bench
