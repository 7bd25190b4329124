// Scanner of the rule language.
#include "rules/rule_lexer.h"

#include <QHash>
#include <QSet>

namespace vx::rules {

namespace {

// The keys are upper case and Ident looks up the upper-cased spelling, so keywords are
// case-insensitive. TokName scans this same table to spell keyword tokens.
const QHash<QString, Tok>& Keywords() {
  static const QHash<QString, Tok> k = {
      {"AND", Tok::KwAnd},       {"ARRAY", Tok::KwArray},     {"BEGIN", Tok::KwBegin},
      {"CASE", Tok::KwCase},     {"CONST", Tok::KwConst},     {"DIV", Tok::KwDiv},
      {"DO", Tok::KwDo},         {"DOWNTO", Tok::KwDownto},   {"ELSE", Tok::KwElse},
      {"END", Tok::KwEnd},       {"FOR", Tok::KwFor},         {"FORWARD", Tok::KwForward},
      {"FUNCTION", Tok::KwFunction}, {"IF", Tok::KwIf},       {"IN", Tok::KwIn},
      {"MOD", Tok::KwMod},       {"NOT", Tok::KwNot},         {"OF", Tok::KwOf},
      {"OR", Tok::KwOr},         {"PROCEDURE", Tok::KwProcedure}, {"PROGRAM", Tok::KwProgram},
      {"REPEAT", Tok::KwRepeat}, {"SHL", Tok::KwShl},         {"SHR", Tok::KwShr},
      {"THEN", Tok::KwThen},     {"TO", Tok::KwTo},           {"TYPE", Tok::KwType},
      {"UNTIL", Tok::KwUntil},   {"VAR", Tok::KwVar},         {"WHILE", Tok::KwWhile},
      {"XOR", Tok::KwXor},
  };
  return k;
}

// Reserved words of Free Pascal for what rules do not have: they can name nothing, and a rule
// that uses one is told so instead of meeting "Unknown identifier".
const QSet<QString>& Unsupported() {
  // Ident turns these words, in any letter case, into Tok::KwUnsupported.
  static const QSet<QString> k = {
      "AS",        "ASM",       "CLASS",          "CONSTRUCTOR", "DESTRUCTOR", "DISPINTERFACE",
      "EXCEPT",    "EXPORTS",   "FILE",           "FINALIZATION", "FINALLY",   "GOTO",
      "IMPLEMENTATION", "INHERITED", "INITIALIZATION", "INTERFACE", "IS",       "LABEL",
      "LIBRARY",   "NIL",       "OBJECT",         "PACKED",      "PROPERTY",   "RAISE",
      "RECORD",    "RESOURCESTRING", "SET",        "THREADVAR",   "TRY",        "UNIT",
      "USES",      "WITH",
  };
  return k;
}

// QChar::isLetter and isLetterOrNumber accept any Unicode letter or digit. IsDigit accepts only
// ASCII 0 to 9, and only IsDigit starts or continues a number.
bool IsIdentStart(QChar c) { return c.isLetter() || c == '_'; }
bool IsIdentPart(QChar c) { return c.isLetterOrNumber() || c == '_'; }
bool IsDigit(QChar c) { return c >= '0' && c <= '9'; }
// A return of -1 marks a character that is not a hex digit, and the hex loops stop on it.
int HexVal(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  return -1;
}

// A character as a message shows it: controls by their code ("#0"), the rest as they are.
QString CharText(QChar c) {
  // For example, a DEL character appears as "#127" in a message.
  if (c.unicode() < 32 || c.unicode() == 127) return '#' + QString::number(c.unicode());
  return QString(c);
}

class Scanner {
 public:
  explicit Scanner(const QString& s) : src_(s) {}

  // The list always ends with exactly one End or Invalid token. Scanning stops at the first error,
  // so an error is always the last token the parser sees.
  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      Token t = Next();
      const bool stop = t.kind == Tok::End || t.kind == Tok::Invalid;
      out.push_back(std::move(t));
      if (stop) break;
    }
    return out;
  }

 private:
  // Looking past the end yields QChar(0), which matches none of the tests, so lookahead needs no
  // separate bounds check.
  QChar Peek(int k = 0) const { return pos_ + k < src_.size() ? src_[pos_ + k] : QChar(0); }
  bool AtEnd() const { return pos_ >= src_.size(); }
  // Advance must not be called at the end because it indexes src_[pos_]. Only '\n' starts a new
  // line, so a '\r' merely advances the column.
  void Advance() {
    if (src_[pos_] == '\n') {
      ++line_;
      col_ = 1;
    } else {
      ++col_;
    }
    ++pos_;
  }

  // A token takes the position stored in tline_/tcol_, which is where the token began, not where
  // scanning now stands.
  Token Make(Tok k) {
    Token t;
    t.kind = k;
    t.line = tline_;
    t.col = tcol_;
    return t;
  }
  Token Fail(const QString& msg) {
    Token t = Make(Tok::Invalid);
    t.error = msg;
    return t;
  }

