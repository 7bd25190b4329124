// A stand-alone check-rule, so tests can run the command and read its output and exit status.
#include <QCoreApplication>
#include <QStringList>

#include "rules/check_rule_command.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return vx::CheckRuleMain(app.arguments().mid(1));
}
