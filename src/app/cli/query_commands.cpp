// ident, diag, mask-write, rw and raw: parse, build the request from the function-code table's
// layout, send it through an engine of their own, decode and print the answer.
#include "app/cli/query_commands.h"

#include <QMap>
#include <functional>
#include <optional>
#include <vector>

#include "app/cli/line_session.h"
#include "engine/frame_codec.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "engine/reply_decoders.h"
#include "model/row_text.h"

namespace vx {
namespace {

// ---- Parsing -----------------------------------------------------------------------------------

// A command's own options: each takes a value and checks it (false with the reason in `error`).
using OptionHandler = std::function<bool(const QString& value, QString& error)>;

// What Parse needs to know of a command: its name for messages, its usage text, whether --data
// belongs to the line options as data bits, whether positional VALUES follow the device, and its
// own valued options keyed by their exact spelling.
struct CommandShape {
  const char* name;
  const char* usage;  // the lines before the line options
  bool dataBits;      // --data names the data bits (not the command's own bytes)
  bool values;        // takes VALUES after the device
  QMap<QString, OptionHandler> options;
};

QString Usage(const CommandShape& c) {
  // The command's own lines come first, then the line options' help, which changes with dataBits,
  // then the exit statuses these commands share.
  return QString::fromLatin1(c.usage) + LineOptionsHelp(c.dataBits) +
         QStringLiteral(
             "  exit status: 0 the slave answered (the frames and what the answer says are\n"
             "               printed), 1 an exception reply or no answer (its text, as the list\n"
             "               shows it), 2 a bad argument (the reason)\n");
}

// Parses args into `line` and the command's options and values; 0 to go on, else the exit status
// (the help printed: 0; a bad argument: 2).
int Parse(const CommandShape& c, const QStringList& args, LineOptions& line, QStringList& values) {
  // --help or -h anywhere, even after --, wins over every other argument. It returns -1 rather
  // than 0 because the callers go on only on 0; each maps a negative status to exit 0.
  if (args.contains("--help") || args.contains("-h")) {
    std::fputs(Usage(c).toUtf8().constData(), stdout);
    return -1;
  }
  QString error;
  // Every refusal prints the reason with the command's name and then the usage, both to standard
  // error, and ends the parse with status 2.
  const auto fail = [&](const QString& why) {
    CliPrint(stderr, QStringLiteral("veltrapax-cli %1: %2").arg(c.name, why));
    std::fputs(Usage(c).toUtf8().constData(), stderr);
    return 2;
  };
  // After --, every argument is positional, so a value beginning with '-' reaches the device or
  // the values without being read as an option.
  bool positionalOnly = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!positionalOnly && a == QLatin1String("--")) {
      positionalOnly = true;
      continue;
    }
    if (!positionalOnly) {
      // A negative result is a refusal with its reason already in error. A positive one means the
      // line options claimed the argument.
      const int taken = TakeLineOption(args, i, line, error, c.dataBits);
      if (taken < 0) return fail(error);
      if (taken > 0) continue;
      // In a command taking VALUES, a negative number from -32768 to -1 is a register value and
      // not an option, so rw accepts "-5" before as well as after --.
      if (a.startsWith(QLatin1Char('-')) && !(c.values && CliNumber(a, -32768, -1))) {
        const auto handler = c.options.find(a);
        if (handler == c.options.end()) return fail("unknown option " + a);
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        // The handler gets the next argument and i moves past it, so in the refusal message
        // args[i] is that value.
        if (!(*handler)(args[++i], error))
          return fail(a + " takes " + error + ", not \"" + args[i] + "\"");
        continue;
      }
    }
    // Positional arguments go to TakeDevice first. Only those it does not take become VALUES, and
    // only for a command that takes them.
    if (TakeDevice(a, line)) {
      if (line.device.isEmpty()) return fail("no device given");
    } else if (c.values) {
      values << a;
    } else {
      return fail("unexpected argument \"" + a + "\"");
    }
  }
  // CheckDevice reports a problem by returning true, with the reason in error. A negative line.id
  // counts as no --id given.
  if (CheckDevice(line, error)) return fail(error);
  if (line.id < 0) return fail("--id is required");
  return 0;
}

