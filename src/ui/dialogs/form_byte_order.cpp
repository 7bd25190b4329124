// The byte-order helper's table.
#include "ui/dialogs/form_byte_order.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/reg_orders.h"
#include "model/row_text.h"
#include "registry/reg_access.h"

namespace vx {

// Follows the order of kListedRegTypes, which becomes the column order. A width with no listed
// non-coil type gives an empty list and a table with no columns.
std::vector<TRegType> ByteOrderTypes(int width) {
  std::vector<TRegType> types;
  for (TRegType t : kListedRegTypes)
    if (RegWidth(t) == width && !IsCoilType(t)) types.push_back(t);
  return types;
}

QString RegOrderName(TRegOrder order, int width) {
  // Width 2 gives "AB" for hi-first and words-swapped, and "BA" otherwise. Any width other than 2
  // or 4 gives an empty name, which the rows show as "原序".
  if (width == 2) return order == otHiRegFirst || order == otWordsSwapped ? "AB" : "BA";
  if (width != 4) return QString();
  switch (order) {
    case otLoRegFirst: return QStringLiteral("DCBA");
    case otHiRegFirst: return QStringLiteral("ABCD");
    case otPairsSwapped: return QStringLiteral("BADC");
    case otWordsSwapped: return QStringLiteral("CDAB");
  }
  return QString();
}

namespace {
// Each cell carries its own choice in these roles, so ChoiceAt reads it from the item instead of
// working it out from the row and column.
constexpr int kTypeRole = Qt::UserRole;
constexpr int kByteRole = Qt::UserRole + 1;
constexpr int kRegRole = Qt::UserRole + 2;
}  // namespace

TFormByteOrder::TFormByteOrder(QWidget* window, const TViewReg& reg) : QDialog(window) {
  setWindowTitle(tr("字节序助手"));
  setAttribute(Qt::WA_DeleteOnClose);
  const int width = RegWidth(reg.RegType);
  TWords raw{};
  std::array<uint32_t, kMaxRegWidth> statuses{};
  TDateTime time = 0;
  // A true result from GetRegValues, or any word whose status is not stOk, marks the words unread.
  // The cells are then left blank.
  bool unread = GetRegValues(uint16_t(width), raw.data(), statuses.data(), time, reg);
  for (int k = 0; k < width && !unread; ++k) unread = statuses[size_t(k)] != stOk;

  QStringList words;
  for (int k = 0; k < width; ++k)
    words << QStringLiteral("%1").arg(raw[size_t(k)], 4, 16, QLatin1Char('0')).toUpper();
  Label_Words = new QLabel(unread ? tr("读取失败") : words.join(QLatin1Char(' ')));
  Label_Words->setObjectName(QStringLiteral("Label_Words"));

  const std::vector<TRegType> types = ByteOrderTypes(width);
  // Rows are byte orders × register orders: width 4 gives 2 × 4 = 8 rows, width 2 gives 4, and
  // width 1 gives 2. The first `orders` values of TRegOrder are used.
  const int orders = width == 4 ? 4 : (width == 2 ? 2 : 1);
  Table_Orders = new QTableWidget(2 * orders, int(types.size()));
  Table_Orders->setObjectName(QStringLiteral("Table_Orders"));
  Table_Orders->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table_Orders->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList columns;
  for (TRegType t : types) columns << RegTypeListText(t);
  Table_Orders->setHorizontalHeaderLabels(columns);
  QStringList rows;
  for (int b = 0; b < 2; ++b)
    for (int o = 0; o < orders; ++o) {
      const auto bo = b ? otHiByteFirst : otLoByteFirst;
      const auto ro = TRegOrder(o);
      QString name = RegOrderName(ro, width);
      // For example, width 2, hi-first, bytes exchanged gives "AB 交换高低字节"; width 1 with bytes
      // exchanged gives "交换高低字节" alone.
      if (bo == otHiByteFirst) name += (name.isEmpty() ? "" : " ") + tr("交换高低字节");
      rows << (name.isEmpty() ? tr("原序") : name);
      const int row = b * orders + o;
      for (size_t c = 0; c < types.size(); ++c) {
        const QString text =
            unread ? QString() : ValueText(types[c], ApplyOrders(raw, bo, ro, types[c])).trimmed();
        auto* item = new QTableWidgetItem(text);
        item->setData(kTypeRole, int(types[c]));
        item->setData(kByteRole, int(bo));
        // Text keeps its registers in address order whatever the row: it is picked without one.
        const TRegOrder kept = RegOrderCount(types[c]) > 1 ? ro : otLoRegFirst;
        item->setData(kRegRole, int(kept));
        // The comparison uses the stored order, so a single-register-order type is bolded on its
        // otLoRegFirst cell whichever row it sits in.
        if (types[c] == reg.RegType && bo == reg.ByteOrder && kept == reg.RegOrder) {
          QFont f = item->font();
          f.setBold(true);  // what the row shows now
          item->setFont(f);
        }
        Table_Orders->setItem(row, int(c), item);
      }
    }
  Table_Orders->setVerticalHeaderLabels(rows);
  Table_Orders->resizeColumnsToContents();
  connect(Table_Orders, &QTableWidget::cellDoubleClicked, this, &TFormByteOrder::Pick);

  Button_OK = new QPushButton(QStringLiteral("&OK"));
  Button_OK->setDefault(true);
  connect(Button_OK, &QPushButton::clicked, this,
          [this] { Pick(Table_Orders->currentRow(), Table_Orders->currentColumn()); });

  auto* top = new QVBoxLayout(this);
  top->addWidget(Label_Words);
  top->addWidget(Table_Orders, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(Button_OK);
  top->addLayout(bottom);
  // The size is the headers' lengths plus room for the margins, label and button, capped at 1000 ×
  // 600.
  resize(std::min(1000, Table_Orders->horizontalHeader()->length() + 160),
         std::min(600, Table_Orders->verticalHeader()->length() + 120));
}

bool TFormByteOrder::ChoiceAt(int row, int column, TByteOrderChoice& choice) const {
  const QTableWidgetItem* item = Table_Orders->item(row, column);
  // There is no item outside the table, including the -1 row and column of an empty selection.
  if (!item) return false;
  choice.Type = TRegType(item->data(kTypeRole).toInt());
  choice.ByteOrder = TByteOrder(item->data(kByteRole).toInt());
  choice.RegOrder = TRegOrder(item->data(kRegRole).toInt());
  return true;
}

void TFormByteOrder::Pick(int row, int column) {
  TByteOrderChoice choice;
  if (!ChoiceAt(row, column, choice)) return;
  emit picked(choice);
  // The signal goes out before close(). WA_DeleteOnClose then deletes the dialog.
  close();
}

}  // namespace vx
