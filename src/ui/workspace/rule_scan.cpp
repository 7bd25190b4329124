// A window's rule scan; see rule_scan.h.
#include "ui/workspace/rule_scan.h"

#include "base/user_message.h"
#include "rules/rule_host_functions.h"

namespace vx {
namespace {

// What a rule cannot change about its row: the row at an index is still the one the rule ran for
// when all of this is the same and nobody has stored or restarted its rule.
bool SameRow(const TViewReg& now, const TViewReg& ran, bool ranStarted) {
  return now.PortName == ran.PortName && now.ID == ran.ID && now.FC == ran.FC &&
         now.Addr == ran.Addr && now.RegType == ran.RegType &&
         now.Rules.Enabled == ran.Rules.Enabled && now.Rules.Source == ran.Rules.Source &&
         now.Rules.Compiled == ran.Rules.Compiled && now.Rules.Started == ranStarted;
}

}  // namespace

RuleScan::RuleScan(const QObject* window)
    : bindings_(rules::MakeLiveBindings([this, window](const QString& text) {
        boxShown_ = true;
        ShowInfo(text, window);
      })) {}

void RuleScan::Pass(TRegList& regs, int& ruleRegIndex) {
  loaded_.resize(regs.size());
  for (size_t i = 0; i < regs.size(); ++i) {
    if (!regs[i].Rules.Enabled || regs[i].Rules.Compiled.isEmpty()) continue;
    ruleRegIndex = static_cast<int>(i);
    if (i >= loaded_.size()) loaded_.resize(regs.size());
    // The rule works on a copy of its row and what it produced is put back afterwards: while a
    // message box waits, the event loop runs, and the list may change under a row it held.
    TViewReg work = regs[i];
    const bool wasStarted = work.Rules.Started;
    boxShown_ = false;
    rules::RunRegisterRule(work, bindings_, loaded_[i]);
    if (boxShown_ && (i >= regs.size() || !SameRow(regs[i], work, wasStarted))) continue;
    TViewReg& row = regs[i];
    row.Style = work.Style;
    row.Rules.DispString = std::move(work.Rules.DispString);
    row.Rules.Started = work.Rules.Started;
  }
}

}  // namespace vx
