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

// Past the fixed list: the terminals the kernel lists with a device behind them, a ttyS one only
// when its driver found a UART there, then udev's stable by-id names.
TEST(DeviceScan, KernelTerminalsAndStableNamesFollowTheFixedList) {
  test::FakeDevTree dev;
  dev.Add("ttyUSB0");
  dev.Add("ttyS0");
  dev.AddSysTty("ttyUSB0", true);  // in the fixed list: listed there, once
  dev.AddSysTty("ttyS0", true, "4\n");
  struct Node {
    const char* name;
    bool node;         // dev/NAME exists and is writable
    bool device;       // sys entry has a device behind it
    const char* type;  // the driver's "type", when it has one
  } nodes[] = {
      {"ttyAMA10", true, true, nullptr},  // numbers compare as numbers
      {"ttyAMA2", true, true, nullptr},
      {"ttyAMA3", true, false, nullptr},  // no device behind it
      {"ttyAMA4", false, true, nullptr},  // no node in dev
      {"ttySC0", true, true, nullptr},
      {"ttyS4", true, true, "4\n"},    // a 16550A answered
      {"ttyS5", true, true, "0\n"},    // PORT_UNKNOWN: a reserved slot, no UART
      {"ttyS6", true, true, nullptr},  // no type reported: no port assumed
      {"ttyS1", true, true, "4\n"},    // a fixed name that does not open stays out
      {"ttyXRUSB0", true, true, nullptr},
      {"ttyUSB16", true, true, nullptr},  // past the fixed range of its family
      {"tty3", true, false, nullptr},     // a virtual console
      {"console", true, false, nullptr},
  };
  for (const Node& n : nodes) {
    if (n.node) {
      if (QString::fromLatin1(n.name) == "ttyS1")
        dev.AddUnopenable(n.name);
      else
        dev.Add(n.name);
    }
    dev.AddSysTty(n.name, n.device, n.type);
  }
  dev.Add("ttyGS0", /*writable=*/false);
  dev.AddSysTty("ttyGS0", true);  // not writable by the user
  dev.AddLink("serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0", "../../ttyUSB0");
  dev.AddLink("serial/by-id/usb-1a86_USB_Serial-if00-port0", "../../ttyUSB7");  // unplugged

  EXPECT_EQ(ScanSerialDevices(),
            QStringList({"ttyUSB0", "ttyS0", "ttyAMA2", "ttyAMA10", "ttyS4", "ttySC0", "ttyUSB16",
                         "ttyXRUSB0", "serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"}));
  EXPECT_TRUE(DeviceWritable("serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0"));
}

TEST(DeviceScan, TypedNamesLoseBlanksAndTheDevFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"ttyAMA0", "ttyAMA0"},
      {" /dev/ttyS4 ", "ttyS4"},
      {"/dev/serial/by-id/usb-x", "serial/by-id/usb-x"},
      {"dev/ttyS4", "dev/ttyS4"},
      {"", ""},
  };
  for (const auto& [typed, name] : cases) EXPECT_EQ(TypedDeviceName(typed), name) << typed;
}

TEST(DeviceScan, EmptyTreeOffersNothing) {
  test::FakeDevTree dev;
  EXPECT_TRUE(ScanSerialDevices().isEmpty());
}

}  // namespace
}  // namespace vx
