// Which rows of a list have something new to tell since the last look: a new reading (the
// engine's update time of the row moved) or a status that changed (no answer any more, the port
// gone). The MQTT bridge publishes exactly these; the rows are read as the list reads them.
#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "model/row_text.h"
#include "model/view_reg.h"

namespace vx {

class TMBm;

class RowWatch {
 public:
  // Called for each row with news: its index, reading and value as the list would show it.
  using News = std::function<void(size_t index, const TRowReading&, const TRowValue&)>;

  // The rows stay the caller's; ports are looked up now, so make the watch after loading.
  explicit RowWatch(TRegList& regs);

  // Looks at the rows polled by `engine` (every row when null) at `now`. A row still waiting for
  // its first answer has no news until `waitOver`; then its status is news.
  void Look(const TMBm* engine, TDateTime now, bool waitOver, const News& news);

  // Rows still waiting for their first answer at the last look of every row.
  int Waiting() const { return waiting_; }

 private:
  struct Seen {
    TDateTime time = -1;
    std::array<uint32_t, kMaxRegWidth> statuses{};
    bool notAvailable = false;
    bool told = false;   // some news of the row was given
    QString status;      // the status text last told, empty while it showed a value
  };
  void LookAt(size_t i, TDateTime now, bool waitOver, const News& news, int& waiting);

  TRegList& regs_;
  std::vector<Seen> seen_;
  QHash<const TMBm*, std::vector<size_t>> byEngine_;
  int waiting_ = 0;
};

}  // namespace vx
