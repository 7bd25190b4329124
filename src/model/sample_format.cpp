// Records of polled rows and their lines in CSV, JSON Lines and the InfluxDB line protocol.
#include "model/sample_format.h"

#include <algorithm>
#include <iterator>

#include "base/terminal_text.h"
#include "model/reg_types.h"

namespace vx {

namespace {

// Telegraf and InfluxDB file every record of ours under one measurement; tags tell rows apart.
constexpr char16_t kMeasurement[] = u"modbus";

// Made for every published sample: straight into four characters, no format string.
QString Hex4(uint16_t w) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const char16_t text[4] = {kDigits[w >> 12], kDigits[(w >> 8) & 0xF], kDigits[(w >> 4) & 0xF],
                            kDigits[w & 0xF]};
  return QString::fromUtf16(text, 4);
}

// The number forms JSON accepts are the ones the line protocol accepts as a float, so one check
// serves both; "Nan", "Inf" and anything a rule wrote stay text.
// Checked for every published sample, so scanned by hand: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?
bool IsPlainNumber(const QString& text) {
  const QChar* c = text.constBegin();
  const QChar* const end = text.constEnd();
  const auto digits = [&] {
    const QChar* from = c;
    while (c != end && *c >= u'0' && *c <= u'9') ++c;
    return c - from;
  };
  if (c != end && *c == u'-') ++c;
  if (c != end && *c == u'0') ++c;
  else if (digits() == 0) return false;
  if (c != end && *c == u'.' && (++c, digits() == 0)) return false;
  if (c != end && (*c == u'e' || *c == u'E')) {
    ++c;
    if (c != end && (*c == u'-' || *c == u'+')) ++c;
    if (digits() == 0) return false;
  }
  return c == end;
}

bool NumericFamily(TRegType t) {
  const TRegTypeRow* row = FindRegType(t);
  return row && (row->Family == TRegFamily::Unsigned || row->Family == TRegFamily::Signed ||
                 row->Family == TRegFamily::CoilFloat || row->Family == TRegFamily::Bcd);
}

// \xHH or \uHHHH for a character a terminal acts on, as every other printed text writes it.
void AppendWrittenOut(QString& out, QChar c) { out += EscapeForTerminal(QString(c)); }

// CSV as Excel reads it: a field with a comma, a quote, a line feed or a blank at either end is
// quoted, a quote inside doubled.
QString CsvField(const QString& text) {
  QString body;
  for (QChar c : text) {
    if (c == u'\n' || !ActsOnTerminal(c.unicode())) body += c;
    else AppendWrittenOut(body, c);
  }
  const bool quote = body.contains(u',') || body.contains(u'"') || body.contains(u'\n') ||
                     body.startsWith(u' ') || body.endsWith(u' ');
  if (!quote) return body;
  body.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return QLatin1Char('"') + body + QLatin1Char('"');
}

QString JsonString(const QString& text) {
  // Most texts need no escape: one allocation for them (the bridge makes several per message).
  const auto plain = [](QChar c) {
    const char16_t u = c.unicode();
    return u != u'"' && u != u'\\' && !ActsOnTerminal(u);
  };
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('"');
  if (std::all_of(text.begin(), text.end(), plain))
    return out.append(text).append(QLatin1Char('"'));
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'"') out += QStringLiteral("\\\"");
    else if (u == u'\\') out += QStringLiteral("\\\\");
    else if (u == u'\n') out += QStringLiteral("\\n");
    else if (u == u'\r') out += QStringLiteral("\\r");
    else if (u == u'\t') out += QStringLiteral("\\t");
    else if (ActsOnTerminal(u)) out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    else out += c;
  }
  return out + QLatin1Char('"');
}

// Measurement names, tag keys and tag values: a comma, an equals sign or a blank would end them
// (the measurement takes no equals sign escape), and a backslash is doubled so that one ending a
// text cannot escape the separator after it.
QString InfluxKey(const QString& text, bool measurement = false) {
  QString out;
  for (QChar c : text) {
    if (c == u',' || c == u' ' || c == u'\\' || (c == u'=' && !measurement)) out += u'\\';
    if (ActsOnTerminal(c.unicode())) AppendWrittenOut(out, c);
    else out += c;
  }
  return out;
}

// A string field value: in double quotes, a quote or backslash inside escaped.
QString InfluxString(const QString& text) {
  QString out = QStringLiteral("\"");
  for (QChar c : text) {
    if (c == u'"' || c == u'\\') out += u'\\';
    if (ActsOnTerminal(c.unicode())) AppendWrittenOut(out, c);
    else out += c;
  }
  return out + QLatin1Char('"');
}

QString CsvLine(const TSampleTime& t, const TSampleRow& r) {
  const QStringList fields = {t.Iso, CsvField(r.Port), QString::number(r.ID), QString::number(r.FC),
                              QString::number(r.Addr), CsvField(r.NickName), CsvField(r.Value),
                              r.Raw, CsvField(r.Status)};
  return fields.join(u',') + u'\n';
}

// A record's value as JSON: a number, a string, or null under a status.
QString JsonValue(const TSampleRow& r) {
  return r.Value.isEmpty() ? QStringLiteral("null") : r.Numeric ? r.Value : JsonString(r.Value);
}

