// TFormInfo: the statistics window, a table of every port's traffic counters repainted ten times a
// second, with each slave's counters and the diagnosis hints below; a double click resets them
// all. There is one for the whole program, made at start-up:
// it shows the counters of the one port registry, and every workspace window places and toggles
// that same window with its tool button.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "registry/port_registry.h"

namespace vx {

// One text of the table at its place, in pixels from the window's top left corner (y is the top
// of the text's line).
struct InfoText {
  int X = 0;
  int Y = 0;
  QString Text;
  bool operator==(const InfoText&) const = default;
};

// The table for `ports` with text height h and the width w of "A": a header row, one row per port
// in registry order and, a row further down, the hint that a double click resets; with no port
// only the notice that statistics are not available.
// Below that hint, one row further down, the per-slave counters of every port that has any
// (requests, answers, timeouts, checksum errors, exceptions, response time min/average/max in ms)
// under a header of their own, then each port's diagnosis hints, a row each.
std::vector<InfoText> LayoutInfo(const PortList& ports, int h, int w);

// The per-slave part of LayoutInfo, from height y; nothing while no port has slaves or hints.
void LayoutSlaves(std::vector<InfoText>& t, const PortList& ports, int y, int h, int w);

// The width the texts take: the right end of the one that ends furthest right.
int InfoTableWidth(const std::vector<InfoText>& texts, const QFontMetrics& fm);

class TFormInfo : public QWidget {
  Q_OBJECT
 public:
  explicit TFormInfo(QWidget* owner = nullptr);

  QTimer Timer_Count;

  void FormPaint();
  void Timer_CountTimer() { update(); }
  void FormDblClick();

  // The width the table of the ports there are now needs in the window's font, so that whoever
  // sizes the window can show its last column whole.
  int TableWidth() const;

  // What the last paint drew.
  const std::vector<InfoText>& LastTexts() const { return lastTexts_; }

 signals:
  // Shown (FormShow) or closed (FormClose): the workspace windows set their ToolButton_Info down
  // or up to match.
  void visibilityChanged(bool shown);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  std::vector<InfoText> lastTexts_;
};

}  // namespace vx
