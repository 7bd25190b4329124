// Counting a master's transactions and CPU time over a short window, the same way for our engine
// on this thread's event loop, for a master in another process and for a blocking libmodbus master.
#pragma once

#include <QtGlobal>
#include <functional>
#include <string>

namespace vx::bench {

// What a master achieved over its window.
struct Rate {
  double tx_per_s = 0;
  double cpu_us_per_tx = 0;  // the master's CPU time per transaction; 0 when none went through
  long transactions = 0;
  long failed = 0;           // requests without a good answer (libmodbus masters)
  std::string note;          // why the figure is 0, or what was odd about the run
};

// A second, or long enough for five transactions where the line lets fewer through (a paced line
// at 9600 baud and 125 registers: 3 a second), but never more than four seconds.
double WindowSeconds(double expected_tx_per_s = 0);

// CPU time of this process, and of another process of this user.
double ProcessCpuNs();
double ChildCpuNs(qint64 pid);

// Serves this thread's event loop while the master works: waits up to three seconds for a first
// completed transaction, then counts from that one to the first completed after the window's end
// (so a slow row is measured over whole transactions). count: transactions completed so far.
Rate MeasureOnEventLoop(const std::function<long()>& count, double window_s);

// For a master in another process: waits up to five seconds for count to move, then reads count
// and the process's CPU time at both ends of the window. count returns -1 when it cannot tell.
Rate MeasureProcess(const std::function<long()>& count, qint64 pid, double window_s);

// " [note]" for a row's own note and its anchor's (a note, requests that failed); empty if none.
std::string RateNotes(const Rate& ours, const Rate& anchor = {});

// Fills tx_per_s and cpu_us_per_tx from what was counted.
void Finish(Rate& r, long transactions, double seconds, double cpu_ns);

}  // namespace vx::bench
