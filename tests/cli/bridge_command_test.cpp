// "veltrapax-cli bridge" against a real broker (Debian's mosquitto on a loopback port) and the
// simulator on a pseudo terminal: what a subscriber gets, the retained and will messages, writes
// with and without --allow-writes, refused values, and a broker that goes away and comes back.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "app/cli/mqtt_topic.h"
#include "config/qcf_file.h"
#include "model/reg_types.h"
#include "model/row_text.h"
#include "mqtt_broker.h"
#include "sim_qcf.h"
#include "sim_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::MqttMessage;
using test::MqttSubscriber;

// Every row is for slave 1 and reads or writes one item at a time; SetUp sets the port name once
// the simulator's device is known.
TQcfReg Row(uint8_t fc, uint32_t addr, TRegType type, const char* nick) {
  TQcfReg r;
  r.ID = 1;
  r.FC = fc;
  r.Addr = addr;
  r.NickName = nick;
  r.RegType = int(type);
  r.MultiRd = r.MultiWr = 1;
  return r;
}

// A payload that is not a JSON object gives an empty object, so the checks fail on missing fields
// instead of stopping the test.
QJsonObject Json(const MqttMessage& m) { return QJsonDocument::fromJson(m.payload).object(); }

class BridgeTest : public ::testing::Test {
 protected:
  // The simulator is started before the file is written because each row names its device; both
  // Start calls return false on success. The holding table has 150 entries, so the row at 200 lies
  // outside it; that is where the failed reading and the "exception" write come from.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(sim.Start()) << sim.ErrorString().toStdString();
    sim.SetIds({1});
    sim::SlaveData& d = sim.Data(1);
    d.SetHolding(0, 1234);
    d.SetHolding(1, 0xFFFE);  // -2
    // 1.5f is 0x3FC00000, so the low word 0x0000 goes at 10 and the high word 0x3FC0 at 11, which
    // the bridge publishes as raw "0000 3FC0".
    d.SetHolding(10, 0x0000);  // 1.5f, low word first
    d.SetHolding(11, 0x3FC0);
    d.SetCoil(3, true);
    d.SetSize(sim::Table::HoldingRegisters, 150);
    QString error;
    ASSERT_FALSE(broker.Start(error)) << error.toStdString();
    file = dir.filePath("b.qcf");
    std::vector<TQcfReg> regs = {Row(3, 0, rtDec16, "Setpoint"), Row(3, 1, rtInt16, "Offset"),
                                 Row(3, 10, rtFloat32, "Level"), Row(1, 3, rtBoolean, "Pump"),
                                 Row(3, 200, rtDec16, "Beyond")};
    for (TQcfReg& r : regs) r.PortName = sim.Device();
    ASSERT_TRUE(test::WriteQcf(file, {test::SimPortSection(sim.Device())}, regs));
  }
  // A test that fails an assertion can leave the bridge running; it is killed here so that it does
  // not outlive the fixture.
  void TearDown() override {
    if (bridge.state() != QProcess::NotRunning) {
      bridge.kill();
      bridge.waitForFinished();
    }
  }

  // The topic of a row of the file, under `prefix`.
  QString Topic(uint8_t fc, uint32_t addr, const QString& prefix = "veltrapax") const {
    // The view row carries the same port, ID, function and address as the file's row, so RowTopic
    // gives the topic the bridge uses for it.
    TViewReg r;
    r.PortName = sim.Device();
    r.ID = 1;
    r.FC = fc;
    r.Addr = addr;
    return RowTopic(prefix, r);
  }

  // The client id is fixed. `env` lets a test hand the bridge a password through its environment
  // instead of its arguments.
  void StartBridge(QStringList extra, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    bridge.setProcessEnvironment(env);
    bridge.start(VELTRAPAX_CLI_PROGRAM,
                 QStringList{"bridge", file, "--mqtt", broker.Url(), "--client-id", "bridge-test"} + extra);
    ASSERT_TRUE(bridge.waitForStarted());
  }
  // Everything the bridge printed on standard error so far.
  QString Err() {
    // readAllStandardError drains what it returns, so each call appends to `err`, and text printed
    // earlier can still be searched for.
    err += QString::fromUtf8(bridge.readAllStandardError());
    return err;
  }
  // Ends the bridge with `sig` and returns its exit status, -1 when it did not end by returning.
  int StopBridge(int sig) {
    ::kill(pid_t(bridge.processId()), sig);
    EXPECT_TRUE(test::WaitFor([&] { return bridge.state() == QProcess::NotRunning; }, 30000));
    Err();
    return bridge.exitStatus() == QProcess::NormalExit ? bridge.exitCode() : -1;
  }

  // The result of a set message on the row at fc/addr.
  QJsonObject Set(MqttSubscriber& sub, uint8_t fc, uint32_t addr, const QByteArray& value) {
    // `before` counts the answers already on the result topic, so WaitOn waits for one more than
    // those instead of taking an older answer. A timeout gives an empty object, and the caller's
    // comparison fails.
    const QString result = Topic(fc, addr) + "/result";
    const size_t before = sub.On(result).size();
    sub.Publish(Topic(fc, addr) + "/set", value);
    const auto answer = sub.WaitOn(result, [](const MqttMessage&) { return true; }, 15000, before);
    return answer ? Json(*answer) : QJsonObject{};
  }

  QTemporaryDir dir;
  test::SimSlave sim{mtRTU};
  test::MosquittoBroker broker;
  QString file;
  QProcess bridge;
  QString err;
};

