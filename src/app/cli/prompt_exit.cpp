// Ending the process without waiting for Qt's lookup threads, when there are any.
#include "app/cli/prompt_exit.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>

namespace vx {

int OtherThreads() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return 0;  // no /proc: the normal exit, at worst a slow one
  int n = 0;
  while (const dirent* e = ::readdir(tasks))
    if (e->d_name[0] != '.') ++n;
  ::closedir(tasks);
  return n > 0 ? n - 1 : 0;
}

int LeavePromptly(int status) {
  if (OtherThreads() == 0) return status;
  // Everything the command printed goes out first; _exit neither flushes nor joins anything. The
  // ports are closed already, and nothing else is left to write or release.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace vx
