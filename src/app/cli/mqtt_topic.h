// What the MQTT bridge says on which topic, as pure functions: the broker address of --mqtt, a
// row's topic, the row a "set" topic names, and the answer on "result". The broker is an outside
// peer: nothing it sends is trusted, so a topic is taken apart here and checked field by field.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "model/view_reg.h"

namespace vx {

// mqtt://HOST[:PORT] (1883) or mqtts://HOST[:PORT] (TLS, 8883); HOST may be [IPv6].
struct MqttUrl {
  QString host;
  int port = 1883;
  bool tls = false;
};
// Nothing, with the reason in `error`, for anything else.
std::optional<MqttUrl> ParseMqttUrl(const QString& url, QString& error);

// A port name as one topic level: '/' and the wildcards '+' and '#' become '_', and so does any
// control character; leading and trailing '_' are dropped ("/dev/ttyUSB0" -> "dev_ttyUSB0").
// Never empty ("_").
QString TopicLevel(const QString& portName);

// PREFIX/<port>/<slave>/<fc>/<address> of a row, with the address as the file holds it.
QString RowTopic(const QString& prefix, const TViewReg& reg);

// The availability topic: PREFIX/status.
QString StatusTopic(const QString& prefix);

// The subscription for writes: PREFIX/+/+/+/+/set.
QString SetFilter(const QString& prefix);

// The fields of PREFIX/<port>/<slave>/<fc>/<address>/set; nothing for any other topic (numbers
// must be plain decimals in range: slave 0-255, function 0-255, address 0-4294967295).
struct SetTopic {
  QString port;  // as TopicLevel made it
  uint8_t id = 0;
  uint8_t fc = 0;
  uint32_t addr = 0;
};
std::optional<SetTopic> ParseSetTopic(const QString& prefix, const QString& topic);

// The answer to a set message goes to the same levels with "result" in place of "set"; nothing
// when the topic does not end in "/set".
std::optional<QString> ResultTopic(const QString& setTopic);

// The outcome of a set message, and its JSON: {"result":"ok","message":"..."}.
enum class TWriteResult { Ok, Refused, Invalid, Exception, Timeout };
QString ResultPayload(TWriteResult result, const QString& message);

// Longest topic and payload of a set message the bridge looks at; larger ones are refused unread.
inline constexpr int kMaxSetTopicBytes = 1024;
inline constexpr int kMaxSetPayloadBytes = 256;

}  // namespace vx
