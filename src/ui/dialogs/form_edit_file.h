// TFormEditFile: the file-record dialog. Reads the records of one file of a device, from the start
// to the end record, with function 20 through the chosen port's engine ("读取设备"), holds them,
// saves them to a binary file and loads such a file ("保存文件", "打开文件"), and writes what it
// holds back from the start record with function 21 ("写入设备"). A transfer goes out in requests
// as long as the function allows, one after the other, without ever holding up the window.
//
// The binary file holds each record as two bytes, high byte first as on the line; "交换高低字节"
// puts the low byte first in both directions. "尝试最大有效地址" has no effect yet.
//
// One instance lives for the whole program, created hidden at start-up; the workspace window's
// "文件读写" shows it without waiting. The fields and the records keep their contents between
// openings.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

#include "registry/port_registry.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QFileDialog;

namespace vx {

class PortQuery;

class TFormEditFile : public QDialog {
  Q_OBJECT

 public:
  // `ports`: the registry's ports, listed in the port field each time the dialog shows.
  explicit TFormEditFile(QWidget* parent = nullptr, PortList ports = Ports());

  QComboBox* ComboBox_Port;
  QLineEdit* Edit_ID;
  QLineEdit* Edit_FileNum;   // start file
  QLineEdit* Edit_Addr;      // start record
  QLineEdit* Edit_FileNum1;  // end file
  QLineEdit* Edit_Addr2;     // end record
  QLineEdit* Edit_Num;
  QCheckBox* CheckBox1;  // "尝试最大有效地址"
  QProgressBar* ProgressBar1;
  QCheckBox* CheckBox_ByteOrder;
  QPushButton* BitBtn1;  // "读取设备"
  QPushButton* BitBtn2;  // "写入设备"
  QPushButton* BitBtn3;  // "打开文件"
  QPushButton* BitBtn4;  // "保存文件"
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;

  // The records the dialog holds: read from the device or loaded from a file.
  const std::vector<uint16_t>& Records() const { return records_; }
  // A transfer with the device is under way.
  bool Transferring() const { return job_.has_value(); }

  // The most records one transfer moves: what the count field shows.
  static constexpr int kMaxRecords = 999;
  // The highest record number of a file.
  static constexpr int kMaxRecordNumber = 9999;

 public slots:
  void BitBtn1Click();  // read
  void BitBtn2Click();  // write
  void BitBtn3Click();  // open a file
  void BitBtn4Click();  // save to a file

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  struct Job {
    bool write = false;
    TMBm* port = nullptr;
    uint8_t id = 1;
    uint16_t file = 1;
    int first = 0;  // record number of records_[0] (write) or of the first read
    int done = 0;   // records moved so far
    int count = 0;
    std::vector<uint16_t> words;  // what a read collects, or what a write sends
    int pending = 0;              // records in the request on the line
  };

  void FillPorts();
  // The port, slave, file and start record from the fields; nullopt after the user's message.
  std::optional<Job> JobFromFields(bool write);
  void Start(Job job);
  void SendNext();
  void Answered(const QByteArray& reply);
  void Failed(const std::optional<QByteArray>& reply);
  void End();

  PortList ports_;
  PortQuery* query_;
  std::vector<uint16_t> records_;
  std::optional<Job> job_;
};

}  // namespace vx
