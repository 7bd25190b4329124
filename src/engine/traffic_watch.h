// What a port's traffic tells about each slave and about the line: per-slave counters (requests,
// answers, timeouts, checksum errors, exceptions, response times) and diagnosis hints drawn from
// the evidence (the adapter echoing requests, bytes that never make a frame, answers from another
// slave, answers after the timeout, one device answering for every slave ID). The engine feeds it
// at each send, block and timeout; it keeps no clock and changes no setting. Each hint is given
// once per port until the statistics are reset.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace vx {

struct SlaveCounters {
  uint32_t requests = 0;
  uint32_t answers = 0;
  uint32_t timeouts = 0;
  uint32_t checksumErrors = 0;
  uint32_t exceptions = 0;
  double responseMinMs = 0;  // over the answers; 0 before the first
  double responseMaxMs = 0;
  double responseSumMs = 0;
  double ResponseAvgMs() const { return answers ? responseSumMs / answers : 0; }
};

enum class TrafficHint : uint8_t { kEcho, kNoFrame, kOtherSlave, kLate, kGateway, kCount };

// A hint as the log keeps it (text, in the program's source language like every log line) and as
// a screen may show it in the language of the run: source, the untranslated template in the
// "vx::TrafficWatch" context, filled with args in order.
struct HintNote {
  TrafficHint kind;
  QString text;
  const char* source = nullptr;
  QStringList args;
};

// A hint's template with its values, in order: the log's text from the source, a screen's from
// the translated template.
QString FillHint(QString text, const QStringList& args);

class TrafficWatch {
 public:
  // Bad blocks in a row in reply to requests, with no good frame between them, that make the
  // line's settings suspect.
  static constexpr int kNoFrameBlocks = 3;
  // Slave IDs that gave the very same answer to the very same request before they look like one
  // device answering for all.
  static constexpr int kGatewayIds = 4;

  using Bytes = std::span<const uint8_t>;

  // A request went out: `wire` as sent, `request` its binary form.
  void Sent(Bytes wire, Bytes request);
  // A received block: `wire` as it came, `payload` the checked frame without its checksum (empty
  // when the block failed the check). `request` is the request outstanding (empty when none),
  // `answered` whether the block was its answer, `responseMs` the time since it was sent.
  std::optional<HintNote> Received(Bytes wire, Bytes payload, Bytes request, bool answered,
                                   double responseMs);
  // The outstanding request `request` got no answer in time.
  void TimedOut(Bytes request);
  // A good frame answered an earlier request that had timed out, `lateMs` after it was sent.
  std::optional<HintNote> Late(double lateMs, uint32_t timeoutMs);

  // Slaves in ascending ID order.
  const std::map<uint8_t, SlaveCounters>& Slaves() const { return slaves_; }
  // The hints given so far, in the order they were given.
  const std::vector<HintNote>& Hints() const { return hints_; }
  void Clear();

 private:
  std::optional<HintNote> Give(TrafficHint kind, const char* source, QStringList args = {});

  std::map<uint8_t, SlaveCounters> slaves_;
  std::vector<HintNote> hints_;
  std::bitset<size_t(TrafficHint::kCount)> given_;
  QByteArray lastWire_;  // the last request as it went out, for telling its echo
  // What came back since it went out, until its answer: an echo may arrive cut into blocks (fast
  // end of frame sizes the echoed request as a reply and ends it early).
  QByteArray sinceSend_;
  bool sinceSendOpen_ = false;
  bool echoed_ = false;  // the last request came back: the rest of its answer is spoilt
  int badInRow_ = 0;
  // Per request (without its slave ID): the last answer (without the ID) and who gave it.
  struct SameAnswer {
    QByteArray answer;
    std::bitset<256> ids;
  };
  std::map<QByteArray, SameAnswer> sameAnswers_;
};

}  // namespace vx
