// TFormScan: the bus scan dialog ("扫描总线..." in the "设置" menu). The user picks a device, the
// framing, a range of slave IDs and the rates, parities and stop bits to try; the scan runs on the
// event loop (the window stays usable), fills the list as slaves answer, shows its progress and can
// be stopped. "添加到窗口" adds a port with the setting the slaves answered at and one row per
// slave found there (holding register 0, or input register 0 for a slave that only had that) to the
// window that opened the dialog. A device that a port has open is left alone.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "engine/bus_scan.h"
#include "model/view_reg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace vx {

class DropDownComboBox;

class TFormScan : public QDialog {
  Q_OBJECT

 public:
  explicit TFormScan(QWidget* parent = nullptr);
  ~TFormScan() override;

  // The rows "添加到窗口" adds to: the list of the window that opened the dialog; null for none.
  void SetTarget(TRegList* regs) { regs_ = regs; }
  bool Scanning() const;
  const std::vector<ScanSlave>& Found() const { return found_; }

  DropDownComboBox* ComboBox_Device;
  QComboBox* ComboBox_Protocol;  // in TMbType order
  QLineEdit* Edit_IdFrom;
  QLineEdit* Edit_IdTo;
  QLineEdit* Edit_Bauds;  // rates separated by commas
  QCheckBox* CheckBox_ParityN;
  QCheckBox* CheckBox_ParityE;
  QCheckBox* CheckBox_ParityO;
  QCheckBox* CheckBox_Stop1;
  QCheckBox* CheckBox_Stop2;
  QLineEdit* Edit_Timeout;       // empty: from the line rate
  QCheckBox* CheckBox_Identity;  // ask each slave found who it is (its vendor and product)
  QProgressBar* ProgressBar_Scan;
  QTreeWidget* List_Found;  // ID, setting, answer, response time
  QPushButton* Button_Start;
  QPushButton* Button_Stop;
  QPushButton* Button_Add;

  void Button_StartClick();
  void Button_StopClick();
  void Button_AddClick();

 signals:
  // Rows were added to the target list (the window repaints them).
  void rowsAdded();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  // The plan the fields describe; false with a message when a field is not valid.
  bool ReadPlan(ScanPlan& plan);
  void AddFound(const ScanSlave& s);
  void Finished();
  void Enable();

  std::unique_ptr<BusScan> scan_;
  std::vector<ScanSlave> found_;
  QString device_;  // of the scan the list shows
  TRegList* regs_ = nullptr;
};

}  // namespace vx
