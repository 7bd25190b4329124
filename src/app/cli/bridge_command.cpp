// The bridge command: the rows of a configuration file, polled as the window polls them, on an
// MQTT broker; writes from the broker through the rows' own checks and write path.
#include "app/cli/bridge_command.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSysInfo>
#include <QStringDecoder>
#include <QTimer>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

#include "app/cli/mqtt_link.h"
#include "app/cli/mqtt_topic.h"
#include "app/cli/row_watch.h"
#include "app/cli/row_writes.h"
#include "app/cli/line_session.h"
#include "base/terminal_text.h"
#include "base/user_message.h"
#include "config/config_file.h"
#include "model/sample_format.h"
#include "model/write_checks.h"
#include "registry/port_registry.h"
#include "registry/view_lists.h"

namespace vx {

// Printed to standard output for --help or -h, and to standard error after the reason whenever the
// options or the password cannot be taken.
const char* const kBridgeUsage =
    "usage: veltrapax-cli bridge FILE.qcf --mqtt mqtt://HOST[:PORT] [--topic-prefix P]\n"
    "         [--client-id ID] [--qos 0|1] [--retain] [--user U [--password-file F]]\n"
    "         [--tls-ca F] [--allow-writes] [--timeout MS] [--scan-delay MS]\n"
    "  Loads FILE.qcf as a workspace window would, polls its registers and publishes every new\n"
    "  reading of a register to P/PORT/SLAVE/FC/ADDRESS as JSON: value (a number, a text, or null\n"
    "  under a status), raw (the words in hex), status (\"ok\" or the row's text), timestamp\n"
    "  (ISO 8601) and nickname. PORT is the port's name with '/', '+' and '#' made '_' and no\n"
    "  '_' at either end: /dev/ttyUSB0 and ttyUSB0 are dev_ttyUSB0 and ttyUSB0, pts/3 is pts_3.\n"
    "  P/status is \"online\" (retained) while the bridge runs and \"offline\" when it ends or\n"
    "  its connection is lost (the broker's last will). Lost connections are made again with a\n"
    "  growing delay (1 s to 30 s) while polling goes on; meanwhile the latest value of each\n"
    "  register waits and goes out on reconnection (older ones are counted as dropped).\n"
    "  A message on P/PORT/SLAVE/FC/ADDRESS/set holds a value as the register's write dialog\n"
    "  takes it (a coil: 1 or 0; binary types: binary digits, bit 0 last); it is checked as the\n"
    "  dialog checks it, written, and answered on .../result with {\"result\": \"ok\", \"refused\",\n"
    "  \"invalid\", \"exception\" or \"timeout\", \"message\": the reason or the slave's answer}.\n"
    "  Only registers of the file are written, and only with --allow-writes.\n"
    "  --mqtt URL           the broker: mqtt://HOST[:PORT] (port 1883) or mqtts://HOST[:PORT]\n"
    "                       (TLS, port 8883); HOST may be [IPv6]\n"
    "  --topic-prefix P     the first levels of every topic (default veltrapax)\n"
    "  --client-id ID       the MQTT client ID (default veltrapax-HOSTNAME-PID)\n"
    "  --qos 0|1            the quality of service of values and answers (default 0)\n"
    "  --retain             values are retained: a new subscriber gets the last one at once\n"
    "  --user U             the user name; its password comes from --password-file F (its first\n"
    "                       line) or the environment variable VELTRAPAX_MQTT_PASSWORD, never from\n"
    "                       the command line, and is never printed\n"
    "  --tls-ca F           the CA certificates (PEM) to trust; turns TLS on with mqtt:// too\n"
    "                       (default with mqtts://: the system's certificates)\n"
    "  --allow-writes       write the values of set messages (without: every one is refused)\n"
    "  --timeout MS         at start, wait at most MS ms for a register's first answer before\n"
    "                       publishing its status (default 5000)\n"
    "  --scan-delay MS      every port's scan delay instead of the file's (0 or more)\n"
    "  --no-publish         for measuring the bridge's own cost: poll and find the new readings\n"
    "                       as always, but make no message and connect to no broker\n"
    "  ends cleanly on SIGINT or SIGTERM (exit status 0) after publishing \"offline\"; the counts\n"
    "  of readings published and dropped go to standard error.\n"
    "  exit status: 0 ended by a signal, 2 the file could not be loaded, the arguments are wrong\n"
    "               or the MQTT client could not be set up\n";

namespace {

// Filled by ParseOptions; a field keeps its default unless its option appears. url is empty only
// with --no-publish, which ParseOptions checks, so BridgeMain reads it only when publishing; an
// empty clientId means DefaultClientId, and scanDelayMs -1 keeps each port's delay from the file.
struct BridgeOptions {
  QString file;
  std::optional<MqttUrl> url;
  QString prefix = QStringLiteral("veltrapax");
  QString clientId;
  int qos = 0;
  bool retain = false;
  QString user;
  QString passwordFile;
  QString caFile;
  bool allowWrites = false;
  int timeoutMs = 5000;
  int scanDelayMs = -1;
  bool noPublish = false;
};

// Messages can quote option values, file names and the file's own text, so each one goes through
// EscapeForTerminal before it is written; the flush puts each line out at once.
void PrintErr(const QString& s) {
  std::fputs((EscapeForTerminal(s) + '\n').toUtf8().constData(), stderr);
  std::fflush(stderr);
}


// A topic level may not hold a wildcard, and an empty level or a NUL would split or end it.
bool GoodPrefix(const QString& p) {
  // For example "plant/line1" is taken, while "plant/", "/plant" and "a/+/b" are refused; the size
  // limit counts UTF-8 bytes, not characters.
  return !p.isEmpty() && !p.contains(u'+') && !p.contains(u'#') && !p.contains(QChar(0)) &&
         !p.startsWith(u'/') && !p.endsWith(u'/') && p.toUtf8().size() < 512;
}

// False on success. No value of an option is ever echoed back for the password options.
bool ParseOptions(const QStringList& args, BridgeOptions& o, QString& error) {
  // Keeps ParseOptions' convention of true for failure, so each refusal is a single return
  // fail(...).
  const auto fail = [&error](const QString& why) {
    error = why;
    return true;
  };
  // These options take the next argument as their value whatever it looks like, so "--topic-prefix
  // --retain" sets the prefix to "--retain".
  static const QStringList kValued = {"--mqtt",          "--topic-prefix", "--client-id",
                                      "--qos",           "--user",         "--password-file",
                                      "--tls-ca",        "--timeout",      "--scan-delay"};
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Refused at the option itself, before the next argument is looked at, so a password typed
    // after it never reaches the error text.
    if (a == "--password" || a.startsWith("--password=") || a == "--pass" || a == "-P")
      return fail("no password on the command line: use --password-file F or the environment "
                  "variable VELTRAPAX_MQTT_PASSWORD");
    if (kValued.contains(a)) {
      // For example "bridge f.qcf --qos" ends with "--qos needs a value".
      if (i + 1 >= args.size()) return fail(a + " needs a value");
      const QString v = args[++i];
      if (a == "--mqtt") {
        // ParseMqttUrl writes its own reason into error, so this returns true directly instead of
        // going through fail.
        o.url = ParseMqttUrl(v, error);
        if (!o.url) return true;
      } else if (a == "--topic-prefix") {
        if (!GoodPrefix(v))
          return fail("--topic-prefix takes topic levels without '+', '#' or an empty level, not \"" + v + "\"");
        o.prefix = v;
      } else if (a == "--client-id") {
        // MQTT strings carry a two-byte length, so a client ID over 65535 UTF-8 bytes could not be
        // sent.
        if (v.isEmpty() || v.toUtf8().size() > 65535) return fail("--client-id takes a name");
        o.clientId = v;
      } else if (a == "--qos") {
        // Only the exact texts "0" and "1" pass; "00" or " 1" are refused.
        if (v != "0" && v != "1") return fail("--qos takes 0 or 1, not \"" + v + "\"");
        o.qos = v.toInt();
      } else if (a == "--user") {
        o.user = v;
      } else if (a == "--password-file") {
        o.passwordFile = v;
      } else if (a == "--tls-ca") {
        o.caFile = v;
      } else if (a == "--timeout") {
        // ParseMs follows the same true-on-failure convention, with 0 as the lowest value it
        // accepts.
        if (ParseMs(v, 0, o.timeoutMs))
          return fail("--timeout takes milliseconds (0 or more), not \"" + v + "\"");
      } else if (ParseMs(v, 0, o.scanDelayMs)) {
        // Only --scan-delay reaches this branch: it is the one valued option not matched above.
        return fail("--scan-delay takes milliseconds (0 or more), not \"" + v + "\"");
      }
    } else if (a == "--retain") {
      o.retain = true;
    } else if (a == "--allow-writes") {
      o.allowWrites = true;
    } else if (a == "--no-publish") {
      o.noPublish = true;
    } else if (a.startsWith("--")) {
      // Up to an '=' only: what follows might be a password typed where it does not belong.
      return fail("unknown option " + a.left(a.indexOf(u'=')));
    } else if (a.startsWith("-")) {
      // A lone "-" is refused here as well, so a file name beginning with '-' cannot be given.
      return fail(QStringLiteral("unknown option: the bridge takes no one-letter options"));
    } else if (o.file.isEmpty()) {
      // The first argument that is not an option is the file, wherever it stands among the
      // options.
      o.file = a;
    } else {
      return fail("only one file, got \"" + o.file + "\" and \"" + a + "\"");
    }
  }
  // These checks run after the loop, so the order in which options were given does not matter.
  if (o.file.isEmpty()) return fail("no configuration file given");
  if (!o.url && !o.noPublish) return fail("--mqtt is required");
  // --user alone is allowed: its password may then come from the environment.
  if (!o.passwordFile.isEmpty() && o.user.isEmpty()) return fail("--password-file needs --user");
  return false;
}

// The password from its file (the first line) or the environment; null when there is none.
// False on success; the reason never quotes the password.
bool ReadPassword(const BridgeOptions& o, QByteArray& password, QString& error) {
  // Without a user nothing is read, not even the environment variable, and password stays empty.
  if (o.user.isEmpty()) return false;
  if (!o.passwordFile.isEmpty()) {
    QFile f(o.passwordFile);
    if (!f.open(QIODevice::ReadOnly)) {
      error = "the password file " + o.passwordFile + " cannot be read";
      return true;
    }
    // At most 4096 bytes are read and only the first line kept: a file holding "secret\r\nmore"
    // gives "secret". An empty file gives an empty password and still counts as success.
    QByteArray text = f.read(4096);
    const qsizetype eol = text.indexOf('\n');
    if (eol >= 0) text.truncate(eol);
    if (text.endsWith('\r')) text.chop(1);
    password = text;
    return false;
  }
  // Consulted only when no password file was given; an unset variable leaves password empty and is
  // not an error.
  if (const char* env = std::getenv("VELTRAPAX_MQTT_PASSWORD")) password = QByteArray(env);
  return false;
}

// Global because a signal handler can reach nothing else.
volatile std::sig_atomic_t g_interrupted = 0;
// Only sets the flag: the 50 ms wake timer in BridgeMain reads it and ends the event loop outside
// the handler.
void OnSignal(int) { g_interrupted = 1; }

// How often every row is looked at, for statuses that change without an answer (no answer any
// more); rows of a port are looked at after each of its answers besides.
constexpr int kLookAllMs = 100;

// The set messages: which row a topic names, the checks, the write and its answer.
class SetHandler {
 public:
  // Builds rows_ from each row's topic level. Rows "/dev/ttyUSB0" and "dev/ttyUSB0" at the same
  // slave, code and address share the key "dev_ttyUSB0/…", so it maps to -1; a repeated row of the
  // same port keeps the first index.
  SetHandler(TRegList& regs, const BridgeOptions& o, MqttLink& link, RowWrites& writes)
      : regs_(regs), o_(o), link_(link), writes_(writes) {
    for (size_t i = 0; i < regs.size(); ++i) {
      const TViewReg& r = regs[i];
      const QString key = Key(TopicLevel(r.PortName), r.ID, r.FC, r.Addr);
      // Two ports whose names make the same level cannot be told apart: neither is written.
      const auto it = rows_.find(key);
      if (it == rows_.end()) rows_.insert(key, int(i));
      else if (regs[size_t(*it)].PortName != r.PortName) *it = -1;
    }
  }

