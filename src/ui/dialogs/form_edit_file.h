// TFormEditFile: the file-record dialog. Laid out for reading a range of Modbus file records from a
// device into a file on disk and writing them back; what its buttons are to do is not settled yet,
// so none of them changes anything.
//
// One instance lives for the whole program, created hidden at start-up; the workspace window's
// "文件读写" shows it without waiting. The fields keep their contents between openings.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vx {

class TFormEditFile : public QDialog {
  Q_OBJECT

 public:
  explicit TFormEditFile(QWidget* parent = nullptr);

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

 public slots:
  void BitBtn1Click();
};

}  // namespace vx
