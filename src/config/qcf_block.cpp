// The settings block: one table of keys per scope; a key is one row naming its field.
#include "config/qcf_block.h"

#include <QSet>
#include <type_traits>

#include "model/value_scaling.h"
#include "model/view_reg.h"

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

// Where a key's value lives in its scope's record: a member, or a member of a member.
template <auto M>
struct Field {
  using Record = typename MemberOf<decltype(M)>::Record;
  static const auto& Of(const Record& r) { return r.*M; }
  static auto& Of(Record& r) { return r.*M; }
};
template <auto Outer, auto Inner>
struct Nested {
  using Record = typename MemberOf<decltype(Outer)>::Record;
  static const auto& Of(const Record& r) { return (r.*Outer).*Inner; }
  static auto& Of(Record& r) { return (r.*Outer).*Inner; }
};

// Whether a field holds what a fresh record holds: such a value is not written.
template <class F>
bool AtDefault(const typename F::Record& r) {
  return F::Of(r) == F::Of(typename F::Record{});
}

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

// "a number from LO to HI", kept for the life of the program (a reason points at it).
template <int64_t Lo, int64_t Hi>
const char* NumberFromTo() {
  static const QByteArray must = QStringLiteral("a number from %1 to %2").arg(Lo).arg(Hi).toUtf8();
  return must.constData();
}

// 0 or 1.
template <class F>
TBlockKey<typename F::Record> Flag(const char* name) {
  using R = typename F::Record;
  return {name,
          [](const R& r) {
            return AtDefault<F>(r) ? std::nullopt
                                   : std::optional<QString>(F::Of(r) ? QStringLiteral("1")
                                                                     : QStringLiteral("0"));
          },
          [](const QString& t, R& r) -> const char* {
            if (t != QLatin1String("0") && t != QLatin1String("1")) return "0 or 1";
            F::Of(r) = t == QLatin1String("1");
            return nullptr;
          }};
}

// A whole number from Lo to Hi: an enumeration's ordinal or a count.
template <class F, int64_t Lo, int64_t Hi>
TBlockKey<typename F::Record> Number(const char* name) {
  using R = typename F::Record;
  return {name,
          [](const R& r) {
            return AtDefault<F>(r) ? std::nullopt
                                   : std::optional<QString>(QString::number(int64_t(F::Of(r))));
          },
          [](const QString& t, R& r) -> const char* {
            int64_t v = 0;
            if (!Decimal(t, Lo, Hi, v)) return NumberFromTo<Lo, Hi>();
            F::Of(r) = std::remove_reference_t<decltype(F::Of(r))>(v);
            return nullptr;
          }};
}
template <class F, PortRange Range>
TBlockKey<typename F::Record> Number(const char* name) {
  return Number<F, Range.lo, Range.hi>(name);
}

// Escaped text; written when present.
template <class F>
TBlockKey<typename F::Record> Text(const char* name) {
  using R = typename F::Record;
  return {name,
          [](const R& r) {
            return F::Of(r) ? std::optional<QString>(EscapeQcfText(*F::Of(r))) : std::nullopt;
          },
          [](const QString& t, R& r) -> const char* {
            QString text;
            if (UnescapeQcfText(t, text)) return "text where \"\\\" is followed by \"\\\", \"n\" or \"r\"";
            F::Of(r) = text;
            return nullptr;
          }};
}

// A real number as the shortest text that reads back to it ("0.1", "-40", "1e-06"); written when
// it is not the default. Read: a finite number, and not 0 when NonZero (a factor of 0 would hide
// every value).
template <class F, bool NonZero>
TBlockKey<typename F::Record> Real(const char* name) {
  using R = typename F::Record;
  return {name,
          [](const R& r) {
            return AtDefault<F>(r) ? std::nullopt : std::optional<QString>(RealText(F::Of(r)));
          },
          [](const QString& t, R& r) -> const char* {
            const std::optional<double> v = ParseReal(t);
            if (!v || (NonZero && *v == 0)) return NonZero ? "a real number other than 0" : "a real number";
            F::Of(r) = *v;
            return nullptr;
          }};
}

// Escaped text of at most MaxChars characters; written when not empty.
template <class F, qsizetype MaxChars>
TBlockKey<typename F::Record> ShortText(const char* name) {
  using R = typename F::Record;
  return {name,
          [](const R& r) {
            return F::Of(r).isEmpty() ? std::nullopt : std::optional<QString>(EscapeQcfText(F::Of(r)));
          },
          [](const QString& t, R& r) -> const char* {
            static const QByteArray must =
                QStringLiteral("text of at most %1 characters").arg(MaxChars).toUtf8();
            QString text;
            if (UnescapeQcfText(t, text) || text.size() > MaxChars) return must.constData();
            F::Of(r) = text;
            return nullptr;
          }};
}

// The echo mode by its name, as the command line takes it: "off", "on" or "auto".
TBlockKey<LineExtras> Echo(const char* name) {
  return {name,
          [](const LineExtras& e) {
            return e.echo == EchoMode::Off ? std::nullopt
                                           : std::optional<QString>(QLatin1String(EchoModeName(e.echo)));
          },
          [](const QString& t, LineExtras& e) -> const char* {
            const int m = EchoModeFromName(t.toUtf8().constData());
            if (m < 0) return "off, on or auto";
            e.echo = EchoMode(m);
            return nullptr;
          }};
}