QString JsonLine(const TSampleTime& t, const TSampleRow& r) {
  const QString value = JsonValue(r);
  return QStringLiteral("{\"time\":%1,\"port\":%2,\"id\":%3,\"fc\":%4,\"address\":%5,"
                        "\"nickname\":%6,\"value\":%7,\"raw\":%8,\"status\":%9}\n")
      .arg(JsonString(t.Iso), JsonString(r.Port), QString::number(r.ID), QString::number(r.FC),
           QString::number(r.Addr), JsonString(r.NickName), value, JsonString(r.Raw),
           JsonString(r.Status));
}

// Tags in key order, as InfluxDB stores them fastest; an empty tag value is not allowed, so an
// empty nickname or port goes without its tag. A row under a status has no value field: a text
// there would clash with the numbers the same field holds in other samples.
QString InfluxLine(const TSampleTime& t, const TSampleRow& r) {
  QString line = InfluxKey(QString::fromUtf16(kMeasurement), true);
  line += QStringLiteral(",address=") + QString::number(r.Addr) + QStringLiteral(",fc=") +
          QString::number(r.FC) + QStringLiteral(",id=") + QString::number(r.ID);
  if (!r.NickName.isEmpty()) line += QStringLiteral(",nickname=") + InfluxKey(r.NickName);
  if (!r.Port.isEmpty()) line += QStringLiteral(",port=") + InfluxKey(r.Port);
  line += u' ';
  if (!r.Value.isEmpty())
    line += QStringLiteral("value=") + (r.Numeric ? r.Value : InfluxString(r.Value)) + u',';
  line += QStringLiteral("raw=") + InfluxString(r.Raw) + QStringLiteral(",status=") +
          InfluxString(r.Status);
  return line + u' ' + QString::number(t.EpochNs) + u'\n';
}

}  // namespace

TSampleTime SampleTime(TDateTime t) {
  const QDateTime local = FromDateTime(t);
  const int offsetMin = local.offsetFromUtc() / 60;
  const int a = offsetMin < 0 ? -offsetMin : offsetMin;
  TSampleTime s;
  s.Iso = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
          QStringLiteral("%1%2:%3")
              .arg(QChar(offsetMin < 0 ? u'-' : u'+'))
              .arg(a / 60, 2, 10, QLatin1Char('0'))
              .arg(a % 60, 2, 10, QLatin1Char('0'));
  s.EpochNs = local.toMSecsSinceEpoch() * 1000000;
  return s;
}

TSampleRow MakeSampleRow(const TViewReg& Reg, const TRowReading& Reading, const TRowValue& Value) {
  TSampleRow r;
  r.Port = Reg.PortName;
  r.ID = Reg.ID;
  r.FC = Reg.FC;
  r.Addr = Reg.Addr;
  r.NickName = Reg.NickName;
  if (Value.ValueInvalid) {
    r.Status = Value.Text;
    return r;
  }
  r.Status = QString::fromUtf16(kSampleOk);
  r.Value = ShownValueText(Value);
  // A record carries the number the row shows; its unit is the row's, not part of the value.
  const QString unit = u' ' + Reg.Unit;
  if (!RuleTextShown(Reg) && HasScaling(Reg) && !Reg.Unit.isEmpty() && r.Value.endsWith(unit))
    r.Value.chop(unit.size());
  r.Numeric = !RuleTextShown(Reg) && NumericFamily(Reg.RegType) && IsPlainNumber(r.Value);
  const int n = RegWidth(Reg.RegType);
  for (int k = 0; k < n; ++k) {
    if (k) r.Raw += u' ';
    r.Raw += Hex4(Reading.Words[size_t(k)]);
  }
  return r;
}

// Made for every message the bridge publishes: appended into one reserved string.
QString SampleJsonObject(const TSampleTime& Time, const TSampleRow& Row) {
  const QString parts[] = {JsonValue(Row), JsonString(Row.Raw), JsonString(Row.Status),
                           JsonString(Time.Iso), JsonString(Row.NickName)};
  static constexpr QLatin1StringView kKeys[] = {
      QLatin1StringView("{\"value\":"), QLatin1StringView(",\"raw\":"),
      QLatin1StringView(",\"status\":"), QLatin1StringView(",\"timestamp\":"),
      QLatin1StringView(",\"nickname\":")};
  qsizetype size = 1;
  for (size_t k = 0; k < std::size(parts); ++k) size += kKeys[k].size() + parts[k].size();
  QString out;
  out.reserve(size);
  for (size_t k = 0; k < std::size(parts); ++k) out.append(kKeys[k]).append(parts[k]);
  return out.append(QLatin1Char('}'));
}

QString JsonText(const QString& Text) { return JsonString(Text); }

QString SampleHeader(TSampleFormat Format) {
  return Format == TSampleFormat::Csv
             ? QStringLiteral("time,port,id,fc,address,nickname,value,raw,status\n")
             : QString();
}

QString SampleLine(TSampleFormat Format, const TSampleTime& Time, const TSampleRow& Row) {
  switch (Format) {
    case TSampleFormat::Csv: return CsvLine(Time, Row);
    case TSampleFormat::Jsonl: return JsonLine(Time, Row);
    case TSampleFormat::Influx: return InfluxLine(Time, Row);
  }
  return {};
}

}  // namespace vx