  // Checks run in a fixed order and each refusal sends exactly one answer. Topics for which
  // ResultTopic gives nothing, topics outside the prefix and topics over kMaxSetTopicBytes get no
  // answer at all.
  void Take(const QString& topic, const QByteArray& payload) {
    const std::optional<QString> resultTopic = ResultTopic(topic);
    // Only topics under the prefix are answered: a broker cannot make the bridge publish elsewhere.
    if (!resultTopic || !topic.startsWith(o_.prefix + u'/') ||
        topic.toUtf8().size() > kMaxSetTopicBytes)
      return;
    // The result topic is captured as bytes by value, so the copy handed to writes_.Start does not
    // depend on Take's locals.
    const auto answer = [this, t = resultTopic->toUtf8()](TWriteResult r, const QString& message) {
      link_.Answer(t, ResultPayload(r, message).toUtf8());
    };
    const std::optional<SetTopic> set = ParseSetTopic(o_.prefix, topic);
    // -2 (the lookup default) means no row and -1 means two ports share the key; neither can be a
    // row index. A topic ParseSetTopic rejects counts as no row.
    const int row = set ? rows_.value(Key(set->port, set->id, set->fc, set->addr), -2) : -2;
    if (row == -2) return answer(TWriteResult::Refused, QStringLiteral("no register of the file at this topic"));
    if (row == -1)
      return answer(TWriteResult::Refused, QStringLiteral("two ports of the file have this topic"));
    // Tested after the lookup, so a topic naming no register still gets that answer when writes
    // are off.
    if (!o_.allowWrites)
      return answer(TWriteResult::Refused,
                    QStringLiteral("writes are off: the bridge runs without --allow-writes"));
    if (payload.size() > kMaxSetPayloadBytes)
      return answer(TWriteResult::Invalid, QStringLiteral("the value is too long"));
    // The decoder is stateless and hasError is read after the single call, so any invalid byte
    // refuses the value; trimming lets " 12\n" read as "12".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(utf8(payload)).trimmed();
    if (utf8.hasError()) return answer(TWriteResult::Invalid, QStringLiteral("the value is not UTF-8 text"));
    const TViewReg& reg = regs_[size_t(row)];
    // On success the check also holds the words to write, which go to Start unchanged.
    const TWriteCheck check = CheckWriteValue(reg.RegType, text);
    if (!check.Valid) return answer(TWriteResult::Invalid, check.Message);
    // Start returns true when it refuses; otherwise the answer callback goes to RowWrites along
    // with the write.
    if (writes_.Start(reg, check.Words, answer))
      answer(TWriteResult::Refused,
             QStringLiteral("the write could not be queued: the port is closed or its write queue is full"));
  }

