// The bridge's topics, broker addresses and answers, as pure functions: whatever a broker sends
// as a topic either names a row's fields exactly or is nothing.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/cli/mqtt_topic.h"
#include "model/sample_format.h"

namespace vx {
namespace {

// The cases show that a leading "/" is dropped, that each other "/", "+", "#" and line feed
// becomes "_", and that an empty or all-slash name gives "_"; dots, colons and non-ASCII letters
// stay as they are.
TEST(MqttTopic, PortNamesBecomeOneLevel) {
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/ttyUSB0", "dev_ttyUSB0"}, {"pts/3", "pts_3"},       {"ttyS0", "ttyS0"},
      {"a+b#c", "a_b_c"},              {"127.0.0.1:502", "127.0.0.1:502"},
      {"///", "_"},                    {"", "_"},                {"x\ny", "x_y"},
      {"串口/1", "串口_1"},
  };
  for (const auto& [port, level] : cases) EXPECT_EQ(TopicLevel(port), level) << port;

  TViewReg r;
  r.PortName = "/dev/ttyUSB0";
  r.ID = 7;
  r.FC = 4;
  // 65536 * 2 + 3 = 131075. The topic carries the whole 32-bit address in decimal, not split into
  // file and record.
  r.Addr = 65536 * 2 + 3;
  EXPECT_EQ(RowTopic("plant/a", r), "plant/a/dev_ttyUSB0/7/4/131075");
}

TEST(MqttTopic, SetTopicsAreTakenApartOrRefused) {
  // A set topic is the prefix, then port, ID, FC and address, then "set"; the prefix must match
  // level for level.
  const auto set = ParseSetTopic("p/q", "p/q/pts_3/1/3/40/set");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->port, "pts_3");
  EXPECT_EQ(set->id, 1);
  EXPECT_EQ(set->fc, 3);
  EXPECT_EQ(set->addr, 40u);
  // ID 255 and address 4294967295 (2^32 - 1) are the largest accepted values.
  EXPECT_EQ(ParseSetTopic("p", "p/x/255/255/4294967295/set")->addr, 4294967295u);

  // These are refused: no "set" level, an extra level, an empty level, a wrong prefix, ID 256, an
  // address past 32 bits, a leading zero, a sign and a blank.
  const char* const refused[] = {
      "p/q/pts_3/1/3/40",           "p/q/pts_3/1/3/40/result", "p/pts_3/1/3/40/set",
      "p/q/pts_3/256/3/40/set",     "p/q/pts_3/1/3/4294967296/set", "p/q/pts_3/01/3/40/set",
      "p/q/pts_3/-1/3/40/set",      "p/q/pts_3/1/ 3/40/set",   "p/q/pts_3/1/3/40/extra/set",
      "p/q//1/3/40/set",            "p/q/pts_3/1/3//set",      "x/q/pts_3/1/3/40/set",
      "p/q/pts_3/1/3/99999999999/set",
  };
  for (const char* t : refused) EXPECT_FALSE(ParseSetTopic("p/q", t)) << t;

  // The last level "set" becomes "result"; a topic ending in anything else gives nothing.
  EXPECT_EQ(ResultTopic("p/a/1/3/4/set"), "p/a/1/3/4/result");
  EXPECT_FALSE(ResultTopic("p/a/1/3/4/reset/x"));
}

TEST(MqttTopic, BrokerAddresses) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    bool tls;
  };
  // Without a port, mqtt gets 1883 and mqtts gets 8883. A bracketed IPv6 host comes back without
  // its brackets, and a lone trailing "/" is allowed.
  const Case good[] = {
      {"mqtt://broker", "broker", 1883, false},    {"mqtts://broker", "broker", 8883, true},
      {"mqtt://10.0.0.1:1884", "10.0.0.1", 1884, false}, {"mqtt://[::1]:1885/", "::1", 1885, false},
      {"mqtts://[fe80::1]", "fe80::1", 8883, true},
  };
  for (const Case& c : good) {
    QString error;
    const auto u = ParseMqttUrl(c.url, error);
    ASSERT_TRUE(u) << c.url << ": " << error.toStdString();
    EXPECT_EQ(u->host, c.host);
    EXPECT_EQ(u->port, c.port);
    EXPECT_EQ(u->tls, c.tls);
  }
  // Each refusal also fills `error`. Refused are a missing or other scheme, an empty host, port 0,
  // a port over 65535, an empty port, an open bracket, user info and a path.
  for (const char* bad : {"broker", "tcp://broker", "mqtt://", "mqtt://:1883", "mqtt://h:0",
                          "mqtt://h:65536", "mqtt://h:", "mqtt://[::1", "mqtt://u@h", "mqtt://h/x"}) {
    QString error;
    EXPECT_FALSE(ParseMqttUrl(bad, error)) << bad;
    EXPECT_FALSE(error.isEmpty()) << bad;
  }
}

TEST(MqttTopic, PayloadsAreJsonWhateverTheTextsHold) {
  TSampleTime t;
  t.Iso = "2026-01-01T08:00:00.250+01:00";
  TSampleRow value;
  value.Value = "-12.5";
  value.Numeric = true;
  value.Raw = "0000 C148";
  value.Status = "ok";
  value.NickName = "温度 \"A\"\n";
  TSampleRow text = value;
  text.Value = "Nan";
  text.Numeric = false;
  TSampleRow status = value;
  status.Value.clear();
  status.Raw.clear();
  status.Status = "no answer";

  // Value becomes a JSON number only when Numeric is set. The text "Nan" stays a string, and an
  // empty Value gives null.
  const QJsonObject v = QJsonDocument::fromJson(SampleJsonObject(t, value).toUtf8()).object();
  EXPECT_EQ(v.value("value"), -12.5);
  EXPECT_EQ(v.value("raw"), "0000 C148");
  EXPECT_EQ(v.value("status"), "ok");
  EXPECT_EQ(v.value("timestamp"), t.Iso);
  EXPECT_EQ(v.value("nickname"), "温度 \"A\"\n");
  EXPECT_EQ(QJsonDocument::fromJson(SampleJsonObject(t, text).toUtf8()).object().value("value"), "Nan");
  const QJsonObject s = QJsonDocument::fromJson(SampleJsonObject(t, status).toUtf8()).object();
  EXPECT_TRUE(s.value("value").isNull());
  EXPECT_EQ(s.value("status"), "no answer");

  // TWriteResult::Invalid is written as "invalid". The message keeps its quotes and non-ASCII text
  // through JSON escaping.
  const QJsonObject r =
      QJsonDocument::fromJson(ResultPayload(TWriteResult::Invalid, "值太大;\"x\"").toUtf8()).object();
  EXPECT_EQ(r.value("result"), "invalid");
  EXPECT_EQ(r.value("message"), "值太大;\"x\"");
}

}  // namespace
}  // namespace vx