TEST_F(BridgeTest, PublishesEveryRowAsJsonAndSaysOnlineThenOffline) {
  // The subscription is made before the bridge starts, so the first readings and the online status
  // are not missed.
  MqttSubscriber sub(broker.Port(), "plant/line1/#");
  ASSERT_TRUE(sub.WaitSubscribed());
  StartBridge({"--topic-prefix", "plant/line1"});
  const QString prefix = "plant/line1";
  ASSERT_TRUE(sub.WaitOn(prefix + "/status", [](const MqttMessage& m) { return m.payload == "online"; }));

  struct Expect {
    uint8_t fc;
    uint32_t addr;
    QJsonValue value;
    QString raw, status, nick;
  };
  // -2 is 0xFFFE read as Int16. The coil comes out as 1. The row beyond the table has a null
  // value, an empty raw text and a failure status.
  const Expect expects[] = {
      {3, 0, 1234, "04D2", "ok", "Setpoint"},
      {3, 1, -2, "FFFE", "ok", "Offset"},
      {3, 10, 1.5, "0000 3FC0", "ok", "Level"},
      {1, 3, 1, "0001", "ok", "Pump"},
      {3, 200, QJsonValue::Null, "", StatusText(stOk + 2), "Beyond"},
  };
  // Timestamps are local ISO time with milliseconds and the zone offset.
  static const QRegularExpression iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)");
  for (const Expect& e : expects) {
    SCOPED_TRACE(Topic(e.fc, e.addr, prefix).toStdString());
    const auto m = sub.WaitOn(Topic(e.fc, e.addr, prefix), [](const MqttMessage&) { return true; });
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->retained);
    const QJsonObject o = Json(*m);
    EXPECT_EQ(o.value("value"), e.value);
    EXPECT_EQ(o.value("raw").toString(), e.raw);
    EXPECT_EQ(o.value("status").toString(), e.status);
    EXPECT_EQ(o.value("nickname").toString(), e.nick);
    EXPECT_TRUE(iso.match(o.value("timestamp").toString()).hasMatch()) << o.value("timestamp").toString().toStdString();
  }
  // Every new reading is published: the value goes on arriving while the slave answers.
  const size_t seen = sub.On(Topic(3, 0, prefix)).size();
  // The last argument waits for two messages beyond those already seen on that topic.
  EXPECT_TRUE(sub.WaitOn(Topic(3, 0, prefix), [](const MqttMessage&) { return true; }, 15000, seen + 2));

  // On SIGTERM the bridge exits with 0, publishes "offline" itself and prints a summary on
  // standard error that contains "new readings".
  EXPECT_EQ(StopBridge(SIGTERM), 0);
  EXPECT_TRUE(sub.WaitOn(prefix + "/status", [](const MqttMessage& m) { return m.payload == "offline"; }));
  EXPECT_TRUE(Err().contains("new readings")) << Err().toStdString();
}

