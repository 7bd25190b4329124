// TFormPort: the port settings dialog. Lists every port of the registry and edits one port's line
// and protocol settings; every change goes straight to the port's engine and the registry.
//
// One instance lives for the whole program. A workspace window opens it with ShowFor(window) and
// repaints when portsChanged() is emitted. Components and handlers carry the form's own names and
// are public, as a form designer would publish them, so the window and the tests can reach them.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vx {

class DropDownComboBox;
class PortAdvancedBox;
struct PortRange;

class TFormPort : public QDialog {
  Q_OBJECT

 public:
  explicit TFormPort(QWidget* parent = nullptr);

  // The window's port command ("端口...", add menu "端口", and Yes to the no-port question): shows
  // the dialog without waiting and centres it over the window.
  void ShowFor(QWidget* window);

  // True while the settings fields hold changes not yet applied to the selected port. Kept across
  // closing and showing again.
  bool Modified() const { return modified_; }

  // Group "端口列表："
  QListWidget* ListBox_PortList;
  QPushButton* Button_PortListEdit;
  QPushButton* Button_PortListDel;
  QPushButton* Button_PortListEn;
  // Group "协议参数："
  QComboBox* ComboBox_Protocol;
  QComboBox* ComboBox_ProtocolSpec;
  QLineEdit* Edit_ProtocolResponseTimeOut;
  QLineEdit* Edit_ProtocolDelayTime;
  QLineEdit* Edit_ExtHistoryRecSize;
  // Group "通讯参数："
  DropDownComboBox* ComboBox_ComPort;
  QComboBox* ComboBox_ComSpeed;
  QComboBox* ComboBox_ComBits;
  QComboBox* ComboBox_ComParity;
  QComboBox* ComboBox_ComStops;
  // Group "其他参数："
  QLineEdit* Edit_ExtNickName;
  // The folded "高级" section: the RS-485 line settings.
  PortAdvancedBox* Advanced_Box;
  // Bottom row
  QPushButton* Button_PortListAdd;
  QPushButton* Button_OK1;
  QPushButton* Button_OK;

 signals:
  // A port was added, changed, deleted or switched on or off: the main window repaints its list.
  void portsChanged();
  // The port named `port` was added while the dialog was shown for `window` (nullptr when that
  // window has gone since).
  void portAdded(QWidget* window, const QString& port);

 public slots:
  void FormShow();  // rebuilds the port list from the registry
  void ComboBox_ComPortDropDown();
  void MarkModified();  // the change handlers of the combo boxes
  void Edit_ProtocolResponseTimeOutChange();
  void Edit_ProtocolDelayTimeChange();
  void Edit_ExtHistoryRecSizeChange();
  void Edit_ExtNickNameChange();
  void Edit_ProtocolResponseTimeOutEditingDone();
  void Edit_ProtocolDelayTimeEditingDone();
  void Edit_ExtHistoryRecSizeEditingDone();
  void ListBox_PortListSelectionChange();
  void Button_PortListAddClick();
  void Button_PortListEditClick();
  void Button_PortListDelClick();
  void Button_PortListEnClick();
  void Button_OK1Click();
  void Button_OKClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> shownFor_;  // the window the dialog was last shown for
  int SelectedIndex() const;  // -1 when no line is selected
  // Scans the devices into the device box and shows `shown` when listed (else no device). The
  // selected port's own device is always listed.
  void FillDeviceList(const QString& shown);
  bool DeviceChosen();  // warns when the device box shows no device
  // The device box's text as a port's device name: a typed "/dev/NAME" is NAME.
  QString ChosenDevice() const;
  void DisableListButton(QPushButton* button);
  void FilterDigits(QLineEdit* edit, const QString& fallback);
  // The range checks of leaving a number field: false after warning and putting the default back.
  bool CheckRange(QLineEdit* edit, const PortRange& range, const QString& fallback);
  bool TimeOutPasses();
  bool DelayPasses();
  bool HistoryPasses();
  bool FieldsPass();
  void SetEnButton(bool poll);

  // Network protocols take a typed HOST:PORT and have no line settings to choose.
  bool NetworkChosen() const;
  void ShowTransportFields();
  void RememberAddress(const QString& address);

  // The dialog's fixed height with the "高级" section folded, and unfolded as its contents ask.
  void FitHeight();

  int foldedHeight_ = 0;
  bool modified_ = false;
  bool networkShown_ = false;    // the device box offers HOST:PORT addresses, not serial devices
  QStringList recentAddresses_;  // HOST:PORT typed for network ports, newest first
};

}  // namespace vx
