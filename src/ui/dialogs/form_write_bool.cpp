// The bit write dialog: eight check groups, their bit labels, and the value they make.
#include "ui/dialogs/form_write_bool.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

// Builds a two-row grid, each check box above its bit number, with byte `byte` labelled 8 * byte +
// k; for byte 2, item 0 gets "16" in column 7 (rightmost) and item 7 gets "23" in column 0. Every
// label starts dimmed until CheckGroup_ByteItemClick lights it.
TCheckGroup::TCheckGroup(int byte, QWidget* parent) : QGroupBox(parent) {
  setObjectName(QStringLiteral("CheckGroup_Byte%1").arg(byte));
  QFont small = font();
  small.setPixelSize(11);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 0, 4, 0);
  grid->setVerticalSpacing(0);
  for (int k = 0; k < 8; ++k) {
    const int column = 7 - k;  // item 0 rightmost, so bit numbers grow to the left
    const int bit = 8 * byte + k;
    auto* item = new QCheckBox;
    // The item's own caption; the bit number under the box is what the user reads.
    item->setAccessibleName(QString::number(7 - k));
    auto* label = new QLabel(QString::number(bit));
    // The bit is padded to two digits, so bit 5 gives "Label_Bit05", in line with the names
    // Label_Bit keeps.
    label->setObjectName(QStringLiteral("Label_Bit%1").arg(bit, 2, 10, QLatin1Char('0')));
    label->setFont(small);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    grid->addWidget(item, 0, column, Qt::AlignCenter);
    grid->addWidget(label, 1, column, Qt::AlignCenter);
    Items[size_t(k)] = item;
    BitLabels[size_t(k)] = label;
    // toggled fires for program changes through SetChecked as well as for clicks, so itemClick
    // follows both; the lambda passes the item's index and drops the new state.
    connect(item, &QCheckBox::toggled, this, [this, k] { emit itemClick(k); });
  }
}

// `item` must be 0..7: std::array's operator[] does not check the index.
bool TCheckGroup::Checked(int item) const { return Items[size_t(item)]->isChecked(); }

void TCheckGroup::SetChecked(int item, bool on) { Items[size_t(item)]->setChecked(on); }

TFormWriteRegBool::TFormWriteRegBool(QWidget* window)
    : TFormWriteReg(window, QStringLiteral("Bool"), QStringLiteral("(")) {
  auto* top = new QVBoxLayout(this);
  top->setSpacing(2);  // eight groups in about 411 pixels
  auto* head = new QHBoxLayout;
  head->addWidget(Label1);
  head->addWidget(Label_Addr, 1);
  top->addLayout(head);
  top->addWidget(Label3);
  // Groups are added from byte 7 down, so byte 0 ends at the bottom; each group is made without a
  // parent and is taken over by the layout.
  for (int b = 7; b >= 0; --b) {
    auto* group = new TCheckGroup(b);
    CheckGroup_Byte[size_t(b)] = group;
    // Label_Bit holds the same label objects the group owns, indexed by bit number 8 * b + k.
    for (int k = 0; k < 8; ++k) Label_Bit[size_t(8 * b + k)] = group->BitLabels[size_t(k)];
    connect(group, &TCheckGroup::itemClick, this, [this, b] { CheckGroup_ByteItemClick(b); });
    top->addWidget(group);
  }
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(CheckBox_ForceFC16, 1);
  bottom->addWidget(Button_OK);
  top->addLayout(bottom);
  setFixedSize(sizeHint().expandedTo(QSize(264, 411)));
}

void TFormWriteRegBool::FormShow() {
  bool unread = false;
  const TWords words = ShowCommon(unread);  // zero when unread: no bit set
  // Only the first 2 * RegCount groups are used: with RegCount 2, groups 0..3 show the value and
  // groups 4..7 are disabled with their labels dimmed.
  const int groups = 2 * RegCount;          // two bytes per register
  for (int b = 0; b < 8; ++b) {
    TCheckGroup* group = CheckGroup_Byte[size_t(b)];
    if (b >= groups) {
      group->setEnabled(false);
      for (QLabel* label : group->BitLabels) label->setEnabled(false);
      continue;
    }
    // Even groups take the low byte of word b / 2 and odd groups the high byte: with words[0] =
    // 0x1234, group 0 gets 0x34 and group 1 gets 0x12.
    const int byteValue = (words[size_t(b / 2)] >> (8 * (b % 2))) & 0xFF;
    for (int k = 0; k < 8; ++k) group->SetChecked(k, ((byteValue >> k) & 1) != 0);
    // Called directly because setChecked emits nothing when a box keeps its state, so the labels
    // would otherwise stay as they were built.
    CheckGroup_ByteItemClick(b);
  }
}

void TFormWriteRegBool::CheckGroup_ByteItemClick(int byte) {
  const TCheckGroup* group = CheckGroup_Byte[size_t(byte)];
  // A label is lit exactly while the box above it is checked.
  for (int k = 0; k < 8; ++k) group->BitLabels[size_t(k)]->setEnabled(group->Checked(k));
}

void TFormWriteRegBool::Button_OKClick() {
  TWords value{};
  // The reverse of the read in FormShow: item k of group b sets bit 8 * (b % 2) + k of word b / 2,
  // so group 3, item 2 gives 0x0400 in word 1.
  for (int b = 0; b < 8; ++b)
    for (int k = 0; k < 8; ++k)
      if (CheckGroup_Byte[size_t(b)]->Checked(k))
        value[size_t(b / 2)] = uint16_t(value[size_t(b / 2)] | 1u << (8 * (b % 2) + k));
  WriteValue(value);
}

}  // namespace vx