 private:
  // For example level "pts_3", slave 1, code 3, address 100 give "pts_3/1/3/100". The constructor
  // builds the level with TopicLevel, while Take uses the port level parsed from the topic.
  static QString Key(const QString& level, uint8_t id, uint8_t fc, uint32_t addr) {
    return level + u'/' + QString::number(id) + u'/' + QString::number(fc) + u'/' +
           QString::number(addr);
  }

  TRegList& regs_;
  const BridgeOptions& o_;
  MqttLink& link_;
  RowWrites& writes_;
  QHash<QString, int> rows_;  // key -> row, -1 when two ports share the key
};

// For example host "lab" and process 4242 give "veltrapax-lab-4242".
QString DefaultClientId() {
  return QStringLiteral("veltrapax-%1-%2").arg(QSysInfo::machineHostName()).arg(::getpid());
}

}  // namespace

// Returns 0 after a signal and 2 when the arguments, the password, the file or the MQTT client
// cannot be set up; every return after the list is added goes through cleanUp.
int BridgeMain(const QStringList& args) {
  // Checked before parsing, so --help prints the usage and returns 0 even among wrong options.
  if (args.contains("--help") || args.contains("-h")) {
    std::fputs(kBridgeUsage, stdout);
    return 0;
  }
  BridgeOptions o;
  QString error;
  QByteArray password;
  if (ParseOptions(args, o, error) || ReadPassword(o, password, error)) {
    PrintErr("veltrapax-cli bridge: " + error);
    std::fputs(kBridgeUsage, stderr);
    return 2;
  }

  // There is no window to ask in, so messages go to standard error and yes/no questions are
  // answered No. It is set before loading so that load messages are printed too.
  SetMessageHandler([](const UserMessage& m) {
    PrintErr(m.caption + ": " + m.text);
    return m.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
  });
  TRegList regs;
  // Registered here and removed in cleanUp, which every later return calls.
  AddViewRegList(&regs);
  TFormGeometry form;
  QString why;
  const auto cleanUp = [&] {
    RemoveViewRegList(&regs);
    ClearPorts();
    SetMessageHandler({});
  };
  // A true result is a failure; why may be empty, and then nothing but the exit status reports it.
  if (LoadConfigFile(o.file, regs, form, {INT_MAX, INT_MAX}, &why)) {
    if (!why.isEmpty()) PrintErr(why);
    cleanUp();
    return 2;
  }
  // Only when --scan-delay was given; otherwise each port keeps the delay from the file.
  if (o.scanDelayMs >= 0)
    for (TMBm* m : Ports()) m->SetScanDelay(uint32_t(o.scanDelayMs));

  std::unique_ptr<MqttLink> link;
  if (!o.noPublish) {
    MqttSettings s;
    s.host = o.url->host;
    s.port = o.url->port;
    s.tls = o.url->tls || !o.caFile.isEmpty();
    s.caFile = o.caFile;
    s.clientId = o.clientId.isEmpty() ? DefaultClientId() : o.clientId;
    s.user = o.user;
    s.password = password;
    s.qos = o.qos;
    s.retain = o.retain;
    s.prefix = o.prefix;
    // Subscribed with or without --allow-writes: a set message is answered either way.
    s.subscriptions = {SetFilter(o.prefix)};
    link = std::make_unique<MqttLink>(s);
    // Start returns true on failure; the link is released before cleanUp clears the ports.
    if (link->Start(error)) {
      PrintErr("veltrapax-cli bridge: " + error);
      link.reset();
      cleanUp();
      return 2;
    }
    QObject::connect(link.get(), &MqttLink::connected, [&link] {
      // The dropped count is taken and reported only when it is not zero.
      if (const quint64 dropped = link->TakeDropped())
        PrintErr(QStringLiteral("veltrapax-cli bridge: connected again; %1 older values were "
                                "dropped while disconnected").arg(dropped));
    });
    QObject::connect(link.get(), &MqttLink::disconnected, [] {
      PrintErr(QStringLiteral("veltrapax-cli bridge: the broker connection was lost; trying again"));
    });
  }

  // Values go out as the rows are read: one sample time per look, as the list reads its clock
  // once per pass.
  quint64 readings = 0;
  RowWatch watch(regs);
  // topics[i] belongs to regs[i], the same index the watch hands to its callback.
  std::vector<QByteArray> topics;  // each row's, made once
  for (const TViewReg& r : regs) topics.push_back(RowTopic(o.prefix, r).toUtf8());
  // Counted from here; once it has expired, the watch is told so and rows that never answered can
  // have their status published.
  const QDeadlineTimer waitOver(o.timeoutMs);
  // Reads the clock once per call; the sample time is made only when some reading is published and
  // is shared by every row of that pass. readings grows even under --no-publish.
  const auto look = [&](const TMBm* engine) {
    const TDateTime now = Now();
    std::optional<TSampleTime> time;
    watch.Look(engine, now, waitOver.hasExpired(),
               [&](size_t i, const TRowReading& reading, const TRowValue& value) {
                 ++readings;
                 if (!link) return;
                 if (!time) time = SampleTime(now);
                 const TViewReg& reg = regs[i];
                 link->Publish(topics[i],
                               SampleJsonObject(*time, MakeSampleRow(reg, reading, value)).toUtf8());
               });
  };
  look(nullptr);  // every row registered with its engine, as the window's first paint does

  // A port's rows are looked at right after each of its answers is stored (queued: the engine
  // signals the answer before it stores the values).
  QHash<const TMBm*, bool> posted;
  // The context object m drops the connection together with its engine.
  for (TMBm* m : Ports())
    QObject::connect(m, &TMBm::requestAnswered, m, [&, m] {
      // The posted flag merges answers: three answers that arrive before the queued call runs lead
      // to a single look.
      if (std::exchange(posted[m], true)) return;
      QMetaObject::invokeMethod(m, [&, m] {
        posted[m] = false;
        look(m);
      }, Qt::QueuedConnection);
    });
  QTimer lookAll;
  // Runs every kLookAllMs (100 ms) over all rows, so statuses that change without an answer are
  // still published.
  QObject::connect(&lookAll, &QTimer::timeout, [&] {
    look(nullptr);
    // The log has no reader here; dropping it keeps memory flat however long the bridge runs.
    ProgramLog().Clear();
  });
  lookAll.start(kLookAllMs);

  RowWrites writes;
  std::unique_ptr<SetHandler> sets;
  // Set messages can only arrive through the link, so without one there is no handler.
  if (link) {
    sets = std::make_unique<SetHandler>(regs, o, *link, writes);
    QObject::connect(link.get(), &MqttLink::messageArrived,
                     [&sets](const QString& topic, const QByteArray& payload) {
                       sets->Take(topic, payload);
                     });
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  QTimer wake;
  QObject::connect(&wake, &QTimer::timeout, [] {
    if (g_interrupted) QCoreApplication::exit(0);
  });
  // A signal ends the loop within about 50 ms, and BridgeMain then returns 0.
  wake.start(50);
  QCoreApplication::exec();

  // The timer is stopped and the answer handlers are disconnected before the link stops, so
  // neither can start another look.
  lookAll.stop();
  for (TMBm* m : Ports()) QObject::disconnect(m, &TMBm::requestAnswered, m, nullptr);
  quint64 sent = 0, dropped = 0;
  if (link) {
    link->Stop();
    sent = link->Sent();
    dropped = link->Dropped();
  }
  PrintErr(QStringLiteral("veltrapax-cli bridge: %1 new readings, %2 messages published, %3 "
                          "dropped while disconnected")
               .arg(readings)
               .arg(sent)
               .arg(dropped));
  // sets holds references to link and writes, so it goes first; the link goes before cleanUp
  // clears the ports.
  sets.reset();
  link.reset();
  cleanUp();
  return 0;
}

}  // namespace vx