  // Skips blanks and comments; false with an error token when a comment is not closed.
  bool SkipTrivia(Token* err) {
    for (;;) {
      while (!AtEnd() && Peek().isSpace()) Advance();
      if (AtEnd()) return true;
      // Recording the start of each comment makes an "Unterminated comment" error point at the
      // comment's opening.
      tline_ = line_;
      tcol_ = col_;
      // Brace comments do not nest: the first '}' closes the comment.
      if (Peek() == '{') {
        while (!AtEnd() && Peek() != '}') Advance();
        if (AtEnd()) { *err = Fail("Unterminated comment"); return false; }
        Advance();
      } else if (Peek() == '(' && Peek(1) == '*') {
        Advance();
        Advance();
        while (!AtEnd() && !(Peek() == '*' && Peek(1) == ')')) Advance();
        if (AtEnd()) { *err = Fail("Unterminated comment"); return false; }
        Advance();
        Advance();
      } else if (Peek() == '/' && Peek(1) == '/') {
        while (!AtEnd() && Peek() != '\n') Advance();
      } else {
        return true;
      }
    }
  }

  Token Next() {
    Token err;
    if (!SkipTrivia(&err)) return err;
    // The start is reset after trivia, so the token's position is that of its first character.
    tline_ = line_;
    tcol_ = col_;
    if (AtEnd()) return Make(Tok::End);
    const QChar c = Peek();
    if (IsIdentStart(c)) return Ident();
    if (IsDigit(c)) return Number();
    if (c == '$') return HexNumber();
    if (c == '\'' || c == '#') return String();
    // The first character is consumed before the switch, so the two-character operators below peek
    // at the character after it.
    Advance();
    switch (c.unicode()) {
      case '+': return Make(Tok::Plus);
      case '-': return Make(Tok::Minus);
      case '*': return Make(Tok::Star);
      case '/': return Make(Tok::Slash);
      case '=': return Make(Tok::Eq);
      case '(': return Make(Tok::LParen);
      case ')': return Make(Tok::RParen);
      case '[': return Make(Tok::LBracket);
      case ']': return Make(Tok::RBracket);
      case ';': return Make(Tok::Semicolon);
      case ',': return Make(Tok::Comma);
      case '^': return Make(Tok::Caret);
      case '@': return Make(Tok::At);
      case '<':
        if (Peek() == '=') { Advance(); return Make(Tok::Le); }
        if (Peek() == '>') { Advance(); return Make(Tok::Ne); }
        return Make(Tok::Lt);
      case '>':
        if (Peek() == '=') { Advance(); return Make(Tok::Ge); }
        return Make(Tok::Gt);
      case ':':
        if (Peek() == '=') { Advance(); return Make(Tok::Assign); }
        return Make(Tok::Colon);
      case '.':
        // This is how a range such as "a..b" is scanned. A number followed by ".." is handled in
        // Number.
        if (Peek() == '.') { Advance(); return Make(Tok::DotDot); }
        return Make(Tok::Dot);
      default:
        // Any other character fails, shown through CharText, as in "Invalid character '!'".
        return Fail(QStringLiteral("Invalid character '%1'").arg(CharText(c)));
    }
  }

  // text keeps the source spelling and upper is used for matching. A keyword takes priority over
  // the unsupported list.
  Token Ident() {
    const int start = pos_;
    while (!AtEnd() && IsIdentPart(Peek())) Advance();
    Token t = Make(Tok::Ident);
    t.text = src_.mid(start, pos_ - start);
    t.upper = t.text.toUpper();
    const auto it = Keywords().find(t.upper);
    if (it != Keywords().end()) t.kind = it.value();
    else if (Unsupported().contains(t.upper)) t.kind = Tok::KwUnsupported;
    return t;
  }

