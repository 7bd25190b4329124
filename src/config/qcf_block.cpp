// The settings block: one table of keys per scope; a key is one row naming its field.
#include "config/qcf_block.h"

#include <QSet>

namespace vx {
namespace {

constexpr int kBlockVersion = 1;
constexpr char kBeginPrefix[] = "[veltrapax ";

// A key of a scope's table. write gives the value's text, or nothing at the default (not
// written); read takes a text and gives null, or what the value must be.
template <class Record>
struct TBlockKey {
  const char* name;
  std::optional<QString> (*write)(const Record&);
  const char* (*read)(const QString& text, Record&);
};

template <class T>
struct MemberOf;
template <class R, class V>
struct MemberOf<V R::*> {
  using Record = R;
};
template <auto M>
using RecordOf = typename MemberOf<decltype(M)>::Record;

// A decimal number without sign or padding, within [lo, hi].
bool Decimal(const QString& t, int64_t lo, int64_t hi, int64_t& v) {
  if (t.isEmpty() || t.size() > 10 || (t.size() > 1 && t[0] == '0')) return false;
  v = 0;
  for (const QChar c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c.unicode() - '0');
  }
  return v >= lo && v <= hi;
}

// 0 or 1; written only when set.
template <auto M>
TBlockKey<RecordOf<M>> Flag(const char* name) {
  using R = RecordOf<M>;
  return {name,
          [](const R& r) { return r.*M ? std::optional<QString>(QStringLiteral("1")) : std::nullopt; },
          [](const QString& t, R& r) -> const char* {
            if (t != QLatin1String("0") && t != QLatin1String("1")) return "0 or 1";
            r.*M = t == QLatin1String("1");
            return nullptr;
          }};
}

// An enumeration's ordinal from First to Last; written only when it is not First.
template <auto M, auto First, auto Last>
TBlockKey<RecordOf<M>> Ordinal(const char* name) {
  using R = RecordOf<M>;
  return {name,
          [](const R& r) {
            return r.*M == First ? std::nullopt : std::optional<QString>(QString::number(r.*M));
          },
          [](const QString& t, R& r) -> const char* {
            static const QByteArray must =
                QStringLiteral("a number from %1 to %2").arg(int(First)).arg(int(Last)).toUtf8();
            int64_t v = 0;
            if (!Decimal(t, First, Last, v)) return must.constData();
            r.*M = decltype(First)(v);
            return nullptr;
          }};
}

// Escaped text; written when present.
template <auto M>
TBlockKey<RecordOf<M>> Text(const char* name) {
  using R = RecordOf<M>;
  return {name,
          [](const R& r) {
            return (r.*M) ? std::optional<QString>(EscapeQcfText(*(r.*M))) : std::nullopt;
          },
          [](const QString& t, R& r) -> const char* {
            QString text;
            if (UnescapeQcfText(t, text)) return "text where \"\\\" is followed by \"\\\", \"n\" or \"r\"";
            r.*M = text;
            return nullptr;
          }};
}

// ---- The keys. Adding one: a field in the record (qcf_file.h) and a row here. ----------------
const TBlockKey<TViewSettings> kWindowKeys[] = {
    Ordinal<&TViewSettings::DispMode, dmList, dmChartLine>("display_mode"),
    Ordinal<&TViewSettings::DispAddr, daDec, daNickName>("address_format"),
};
const TBlockKey<TQcfReg> kRegKeys[] = {
    Text<&TQcfReg::RuleSource>("rule"),
    Flag<&TQcfReg::RuleEnabled>("rule_enabled"),
};

template <class Record, size_t N>
const TBlockKey<Record>* FindKey(const TBlockKey<Record> (&keys)[N], const QString& name) {
  for (const TBlockKey<Record>& k : keys)
    if (name == QLatin1String(k.name)) return &k;
  return nullptr;
}

template <class Record, size_t N>
void WriteKeys(const TBlockKey<Record> (&keys)[N], const QString& prefix, const Record& r,
               QStringList& out) {
  for (const TBlockKey<Record>& k : keys)
    if (const std::optional<QString> v = k.write(r)) out << prefix + QLatin1String(k.name) + '=' + *v;
}

// A line quoted in a reason, kept to one readable line.
QString Quoted(const QString& text) {
  constexpr qsizetype kShown = 60;
  return '"' + (text.size() > kShown ? text.left(kShown) + QStringLiteral("...") : text) + '"';
}

}  // namespace

