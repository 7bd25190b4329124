// Scanner of the rule language: turns source text into tokens with line and column. Identifiers
// and keywords are case-insensitive, as in Pascal; the scanner keeps both spellings.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace vx::rules {

enum class Tok {
  End, Ident, IntLit, RealLit, StrLit,
  // punctuation
  Plus, Minus, Star, Slash, Eq, Ne, Lt, Le, Gt, Ge, LParen, RParen, LBracket, RBracket,
  Assign, Colon, Semicolon, Comma, Dot, DotDot, Caret, At,
  // keywords
  KwAnd, KwArray, KwBegin, KwCase, KwConst, KwDiv, KwDo, KwDownto, KwElse, KwEnd, KwFor,
  KwForward, KwFunction, KwIf, KwIn, KwMod, KwNot, KwOf, KwOr, KwProcedure, KwProgram, KwRepeat,
  KwShl, KwShr, KwThen, KwTo, KwType, KwUntil, KwVar, KwWhile, KwXor,
  // A reserved word of Pascal that rules do not support (WITH, RECORD, TRY, ...); text holds it.
  KwUnsupported,
  Invalid,
};

struct Token {
  Tok kind = Tok::End;
  QString text;   // identifier as written, or the literal's source text
  QString upper;  // identifier in upper case (names are compared this way)
  QString str;    // value of a string literal
  uint64_t ival = 0;
  double rval = 0.0;
  int line = 1;
  int col = 1;
  QString error;  // for Tok::Invalid: what is wrong
};

// Scans the whole text. The last token is Tok::End, or Tok::Invalid where scanning failed.
std::vector<Token> Scan(const QString& source);

QString TokName(Tok t);

}  // namespace vx::rules
