// The memory of one simulated slave.
#include "sim/slave_data.h"

#include <algorithm>

namespace vx::sim {

SlaveData::SlaveData()
    : coils_(kTableSize), discrete_(kTableSize), holding_(kTableSize), input_(kTableSize) {}

uint16_t SlaveData::FileRecord(uint16_t file, uint16_t record) const {
  auto it = files_data_.find(uint32_t(file) << 16 | record);
  return it == files_data_.end() ? 0 : it->second;
}

void SlaveData::SetFileRecord(uint16_t file, uint16_t record, uint16_t value) {
  files_data_[uint32_t(file) << 16 | record] = value;
}

void SlaveData::SetSize(Table t, int size) {
  sizes_[static_cast<int>(t)] = std::clamp(size, 0, kTableSize);
}

void SlaveData::SetFileLimits(int files, int records) {
  files_ = std::clamp(files, 0, 65535);
  records_ = std::clamp(records, 0, 65536);
}

}  // namespace vx::sim
