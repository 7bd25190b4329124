// Arbitrary bytes through the reply path: a poll table and framing chosen by the input, a request
// sent, then the rest of the input received, decoded, checked and processed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/frame_codec.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "engine/null_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  vx::TMBm m(std::make_unique<vx::NullSerialDevice>());
  m.SetProtocolType((data[0] & 1) ? vx::mtASCII : vx::mtRTU);
  // Every function a poll may use, with the address layout of its row.
  const auto& fcs = vx::kReadFunctionCodes;
  const int groups = 1 + data[1] % 3;
  for (int g = 0; g < groups; ++g) {
    const uint8_t id = static_cast<uint8_t>(data[2] % 4 + g);
    const uint8_t fc = fcs[(data[3] + g) % fcs.size()];
    const bool file = vx::FindFunctionCode(fc)->layout == vx::FcLayout::kFileRecord;
    const uint32_t addr = file ? (uint32_t{data[4]} << 16 | data[5]) : data[4];
    m.AddItems(id, fc, addr, static_cast<uint16_t>(1 + data[5] % 200), data[1] & 4, false, "", true);
  }
  data += 6;
  size -= 6;
  // Several request/reply rounds, each fed a slice of the input.
  m.SetRxTimeOut(50);  // a short guard: two silent receive ticks let the next request go out
  while (size > 0) {
    m.RxTick();
    m.RxTick();
    m.ScanTick();
    const size_t n = std::min<size_t>(size, 1 + data[0]);
    m.InjectReceived(data, static_cast<int>(n));
    m.DealFrame();
    data += n;
    size -= n;
  }
  return 0;
}
