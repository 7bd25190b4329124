// The write command: parse, check the value as the write dialog of its type would, queue it in an
// engine of its own on the device, and report what the slave answered.
#include "app/cli/write_command.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/cli/line_session.h"
#include "engine/frame_codec.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "engine/port_limits.h"
#include "model/reg_orders.h"
#include "model/row_text.h"
#include "model/write_checks.h"

namespace vx {

namespace {

// Print writes one line of text to the given stream; Number yields an empty optional unless the
// text is a number within the given bounds, as the checks on `!n` below rely on.
constexpr auto Print = CliPrint;
constexpr auto Number = CliNumber;

// The usage text; %1 the functions offered, %2 the line options, %5 the types and the values each
// takes.
const char* const kWriteUsage =
    "usage: veltrapax-cli write DEVICE --id N --addr A [--fc %1] [--type TYPE]\n"
    "         [--byte-order hi|lo] [--reg-order hi|lo|badc|cdab] [--ascii | --tcp | --rtu-over-tcp]\n"
    "         [--baud B] [--parity N|E|O] [--data 7|8] [--stop 1|2] [--timeout MS] [--fast]\n"
    "         [--] VALUE\n"
    "  Writes VALUE to the register or coil at address A of slave N (1-247) on DEVICE, a name\n"
    "  under /dev such as ttyUSB0 or pts/3 (HOST:PORT with --tcp and --rtu-over-tcp, such as\n"
    "  192.168.1.20:502 or [::1]:1502), and waits for the slave's answer. VALUE is checked as\n"
    "  the program's write dialog of TYPE checks it, with the same messages:\n"
    "%5"
    "  --type TYPE          default Dec16, or Coil with --fc 5 or 15\n"
    "  --fc F               5 or 15 for a coil (default 5); 6 or 16 for registers (default 6 for\n"
    "                       one register, 16 for more); 21 writes file records: --addr FILE:RECORD\n"
    "  --byte-order hi|lo   hi: the two bytes of every register exchanged (default lo)\n"
    "  --reg-order ORDER    hi: the most significant register first (default lo); for four-register\n"
    "                       types also badc (the 32-bit halves exchanged, high half first) and cdab\n"
    "                       (the registers inside each 32-bit half exchanged), A the value's most\n"
    "                       significant register, as the byte-order helper names them\n"
    "%2"
    "  exit status: 0 the slave acknowledged (the frame sent and its echo are printed),\n"
    "               1 an exception reply or no answer (its text, as the list shows it),\n"
    "               2 a bad argument or value (the reason)\n";

// What VALUE holds for each way of writing a type, in the order the help lists them; the help
// names every type of the table that the command writes in that way.
struct ValueHelp {
  TWriteDialog write;
  const char* text;
};
// The order here is the order of the help's value lines; a dialog kind that no command-line type
// uses gets no line at all.
const ValueHelp kValueHelp[] = {
    {TWriteDialog::Dec, "unsigned decimal"},
    {TWriteDialog::Int, "signed decimal (put -- before a negative VALUE: -- -5)"},
    {TWriteDialog::Hex, "hexadecimal digits, in pairs"},
    {TWriteDialog::Float, "decimal real"},
    {TWriteDialog::Bcd, "decimal digits, packed four bits each (at most 4 or 8)"},
    {TWriteDialog::Time, "local date-time \"yyyy-MM-dd HH:mm:ss\" or seconds since 1970"},
    {TWriteDialog::Text, "text, as UTF-8 from the first register's high byte, NUL-padded"},
    {TWriteDialog::Bits, "binary digits, bit 0 last (at most 16, 32 or 64 of them)"},
    {TWriteDialog::Coil, "1 or 0 (also true/false, on/off)"},
};

// Builds the help's type lines: for each kind of value it gathers, in table order, the
// command-line names of every type row written with that dialog. The names column is padded to 22
// characters, or two past its own length when longer: an 11-character column is padded to 22, and
// a 25-character one to 27.
QString TypeHelp() {
  QString lines;
  for (const ValueHelp& h : kValueHelp) {
    QStringList names;
    for (const TRegTypeRow& r : kRegTypes)
      if (r.Write == h.write && !r.CliName.empty()) names << RegTypeCliName(r.Type);
    if (names.isEmpty()) continue;
    const QString column = names.join(QLatin1Char(' '));
    lines += QStringLiteral("    ") + column.leftJustified(qMax(22, int(column.size()) + 2)) +
             QString::fromLatin1(h.text) + QLatin1Char('\n');
  }
  return lines;
}


// The have* flags tell an option that was never given from one given with the default's value; fc
// stays 0 until ParseOptions picks it from the type.
struct WriteOptions {
  LineOptions link;
  QString value;
  bool haveValue = false;
  uint32_t addr = 0;
  bool haveAddr = false;
  int fc = 0;  // 0: chosen by the type
  TRegType type = rtDec16;
  bool haveType = false;
  TByteOrder byteOrder = otLoByteFirst;
  TRegOrder regOrder = otLoRegFirst;
};

// The register orders by the names the usage gives them: hi and lo as the register-order check box,
// badc and cdab as the byte-order helper names the two orders of four registers it adds.
std::optional<TRegOrder> RegOrderFromCliName(const QString& name) {
  if (name == QLatin1String("lo")) return otLoRegFirst;
  if (name == QLatin1String("hi")) return otHiRegFirst;
  if (name == QLatin1String("badc")) return otPairsSwapped;
  if (name == QLatin1String("cdab")) return otWordsSwapped;
  return std::nullopt;
}

// How each function this command offers is queued on the engine, in the order the usage lists
// them. What a function is (a write, its table, its limit, its address layout) is its row in the
// function-code table.
struct Writer {
  uint8_t fc;
  bool (*queue)(TMBm& m, uint8_t id, uint32_t addr, uint16_t n, const TWords& w);
};
// Functions 6, 5 and 15 ignore the count: 5 and 15 both send one coil, on when the first word is
// nonzero. Functions 16 and 21 pass the type's register width as the count.
constexpr Writer kWriters[] = {
    {6, [](TMBm& m, uint8_t id, uint32_t addr, uint16_t, const TWords& w) {
       return m.WriteRegister(id, addr, 1, w.data());
     }},
    {16, [](TMBm& m, uint8_t id, uint32_t addr, uint16_t n, const TWords& w) {
       return m.WriteRegisters(id, addr, n, w.data(), true);
     }},
    {5, [](TMBm& m, uint8_t id, uint32_t addr, uint16_t, const TWords& w) {
       const uint8_t coil = w[0] != 0;
       return m.WriteCoil(id, addr, 1, &coil);
     }},
    {15, [](TMBm& m, uint8_t id, uint32_t addr, uint16_t, const TWords& w) {
       const uint8_t coil = w[0] != 0;
       return m.WriteCoils(id, addr, 1, &coil, true);
     }},
    {21, [](TMBm& m, uint8_t id, uint32_t addr, uint16_t n, const TWords& w) {
       return m.WriteFileRecord(id, addr, n, w.data(), true);
     }},
};
// Checked at compile time, so adding a row with a code the function-code table does not mark as a
// write stops the build.
constexpr bool AllWrites() {
  for (const Writer& w : kWriters)
    if (!IsWriteFunction(w.fc)) return false;
  return true;
}
static_assert(AllWrites(), "the command writes only with write functions of the table");

// Null for any code not in kWriters; ParseOptions accepts --fc only when this finds a row, which
// Queue depends on.
const Writer* FindWriter(qlonglong fc) {
  for (const Writer& w : kWriters)
    if (w.fc == fc) return &w;
  return nullptr;
}

// "6|16|5|15|21" for the usage; "5, 6, 15, 16 or 21" for a refused --fc.
QString WriterList(bool sorted) {
  QList<int> codes;
  for (const Writer& w : kWriters) codes << w.fc;
  if (sorted) std::sort(codes.begin(), codes.end());
  QStringList parts;
  for (int c : codes) parts << QString::number(c);
  if (!sorted) return parts.join(QLatin1Char('|'));
  const QString last = parts.takeLast();
  return parts.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// False on success.
bool ParseOptions(const QStringList& args, WriteOptions& o, QString& error) {
  const auto fail = [&error](const QString& why) {
    error = why;
    return true;
  };
  QString addrText;
  bool positionalOnly = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Only the first "--" switches to positional mode; after it, even "--" or "-5" is taken as a
    // device or a value.
    if (!positionalOnly && a == QLatin1String("--")) {
      positionalOnly = true;
      continue;
    }
    if (!positionalOnly) {
      // A negative count means the line option was malformed and error is already set; a positive
      // count means a line option was consumed.
      const int taken = TakeLineOption(args, i, o.link, error);
      if (taken < 0) return true;
      if (taken > 0) continue;
    }
    // Before "--", any other argument that starts with '-' must be one of these valued options,
    // which is why a negative VALUE needs "--" in front of it.
    if (!positionalOnly && a.startsWith(QLatin1Char('-'))) {
      static const QStringList kValued = {"--addr", "--fc", "--type", "--byte-order",
                                          "--reg-order"};
      if (!kValued.contains(a)) return fail("unknown option " + a);
      if (i + 1 >= args.size()) return fail(a + " needs a value");
      const QString v = args[++i];
      const auto bad = [&](const char* what) { return fail(a + " takes " + what + ", not \"" + v + "\""); };
      if (a == "--addr") {
        addrText = v;
      } else if (a == "--fc") {
        const auto n = Number(v, 0, 255);
        if (!n || !FindWriter(*n)) return bad(qPrintable(WriterList(true)));
        o.fc = int(*n);
      } else if (a == "--type") {
        if (!RegTypeFromCliName(v, o.type)) return bad("a type such as Dec16, Int32, Hex64, Float32, Bin16 or Coil");
        o.haveType = true;
      } else if (a == "--byte-order") {
        if (v != "hi" && v != "lo") return bad("hi or lo");
        o.byteOrder = v == "hi" ? otHiByteFirst : otLoByteFirst;
      } else if (a == "--reg-order") {
        const auto order = RegOrderFromCliName(v);
        if (!order) return bad("hi, lo, badc or cdab");
        o.regOrder = *order;
      }
      continue;
    }
    // TakeDevice claims the argument when it names the device; any other positional argument is
    // the value, and a second one is refused.
    if (TakeDevice(a, o.link)) {
      if (o.link.device.isEmpty()) return fail("no device given");
    } else if (!o.haveValue) {
      o.value = a;
      o.haveValue = true;
    } else {
      return fail("one value only, got \"" + o.value + "\" and \"" + a + "\"");
    }
  }
  if (CheckDevice(o.link, error)) return true;
  if (!o.haveValue) return fail("no value given");
  if (o.link.id < 0) return fail("--id is required");
  if (addrText.isEmpty()) return fail("--addr is required");

  // fc is nonzero here only when FindWriter accepted it, so it has a row in the function-code
  // table.
  const bool coilFc = o.fc != 0 && FindFunctionCode(uint8_t(o.fc))->table == FcTable::kCoils;
  // With --fc 5 or 15 and no --type, the type becomes Coil; an explicit non-coil type with those
  // codes is refused just below.
  if (!o.haveType && coilFc) o.type = rtBoolean;
  if (WriteDialogOf(o.type) == TWriteDialog::None) return fail("user types cannot be written");
  const bool coil = IsCoilType(o.type);
  if (coil && o.fc != 0 && !coilFc) return fail("a coil is written with --fc 5 or 15");
  if (!coil && coilFc) return fail("--fc 5 and 15 write coils: use --type Coil");
  const int width = RegWidth(o.type);
  // The badc and cdab orders rearrange 32-bit halves, so they need a type ordered as four
  // registers; for Float32 they are refused.
  if ((o.regOrder == otPairsSwapped || o.regOrder == otWordsSwapped) && RegOrderCount(o.type) < 4)
    return fail("--reg-order badc and cdab apply to four-register types such as Dec64 or Float64");
  // Default function: 5 for a coil, 6 for a one-register type, 16 otherwise; Float32, two
  // registers wide, gets 16.
  if (o.fc == 0) o.fc = coil ? 5 : (width == 1 ? 6 : 16);
  const FunctionCodeRow& row = *FindFunctionCode(uint8_t(o.fc));
  // An explicit --fc 6 with a two-register type such as Int32 is refused here, since function 6
  // writes at most one register.
  if (width > row.maxWrite)
    return fail(QStringLiteral("--fc %1 writes one register; use --fc 16 for this type").arg(o.fc));

  if (row.layout == FcLayout::kFileRecord) {
    const QStringList parts = addrText.split(QLatin1Char(':'));
    const auto file = parts.size() == 2 ? Number(parts[0], 0, 65535) : std::nullopt;
    const auto record = parts.size() == 2 ? Number(parts[1], 0, 65535) : std::nullopt;
    if (!file || !record)
      return fail(QStringLiteral("--addr takes FILE:RECORD with --fc %1, not \"%2\"")
                      .arg(o.fc)
                      .arg(addrText));
    // The file number goes in the high 16 bits and the record in the low: "3:10" gives 0x0003000A.
    o.addr = uint32_t(*file) << 16 | uint32_t(*record);
  } else {
    const auto n = Number(addrText, 0, 65535);
    if (!n) return fail("--addr takes an address from 0 to 65535, not \"" + addrText + "\"");
    o.addr = uint32_t(*n);
  }
  return false;
}

// The value's words, least significant first, before the orders. False with a message when the
// text is not a value of the type.
bool ValueWords(const WriteOptions& o, TWords& words, QString& message) {
  const TWriteCheck c = CheckWriteValue(o.type, o.value);
  if (!c.Valid) {
    message = c.Message;
    return false;
  }
  words = c.Words;
  return true;
}

// The count passed is the type's register width, and the slave id is narrowed to eight bits.
bool Queue(TMBm& m, const WriteOptions& o, const TWords& w) {
  return FindWriter(o.fc)->queue(m, uint8_t(o.link.id), o.addr, uint16_t(RegWidth(o.type)), w);
}

}  // namespace

QString WriteUsage() {
  return QString::fromLatin1(kWriteUsage)
      .arg(WriterList(false))
      .arg(LineOptionsHelp())
      .arg(TypeHelp());
}

int WriteMain(const QStringList& args) {
  // Help is looked for anywhere in args, even after "--", and wins over every other argument.
  if (args.contains("--help") || args.contains("-h")) {
    std::fputs(WriteUsage().toUtf8().constData(), stdout);
    return 0;
  }
  WriteOptions o;
  QString error;
  if (ParseOptions(args, o, error)) {
    Print(stderr, "veltrapax-cli write: " + error);
    std::fputs(WriteUsage().toUtf8().constData(), stderr);
    return 2;
  }
  TWords words{};
  if (!ValueWords(o, words, error)) {
    Print(stderr, error);
    return 2;
  }
  // Byte and register orders apply only to register words; a coil's single word is sent as
  // CheckWriteValue produced it.
  if (!IsCoilType(o.type)) words = ApplyOrders(words, o.byteOrder, o.regOrder, o.type);

  LineSession session(o.link);
  // A nonzero status from Open is already the command's exit status and is returned unchanged.
  if (const int status = session.Open()) return status;
  bool refused = false;
  const std::optional<QByteArray> reply =
      session.Ask([&](TMBm& m) { return Queue(m, o, words); }, refused);
  // refused means the engine did not take the request, so nothing was sent: exit 2 with no traffic
  // printed.
  if (refused) {
    Print(stderr, QStringLiteral("veltrapax-cli write: the write does not fit the address range"));
    return 2;
  }
  // The traffic is printed whether the slave answered or not, so a timeout still shows the frame
  // that was sent.
  session.PrintTraffic();
  if (!reply) {
    Print(stdout, StatusText(stTimeOut));
    return 1;
  }
  // Byte 1 of a Modbus reply is the function code; with its high bit set, byte 2 is the exception
  // code, shown as the status at that offset from stOk. Exception code 2 prints the text of stOk +
  // 2.
  if (uint8_t(reply->at(1)) & 0x80) {
    Print(stdout, StatusText(stOk + uint8_t(reply->at(2))));
    return 1;
  }
  return 0;
}

}  // namespace vx