TEST_F(BridgeTest, RetainedValuesReachALateSubscriberAndTheWillSaysOffline) {
  StartBridge({"--retain"});
  {
    // The first subscriber is gone before the late one subscribes, so what the late one gets can
    // only come from the broker's retained store.
    MqttSubscriber first(broker.Port(), "veltrapax/#");
    ASSERT_TRUE(first.WaitSubscribed());
    ASSERT_TRUE(first.WaitOn(Topic(3, 0), [](const MqttMessage&) { return true; }));
  }
  MqttSubscriber late(broker.Port(), "veltrapax/#");
  ASSERT_TRUE(late.WaitSubscribed());
  // The broker hands a retained message over at once on subscription, marked as retained.
  const auto kept = late.WaitOn(Topic(3, 0), [](const MqttMessage& m) { return m.retained; });
  ASSERT_TRUE(kept);
  EXPECT_EQ(Json(*kept).value("value"), 1234);
  // The online status is retained as well.
  const auto online = late.WaitOn("veltrapax/status", [](const MqttMessage& m) { return m.retained; });
  ASSERT_TRUE(online);
  EXPECT_EQ(online->payload, "online");

  // Killed outright, the bridge says nothing more: the broker publishes its will.
  EXPECT_EQ(StopBridge(SIGKILL), -1);
  EXPECT_TRUE(late.WaitOn("veltrapax/status", [](const MqttMessage& m) { return m.payload == "offline"; }));
  // A subscriber that arrives after the bridge died still gets "offline" marked retained, so the
  // will replaced the retained "online".
  MqttSubscriber after(broker.Port(), "veltrapax/status");
  ASSERT_TRUE(after.WaitSubscribed());
  EXPECT_TRUE(after.WaitOn("veltrapax/status", [](const MqttMessage& m) {
    return m.retained && m.payload == "offline";
  }));
}

