// The file-record dialog: its layout. The buttons are wired to nothing that acts.
#include "ui/dialogs/form_edit_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_frame.h"

namespace vx {
namespace {

QLineEdit* DigitsEdit(const QString& text, int maxLength, bool enabled) {
  auto* e = new QLineEdit(text);
  e->setAlignment(Qt::AlignCenter);
  e->setMaxLength(maxLength);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  e->setEnabled(enabled);
  return e;
}

// A label that names `field`: its buddy, so the pair is known to accessibility and to the tests.
QLabel* LabelFor(const QString& text, QWidget* field) {
  auto* l = new QLabel(text);
  l->setBuddy(field);
  return l;
}

}  // namespace

TFormEditFile::TFormEditFile(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormEditFile"));
  SetUpDialogWindow(this, QStringLiteral("文件"));

  ComboBox_Port = new QComboBox;  // a drop-down list, never filled
  Edit_ID = DigitsEdit(QStringLiteral("1"), 3, true);
  Edit_FileNum = DigitsEdit(QStringLiteral("1"), 5, false);
  Edit_Addr = DigitsEdit(QStringLiteral("0"), 5, true);
  Edit_FileNum1 = DigitsEdit(QStringLiteral("1"), 5, false);
  Edit_Addr2 = DigitsEdit(QStringLiteral("0"), 5, true);
  Edit_Num = DigitsEdit(QStringLiteral("1"), 3, false);
  Edit_Num->setReadOnly(true);
  CheckBox1 = new QCheckBox(QStringLiteral("尝试最大有效地址"));
  ProgressBar1 = new QProgressBar;  // no value yet: drawn empty
  CheckBox_ByteOrder = new QCheckBox(QStringLiteral("交换高低字节"));

  auto* group = new QGroupBox;
  auto* grid = new QGridLayout(group);
  const QString file = QStringLiteral("文件：");
  const QString addr = QStringLiteral("地址：");
  grid->addWidget(LabelFor(QStringLiteral("端口："), ComboBox_Port), 0, 0);
  grid->addWidget(ComboBox_Port, 0, 1, 1, 4);
  grid->addWidget(LabelFor(QStringLiteral("设备ID："), Edit_ID), 1, 0);
  grid->addWidget(Edit_ID, 1, 2);
  grid->addWidget(LabelFor(QStringLiteral("起始："), Edit_FileNum), 2, 0);
  grid->addWidget(LabelFor(file, Edit_FileNum), 2, 1);
  grid->addWidget(Edit_FileNum, 2, 2);
  grid->addWidget(LabelFor(addr, Edit_Addr), 2, 3);
  grid->addWidget(Edit_Addr, 2, 4);
  grid->addWidget(LabelFor(QStringLiteral("终止："), Edit_FileNum1), 3, 0);
  grid->addWidget(LabelFor(file, Edit_FileNum1), 3, 1);
  grid->addWidget(Edit_FileNum1, 3, 2);
  grid->addWidget(LabelFor(addr, Edit_Addr2), 3, 3);
  grid->addWidget(Edit_Addr2, 3, 4);
  grid->addWidget(LabelFor(QStringLiteral("数量/长度："), Edit_Num), 4, 0);
  grid->addWidget(Edit_Num, 4, 2);
  grid->addWidget(CheckBox1, 4, 3, 1, 2);
  grid->addWidget(LabelFor(QStringLiteral("进度："), ProgressBar1), 5, 0);
  grid->addWidget(ProgressBar1, 5, 1, 1, 4);
  grid->addWidget(CheckBox_ByteOrder, 6, 1, 1, 4);

  auto button = [this](QStyle::StandardPixmap icon, const QString& caption) {
    auto* b = new QPushButton(style()->standardIcon(icon), caption);
    b->setAutoDefault(false);  // Enter in a field presses nothing
    return b;
  };
  BitBtn1 = button(QStyle::SP_ArrowDown, QStringLiteral("读取设备"));
  BitBtn2 = button(QStyle::SP_ArrowUp, QStringLiteral("写入设备"));
  BitBtn3 = button(QStyle::SP_DialogOpenButton, QStringLiteral("打开文件"));
  BitBtn4 = button(QStyle::SP_DialogSaveButton, QStringLiteral("保存文件"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) buttons->addWidget(b);

  auto* top = new QVBoxLayout(this);
  top->addWidget(group);
  top->addLayout(buttons);
  setFixedSize(sizeHint());

  connect(BitBtn1, &QPushButton::clicked, this, &TFormEditFile::BitBtn1Click);
}

// Reading the records is not settled yet (see the header); the button is there so the dialog
// shows the whole of its intended use.
void TFormEditFile::BitBtn1Click() {}

}  // namespace vx