// A handler storing a number within lo..hi; `what` names the range in a refusal.
OptionHandler NumberInto(std::optional<int>& into, int lo, int hi, const char* what) {
  // The lambda keeps a reference to `into`, so the optional must outlive the handler. The *Main
  // locals do, since Parse runs inside them. On refusal `into` keeps its old value.
  return [&into, lo, hi, what](const QString& v, QString& error) {
    const auto n = CliNumber(v, lo, hi);
    if (!n)
      error = QString::fromLatin1(what);
    else
      into = int(*n);
    return bool(n);
  };
}

// The result of ParseHexBytes is stored whether or not it parsed, and an empty optional is the
// refusal; odd digit counts and non-hex characters are refused this way.
OptionHandler HexInto(std::optional<QByteArray>& into) {
  return [&into](const QString& v, QString& error) {
    into = ParseHexBytes(v);
    if (!into) error = "hex digits in pairs, such as 0A1B";
    return bool(into);
  };
}

// ---- Asking ------------------------------------------------------------------------------------

// The request of `fc` laid out from `fields`, queued on the engine.
std::function<bool(TMBm&)> Request(uint8_t id, uint8_t fc, const RequestFields& fields) {
  // The buffer holds the slave ID, the largest PDU and 16 spare bytes. BuildRequest lays the
  // request out from the table with the ID and function code in the first two bytes.
  uint8_t bin[1 + kMaxPduSize + 16];
  const int n = BuildRequest(bin, id, fc, fields);
  // Only the bytes after the ID and function code are kept. They are copied into a QByteArray so
  // the returned lambda owns them after bin goes out of scope.
  const QByteArray data =
      n >= 2 ? QByteArray(reinterpret_cast<const char*>(bin) + 2, n - 2) : QByteArray();
  // When fewer than 2 bytes were built, the lambda returns true without calling Transact.
  return [id, fc, data, n](TMBm& m) {
    return n < 2 ||
           m.Transact(id, fc, {reinterpret_cast<const uint8_t*>(data.data()), size_t(data.size())});
  };
}

// A view of b's bytes without a copy; it stays valid only while b lives and is not changed.
std::span<const uint8_t> Bytes(const QByteArray& b) {
  return {reinterpret_cast<const uint8_t*>(b.data()), size_t(b.size())};
}

// Byte 0 is the slave ID and byte 1 the function code, whose high bit marks an exception reply.
// The reply needs at least 2 bytes.
bool IsException(const QByteArray& reply) { return uint8_t(reply[1]) & 0x80; }

// Prints the traffic and what went wrong; the exit status 1, or 0 when the answer is normal.
int Failure(LineSession& s, const std::optional<QByteArray>& reply) {
  s.PrintTraffic();
  // No answer prints the timeout's status text, the same text the list shows.
  if (!reply) {
    CliPrint(stdout, StatusText(stTimeOut));
    return 1;
  }
  if (IsException(*reply)) {
    // The exception code in byte 2 is added to stOk. For example, exception 2 prints the status
    // text of stOk + 2.
    CliPrint(stdout, StatusText(stOk + uint8_t(reply->at(2))));
    return 1;
  }
  return 0;
}

// Opens the line, asks once, and hands a normal answer to `show` (which returns the exit status).
int AskOnce(const LineOptions& line, const std::function<bool(TMBm&)>& queue,
            const std::function<int(const QByteArray&)>& show) {
  // Open returns nonzero, the exit status, when the line cannot be opened.
  LineSession session(line);
  if (const int status = session.Open()) return status;
  bool refused = false;
  const std::optional<QByteArray> reply = session.Ask(queue, refused);
  // A request the session cannot put into one frame of the line's framing counts as a bad
  // argument, so it exits 2 and not 1.
  if (refused) {
    CliPrint(stderr, QStringLiteral("veltrapax-cli: the request does not fit one frame of this "
                                    "framing"));
    return 2;
  }
  // Failure prints the traffic in every case and returns 0 only for a normal answer, so show runs
  // after the frames are printed.
  if (const int status = Failure(session, reply)) return status;
  return show(*reply);
}

// For a normal answer whose content the decoder rejects; it exits 1, as no answer does.
int Malformed() {
  CliPrint(stdout, QStringLiteral("the answer does not say what its function code promises"));
  return 1;
}

// Printable text of bytes: anything outside printable ASCII as '.'.
QString PrintableText(const std::vector<uint8_t>& bytes) {
  QString text;
  // Each byte becomes one character, so the bytes 41 00 42 give "A.B".
  for (uint8_t b : bytes) text += (b >= 0x20 && b < 0x7F) ? QChar(b) : QLatin1Char('.');
  return text;
}

}  // namespace

