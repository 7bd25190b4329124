// Reading the length rules of the function-code table against bytes on the wire.
#include "engine/function_codes.h"

namespace vx {

int FrameLength(const FcLength& rule, std::span<const uint8_t> head) {
  switch (rule.kind) {
    case FcLength::kFixed:
      return rule.base;
    case FcLength::kByteCount:
      return head.size() <= rule.at ? 0 : rule.base + head[rule.at];
    case FcLength::kWordCount:
      return head.size() <= size_t(rule.at) + 1 ? 0
                                                : rule.base + (head[rule.at] << 8 | head[rule.at + 1]);
    case FcLength::kObjects: {
      if (head.size() <= rule.at) return 0;
      // At most 255 objects of at most 257 bytes: the walk ends within an int.
      size_t at = rule.base;
      for (int k = 0; k < head[rule.at]; ++k) {
        if (head.size() < at + 2) return 0;
        at += 2 + head[at + 1];
      }
      return int(at);
    }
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
