// The compiled form of a rule as a byte string: versioned, checksummed and checked completely on
// loading, so that a truncated, corrupted or hand-made string is refused instead of being run.
#pragma once

#include <QByteArray>
#include <QString>

#include "rules/rule_bytecode.h"

namespace vx::rules {

constexpr uint16_t kCompiledFormatVersion = 1;

QByteArray SaveProgram(const Program& p);

// Reads and checks a compiled form. True on failure with the reason in *error.
bool LoadProgram(const QByteArray& bytes, Program* out, QString* error);

// Checks the structure of a program in memory (operands, jump targets, stack discipline,
// references, limits) and fills in each function's maxStack. True on failure.
bool VerifyProgram(Program* p, QString* error);

}  // namespace vx::rules
