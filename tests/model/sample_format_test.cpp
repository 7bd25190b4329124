// Records of polled rows in CSV, JSON Lines and the InfluxDB line protocol: one fixture of rows
// whose texts hold everything a format must escape, and the lines each format makes of it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstring>

#include "model/reg_list.h"
#include "model/sample_format.h"

namespace vx {
namespace {

constexpr TDateTime kNow = 46000.5;

struct FixtureRow {
  const char* port;
  uint8_t fc;
  uint32_t addr;
  const char* nick;
  TRegType type;
  TWords words;
  uint32_t status;
  const char* rule;  // a running rule's display text, or nullptr
};

// A value of each kind (whole number, real, hex, not-a-number real, a rule's text) and a status,
// under names with quotes, commas, blanks, equals signs, backslashes, line feeds, an escape
// sequence and Chinese.
const FixtureRow kFixture[] = {
    {"pts/7", 3, 0, "r", rtDec16, {0x04D2}, stOk, nullptr},
    {"pts/7", 3, 10, "温度, \"outer\" tank", rtFloat32, {0x0000, 0x3FC0}, stOk, nullptr},
    {"pts/7", 4, 5, "line1\nline2", rtHex16, {0xBEEF}, stOk, nullptr},
    {"pts/7", 3, 12, "", rtFloat32, {0x0000, 0x7FC0}, stOk, nullptr},
    {"my plc", 1, 3, "a=b\\", rtBoolean, {0x0001}, stOk, "on, \"hot\""},
    {"my plc", 3, 200, "\x1b[2J", rtDec16, {}, stTimeOut, nullptr},
};

std::vector<TSampleRow> Rows() {
  std::vector<TSampleRow> rows;
  for (const FixtureRow& f : kFixture) {
    TRegList regs;
    AddRegisters(regs, QString::fromUtf8(f.port), 1, f.fc, f.addr, QString::fromUtf8(f.nick), f.type,
                 {}, otLoByteFirst, otLoRegFirst, 1, 1, 1);
    TViewReg& reg = regs[0];
    if (f.rule) reg.Rules = {true, true, {}, {}, QString::fromUtf8(f.rule)};
    TRowReading reading;
    reading.Words = f.words;
    reading.Statuses[0] = f.status;
    reading.Time = kNow;
    rows.push_back(MakeSampleRow(reg, reading, RowValue(reg, reading, kNow)));
  }
  return rows;
}

const TSampleTime kTime{"2026-01-01T08:00:00.250+01:00", 1767250800250000000};

TEST(SampleFormatTest, EveryFormatOverOneFixture) {
  struct Case {
    TSampleFormat format;
    const char* text;
  };
  const Case cases[] = {
      {TSampleFormat::Csv,
       "time,port,id,fc,address,nickname,value,raw,status\n"
       "2026-01-01T08:00:00.250+01:00,pts/7,1,3,0,r,1234,04D2,ok\n"
       "2026-01-01T08:00:00.250+01:00,pts/7,1,3,10,\"温度, \"\"outer\"\" tank\",1.5,0000 3FC0,ok\n"
       "2026-01-01T08:00:00.250+01:00,pts/7,1,4,5,\"line1\nline2\",BEEF,BEEF,ok\n"
       "2026-01-01T08:00:00.250+01:00,pts/7,1,3,12,,Nan,0000 7FC0,ok\n"
       "2026-01-01T08:00:00.250+01:00,my plc,1,1,3,a=b\\,\"on, \"\"hot\"\"\",0001,ok\n"
       "2026-01-01T08:00:00.250+01:00,my plc,1,3,200,\\x1b[2J,,,响应超时\n"},
      {TSampleFormat::Jsonl,
       R"({"time":"2026-01-01T08:00:00.250+01:00","port":"pts/7","id":1,"fc":3,"address":0,"nickname":"r","value":1234,"raw":"04D2","status":"ok"}
{"time":"2026-01-01T08:00:00.250+01:00","port":"pts/7","id":1,"fc":3,"address":10,"nickname":"温度, \"outer\" tank","value":1.5,"raw":"0000 3FC0","status":"ok"}
{"time":"2026-01-01T08:00:00.250+01:00","port":"pts/7","id":1,"fc":4,"address":5,"nickname":"line1\nline2","value":"BEEF","raw":"BEEF","status":"ok"}
{"time":"2026-01-01T08:00:00.250+01:00","port":"pts/7","id":1,"fc":3,"address":12,"nickname":"","value":"Nan","raw":"0000 7FC0","status":"ok"}
{"time":"2026-01-01T08:00:00.250+01:00","port":"my plc","id":1,"fc":1,"address":3,"nickname":"a=b\\","value":"on, \"hot\"","raw":"0001","status":"ok"}
{"time":"2026-01-01T08:00:00.250+01:00","port":"my plc","id":1,"fc":3,"address":200,"nickname":"\u001b[2J","value":null,"raw":"","status":"响应超时"}
)"},
      {TSampleFormat::Influx,
       R"(modbus,address=0,fc=3,id=1,nickname=r,port=pts/7 value=1234,raw="04D2",status="ok" 1767250800250000000
modbus,address=10,fc=3,id=1,nickname=温度\,\ "outer"\ tank,port=pts/7 value=1.5,raw="0000 3FC0",status="ok" 1767250800250000000
modbus,address=5,fc=4,id=1,nickname=line1\x0aline2,port=pts/7 value="BEEF",raw="BEEF",status="ok" 1767250800250000000
modbus,address=12,fc=3,id=1,port=pts/7 value="Nan",raw="0000 7FC0",status="ok" 1767250800250000000
modbus,address=3,fc=1,id=1,nickname=a\=b\\,port=my\ plc value="on, \"hot\"",raw="0001",status="ok" 1767250800250000000
modbus,address=200,fc=3,id=1,nickname=\x1b[2J,port=my\ plc raw="",status="响应超时" 1767250800250000000
)"},
  };
  const std::vector<TSampleRow> rows = Rows();
  for (const Case& c : cases) {
    QString text = SampleHeader(c.format);
    for (const TSampleRow& r : rows) text += SampleLine(c.format, kTime, r);
    EXPECT_EQ(text.toStdString(), c.text) << int(c.format);
  }
}

// A row shown scaled is recorded with the number it shows, as a number, and its raw words; a unit
// is the row's, not part of the value; a rule's text still wins over the scaled value.
TEST(SampleFormatTest, ScaledRowsRecordTheShownNumber) {
  struct Case {
    double scale, offset;
    const char* unit;
    const char* rule;
    const char* line;
  };
  const Case cases[] = {
      {0.1, 0, "°C", nullptr,
       R"({"value":12.3,"raw":"007B","status":"ok","timestamp":"2026-01-01T08:00:00.250+01:00","nickname":"t"})"},
      {1, 0, "kWh", nullptr,
       R"({"value":123,"raw":"007B","status":"ok","timestamp":"2026-01-01T08:00:00.250+01:00","nickname":"t"})"},
      {0.1, 1, "", nullptr,
       R"({"value":13.3,"raw":"007B","status":"ok","timestamp":"2026-01-01T08:00:00.250+01:00","nickname":"t"})"},
      {0.1, 0, "°C", "HOT °C",
       R"({"value":"HOT °C","raw":"007B","status":"ok","timestamp":"2026-01-01T08:00:00.250+01:00","nickname":"t"})"},
  };
  for (const Case& c : cases) {
    TRegList regs;
    AddRegisters(regs, "pts/7", 1, 3, 0, "t", rtDec16, {}, otLoByteFirst, otLoRegFirst, 1, 1, 1);
    TViewReg& reg = regs[0];
    reg.Scale = c.scale;
    reg.Offset = c.offset;
    reg.Unit = QString::fromUtf8(c.unit);
    if (c.rule) reg.Rules = {true, true, {}, {}, QString::fromUtf8(c.rule)};
    TRowReading reading;
    reading.Words = {123};
    reading.Time = kNow;
    const TSampleRow row = MakeSampleRow(reg, reading, RowValue(reg, reading, kNow));
    EXPECT_EQ(SampleJsonObject(kTime, row).toStdString(), c.line);
  }
}

// The text and the number of one sample's time name the same instant, in local time with its
// offset, whatever the machine's zone.
TEST(SampleFormatTest, SampleTimeTextAndNumberAgree) {
  for (TDateTime t : {kNow, kNow + 0.123 / 86400, 46200.75}) {
    const TSampleTime s = SampleTime(t);
    const QDateTime back = QDateTime::fromString(s.Iso, Qt::ISODateWithMs);
    ASSERT_TRUE(back.isValid()) << s.Iso.toStdString();
    EXPECT_EQ(back.toMSecsSinceEpoch() * 1000000, s.EpochNs) << s.Iso.toStdString();
    EXPECT_EQ(back.toMSecsSinceEpoch(), FromDateTime(t).toMSecsSinceEpoch());
    EXPECT_EQ(s.Iso.size(), qsizetype(std::strlen("2026-01-01T08:00:00.250+01:00")));
  }
}

}  // namespace
}  // namespace vx
