// The memory of one simulated slave: coils, discrete inputs, holding and input registers and file
// records, with the sizes that decide which addresses are legal. Tests set and read it directly.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace vx::sim {

enum class Table { Coils, DiscreteInputs, HoldingRegisters, InputRegisters };

class SlaveData {
 public:
  static constexpr int kTableSize = 65536;

  SlaveData();

  bool Coil(uint16_t addr) const { return coils_[addr] != 0; }
  bool DiscreteInput(uint16_t addr) const { return discrete_[addr] != 0; }
  uint16_t Holding(uint16_t addr) const { return holding_[addr]; }
  uint16_t Input(uint16_t addr) const { return input_[addr]; }
  void SetCoil(uint16_t addr, bool on) { coils_[addr] = on ? 1 : 0; }
  void SetDiscreteInput(uint16_t addr, bool on) { discrete_[addr] = on ? 1 : 0; }
  void SetHolding(uint16_t addr, uint16_t value) { holding_[addr] = value; }
  void SetInput(uint16_t addr, uint16_t value) { input_[addr] = value; }

  // Unwritten records read as 0.
  uint16_t FileRecord(uint16_t file, uint16_t record) const;
  void SetFileRecord(uint16_t file, uint16_t record, uint16_t value);

  // Addresses 0 .. size - 1 of a table are legal; the rest answer "illegal data address".
  // Default 65536: every address is legal.
  int Size(Table t) const { return sizes_[static_cast<int>(t)]; }
  void SetSize(Table t, int size);

  // Files 1 .. files and records 0 .. records - 1 are legal. Default 65535 files of 10000 records,
  // the record range of the Modbus application protocol.
  int FileCount() const { return files_; }
  int RecordCount() const { return records_; }
  void SetFileLimits(int files, int records);

  // True when start .. start + count - 1 lies inside the table.
  bool InRange(Table t, int start, int count) const { return start + count <= Size(t); }
  bool FileRangeOk(int file, int record, int count) const {
    return file >= 1 && file <= files_ && record + count <= records_;
  }

 private:
  std::vector<uint8_t> coils_, discrete_;
  std::vector<uint16_t> holding_, input_;
  std::map<uint32_t, uint16_t> files_data_;  // file << 16 | record
  int sizes_[4] = {kTableSize, kTableSize, kTableSize, kTableSize};
  int files_ = 65535;
  int records_ = 10000;
};

}  // namespace vx::sim
