// TFormDeviceInfo: what one slave on a port says about itself. Its identity, read with function
// 43 / MEI type 14 (every category the device has, "more follows" followed) or, when it has none,
// the server ID of function 17; and its bus counters, diagnostics (function 8) sub-functions 11-18.
// Each section reads when the dialog shows for a slave and again with its own "刷新" button; the
// requests go through the port's engine beside its polling, never holding up the window.
//
// One instance lives for the whole program; the workspace window's "设备信息" points it at the
// port and slave of the selected row and shows it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>

#include "registry/port_registry.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace vx {

class IdentityWalk;
class PortQuery;

class TFormDeviceInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TFormDeviceInfo(QWidget* parent = nullptr, PortList ports = Ports());
  ~TFormDeviceInfo() override;

  // The slave the dialog is about; both sections read it again.
  void SetDevice(const QString& port, uint8_t id);
  QString Port() const { return port_; }
  uint8_t Id() const { return id_; }

  QLabel* Label_Device;         // "端口：pts/7  设备ID：1"
  QTableWidget* Grid_Identity;  // name, value
  QLabel* Label_IdentityState;  // "读取中...", a failure, or empty
  QPushButton* Button_RefreshIdentity;
  QTableWidget* Grid_Counters;  // one row per counter: name, value
  QLabel* Label_CountersState;
  QPushButton* Button_RefreshCounters;

  // The first and last diagnostics sub-function shown: the bus counters.
  static constexpr uint16_t kFirstCounter = 11;
  static constexpr uint16_t kLastCounter = 18;

 public slots:
  void Button_RefreshIdentityClick();
  void Button_RefreshCountersClick();

 private:
  void IdentityStep(const std::optional<QByteArray>& reply);
  void ShowIdentity();
  void CounterAnswered(const QByteArray& reply);

  PortList ports_;
  QString port_;
  uint8_t id_ = 1;
  PortQuery* identityQuery_;
  PortQuery* counterQuery_;
  std::unique_ptr<IdentityWalk> walk_;
  TMBm* identityPort_ = nullptr;
  TMBm* counterPort_ = nullptr;
  uint16_t counter_ = 0;  // the sub-function asked now
};

}  // namespace vx