  Token Number() {
    const int start = pos_;
    while (!AtEnd() && IsDigit(Peek())) Advance();
    bool real = false;
    // "1..5" is a range, not a real literal.
    if (Peek() == '.' && IsDigit(Peek(1))) {
      real = true;
      Advance();
      while (!AtEnd() && IsDigit(Peek())) Advance();
    }
    // An exponent counts only when a digit follows the 'e' or its sign. In "2e", scanning stops
    // before the 'e', and the check below then reports "Syntax error".
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      real = true;
      Advance();
      if (Peek() == '+' || Peek() == '-') Advance();
      while (!AtEnd() && IsDigit(Peek())) Advance();
    }
    const QString text = src_.mid(start, pos_ - start);
    // A number written directly against a letter or underscore, such as "12ab", is an error rather
    // than two tokens.
    if (!AtEnd() && IsIdentStart(Peek())) return Fail(QStringLiteral("Syntax error"));
    Token t = Make(real ? Tok::RealLit : Tok::IntLit);
    t.text = text;
    bool ok = false;
    if (real) {
      t.rval = text.toDouble(&ok);
    } else {
      // Decimal integers are parsed as unsigned 64-bit values. Anything above 18446744073709551615
      // fails here as "Invalid number".
      t.ival = text.toULongLong(&ok, 10);
    }
    if (!ok) return Fail(QStringLiteral("Invalid number"));
    return t;
  }

  // The '$' is followed by at most 16 hex digits. A 17th digit fails before it is added, so v
  // cannot overflow. A bare "$", or one followed by a letter as in "$1G", also fails.
  Token HexNumber() {
    const int start = pos_;
    Advance();
    uint64_t v = 0;
    int digits = 0;
    while (!AtEnd() && HexVal(Peek()) >= 0) {
      if (++digits > 16) return Fail(QStringLiteral("Invalid number"));
      v = v * 16 + static_cast<uint64_t>(HexVal(Peek()));
      Advance();
    }
    if (digits == 0 || (!AtEnd() && IsIdentPart(Peek()))) return Fail(QStringLiteral("Invalid number"));
    Token t = Make(Tok::IntLit);
    t.text = src_.mid(start, pos_ - start);
    t.ival = v;
    return t;
  }

  // A string literal is any run of quoted parts and #nn character codes: 'ab'#13#10'cd'.
  Token String() {
    const int start = pos_;
    QString value;
    while (!AtEnd() && (Peek() == '\'' || Peek() == '#')) {
      if (Peek() == '\'') {
        Advance();
        for (;;) {
          // A quoted part cannot span a line break.
          if (AtEnd() || Peek() == '\n' || Peek() == '\r')
            return Fail(QStringLiteral("Unterminated string"));
          if (Peek() == '\'') {
            if (Peek(1) == '\'') {
              value += '\'';
              Advance();
              Advance();
              continue;
            }
            Advance();
            break;
          }
          value += Peek();
          Advance();
        }
      } else {
        Advance();
        uint32_t code = 0;
        int digits = 0;
        // Both "#$41" (hex) and "#65" (decimal) give 'A'. The code fails as soon as its running
        // value exceeds 0xFFFF, which also keeps the uint32_t from overflowing.
        if (Peek() == '$') {
          Advance();
          while (!AtEnd() && HexVal(Peek()) >= 0) {
            code = code * 16 + static_cast<uint32_t>(HexVal(Peek()));
            if (code > 0xFFFF) return Fail(QStringLiteral("Invalid character code"));
            ++digits;
            Advance();
          }
        } else {
          while (!AtEnd() && IsDigit(Peek())) {
            code = code * 10 + static_cast<uint32_t>(Peek().unicode() - '0');
            if (code > 0xFFFF) return Fail(QStringLiteral("Invalid character code"));
            ++digits;
            Advance();
          }
        }
        // A '#' with no digits after it, or "#$" with no hex digits, is an error.
        if (digits == 0) return Fail(QStringLiteral("Invalid character code"));
        // Each code becomes a single UTF-16 unit, which is why the limit is 0xFFFF.
        value += QChar(static_cast<char16_t>(code));
      }
    }
    Token t = Make(Tok::StrLit);
    // text is the raw source spelling, quotes and codes included, while str holds the decoded
    // value.
    t.text = src_.mid(start, pos_ - start);
    t.str = value;
    return t;
  }

  // The source is held by reference, so it must outlive the Scanner. Scan uses the Scanner only
  // within one full expression.
  const QString& src_;
  int pos_ = 0;
  int line_ = 1;
  int col_ = 1;
  int tline_ = 1;
  int tcol_ = 1;
};

}  // namespace

std::vector<Token> Scan(const QString& source) { return Scanner(source).Run(); }

// These are token names for error messages. Keywords are spelled by reverse lookup in Keywords(),
// so KwThen gives "'THEN'", and a kind found nowhere gives "?".
QString TokName(Tok t) {
  switch (t) {
    case Tok::End: return "end of file";
    case Tok::Ident: return "identifier";
    case Tok::IntLit: case Tok::RealLit: return "number";
    case Tok::StrLit: return "string";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::Eq: return "'='";
    case Tok::Ne: return "'<>'";
    case Tok::Lt: return "'<'";
    case Tok::Le: return "'<='";
    case Tok::Gt: return "'>'";
    case Tok::Ge: return "'>='";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBracket: return "'['";
    case Tok::RBracket: return "']'";
    case Tok::Assign: return "':='";
    case Tok::Colon: return "':'";
    case Tok::Semicolon: return "';'";
    case Tok::Comma: return "','";
    case Tok::Dot: return "'.'";
    case Tok::DotDot: return "'..'";
    case Tok::Caret: return "'^'";
    case Tok::At: return "'@'";
    case Tok::Invalid: return "invalid token";
    case Tok::KwUnsupported: return "reserved word";
    default: break;
  }
  // Keywords: their own spelling in upper case.
  for (auto it = Keywords().begin(); it != Keywords().end(); ++it)
    if (it.value() == t) return "'" + it.key() + "'";
  return "?";
}

}  // namespace vx::rules
