// Modbus engine vocabulary: framing, item status codes and the records of the poll table,
// history rings and write queue.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "base/clock.h"

namespace vx {

// The protocol of a port. The last two run over a TCP connection to a HOST:PORT device: Modbus TCP
// (MBAP header, no checksum) and RTU frames with their CRC as serial-to-Ethernet gateways pass them.
enum TMbType : int32_t { mtRTU = 0, mtASCII = 1, mtTCP = 2, mtRTUoverTCP = 3 };

constexpr bool IsNetworkType(TMbType t) { return t == mtTCP || t == mtRTUoverTCP; }
// The framing on the wire: RTU over TCP frames exactly like RTU.
constexpr TMbType WireFraming(TMbType t) { return t == mtRTUoverTCP ? mtRTU : t; }

// Item status codes; 2 + e is an exception reply with code e.
constexpr uint32_t stInit = 0;
constexpr uint32_t stTimeOut = 1;
constexpr uint32_t stOk = 2;

struct TPollItem {
  uint32_t Addr = 0;  // function 20: file number in the high 16 bits, record number in the low
  uint16_t Value = 0;
  uint32_t Status = stInit;
  QString NickName;
  TDateTime UpdateTime = 0;
  bool MultiRd = false;  // may be read in the same request as the item before it
  bool MultiWr = false;  // kept for the dialogs; the request logic does not use it
  bool Enabled = false;
};

struct TPollGroup {
  uint8_t ID = 0;
  uint8_t FC = 0;
  std::vector<TPollItem> Items;  // ascending, unique Addr
};

struct THistorySample {
  uint16_t Value = 0;
  TDateTime Time = 0;
};

struct THistoryRing {
  uint8_t ID = 0;
  uint8_t FC = 0;
  uint32_t Addr = 0;
  bool Enabled = false;
  int32_t Head = 0;  // the slot the next sample overwrites
  std::vector<THistorySample> Samples;
};

constexpr int kWriteSlotSize = 256;
constexpr int kWriteQueueSlots = 257;

struct TWriteSlot {
  std::array<uint8_t, kWriteSlotSize> Data{};
  uint16_t Len = 0;
  bool Pending = false;
};

}  // namespace vx
