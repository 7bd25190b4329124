// The memory of one simulated slave.
#include "sim/slave_data.h"

#include <algorithm>

#include "base/version.h"

namespace vx::sim {

// Each table vector is allocated at the full 65536 entries whatever SetSize later says, so the
// inline accessors can index any uint16_t address; the sizes only decide legality through InRange.
SlaveData::SlaveData()
    : coils_(kTableSize), discrete_(kTableSize), holding_(kTableSize), input_(kTableSize) {
  identity_ = {
      {0x00, "Veltrapax"},
      {0x01, "VX-SIM"},
      {0x02, kVersion},
      {0x03, "https://veltrapax.invalid/"},
      {0x04, "Veltrapax slave simulator"},
      {0x05, "veltrapax-sim"},
      {0x06, "pseudo terminal or loopback TCP"},
      {0x80, "Tables: coils, discrete inputs, holding and input registers, file records"},
      {0x81, "Diagnostics: bus counters, comm event counter and log, a FIFO queue"},
      {0x82, "Identity: basic, regular and extended objects, and each one on its own"},
  };
  const std::string text = "Veltrapax simulator";
  serverId_ = {0x56, 0xFF};  // server ID 'V', running
  serverId_.insert(serverId_.end(), text.begin(), text.end());
  fifos_[kFifoAddress] = {100, 200, 300};
}

const std::vector<uint16_t>* SlaveData::Fifo(uint16_t addr) const {
  const auto it = fifos_.find(addr);
  // A null pointer tells the caller that no queue sits at this address.
  return it == fifos_.end() ? nullptr : &it->second;
}

uint16_t SlaveData::FileRecord(uint16_t file, uint16_t record) const {
  // File 4, record 7 gives key 0x00040007; find, not operator[], keeps reads from inserting
  // entries.
  auto it = files_data_.find(uint32_t(file) << 16 | record);
  return it == files_data_.end() ? 0 : it->second;
}

void SlaveData::SetFileRecord(uint16_t file, uint16_t record, uint16_t value) {
  files_data_[uint32_t(file) << 16 | record] = value;
}

void SlaveData::SetSize(Table t, int size) {
  // SetSize(t, 70000) stores 65536, and a negative size stores 0, which makes every address of
  // that table illegal.
  sizes_[static_cast<int>(t)] = std::clamp(size, 0, kTableSize);
}

void SlaveData::SetFileLimits(int files, int records) {
  files_ = std::clamp(files, 0, 65535);
  // Records reach 65536 so that record + count can cover record 65535; files stop at 65535, the
  // largest uint16_t file number.
  records_ = std::clamp(records, 0, 65536);
}

}  // namespace vx::sim
