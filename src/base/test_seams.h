// The globals a test may replace (handlers, hooks, program-wide settings, lists the layers share),
// each registered by name beside its definition with how to save it and put it back, and the
// checks every test must pass at its end. The tests' guard saves every registered seam when a test
// starts and restores them all when it ends, so a global registered here is covered in every suite
// without any suite naming it. Registration happens in namespace-scope initialisers, so every seam
// linked into a program is known before main() starts.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vx {

// Saves a seam's present value and returns what puts that value back.
using SeamSave = std::function<std::function<void()>()>;

// Registers a seam under a name. Returns true, for use as an initialiser.
bool RegisterSeam(const char* name, SeamSave save);

// A seam reached through an accessor that returns a reference to it: saved by copy, put back by
// assignment.
template <typename T>
bool RegisterSeam(const char* name, T& (*get)()) {
  return RegisterSeam(name, [get] { return std::function<void()>([get, was = get()] { get() = was; }); });
}

// A check at the end of every test: returns what the test left wrong (empty when nothing was) and
// puts it right, so that the next test starts clean. Returns true, for use as an initialiser.
bool RegisterEndCheck(const char* name, std::function<QString()> check);

// The names of the seams registered in this program, in registration order.
QStringList SeamNames();

// Every registered seam, saved when this is made and restored, newest registration first, by
// Restore() or at the end of its life.
class SavedSeams {
 public:
  SavedSeams();
  ~SavedSeams() { Restore(); }
  SavedSeams(const SavedSeams&) = delete;
  SavedSeams& operator=(const SavedSeams&) = delete;
  void Restore();

 private:
  std::vector<std::function<void()>> restores_;
};

// Runs every end check and returns "name: what was wrong" for each one that found something.
QStringList RunEndChecks();

}  // namespace vx
