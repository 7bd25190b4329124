// Field filters and checks, port list lines, function-code mapping and the device scan.
#include "dialogs_support.h"
#include "ui/dialogs/field_checks.h"
#include "ui/dialogs/form_reg_base.h"
#include "ui/dialogs/port_line.h"

namespace vx {
namespace {

TEST(FieldFilters, KeepOnlyAllowedCharactersOrFallBack) {
  struct Case {
    const char* in;
    bool letters;
    const char* out;
  } cases[] = {
      {"12a3", false, "123"},         {"", false, "1000"},
      {"abc", false, "1000"},         {"٣4", false, "4"},
      {"my-port 1", true, "myport1"}, {"端口", true, "NewSerial"},
      {"AbZ09", true, "AbZ09"},       {"é1", true, "1"},
  };
  for (const Case& c : cases) {
    const QString in = QString::fromUtf8(c.in);
    const QString got = c.letters ? KeepLettersAndDigits(in, QStringLiteral("NewSerial"))
                                  : KeepDigits(in, QStringLiteral("1000"));
    EXPECT_EQ(got, QString::fromUtf8(c.out)) << c.in;
  }
}

TEST(FieldFilters, UnsignedFieldCheck) {
  struct Case {
    const char* in;
    FieldFault fault;
    uint32_t value;
  } cases[] = {
      {"", FieldFault::Empty, 0},           {"0", FieldFault::OutOfRange, 0},
      {"1", FieldFault::None, 1},           {"255", FieldFault::None, 255},
      {"256", FieldFault::OutOfRange, 256}, {"+5", FieldFault::NotNumber, 0},
      {" 5", FieldFault::NotNumber, 0},     {"4294967296", FieldFault::NotNumber, 0},
      {"00012", FieldFault::None, 12},
  };
  for (const Case& c : cases) {
    const FieldCheck r = CheckUnsignedField(QString::fromUtf8(c.in), 1, 255);
    EXPECT_EQ(r.fault, c.fault) << c.in;
    if (c.fault == FieldFault::None || c.fault == FieldFault::OutOfRange) {
      EXPECT_EQ(r.value, c.value) << c.in;
    }
  }
}

TEST(PortLine, ColumnsOfTheListLine) {
  struct Case {
    PortSummary p;
    const char* line;
  } cases[] = {
      {{"NewSerial", "ttyUSB0", 9600, 8, 0, 1, mtRTU, true},
       "NewSerial  ttyUSB0  9600    8N1  RTU   Master Run "},
      {{"a", "", 115200, 7, 2, 2, mtASCII, false},
       "a          empty    115200  7E2  ASCII Master Stop"},
      {{"LongRemark1", "pts/12", 4800, 8, 1, 1, mtRTU, false},
       "LongRemark1 pts/12   4800    8O1  RTU   Master Stop"},
  };
  for (const Case& c : cases) EXPECT_EQ(PortListLine(c.p), QString::fromUtf8(c.line));
  EXPECT_EQ(PortEntryText(QStringLiteral("ttyUSB0"), QStringLiteral("NewSerial")),
            QStringLiteral("ttyUSB0    NewSerial       "));
}

TEST(FunctionCodes, IndexAndCodeMapping) {
  const std::pair<int, uint8_t> toCode[] = {{-1, 0}, {0, 1},  {1, 2}, {2, 3},
                                            {3, 4},  {4, 20}, {5, 0}};
  for (auto [idx, code] : toCode) EXPECT_EQ(FCidxToint(idx), code) << idx;
  const std::pair<uint8_t, int> toIdx[] = {{1, 0},  {2, 1}, {3, 2}, {4, 3},
                                           {20, 4}, {5, 0}, {21, 0}};
  for (auto [code, idx] : toIdx) EXPECT_EQ(FCintToidx(code), idx) << int(code);
}

TEST(DeviceScan, OrderRangesWriteAccessAndSerialOpen) {
  test::SeamGuard guard;
  test::FakeDevTree dev;
  for (const char* n : {"ttyS0", "ttyS3", "ttyS4", "ttyUSB15", "ttyUSB16", "ttyUSB0", "ttyACM2",
                        "pts/3", "pts/0", "cua1", "cuaU0", "rfcomm7", "ttyUSB010", "ttyAMA0"})
    dev.Add(QString::fromLatin1(n));
  dev.Add(QStringLiteral("ttyUSB1"), /*writable=*/false);
  dev.AddUnopenable(QStringLiteral("ttyS1"));    // exists, writable, will not open
  dev.AddUnopenable(QStringLiteral("ttyACM0"));  // only ttyS needs to open
  EXPECT_EQ(ScanSerialDevices(),
            QStringList({"ttyACM0", "ttyACM2", "ttyUSB0", "ttyUSB15", "rfcomm7", "cuaU0", "cua1",
                         "pts/0", "pts/3", "ttyS0", "ttyS3"}));
  EXPECT_TRUE(DeviceWritable(QStringLiteral("ttyUSB0")));
  EXPECT_FALSE(DeviceWritable(QStringLiteral("ttyUSB1")));
  EXPECT_FALSE(DeviceWritable(QStringLiteral("ttyUSB9")));
}

TEST(DeviceScan, EmptyTreeOffersNothing) {
  test::SeamGuard guard;
  test::FakeDevTree dev;
  EXPECT_TRUE(ScanSerialDevices().isEmpty());
}

}  // namespace
}  // namespace vx
