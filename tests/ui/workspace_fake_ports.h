// A port link for widget tests: named ports with hand-set register words, statuses and times, and
// a record of what the windows asked of it.
#pragma once

#include <map>
#include <tuple>
#include <vector>

#include "engine/mb_types.h"
#include "ui/workspace/port_link.h"

namespace vx::test {

class FakePorts : public PortLink {
 public:
  struct Word {
    uint16_t Value = 0;
    uint32_t Status = stInit;
    TDateTime Time = 0;
  };
  using Key = std::tuple<QString, uint8_t, uint8_t, uint32_t>;

  QStringList Names;
  std::map<Key, Word> Words;
  std::vector<std::pair<int, TViewReg>> Added;  // AddItems calls
  std::vector<TViewReg> Removed;                 // RemoveViewReg calls
  std::vector<TRegList*> Listed;

  FakePorts() { SetWorkspacePorts(this); }
  ~FakePorts() override { SetWorkspacePorts(nullptr); }

  void Set(const QString& port, uint8_t id, uint8_t fc, uint32_t addr, uint16_t value,
           uint32_t status = stOk, TDateTime time = 0) {
    Words[{port, id, fc, addr}] = {value, status, time};
  }

  int PortCount() const override { return static_cast<int>(Names.size()); }
  int FindPort(const QString& name) const override { return static_cast<int>(Names.indexOf(name)); }
  bool GetRegValues(uint16_t Count, uint16_t* Values, uint32_t* Statuses, TDateTime& Time,
                    const TViewReg& Reg) const override {
    if (FindPort(Reg.PortName) < 0 || Count == 0) return true;
    bool missing = false;
    for (int k = 0; k < Count; ++k) {
      const auto it = Words.find({Reg.PortName, Reg.ID, Reg.FC, Reg.Addr + k});
      if (it == Words.end()) {
        missing = true;
        continue;
      }
      Values[k] = it->second.Value;
      Statuses[k] = it->second.Status;
      Time = it->second.Time;
    }
    return missing;
  }
  // Registering makes the addresses known with status "initialising", as an engine does.
  void AddItems(int port, const TViewReg& Reg) override {
    Added.emplace_back(port, Reg);
    for (int k = 0; k < RegWidth(Reg.RegType); ++k)
      Words.try_emplace({Reg.PortName, Reg.ID, Reg.FC, Reg.Addr + k});
  }
  void RemoveViewReg(const TViewReg& Reg) override { Removed.push_back(Reg); }
  void ListWindow(TRegList* regs) override { Listed.push_back(regs); }
  void UnlistWindow(TRegList* regs) override { std::erase(Listed, regs); }
};

}  // namespace vx::test
