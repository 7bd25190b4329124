// The decoded log's line for a row: the head of the raw log's lines, then what the frame says in
// words. The log window's decoded view and `poll --traffic=decoded` print the same text.
#pragma once

#include <QString>

#include "engine/traffic_log.h"

namespace vx {

// "[hh:nn:ss.zzz][port][T] 从站1 功能03 Read Holding Registers 地址0 数量10 CRC正确", a reply with
// "值 …" and "响应 N ms", a timeout as "[超时]", a hint as "[提示] " and its text.
QString TrafficRowText(const TrafficRow& row);

// The part after the head: what DecodeTrafficFrame found in the frame.
QString DecodedFrameText(const DecodedFrame& f, TMbType type, int wireBytes);

}  // namespace vx