// ---- ident
// ---------------------------------------------------------------------------------------

int IdentMain(const QStringList& args) {
  std::optional<int> object;
  QString category = "extended";
  CommandShape shape{
      "ident",
      "usage: veltrapax-cli ident DEVICE --id N [--category basic|regular|extended]\n"
      "         [--object ID] [line options]\n"
      "  Reads the identity of slave N with function 43 / MEI type 14 (Read Device\n"
      "  Identification), continuing while the slave says more follows, and prints each object as\n"
      "  \"name: value\". A slave that does not identify itself so is asked with function 17\n"
      "  (Report Server ID). A category the slave refuses is asked again one lower.\n"
      "  --category C         basic, regular or extended (default extended)\n"
      "  --object ID          that object alone (individual access), 0-255\n",
      true,
      false,
      {}};
  // The handler writes into `category` by reference, and the checked value replaces the default
  // "extended".
  shape.options["--category"] = [&](const QString& v, QString& error) {
    if (v != "basic" && v != "regular" && v != "extended") {
      error = "basic, regular or extended";
      return false;
    }
    category = v;
    return true;
  };
  shape.options["--object"] = NumberInto(object, 0, 255, "an object ID from 0 to 255");
  LineOptions line;
  QStringList values;
  // A negative status, the help printed, exits 0; any other nonzero status is returned unchanged.
  if (const int status = Parse(shape, args, line, values)) return status < 0 ? 0 : status;

  LineSession session(line);
  if (const int status = session.Open()) return status;
  const uint8_t id = uint8_t(line.id);
  // --object overrides --category: individual access asks for that one object only.
  uint8_t code = object                  ? kDeviceIdIndividual
                 : category == "basic"   ? kDeviceIdBasic
                 : category == "regular" ? kDeviceIdRegular
                                         : kDeviceIdExtended;
  std::vector<DeviceIdObject> objects;
  // A category walk starts at object 0; individual access starts at the requested object.
  uint8_t next = object ? uint8_t(*object) : 0;
  std::optional<QByteArray> last;
  // identified: some answer to 43/14 was decoded. complete: the walk reached its end without
  // breaking off.
  bool identified = false, complete = false;
  // Each round continues where the last answer said; object IDs only grow, so 256 rounds end any
  // walk, whatever a slave answers.
  for (int round = 0; round < 256 && !complete; ++round) {
    bool refused = false;
    // Function 43 (0x2B) carries the object to start from in the addr field and the read code in
    // sub; the table's layout places both in the request.
    last = session.Ask(Request(id, 0x2B, {.addr = next, .sub = code}), refused);
    // No answer or a refused request ends the walk. `last` keeps that outcome for the report
    // below.
    if (!last || refused) break;
    if (IsException(*last)) {
      // A category the slave does not have: the one below it.
      const uint8_t e = uint8_t(last->at(2));
      // A category is lowered only before anything was decoded and only for exception 2 or 3. The
      // read code drops by one and the walk restarts at object 0. Basic is never lowered, so at
      // most two retries happen, each using one round.
      if (!identified && (e == 2 || e == 3) &&
          (code == kDeviceIdRegular || code == kDeviceIdExtended)) {
        --code;
        next = 0;
        continue;
      }
      break;
    }
    const std::optional<DeviceIdentification> d = DecodeDeviceIdentification(Bytes(*last));
    // A normal answer that cannot be decoded ends the walk. The objects gathered so far are still
    // printed.
    if (!d) break;
    objects.insert(objects.end(), d->objects.begin(), d->objects.end());
    identified = true;
    // Individual access is finished after one answer, whatever moreFollows says.
    complete = !d->moreFollows || code == kDeviceIdIndividual;
    if (!complete && d->nextObjectId <= next) break;  // a slave that would go round in circles
    next = d->nextObjectId;
  }
  // Whatever part of the identity was read is printed even when the walk broke off; only a
  // complete walk exits 0.
  if (identified) {
    session.PrintTraffic();
    for (const DeviceIdObject& o : objects)
      CliPrint(stdout, QString::fromStdString(DeviceIdObjectName(o.id)) + ": " +
                           QString::fromUtf8(o.value.data(), qsizetype(o.value.size())));
    if (complete) return 0;
    // Part of the identity: the rest was refused, not answered or not readable.
    if (const int status = Failure(session, last)) return status;
    // When Failure returns 0, `last` was a normal answer that stopped the walk, either undecodable
    // or going backwards, so it is reported as malformed.
    return Malformed();
  }
  bool refused = false;
  // Function 17 (0x11) is tried only when no answer to 43/14 was decoded. It has no fields, and
  // its exception or silence goes through Failure.
  const std::optional<QByteArray> report = session.Ask(Request(id, 0x11, {}), refused);
  if (const int status = Failure(session, report)) return status;
  // After Failure returned 0, report holds a normal answer, so dereferencing it is sound.
  const std::optional<std::vector<uint8_t>> serverId = DecodeServerId(Bytes(*report));
  if (!serverId) return Malformed();
  const QByteArray raw(reinterpret_cast<const char*>(serverId->data()),
                       qsizetype(serverId->size()));
  // The server ID is printed twice: as hex, and as text with its unprintable bytes shown as dots.
  CliPrint(stdout, "server ID: " + HexText(raw));
  CliPrint(stdout, "server ID text: " + PrintableText(*serverId));
  return 0;
}