TEST_F(BridgeTest, WritesTheRowsOfTheFileWithAllowWrites) {
  // Function 6 to address 1 gets no answer: that write times out.
  sim.OnRequest([this](const QByteArray& bin) {
    // Byte 1 of the request is the function and byte 3 the low byte of the address. The flag is
    // set anew for each request, so only writes with function 6 to address 1 go unanswered, and
    // reads of that address are still answered.
    sim.Faults().no_reply = bin.size() >= 4 && uint8_t(bin[1]) == 6 && uint8_t(bin[3]) == 1;
  });
  MqttSubscriber sub(broker.Port(), "veltrapax/#");
  ASSERT_TRUE(sub.WaitSubscribed());
  StartBridge({"--allow-writes"});
  ASSERT_TRUE(sub.WaitOn(Topic(3, 0), [](const MqttMessage&) { return true; }));

  struct Case {
    uint8_t fc;
    uint32_t addr;
    QByteArray value;
    const char* result;
  };
  // The cases run in order, so later checks see what the successful writes left. 70000 does not
  // fit 16 bits. The 300-digit value and the raw bytes are both expected to be "invalid". The row
  // at 200 lies outside the slave's table and is expected to give "exception". The file has no row
  // at 99, which is expected to give "refused".
  const Case cases[] = {
      {3, 0, "4321", "ok"},       {3, 10, "-2.25", "ok"},   {1, 3, "0", "ok"},
      {3, 0, "12x", "invalid"},   {3, 0, "70000", "invalid"}, {1, 3, "maybe", "invalid"},
      {3, 0, QByteArray(300, '1'), "invalid"}, {3, 0, "\xff\xfe", "invalid"},
      {3, 200, "5", "exception"}, {3, 1, "7", "timeout"},   {3, 99, "5", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(c.fc).arg(c.addr).arg(QString::fromUtf8(c.value.left(20))).toStdString());
    const QJsonObject answer = Set(sub, c.fc, c.addr, c.value);
    EXPECT_EQ(answer.value("result").toString(), c.result);
    // Every answer, whatever its result, carries a non-empty message.
    EXPECT_FALSE(answer.value("message").toString().isEmpty());
  }
  // A topic whose levels are no row's fields names nothing, whatever follows.
  const QString odd = "veltrapax/" + TopicLevel(sim.Device()) + "/one/3/0";
  const size_t before = sub.On(odd + "/result").size();
  sub.Publish(odd + "/set", "5");
  const auto refused = sub.WaitOn(odd + "/result", [](const MqttMessage&) { return true; }, 15000, before);
  ASSERT_TRUE(refused);
  EXPECT_EQ(Json(*refused).value("result").toString(), "refused");

  sim::SlaveData& d = sim.Data(1);
  EXPECT_EQ(d.Holding(0), 4321);
  EXPECT_EQ(d.Holding(10), 0x0000);  // -2.25f = 0xC0100000
  EXPECT_EQ(d.Holding(11), 0xC010);
  EXPECT_FALSE(d.Coil(3));
  EXPECT_EQ(d.Holding(1), 0xFFFE);
  // The written value is what the bridge publishes from then on.
  EXPECT_TRUE(sub.WaitOn(Topic(3, 0), [](const MqttMessage& m) { return Json(m).value("value") == 4321; }));
  // SIGINT ends the bridge with 0, just as SIGTERM does.
  EXPECT_EQ(StopBridge(SIGINT), 0);
}

TEST_F(BridgeTest, RefusesEverySetMessageWithoutAllowWrites) {
  MqttSubscriber sub(broker.Port(), "veltrapax/#");
  ASSERT_TRUE(sub.WaitSubscribed());
  StartBridge({});
  ASSERT_TRUE(sub.WaitOn(Topic(3, 0), [](const MqttMessage&) { return true; }));
  // An unreadable value is refused for the missing flag as well, so the value is never reported as
  // "invalid" first.
  for (const auto& [fc, addr, value] : {std::tuple<uint8_t, uint32_t, QByteArray>{3, 0, "4321"},
                                        {1, 3, "0"}, {3, 0, "bad"}}) {
    const QJsonObject answer = Set(sub, fc, addr, value);
    EXPECT_EQ(answer.value("result").toString(), "refused");
    EXPECT_TRUE(answer.value("message").toString().contains("--allow-writes"));
  }
  EXPECT_EQ(sim.Data(1).Holding(0), 1234);
  EXPECT_TRUE(sim.Data(1).Coil(3));
  // Only the read functions 1 and 3 may appear among the requests the simulator received: no write
  // ever reached the slave.
  for (const QByteArray& request : sim.Requests()) {
    const uint8_t fc = uint8_t(request[1]);
    EXPECT_TRUE(fc == 1 || fc == 3) << "function " << int(fc) << " reached the slave";
  }
  EXPECT_EQ(StopBridge(SIGTERM), 0);
}

