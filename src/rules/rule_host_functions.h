// The host functions a register's rule can call: their declarations, the live bindings that act
// on the register whose rule runs, and the test bindings of the rule editor's check.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "rules/rule_host.h"

namespace vx::rules {

// The declarations, exactly as they are registered (two blanks after "function").
const QStringList& RuleHostDeclarations();

// Receives the text of SHOWMESSAGE; an empty function shows it through vx::ShowInfo.
using ShowMessageFn = std::function<void(const QString&)>;

// Bindings acting on HostCall::row: colours, display text and the register's words.
const RuleBindings& LiveBindings();
RuleBindings MakeLiveBindings(ShowMessageFn showMessage);

// The check's bindings: GET functions deliver zero, SET functions do nothing, both succeed.
const RuleBindings& TestBindings();
RuleBindings MakeTestBindings(ShowMessageFn showMessage);

}  // namespace vx::rules
