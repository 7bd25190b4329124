// Arbitrary bytes through the reply path: a poll table and framing chosen by the input, requests
// sent (polls, and the on-demand queries of every query code), then the rest of the input
// received, decoded, checked and processed; every reply decoder reads each slice and each answer
// the engine accepts (identification object lists and the FIFO count are where a decoder that
// trusted its counts would read past the frame).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/frame_codec.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "engine/null_device.h"
#include "engine/reply_decoders.h"

namespace {

void DecodeAll(std::span<const uint8_t> b) {
  vx::DecodeDeviceIdentification(b);
  vx::DecodeCommEventCounter(b);
  vx::DecodeCommEventLog(b);
  vx::DecodeFifoQueue(b);
  vx::DecodeServerId(b);
  vx::DecodeDiagnostics(b);
  vx::DecodeExceptionStatus(b);
  vx::DecodeRegisterWords(b);
  vx::DecodeFileRecord(b);
}

// A query of code `fc` laid out by its row, its fields taken from the input.
void QueueQuery(vx::TMBm& m, uint8_t id, uint8_t fc, const uint8_t* in) {
  const uint16_t words[2] = {uint16_t(in[0] << 8 | in[1]), uint16_t(in[1] << 8 | in[0])};
  const vx::RequestFields f{.addr = in[0],
                            .quantity = uint16_t(1 + in[1] % 125),
                            .values = {words, size_t(1 + (fc == 22))},
                            .writeAddr = in[1],
                            .sub = uint16_t(fc == 0x2B ? 1 + in[0] % 4 : in[1] % 20)};
  uint8_t bin[vx::kMaxPduSize + 1];
  const int n = vx::BuildRequest(bin, id, fc, f);
  if (n >= 2) m.Transact(id, fc, {bin + 2, size_t(n - 2)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  vx::TMBm m(std::make_unique<vx::NullSerialDevice>());
  m.SetProtocolType((data[0] & 1) ? vx::mtASCII : vx::mtRTU);
  m.SetSerialPort("pts/0");
  m.OpenPort();  // the null device opens: queries are queued only on an open port
  QObject::connect(&m, &vx::TMBm::requestAnswered, [](const QByteArray&, const QByteArray& reply) {
    DecodeAll({reinterpret_cast<const uint8_t*>(reply.data()), size_t(reply.size())});
  });
  // Every function a poll may use, with the address layout of its row.
  const auto& fcs = vx::kReadFunctionCodes;
  const int groups = 1 + data[1] % 3;
  for (int g = 0; g < groups; ++g) {
    const uint8_t id = static_cast<uint8_t>(data[2] % 4 + g);
    const uint8_t fc = fcs[(data[3] + g) % fcs.size()];
    const bool file = vx::FindFunctionCode(fc)->layout == vx::FcLayout::kFileRecord;
    const uint32_t addr = file ? (uint32_t{data[4]} << 16 | data[5]) : data[4];
    m.AddItems(id, fc, addr, static_cast<uint16_t>(1 + data[5] % 200), data[1] & 4, false, "",
               true);
  }
  const bool queries = data[1] & 8;
  const auto& queryCodes = vx::kQueryFunctionCodes;
  const uint8_t queryId = static_cast<uint8_t>(1 + data[2] % 4);
  size_t round = data[3];
  data += 6;
  size -= 6;
  // Several request/reply rounds, each fed a slice of the input.
  m.SetRxTimeOut(50);  // a short guard: two silent receive ticks let the next request go out
  while (size > 0) {
    if (queries && size >= 2) QueueQuery(m, queryId, queryCodes[round++ % queryCodes.size()], data);
    m.RxTick();
    m.RxTick();
    m.ScanTick();
    const size_t n = std::min<size_t>(size, 1 + data[0]);
    DecodeAll({data, n});
    m.InjectReceived(data, static_cast<int>(n));
    m.DealFrame();
    data += n;
    size -= n;
  }
  return 0;
}
