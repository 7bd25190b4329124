// "veltrapax-cli check-rule FILE": the rule editor's check from a terminal.
#pragma once

#include <QStringList>

namespace vx {

// args: the arguments after "check-rule". Prints the check's lines (and the rule's SHOWMESSAGE
// texts, each on a line of its own) to stdout, problems with the command itself and the run-time
// error of a failed run to stderr. Returns 0 only for a passed check, 1 for a failed one, 2 for a
// usage or file error.
int CheckRuleMain(const QStringList& args);

}  // namespace vx
