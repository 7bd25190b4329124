// Words for a decoded frame.
#include "engine/traffic_text.h"

#include <cmath>

#include "engine/exception_codes.h"
#include "engine/frame_codec.h"
#include "engine/log_stamp.h"

namespace vx {
namespace {

// Two upper-case hex digits, zero-padded: 3 gives "03" and 0x83 gives "83".
QString Hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

// For the file-record layout, addr holds the file number in its high 16 bits and the record in its
// low 16. For example, 0x00040007 reads 文件4 记录7. The quantity shows when it is above 1, or always
// for the address-quantity layout, so a one-register read still shows 数量1.
void AppendRange(QString& s, const DecodedFrame& f) {
  if (!f.hasRange) return;
  if (f.row && f.row->layout == FcLayout::kFileRecord)
    s += QStringLiteral(" 文件%1 记录%2").arg(f.addr >> 16).arg(f.addr & 0xFFFF);
  else
    s += QStringLiteral(" 地址%1").arg(f.addr);
  if (f.quantity > 1 || (f.row && f.row->layout == FcLayout::kAddressQuantity))
    s += QStringLiteral(" 数量%1").arg(f.quantity);
}

void AppendValues(QString& s, const DecodedFrame& f) {
  if (f.valueTotal == 0) return;
  s += QStringLiteral(" 值");
  // At most kDecodedValues values are listed; when there are more, the total is appended after the
  // ellipsis.
  const int shown = std::min<int>(f.valueTotal, kDecodedValues);
  for (int k = 0; k < shown; ++k) s += u' ' + QString::number(f.values[size_t(k)]);
  if (f.valueTotal > shown) s += QStringLiteral(" …(共%1)").arg(f.valueTotal);
}

}  // namespace

QString DecodedFrameText(const DecodedFrame& f, TMbType type, int wireBytes) {
  QString s;
  if (f.hasTid) s += QStringLiteral("事务%1 ").arg(f.tid);
  // A block that is no frame, or too short, gets only its transaction and its wire byte count.
  if (f.form == FrameForm::kNoFrame) return s + QStringLiteral("非有效帧(%1字节)").arg(wireBytes);
  if (f.form == FrameForm::kShort) return s + QStringLiteral("帧过短(%1字节)").arg(wireBytes);
  // An exception reply has the high bit put back on the function: fc 3 with an exception prints
  // 功能83.
  s += QStringLiteral("从站%1 功能%2 ").arg(f.slave).arg(Hex2(f.fc | (f.exception ? 0x80 : 0)));
  s += f.row ? QLatin1String(f.row->name) : QStringLiteral("未知功能");
  if (f.exception) {
    AppendRange(s, f);
    const char* name = ExceptionName(f.exceptionCode);
    s += QStringLiteral(" 异常%1 ").arg(Hex2(f.exceptionCode));
    s += name ? QLatin1String(name) : QStringLiteral("未定义的异常");
  } else {
    AppendRange(s, f);
    AppendValues(s, f);
  }
  // The checksum is named by the framing WireFraming gives for the type, so only ASCII says LRC. A
  // check of kNone adds nothing.
  const QString check = WireFraming(type) == mtASCII ? QStringLiteral("LRC") : QStringLiteral("CRC");
  if (f.check == FrameCheck::kGood) s += u' ' + check + QStringLiteral("正确");
  if (f.check == FrameCheck::kBad) s += u' ' + check + QStringLiteral("错误");
  return s;
}

QString TrafficRowText(const TrafficRow& row) {
  const TrafficEvent& e = row.event;
  QString s = LogHead(e.time, e.port, 80);
  switch (e.kind) {
    case TrafficKind::kHint:
      return s + QStringLiteral("[提示] ") + e.text;
    case TrafficKind::kTimeout: {
      s += QStringLiteral("[超时] ");
      const auto req = std::span<const uint8_t>(
          reinterpret_cast<const uint8_t*>(e.request.constData()), size_t(e.request.size()));
      // The request as it was sent, in words: a binary form has no checksum to check.
      DecodedFrame f;
      // A request shorter than two bytes has no slave and function, so it is printed from a
      // default-constructed frame.
      if (req.size() >= 2) {
        uint8_t wire[300];
        // The binary request is framed as RTU so DecodeTrafficFrame can read it. Its values are
        // zeroed so the request's data is not listed. The byte count passed on is the binary
        // request's, not the RTU frame's.
        const int n = EncodeFrame(mtRTU, req.data(), int(req.size()), wire, int(sizeof wire));
        f = DecodeTrafficFrame(mtRTU, true, {wire, size_t(n)}, {});
        f.check = FrameCheck::kNone;
        f.valueTotal = 0;
      }
      return s + DecodedFrameText(f, mtRTU, int(req.size())) + QStringLiteral(" 无应答");
    }
    case TrafficKind::kSent: s += QStringLiteral("[T] "); break;
    case TrafficKind::kReceived: s += QStringLiteral("[R] "); break;
  }
  s += DecodedFrameText(row.frame, e.type, int(e.wire.size()));
  // This is only for a whole frame received while a request waited, which responseMs >= 0 marks. A
  // reply from another slave names the requested slave, taken from the request's first byte. A bad
  // checksum already explains a mismatch, so "not the awaited answer" is not added then.
  if (e.kind == TrafficKind::kReceived && e.responseMs >= 0 && row.frame.form == FrameForm::kFrame) {
    if (row.frame.otherSlave)
      s += QStringLiteral(" 非所请求的从站%1").arg(uint8_t(e.request[0]));
    else if (!row.frame.answers && row.frame.check != FrameCheck::kBad)
      s += QStringLiteral(" 不是所等应答");
    // The time is rounded to the nearest whole ms: 12.5 prints 13.
    s += QStringLiteral(" 响应%1ms").arg(std::lround(e.responseMs));
  }
  return s;
}

}  // namespace vx
