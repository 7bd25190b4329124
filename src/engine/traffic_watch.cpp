// Per-slave counters and the evidence behind each diagnosis hint.
#include "engine/traffic_watch.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

QByteArray ToBytes(std::span<const uint8_t> b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// Bytes after a request looked at for its echo: the longest request and some of what follows.
constexpr qsizetype kMaxEchoLook = 600;

// Requests remembered for telling one device answering for all: a poll cycle's worth.
constexpr size_t kSameAnswerKeys = 64;

}  // namespace

void TrafficWatch::Sent(Bytes wire, Bytes request) {
  lastWire_ = ToBytes(wire);
  sinceSend_.clear();
  sinceSendOpen_ = true;
  echoed_ = false;
  if (!request.empty()) ++slaves_[request[0]].requests;
}

std::optional<HintNote> TrafficWatch::Received(Bytes wire, Bytes payload, Bytes request,
                                                bool answered, double responseMs) {
  // The request's own bytes at the head of what came back: the adapter hears its own transmitter.
  // A request that comes back whole and alone is the normal answer of a single write.
  bool echo = false;
  bool echoSoFar = false;  // all that came back yet is the start of the request
  if (sinceSendOpen_ && !lastWire_.isEmpty()) {
    if (sinceSend_.size() < kMaxEchoLook) sinceSend_.append(ToBytes(wire));
    echo = sinceSend_.startsWith(lastWire_) &&
           (sinceSend_.size() > lastWire_.size() || !answered);
    echoSoFar = !answered && lastWire_.startsWith(sinceSend_);
    if (answered || echo) sinceSendOpen_ = false;
  }
  // The pieces of an echo, and what follows it up to the next request, are no evidence of a wrong
  // line setting.
  if (echoSoFar || echoed_) return std::nullopt;
  echoed_ = echo;
  if (echo)
    return Give(
        TrafficHint::kEcho,
        QT_TRANSLATE_NOOP("vx::TrafficWatch",
                          "检测到回显：应答之前先收到了请求本身的字节，RS-485 转换器可能把"
                          "发出的数据回送到了接收端。请在端口设置的“高级”中把“回显抑制”设为"
                          "“开启”或“自动”，或检查转换器的回显设置（自动收发控制、Echo 或本地"
                          "回环跳线）。"));
  if (payload.empty()) {
    // Only what comes back to a request says something about the line's settings: a line that
    // is only listened to may carry anything.
    if (request.empty()) return std::nullopt;
    ++slaves_[request[0]].checksumErrors;
    if (++badInRow_ < kNoFrameBlocks) return std::nullopt;
    return Give(TrafficHint::kNoFrame,
                QT_TRANSLATE_NOOP("vx::TrafficWatch",
                                  "可能波特率、校验位或协议不匹配：已连续 %1 次收到的字节都不能组成"
                                  "有效帧。请检查端口设置中的波特率、数据位、校验位、停止位和协议"
                                  "（RTU/ASCII）是否与从站一致。"),
                {QString::number(badInRow_)});
  }
  badInRow_ = 0;
  if (request.size() < 2 || payload.size() < 2) return std::nullopt;
  if (answered) {
    SlaveCounters& c = slaves_[request[0]];
    c.responseMinMs = c.answers ? std::min(c.responseMinMs, responseMs) : responseMs;
    c.responseMaxMs = c.answers ? std::max(c.responseMaxMs, responseMs) : responseMs;
    c.responseSumMs += responseMs;
    ++c.answers;
    if (payload[1] & 0x80) {
      ++c.exceptions;
      return std::nullopt;
    }
    // One device that ignores the slave ID gives the same answer to the same request whatever
    // the ID. Answers are compared without the ID they carry.
    if (sameAnswers_.size() >= kSameAnswerKeys) sameAnswers_.clear();
    SameAnswer& same = sameAnswers_[ToBytes(request.subspan(1))];
    const QByteArray answer = ToBytes(payload.subspan(1));
    if (same.answer != answer) {
      same.answer = answer;
      same.ids.reset();
    }
    same.ids.set(request[0]);
    if (same.ids.count() < size_t(kGatewayIds)) return std::nullopt;
    return Give(TrafficHint::kGateway,
                QT_TRANSLATE_NOOP("vx::TrafficWatch",
                                  "%1 个不同的从站地址对同一请求给出了完全相同的应答：可能是网关或"
                                  "设备不区分从站地址、对每个地址都作答。请检查网关的从站地址映射"
                                  "设置，以及寄存器设置中的从站地址。"),
                {QString::number(same.ids.count())});
  }
  if (payload[0] != request[0] && (payload[1] & 0x7F) == request[1])
    return Give(TrafficHint::kOtherSlave,
                QT_TRANSLATE_NOOP("vx::TrafficWatch",
                                  "应答来自从站 %1，而请求发往从站 %2：总线上可能有地址相同的设备，"
                                  "或从站的地址与设置不符。请检查寄存器设置中的从站地址以及从站本身"
                                  "的地址设置。"),
                {QString::number(payload[0]), QString::number(request[0])});
  return std::nullopt;
}

void TrafficWatch::TimedOut(Bytes request) {
  if (!request.empty()) ++slaves_[request[0]].timeouts;
}

std::optional<HintNote> TrafficWatch::Late(double lateMs, uint32_t timeoutMs) {
  // Room for the answers seen so far and half as much again, in whole hundreds of ms.
  const long wanted = (std::lround(lateMs * 1.5) + 99) / 100 * 100;
  return Give(TrafficHint::kLate,
              QT_TRANSLATE_NOOP("vx::TrafficWatch",
                                "应答在超时之后才到达：请求发出 %1 ms 后才收到应答，超时为 %2 ms，"
                                "晚了 %3 ms。请在端口设置中把“超时”加大到 %4 ms 以上。"),
              {QString::number(std::lround(lateMs)), QString::number(timeoutMs),
               QString::number(std::lround(lateMs - timeoutMs)), QString::number(wanted)});
}

void TrafficWatch::Clear() {
  slaves_.clear();
  hints_.clear();
  given_.reset();
  badInRow_ = 0;
  sameAnswers_.clear();
}

std::optional<HintNote> TrafficWatch::Give(TrafficHint kind, const char* source, QStringList args) {
  if (given_.test(size_t(kind))) return std::nullopt;
  given_.set(size_t(kind));
  hints_.push_back({kind, FillHint(QString::fromUtf8(source), args), source, std::move(args)});
  return hints_.back();
}

QString FillHint(QString text, const QStringList& args) {
  for (const QString& a : args) text = text.arg(a);
  return text;
}

}  // namespace vx