// ---- diag
// ----------------------------------------------------------------------------------------

int DiagMain(const QStringList& args) {
  std::optional<int> sub;
  std::optional<QByteArray> data;
  CommandShape shape{
      "diag",
      "usage: veltrapax-cli diag DEVICE --id N [--sub S] [--data HEX] [line options]\n"
      "  Sends diagnostics (function 8) sub-function S with one data word and prints what comes\n"
      "  back: 0 returns the data (default), 1 restarts the slave's communications (FF00 also\n"
      "  clears its event log), 2 its diagnostic register, 10 clears its counters, 11-18 return\n"
      "  its bus message, bus communication error, bus exception error, server message, no\n"
      "  response, NAK, busy and character overrun counts.\n"
      "  --sub S              the sub-function, 0-65535 (default 0)\n"
      "  --data HEX           the data word as two hex bytes (default 0000)\n",
      false,
      false,
      {}};
  shape.options["--sub"] = NumberInto(sub, 0, 65535, "a sub-function from 0 to 65535");
  shape.options["--data"] = HexInto(data);
  LineOptions line;
  QStringList values;
  if (const int status = Parse(shape, args, line, values)) return status < 0 ? 0 : status;
  // ParseHexBytes already demands pairs, and diagnostics takes exactly one word, so two bytes are
  // required.
  if (data && data->size() != 2) {
    CliPrint(stderr, QStringLiteral("veltrapax-cli diag: --data takes one word, two hex bytes"));
    return 2;
  }
  // The first byte is the high one, so --data 12AB gives the word 0x12AB. Without --data the word
  // is 0.
  const uint16_t word = data ? uint16_t(uint8_t(data->at(0)) << 8 | uint8_t(data->at(1))) : 0;
  // One data word follows the sub-function. Without --sub the sub-function is 0, which returns the
  // data.
  const RequestFields f{.values = {&word, 1}, .sub = uint16_t(sub.value_or(0))};
  return AskOnce(line, Request(uint8_t(line.id), 0x08, f), [](const QByteArray& reply) {
    const std::optional<DiagnosticsReply> d = DecodeDiagnostics(Bytes(reply));
    if (!d) return Malformed();
    // A name whose first character is NUL counts as none, and the sub-function's number is shown
    // instead.
    const QString name = *DiagnosticsSubName(d->sub)
                             ? QString::fromLatin1(DiagnosticsSubName(d->sub))
                             : QStringLiteral("sub-function %1").arg(d->sub);
    // Sub-functions 11 to 18 return counts, printed in decimal. Any other sub-function prints the
    // data word in hex, from reply bytes 4 and 5, after the ID, the function code and the two-byte
    // sub-function.
    const bool counter = d->sub >= 11 && d->sub <= 18;
    CliPrint(stdout, name + ": " + (counter ? QString::number(d->data) : HexText(reply.mid(4, 2))));
    return 0;
  });
}

// ---- mask-write
// ----------------------------------------------------------------------------------