TEST_F(BridgeTest, GoesOnPublishingAfterTheBrokerRestarts) {
  StartBridge({});
  {
    MqttSubscriber sub(broker.Port(), "veltrapax/#");
    ASSERT_TRUE(sub.WaitSubscribed());
    ASSERT_TRUE(sub.WaitOn(Topic(3, 0), [](const MqttMessage&) { return true; }));
  }
  broker.Stop();
  // The bridge must notice the lost broker by itself and say so on standard error.
  ASSERT_TRUE(test::WaitFor([&] { return Err().contains("connection was lost"); }, 15000)) << Err().toStdString();
  // Polling goes on meanwhile: a value changed now is what arrives after the restart.
  sim.Data(1).SetHolding(0, 777);
  QString error;
  ASSERT_FALSE(broker.Start(error)) << error.toStdString();
  MqttSubscriber sub(broker.Port(), "veltrapax/#");
  ASSERT_TRUE(sub.WaitSubscribed());
  // The long wait gives the bridge's reconnection time to find the restarted broker.
  EXPECT_TRUE(sub.WaitOn(Topic(3, 0), [](const MqttMessage& m) { return Json(m).value("value") == 777; }, 60000));
  EXPECT_TRUE(sub.WaitOn("veltrapax/status", [](const MqttMessage& m) { return m.payload == "online"; }));
  EXPECT_TRUE(test::WaitFor([&] { return Err().contains("connected again"); }, 15000)) << Err().toStdString();
  EXPECT_EQ(StopBridge(SIGTERM), 0);
}

// The first connection fails and the bridge's own back-off finds the broker later; what was polled
// meanwhile waited, the latest value per row, and goes out on the connection.
TEST_F(BridgeTest, FindsABrokerThatComesUpAfterItAndSendsWhatWaited) {
  int requests = 0;
  // The count grows with each poll the simulator answers, which shows the bridge polls while it
  // has no broker.
  sim.OnRequest([&requests](const QByteArray&) { ++requests; });
  broker.Stop();
  StartBridge({"--retain"});
  ASSERT_TRUE(test::WaitFor([&] { return requests > 0; }, 15000));
  sim.Data(1).SetHolding(0, 4321);
  // Every row read at least twice more: older values of a row are replaced while they wait.
  const int seen = requests;
  ASSERT_TRUE(test::WaitFor([&] { return requests >= seen + 12; }, 30000));
  // "connected again" contains "connected", so this check also rules out an early reconnection
  // message.
  EXPECT_FALSE(Err().contains("connected"));

  QString error;
  ASSERT_FALSE(broker.Start(error)) << error.toStdString();
  ASSERT_TRUE(test::WaitFor([&] { return Err().contains("connected again"); }, 60000)) << Err().toStdString();
  // The bridge reports how many queued values it replaced, and the count must be non-zero.
  EXPECT_TRUE(Err().contains(QRegularExpression("[1-9][0-9]* older values were dropped"))) << Err().toStdString();
  MqttSubscriber sub(broker.Port(), "veltrapax/#");
  ASSERT_TRUE(sub.WaitSubscribed());
  // The queued latest value arrives retained, so a subscriber that comes after the connection
  // still gets it.
  EXPECT_TRUE(sub.WaitOn(Topic(3, 0), [](const MqttMessage& m) {
    return m.retained && Json(m).value("value") == 4321;
  }));
  EXPECT_TRUE(sub.WaitOn("veltrapax/status", [](const MqttMessage& m) { return m.payload == "online"; }));
  EXPECT_EQ(StopBridge(SIGTERM), 0);
  EXPECT_TRUE(sub.WaitOn("veltrapax/status", [](const MqttMessage& m) { return m.payload == "offline"; }));
}

