// The memory of one simulated slave: coils, discrete inputs, holding and input registers and file
// records, with the sizes that decide which addresses are legal; and what a device tells about
// itself: its identity objects, server ID, exception status, FIFO queues, diagnostic counters and
// comm event log. Tests set and read it directly.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vx::sim {

enum class Table { Coils, DiscreteInputs, HoldingRegisters, InputRegisters };

// The counters and the comm event log a device keeps about its own traffic: the diagnostics
// sub-functions 11-18 return the counters, function 11 the event counter, function 12 the log.
// A simulated slave sees only the requests for its own ID and broadcasts, so the bus counters
// count those; it never reports a checksum error or an overrun (bad frames are dropped before
// they reach a slave).
struct CommCounters {
  uint16_t busMessages = 0;     // 11
  uint16_t busErrors = 0;       // 12
  uint16_t exceptions = 0;      // 13
  uint16_t serverMessages = 0;  // 14
  uint16_t noResponse = 0;      // 15
  uint16_t nak = 0;             // 16
  uint16_t busy = 0;            // 17
  uint16_t overruns = 0;        // 18
  uint16_t diagnosticRegister = 0;
  uint16_t eventCount = 0;      // successful messages, queries of the counter and log excepted
  std::deque<uint8_t> events;   // newest first, at most kMaxEvents
  static constexpr size_t kMaxEvents = 64;
};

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

  // Identity objects of device identification by object ID (0-2 basic, 3-0x7F regular, 0x80-0xFF
  // extended). Defaults: vendor "Veltrapax", product code, revision, the regular objects and
  // extended ones long enough that the whole set takes more than one answer. A slave without
  // objects answers function 43 with "illegal function".
  const std::map<uint8_t, std::string>& IdentityObjects() const { return identity_; }
  void SetIdentityObject(uint8_t id, std::string value) { identity_[id] = std::move(value); }
  void ClearIdentity() { identity_.clear(); }

  // What function 17 answers after its byte count: server ID, run indicator, additional data.
  const std::vector<uint8_t>& ServerIdReport() const { return serverId_; }
  void SetServerIdReport(std::vector<uint8_t> bytes) { serverId_ = std::move(bytes); }

  uint8_t ExceptionStatus() const { return exceptionStatus_; }
  void SetExceptionStatus(uint8_t bits) { exceptionStatus_ = bits; }

  // FIFO queues by pointer address. Default: one at kFifoAddress holding 100, 200, 300.
  static constexpr uint16_t kFifoAddress = 1000;
  const std::vector<uint16_t>* Fifo(uint16_t addr) const;
  void SetFifo(uint16_t addr, std::vector<uint16_t> values) { fifos_[addr] = std::move(values); }

  CommCounters& Comm() { return comm_; }
  const CommCounters& Comm() const { return comm_; }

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
  std::map<uint8_t, std::string> identity_;
  std::vector<uint8_t> serverId_;
  uint8_t exceptionStatus_ = 0;
  std::map<uint16_t, std::vector<uint16_t>> fifos_;
  CommCounters comm_;
};

}  // namespace vx::sim
