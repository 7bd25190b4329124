// One guard for every global the program lets a test replace: every seam registered beside its
// global (see base/test_seams.h) is saved when the guard is made and put back when it ends, so a
// test replaces what it needs and resets nothing by hand. Every test program's main() puts one
// around each test; a test makes its own only to bound a replacement more tightly. Header-only.
//
// At its end it also runs the end-of-test checks: ports a test left registered, for one, are a
// failure naming them, and are destroyed so that the next test starts without them.
#pragma once

#include <gtest/gtest.h>

#include "base/test_seams.h"

namespace vx::test {

class SeamGuard {
 public:
  SeamGuard() = default;
  ~SeamGuard() {
    for (const QString& problem : RunEndChecks()) ADD_FAILURE() << problem.toStdString();
    saved_.Restore();
  }

  SeamGuard(const SeamGuard&) = delete;
  SeamGuard& operator=(const SeamGuard&) = delete;

 private:
  SavedSeams saved_;
};

}  // namespace vx::test
