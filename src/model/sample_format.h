// Polled values as records for other programs: one record per row per sample (time, port, slave,
// function, address, nickname, value, raw words, status) and its line in CSV, JSON Lines or the
// InfluxDB line protocol. Pure: the command-line poller, and any recording, read the rows and hand
// the values in.
#pragma once

#include <QString>
#include <cstdint>

#include "base/clock.h"
#include "model/row_text.h"
#include "model/view_reg.h"

namespace vx {

enum class TSampleFormat { Csv, Jsonl, Influx };

// The time of one sample, worked out once for all its rows: converting to local time asks the
// time zone, which no row should do on its own.
struct TSampleTime {
  QString Iso;         // ISO 8601 local time with milliseconds and offset: 2026-01-01T08:00:00.250+01:00
  qint64 EpochNs = 0;  // nanoseconds since 1970-01-01 UTC
};
TSampleTime SampleTime(TDateTime t);

// One row at one sample.
struct TSampleRow {
  QString Port;
  uint8_t ID = 0;
  uint8_t FC = 0;
  uint32_t Addr = 0;  // as the file holds it (function 20: file * 65536 + record)
  QString NickName;
  QString Value;         // as the row shows it (scaled), without marks, padding or unit; empty
                         // under a status
  bool Numeric = false;  // Value is a decimal, signed, coil or real number in JSON's number form
  QString Raw;           // the raw words in hex as the line carried them, register at Addr first,
                         // blank-separated; empty under a status
  QString Status;        // kSampleOk or the text the row shows instead of a value
};

// The status of a row that shows a value.
inline constexpr char16_t kSampleOk[] = u"ok";

// The record of a row from what the list would show of it: its reading and the value made of it.
TSampleRow MakeSampleRow(const TViewReg& Reg, const TRowReading& Reading, const TRowValue& Value);

// The line before the first record (CSV's header), "" when the format has none; with its '\n'.
QString SampleHeader(TSampleFormat Format);

// One record as one line with its '\n'. Text fields keep their characters (Chinese included);
// what the format cannot carry raw is escaped its way, and any other character a terminal acts on
// is written out as \xHH, so a record stays one line (CSV keeps a line feed inside quotes).
QString SampleLine(TSampleFormat Format, const TSampleTime& Time, const TSampleRow& Row);

// One record as a JSON object on its own, no line feed, for a message that carries one row (the
// MQTT bridge): value (a number when numeric, else a string, null under a status), raw, status,
// timestamp (as Time.Iso) and nickname.
QString SampleJsonObject(const TSampleTime& Time, const TSampleRow& Row);

// A text as a JSON string, quotes included, escaped as every record escapes it.
QString JsonText(const QString& Text);

}  // namespace vx