int MaskWriteMain(const QStringList& args) {
  std::optional<int> addr, andMask, orMask;
  CommandShape shape{
      "mask-write",
      "usage: veltrapax-cli mask-write DEVICE --id N --addr A --and M --or M [line options]\n"
      "  Changes holding register A of slave N with function 22 (Mask Write Register): it then\n"
      "  holds (value AND M) OR (OR-mask AND NOT AND-mask); the slave's echo acknowledges it.\n"
      "  --addr A             the register, 0-65535\n"
      "  --and M --or M       the masks, 0-65535 or 0x0000-0xFFFF\n",
      true,
      false,
      {}};
  shape.options["--addr"] = NumberInto(addr, 0, 65535, "an address from 0 to 65535");
  shape.options["--and"] = NumberInto(andMask, 0, 65535, "a mask from 0 to 0xFFFF");
  shape.options["--or"] = NumberInto(orMask, 0, 65535, "a mask from 0 to 0xFFFF");
  LineOptions line;
  QStringList values;
  if (const int status = Parse(shape, args, line, values)) return status < 0 ? 0 : status;
  // None of the three has a default, so a mask left out is a bad argument rather than a silent 0.
  if (!addr || !andMask || !orMask) {
    CliPrint(stderr,
             QStringLiteral("veltrapax-cli mask-write: --addr, --and and --or are required"));
    return 2;
  }
  // The AND mask goes before the OR mask, in that order in the values.
  const uint16_t masks[2] = {uint16_t(*andMask), uint16_t(*orMask)};
  const RequestFields f{.addr = uint32_t(*addr), .values = masks};
  // Beyond the printed traffic, a normal answer needs no output; it exits 0.
  return AskOnce(line, Request(uint8_t(line.id), 0x16, f), [](const QByteArray&) { return 0; });
}

// ---- rw
// ------------------------------------------------------------------------------------------

int ReadWriteMain(const QStringList& args) {
  // The table's row for function 23 bounds --read's quantity and the number of values. The result
  // is dereferenced without a check, so 0x17 must be in the table.
  const FunctionCodeRow& row = *FindFunctionCode(0x17);
  std::optional<int> writeAt;
  // A given quantity is at least 1, so readQty 0 means --read was not given.
  int readAt = 0, readQty = 0;
  CommandShape shape{
      "rw",
      "usage: veltrapax-cli rw DEVICE --id N --read A:Q --write A [line options] -- VALUES...\n"
      "  Writes VALUES to the holding registers from A and then reads Q registers from A, in\n"
      "  one request (function 23, Read/Write Multiple Registers), and prints \"address: value\"\n"
      "  for each register read. VALUES are words: 0-65535, 0x0000-0xFFFF or -32768 to -1.\n"
      "  --read A:Q           the first register read and how many (1-125)\n"
      "  --write A            the first register written (1-121 values)\n",
      true,
      true,
      {}};
  // Exactly one colon is accepted. For example, 100:10 reads registers 100 to 109; "100" or
  // "1:2:3" is refused.
  shape.options["--read"] = [&](const QString& v, QString& error) {
    const QStringList parts = v.split(QLatin1Char(':'));
    const auto a = parts.size() == 2 ? CliNumber(parts[0], 0, 65535) : std::nullopt;
    const auto q = parts.size() == 2 ? CliNumber(parts[1], 1, row.maxRead) : std::nullopt;
    if (!a || !q) {
      error = QStringLiteral("ADDRESS:QUANTITY, quantity 1 to %1").arg(row.maxRead);
      return false;
    }
    readAt = int(*a);
    readQty = int(*q);
    return true;
  };
  shape.options["--write"] = NumberInto(writeAt, 0, 65535, "an address from 0 to 65535");
  LineOptions line;
  QStringList values;
  if (const int status = Parse(shape, args, line, values)) return status < 0 ? 0 : status;
  std::vector<uint16_t> words;
  for (const QString& v : values) {
    // Negative words wrap in two's complement, so -1 is sent as 0xFFFF and -32768 as 0x8000.
    const auto n = CliNumber(v, -32768, 65535);
    if (!n) {
      CliPrint(stderr, "veltrapax-cli rw: \"" + v + "\" is no register value");
      return 2;
    }
    words.push_back(uint16_t(*n));
  }
  if (readQty == 0 || !writeAt || words.empty() || int(words.size()) > row.maxWrite) {
    CliPrint(stderr, QStringLiteral("veltrapax-cli rw: --read, --write and 1 to %1 values are "
                                    "required")
                         .arg(row.maxWrite));
    return 2;
  }
  // addr and quantity describe the read; writeAddr is where the words are written.
  const RequestFields f{.addr = uint32_t(readAt),
                        .quantity = uint16_t(readQty),
                        .values = words,
                        .writeAddr = uint16_t(*writeAt)};
  return AskOnce(line, Request(uint8_t(line.id), 0x17, f), [readAt](const QByteArray& reply) {
    const std::optional<std::vector<uint16_t>> read = DecodeRegisterWords(Bytes(reply));
    if (!read) return Malformed();
    // Each word is printed with its address, counting from the read start, in decimal: with readAt
    // 100, the third word prints as "102: …".
    for (size_t k = 0; k < read->size(); ++k)
      CliPrint(stdout, QStringLiteral("%1: %2").arg(readAt + int(k)).arg((*read)[k]));
    return 0;
  });
}