// Over TLS the handshake runs through the same socket notifiers as the messages: the broker's
// own certificate (for 127.0.0.1) trusted with --tls-ca.
TEST_F(BridgeTest, PublishesOverTls) {
  const QString cert = dir.filePath("broker.pem"), key = dir.filePath("broker.key");
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                            "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
  ASSERT_TRUE(openssl.waitForFinished(30000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  broker.Stop();
  broker.AddTlsListener(cert, key);
  QString error;
  ASSERT_FALSE(broker.Start(error)) << error.toStdString();

  MqttSubscriber sub(broker.Port(), "veltrapax/#");
  ASSERT_TRUE(sub.WaitSubscribed());
  // The bridge is started directly because StartBridge would add the plain URL.
  bridge.start(VELTRAPAX_CLI_PROGRAM, {"bridge", file, "--mqtt", broker.TlsUrl(), "--tls-ca", cert});
  ASSERT_TRUE(bridge.waitForStarted());
  const auto value = sub.WaitOn(Topic(3, 0), [](const MqttMessage&) { return true; });
  ASSERT_TRUE(value) << Err().toStdString();
  EXPECT_EQ(Json(*value).value("value"), 1234);
  EXPECT_TRUE(sub.WaitOn("veltrapax/status", [](const MqttMessage& m) { return m.payload == "online"; }));
  EXPECT_EQ(StopBridge(SIGTERM), 0);
  EXPECT_TRUE(sub.WaitOn("veltrapax/status", [](const MqttMessage& m) { return m.payload == "offline"; }));
}

TEST_F(BridgeTest, KeepsThePasswordOffTheCommandLineAndOutOfEveryMessage) {
  // On the command line it is refused, and not repeated, however it is spelt.
  for (const QStringList& given : {QStringList{"--password", "hunter2-secret"},
                                   QStringList{"--password=hunter2-secret"},
                                   QStringList{"--pw=hunter2-secret"}, QStringList{"-Phunter2-secret"}}) {
    QProcess refused;
    refused.start(VELTRAPAX_CLI_PROGRAM,
                  QStringList{"bridge", file, "--mqtt", broker.Url(), "--user", "u"} + given);
    ASSERT_TRUE(refused.waitForFinished(30000));
    // Exit code 2 is what the argument checks of BridgeArguments expect as well. Standard output
    // and standard error are searched together for the password.
    EXPECT_EQ(refused.exitCode(), 2) << given.join(' ').toStdString();
    const QByteArray printed = refused.readAllStandardOutput() + refused.readAllStandardError();
    EXPECT_FALSE(printed.contains("hunter2")) << printed.toStdString();
  }

  // From the environment it is used (the broker takes anyone) and never printed.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The broker accepts any login, so the bridge connects with user "u" and this password.
  env.insert("VELTRAPAX_MQTT_PASSWORD", "hunter2-secret");
  MqttSubscriber sub(broker.Port(), "veltrapax/#");
  ASSERT_TRUE(sub.WaitSubscribed());
  StartBridge({"--user", "u"}, env);
  ASSERT_TRUE(sub.WaitOn(Topic(3, 0), [](const MqttMessage&) { return true; }));
  EXPECT_EQ(StopBridge(SIGTERM), 0);
  EXPECT_FALSE(Err().contains("hunter2"));
  // Standard output is checked too, after the bridge has ended.
  EXPECT_FALSE(bridge.readAllStandardOutput().contains("hunter2"));
}

// A plain test without the fixture, so no broker or simulator is running. Each set of arguments
// must be refused with exit code 2 and the usage line: a missing file or --mqtt, another URL
// scheme, port 0, QoS 2, a wildcard in the prefix, and a password file that cannot be read.
TEST(BridgeArguments, RefusesWhatItCannotUse) {
  const QStringList bad[] = {
      {"bridge"},
      {"bridge", "x.qcf"},
      {"bridge", "x.qcf", "--mqtt", "http://127.0.0.1"},
      {"bridge", "x.qcf", "--mqtt", "mqtt://127.0.0.1:0"},
      {"bridge", "x.qcf", "--mqtt", "mqtt://127.0.0.1", "--qos", "2"},
      {"bridge", "x.qcf", "--mqtt", "mqtt://127.0.0.1", "--topic-prefix", "a/#"},
      {"bridge", "x.qcf", "--mqtt", "mqtt://127.0.0.1", "--password-file", "/nonexistent"},
  };
  for (const QStringList& args : bad) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess p;
    p.start(VELTRAPAX_CLI_PROGRAM, args);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("usage: veltrapax-cli bridge"));
  }
}

}  // namespace
}  // namespace vx
