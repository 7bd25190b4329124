// Reading the length rules of the function-code table against bytes on the wire.
#include "engine/function_codes.h"

namespace vx {

int FrameLength(const FcLength& rule, std::span<const uint8_t> head) {
  switch (rule.kind) {
    case FcLength::kFixed:
      return rule.base;
    case FcLength::kByteCount:
      return head.size() <= rule.at ? 0 : rule.base + head[rule.at];
    default:
      return -1;
  }
}

int ReadReplyDataBytes(const FunctionCodeRow& row, int quantity) {
  if (IsBitTable(row.table)) return (quantity + 7) / 8;
  // One sub-response: its length byte and reference type, then the records.
  if (row.layout == FcLayout::kFileRecord) return 2 + 2 * quantity;
  return 2 * quantity;
}

}  // namespace vx
