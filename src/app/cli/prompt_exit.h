// Leaving veltrapax-cli once a command has printed its result. Qt waits at exit for its host-name
// lookup threads, so a name whose DNS server never answers would keep a finished command alive for
// the resolver's whole timeout (about 10 s with the usual settings) after the answer was printed.
#pragma once

namespace vx {

// Threads of this process besides the calling one. The tool starts none of its own: any other is
// one of Qt's lookup threads (running a lookup, or idle in Qt's pool after one).
int OtherThreads();

// With no other thread, returns status for main to return (normal destruction). Otherwise flushes
// the standard streams and ends the process with status at once, without waiting for a lookup.
int LeavePromptly(int status);

}  // namespace vx
