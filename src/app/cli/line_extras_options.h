// The command line's RS-485 line options (--echo, --rs485, --retries, --open-delay, --gap): their
// parsing, their help, and how they change a port's settings. Each option given replaces its field
// alone, so poll can lay them over every port of a file as the one-shot commands lay them over a
// plain line.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "engine/line_extras.h"

namespace vx {

struct LineExtrasOptions {
  std::optional<EchoMode> echo;
  std::optional<Rs485Settings> rs485;
  std::optional<int> retries;
  std::optional<int> openDelayMs;
  std::optional<int> gapMs;

  // `e` with every option given in place of its field.
  void ApplyTo(LineExtras& e) const;
};

// Takes args[i] when it is one of these options, with its value (i is left on the value):
// 1 taken, 0 not one of them, -1 refused with the reason in `error`.
int TakeLineExtrasOption(const QStringList& args, int& i, LineExtrasOptions& o, QString& error);

// The help lines of these options.
QString LineExtrasOptionsHelp();

}  // namespace vx