// ---- raw
// -----------------------------------------------------------------------------------------

int RawMain(const QStringList& args) {
  std::optional<int> fc;
  std::optional<QByteArray> data;
  CommandShape shape{
      "raw",
      "usage: veltrapax-cli raw DEVICE --id N --fc F [--data HEX] [line options]\n"
      "  Sends function F with the data bytes HEX after the function code and prints the PDU of\n"
      "  the slave's answer (function code and data) in hex. The data must be as long as the\n"
      "  function's request takes; the answer is matched as strictly as any other.\n"
      "  --fc F               a function code of the table:\n"
      "                       %1\n"
      "  --data HEX           the request's data, hex digits in pairs (default none)\n",
      false,
      false,
      {}};
  // The usage's %1 is filled with the table's served codes. shape.usage then points into `usage`,
  // which must live as long as shape is used.
  QStringList codes;
  for (const FunctionCodeRow& r : kFunctionCodes)
    if (IsServedFunction(r.code)) codes << QString::number(r.code);
  const QByteArray usage = QString::fromLatin1(shape.usage).arg(codes.join(", ")).toLatin1();
  shape.usage = usage.constData();
  shape.options["--fc"] = [&](const QString& v, QString& error) {
    // Only 1 to 127 are accepted, since a code with the high bit set is an exception reply; the
    // code must also be served.
    const auto n = CliNumber(v, 1, 127);
    if (!n || !IsServedFunction(uint8_t(*n))) {
      error = "a function code of the table";
      return false;
    }
    fc = int(*n);
    return true;
  };
  shape.options["--data"] = HexInto(data);
  LineOptions line;
  QStringList values;
  if (const int status = Parse(shape, args, line, values)) return status < 0 ? 0 : status;
  if (!fc) {
    CliPrint(stderr, QStringLiteral("veltrapax-cli raw: --fc is required"));
    return 2;
  }
  const QByteArray bytes = data.value_or(QByteArray());
  // The request is the ID, the function code and the data. FrameLength under the table's request
  // layout must come to exactly its size, so too few or too many bytes are refused before the line
  // is opened.
  QByteArray request = QByteArray(1, char(line.id)).append(char(*fc)).append(bytes);
  const FunctionCodeRow& row = *FindFunctionCode(uint8_t(*fc));
  if (FrameLength(row.request, Bytes(request)) != request.size()) {
    CliPrint(stderr, QStringLiteral("veltrapax-cli raw: %1 data bytes are no request of function "
                                    "%2 (%3)")
                         .arg(bytes.size())
                         .arg(*fc)
                         .arg(QString::fromLatin1(row.name)));
    return 2;
  }
  // The lambda captures by reference; bytes, line and fc outlive the Ask below, which runs it.
  const auto queue = [&](TMBm& m) {
    return m.Transact(uint8_t(line.id), uint8_t(*fc), Bytes(bytes));
  };
  LineSession session(line);
  if (const int status = session.Open()) return status;
  bool refused = false;
  const std::optional<QByteArray> reply = session.Ask(queue, refused);
  if (refused) {
    CliPrint(stderr, QStringLiteral("veltrapax-cli raw: the request does not fit one frame of "
                                    "this framing"));
    return 2;
  }
  // Any answer, an exception included, is printed as its PDU in hex without the ID byte. Failure
  // then adds the exception or timeout text and gives the exit status.
  session.PrintTraffic();
  if (reply) CliPrint(stdout, HexText(reply->mid(1)));
  return Failure(session, reply);
}

}  // namespace vx