// The register order the section's own line cannot hold (QcfPlainRegOrder); a value here replaces
// that line's.
TBlockKey<TQcfReg> FullRegOrder(const char* name) {
  using F = Field<&TQcfReg::RegOrder>;
  const TBlockKey<TQcfReg> number = Number<F, otPairsSwapped, otWordsSwapped>(name);
  return {name,
          [](const TQcfReg& r) {
            return QcfPlainRegOrder(r.RegOrder) == r.RegOrder
                       ? std::nullopt
                       : std::optional<QString>(QString::number(r.RegOrder));
          },
          number.read};
}

// ---- The keys. Adding one: a field in the record (qcf_file.h) and a row here. ----------------
const TBlockKey<TViewSettings> kWindowKeys[] = {
    Number<Field<&TViewSettings::DispMode>, dmList, dmChartLine>("display_mode"),
    Number<Field<&TViewSettings::DispAddr>, daDec, daRef>("address_format"),
};
const TBlockKey<TQcfReg> kRegKeys[] = {
    Text<Field<&TQcfReg::RuleSource>>("rule"),
    Flag<Field<&TQcfReg::RuleEnabled>>("rule_enabled"),
    FullRegOrder("reg_order"),
    Real<Field<&TQcfReg::Scale>, true>("scale"),
    Real<Field<&TQcfReg::Offset>, false>("offset"),
    ShortText<Field<&TQcfReg::Unit>, kMaxUnitChars>("unit"),
};
// A port's line settings, written from and read into its engine's LineExtras.
const TBlockKey<LineExtras> kPortKeys[] = {
    Echo("echo"),
    Number<Field<&LineExtras::retries>, kRetriesRange>("retries"),
    Number<Field<&LineExtras::openDelayMs>, kOpenDelayRangeMs>("open_delay_ms"),
    Number<Field<&LineExtras::gapMs>, kGapRangeMs>("gap_ms"),
    Flag<Nested<&LineExtras::rs485, &Rs485Settings::enabled>>("rs485"),
    Flag<Nested<&LineExtras::rs485, &Rs485Settings::rtsOnSend>>("rs485_rts_on_send"),
    Flag<Nested<&LineExtras::rs485, &Rs485Settings::rtsAfterSend>>("rs485_rts_after_send"),
    Number<Nested<&LineExtras::rs485, &Rs485Settings::delayBeforeMs>, kRs485DelayRangeMs>(
        "rs485_delay_before_ms"),
    Number<Nested<&LineExtras::rs485, &Rs485Settings::delayAfterMs>, kRs485DelayRangeMs>(
        "rs485_delay_after_ms"),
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

QStringList FormatQcfBlock(const TViewSettings& view, const std::vector<TQcfPort>& ports,
                           const std::vector<TQcfReg>& regs) {
  QStringList body;
  WriteKeys(kWindowKeys, QStringLiteral("window."), view, body);
  for (size_t k = 0; k < ports.size(); ++k)
    WriteKeys(kPortKeys, QStringLiteral("port.%1.").arg(k), ports[k].Extras, body);
  for (size_t j = 0; j < regs.size(); ++j)
    WriteKeys(kRegKeys, QStringLiteral("reg.%1.").arg(j), regs[j], body);
  if (body.isEmpty()) return {};
  return QStringList{kBeginPrefix + QString::number(kBlockVersion) + ']'} + body +
         QStringList{kQcfBlockEnd};
}

std::optional<TQcfBlockFault> ParseQcfBlock(const QStringList& lines, int64_t first,
                                            TViewSettings& view, std::vector<TQcfPort>& ports,
                                            std::vector<TQcfReg>& regs) {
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
  std::vector<TQcfPort> p = ports;
  std::vector<TQcfReg> r = regs;
  QSet<QString> seen;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line == QLatin1String(kQcfBlockEnd)) {
      view = v;
      ports = std::move(p);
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
    } else if (parts.size() == 3 &&
               (parts[0] == QLatin1String("reg") || parts[0] == QLatin1String("port"))) {
      const bool isReg = parts[0] == QLatin1String("reg");
      const qsizetype count = isReg ? qsizetype(r.size()) : qsizetype(p.size());
      int64_t j = 0;
      if (!Decimal(parts[1], 0, int64_t(count) - 1, j))
        return fault(i, QStringLiteral("the %1 of %2 is a number from 0 to %3 (the file has %4 %1 "
                                       "sections), not %5")
                            .arg(isReg ? QStringLiteral("register") : QStringLiteral("port"))
                            .arg(Quoted(key))
                            .arg(count - 1)
                            .arg(count)
                            .arg(Quoted(parts[1])));
      if (isReg) {
        if (const auto* k = FindKey(kRegKeys, parts[2])) {
          known = true;
          must = k->read(value, r[size_t(j)]);
        }
      } else if (const auto* k = FindKey(kPortKeys, parts[2])) {
        known = true;
        must = k->read(value, p[size_t(j)].Extras);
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