bool IsQcfBlockBegin(const QString& line) { return line.startsWith(QLatin1String(kBeginPrefix)); }

QString EscapeQcfText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == '\\') out += QLatin1String("\\\\");
    else if (c == '\n') out += QLatin1String("\\n");
    else if (c == '\r') out += QLatin1String("\\r");
    else out += c;
  }
  return out;
}

bool UnescapeQcfText(const QString& text, QString& out) {
  out.clear();
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return true;
    const QChar c = text[i];
    if (c == '\\') out += '\\';
    else if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else return true;
  }
  return false;
}

QStringList FormatQcfBlock(const TViewSettings& view, const std::vector<TQcfReg>& regs) {
  QStringList body;
  WriteKeys(kWindowKeys, QStringLiteral("window."), view, body);
  for (size_t j = 0; j < regs.size(); ++j)
    WriteKeys(kRegKeys, QStringLiteral("reg.%1.").arg(j), regs[j], body);
  if (body.isEmpty()) return {};
  return QStringList{kBeginPrefix + QString::number(kBlockVersion) + ']'} + body +
         QStringList{kQcfBlockEnd};
}

std::optional<TQcfBlockFault> ParseQcfBlock(const QStringList& lines, int64_t first,
                                            TViewSettings& view, std::vector<TQcfReg>& regs) {
  const auto fault = [&](qsizetype i, const QString& why) {
    return TQcfBlockFault{first + i, why};
  };
  const QString expectedBegin = kBeginPrefix + QString::number(kBlockVersion) + ']';
  if (lines.isEmpty() || lines[0] != expectedBegin)
    return fault(0, QStringLiteral("the settings block begins with \"%1\" (this program reads version "
                                   "%2), not %3")
                        .arg(expectedBegin)
                        .arg(kBlockVersion)
                        .arg(Quoted(lines.value(0))));
  // Read into copies: a refused block leaves nothing half applied.
  TViewSettings v = view;
  std::vector<TQcfReg> r = regs;
  QSet<QString> seen;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line == QLatin1String(kQcfBlockEnd)) {
      view = v;
      regs = std::move(r);
      return std::nullopt;
    }
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
      return fault(i, QStringLiteral("a line of the settings block is KEY=VALUE or \"%1\", not %2")
                          .arg(QLatin1String(kQcfBlockEnd), Quoted(line)));
    const QString key = line.left(eq);
    const QString value = line.mid(eq + 1);
    const QStringList parts = key.split('.');
    const char* must = nullptr;
    bool known = false;
    if (parts.size() == 2 && parts[0] == QLatin1String("window")) {
      if (const auto* k = FindKey(kWindowKeys, parts[1])) {
        known = true;
        must = k->read(value, v);
      }
    } else if (parts.size() == 3 && parts[0] == QLatin1String("reg")) {
      int64_t j = 0;
      if (!Decimal(parts[1], 0, int64_t(r.size()) - 1, j))
        return fault(i, QStringLiteral("the register of %1 is a number from 0 to %2 (the file has %3 "
                                       "register sections), not %4")
                            .arg(Quoted(key))
                            .arg(qsizetype(r.size()) - 1)
                            .arg(r.size())
                            .arg(Quoted(parts[1])));
      if (const auto* k = FindKey(kRegKeys, parts[2])) {
        known = true;
        must = k->read(value, r[size_t(j)]);
      }
    }
    // Unknown keys are a newer program's: ignored.
    if (!known) continue;
    if (must)
      return fault(i, QStringLiteral("the value of %1 is %2, not %3")
                          .arg(key, QLatin1String(must), Quoted(value)));
    if (seen.contains(key)) return fault(i, QStringLiteral("%1 is given twice").arg(key));
    seen.insert(key);
  }
  return fault(0, QStringLiteral("the settings block begun here has no end line \"%1\" before the "
                                 "window's last four lines")
                      .arg(QLatin1String(kQcfBlockEnd)));
}

}  // namespace vx
