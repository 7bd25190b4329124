// What the user does to a workspace window's rows: clicks, drags, the wheel and double clicks on
// the paint box, Shift, Ctrl and Ctrl+A, deleting and editing the selected rows, and switching the
// display mode and the address format. The rules themselves are in model/reg_selection.h; here
// they meet the window's fields and widgets.
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include "base/user_message.h"
#include "model/reg_selection.h"
#include "model/row_text.h"
#include "registry/reg_removal.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"

namespace vx {

// ---- Paint box events -----------------------------------------------------------------------

void TPaintBox::mousePressEvent(QMouseEvent* e) {
  afterDblClick_ = false;
  const QPoint p = e->position().toPoint();
  view_->PaintBox1MouseDown(p.x(), p.y());
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt delivers the second press of a double click as this event; it is a button down as well.
  afterDblClick_ = true;
  const QPoint p = e->position().toPoint();
  view_->PaintBox1MouseDown(p.x(), p.y());
  if (e->button() == Qt::LeftButton) view_->PaintBox1DblClick();
}

void TPaintBox::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  view_->PaintBox1MouseMove(p.x(), p.y());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // A left press and release on the paint box is a click unless the pointer travelled far enough
  // to make it a drag: dragging a row must not also reselect the row it is dropped on.
  const bool click = e->button() == Qt::LeftButton && view_->DragPending && !afterDblClick_ &&
                     rect().contains(p) &&
                     !BeyondDragThreshold(view_->DownX, view_->DownY, p.x(), p.y());
  afterDblClick_ = false;
  if (click) view_->PaintBox1Click();
  view_->PaintBox1MouseUp(p.x(), p.y());
}

void TPaintBox::leaveEvent(QEvent*) { view_->PaintBox1MouseLeave(); }

void TPaintBox::wheelEvent(QWheelEvent* e) {
  // Only the vertical wheel steps; Qt also sends horizontal wheels and the zero-delta markers of
  // a touchpad's scroll phases here, which must not count as steps down.
  const int delta = e->angleDelta().y();
  if (delta != 0) view_->PaintBox1MouseWheel(delta);
  e->accept();
}

bool TPaintBox::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  const auto* help = static_cast<QHelpEvent*>(e);
  const QString tip = view_->RowToolTipAt(help->pos().x(), help->pos().y());
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), tip, this);
  return true;
}

QString TFormView::RowToolTipAt(int X, int Y) const {
  if (DispMode != dmList) return QString();
  const int row = ListRowAt(listCanvas_.Layout(), X, Y);
  return row >= 0 && size_t(row) < Regs.size() ? RawValueTip(Regs[size_t(row)]) : QString();
}

void TPaintBox::contextMenuEvent(QContextMenuEvent* e) {
  if (view_->DispMode == dmChartLine) {
    // The exports are enabled by the file menu's opening; here the chart is what shows.
    view_->MenuItem_ExportImage->setEnabled(true);
    view_->MenuItem_ExportData->setEnabled(true);
    view_->PopupMenu_Chart->popup(e->globalPos());
  } else if (view_->PopupMenu_PaintAutoPopup) {
    view_->PopupMenu_Paint->popup(e->globalPos());
  }
}

// ---- Pointer --------------------------------------------------------------------------------

void TFormView::PaintBox1Click() {
  ClickSelect(Regs, DispMode, HoverIndex, {ShiftDown, ShiftAnchor, CtrlDown});
}

void TFormView::PaintBox1DblClick() {
  switch (DoubleClickAction(Regs, DispMode, !ctx_.Ports.empty(), HoverIndex)) {
    case TDblClickAction::WriteValue:
      // The dialog finds its row through HoverIndex, not through the selection.
      if (ctx_.Dialogs.ShowWriteValue) ctx_.Dialogs.ShowWriteValue(this, HoverIndex);
      break;
    case TDblClickAction::Unsupported:
      ShowWarning(tr("暂时不支持此功能"));
      break;
    case TDblClickAction::None:
      break;
  }
}

void TFormView::PaintBox1MouseDown(int X, int Y) {
  DownX = X;
  DownY = Y;
  DragPending = true;
}

void TFormView::PaintBox1MouseMove(int X, int Y) {
  if (ctx_.Ports.empty()) {
    MouseX = MouseY = -1;  // no row can be under the pointer
    return;
  }
  MouseX = X;
  MouseY = Y;
  SingleSelIndex = SingleSelection(Regs);
}

void TFormView::PaintBox1MouseUp(int X, int Y) {
  // The new order shows at the next refresh tick, like every change but a deletion.
  if (DragPending) DropSelectedReg(Regs, SingleSelIndex, HoverIndex, DownX, DownY, X, Y);
  DragPending = false;
}

void TFormView::PaintBox1MouseLeave() { MouseX = MouseY = 0; }

void TFormView::PaintBox1MouseWheel(int WheelDelta) {
  const TWheelPos at = WheelStep(Regs, DispMode, {ScrollBar_Reg->value(), ChartBit},
                                 ScrollBar_Reg->maximum(), WheelDelta > 0);
  ChartBit = at.ChartBit;
  ScrollBar_Reg->setValue(at.Position);
}

// ---- Keys -----------------------------------------------------------------------------------

void TFormView::FormKeyDown(Qt::KeyboardModifiers Shift) {
  const TClickKeys k = KeyDown({ShiftDown, ShiftAnchor, CtrlDown}, Regs,
                               Shift.testFlag(Qt::ShiftModifier),
                               Shift.testFlag(Qt::ControlModifier));
  ShiftDown = k.ShiftDown;
  ShiftAnchor = k.ShiftAnchor;
  CtrlDown = k.CtrlDown;
}

void TFormView::FormKeyUp(Qt::KeyboardModifiers Shift) {
  const TClickKeys k = KeyUp({ShiftDown, ShiftAnchor, CtrlDown}, Shift.testFlag(Qt::ShiftModifier),
                             Shift.testFlag(Qt::ControlModifier));
  ShiftDown = k.ShiftDown;
  CtrlDown = k.CtrlDown;
}

void TFormView::FormKeyPress(QChar Key) {
  if (Key.unicode() == 1) SelectAll(Regs);  // Ctrl+A
}

void TFormView::FilterSelectionKeys(QEvent* e) {
  const auto* k = static_cast<QKeyEvent*>(e);
  Qt::KeyboardModifiers held = k->modifiers();
  // The event of a modifier key itself may report the state from before it: the key decides.
  const bool press = e->type() == QEvent::KeyPress;
  if (k->key() == Qt::Key_Shift) held.setFlag(Qt::ShiftModifier, press);
  if (k->key() == Qt::Key_Control) held.setFlag(Qt::ControlModifier, press);
  if (!press) {
    FormKeyUp(held);
    return;
  }
  FormKeyDown(held);
  // Ctrl with a letter is a control character, but not every platform puts it into the text.
  QChar c = k->text().isEmpty() ? QChar() : k->text().at(0);
  if (held.testFlag(Qt::ControlModifier) && !held.testFlag(Qt::AltModifier) &&
      k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z)
    c = QChar(char16_t(k->key() - Qt::Key_A + 1));
  if (!c.isNull()) FormKeyPress(c);
}

// ---- Row commands ---------------------------------------------------------------------------

void TFormView::MenuItem_EditRegClick() {
  if (Regs.empty()) {
    MenuItem_EditReg->setEnabled(false);
    return;
  }
  for (int i = static_cast<int>(Regs.size()) - 1; i >= 0; --i) {
    if (Regs[size_t(i)].Selected) {
      if (ctx_.Dialogs.ShowEditReg) ctx_.Dialogs.ShowEditReg(this, i);
      return;
    }
  }
}

void TFormView::MenuItem_DelRegClick() {
  if (Regs.empty()) {
    MenuItem_DelReg->setEnabled(false);
    return;
  }
  // Last row first, each released in the engines while it is still in the list.
  rowUndo_.Push(DeleteSelectedRegs(Regs));
  PaintBox1->repaint();
}

void TFormView::MenuItem_UndoDelClick() {
  if (rowUndo_.Undo(Regs)) PaintBox1->repaint();
}

void TFormView::MenuItem_DelClick() { MenuItem_DelRegClick(); }
void TFormView::MenuItem_EditClick() { MenuItem_EditRegClick(); }
void TFormView::ToolButton_DelRegClick() { MenuItem_DelRegClick(); }
void TFormView::ToolButton_EditRegClick() { MenuItem_EditRegClick(); }

// ---- Display mode and address format --------------------------------------------------------

void TFormView::ShowDispMode(TDispMode m) {
  MenuItem_DispModeList->setChecked(m == dmList);
  MenuItem_DispModeChartLine->setChecked(m == dmChartLine);
  ToolButton_DispModeList->setChecked(m == dmList);
  ToolButton_DispModeChartLine->setChecked(m == dmChartLine);
  DispMode = m;
}

// The menu starts the new mode on the first row; the tool buttons keep the position, so the chart
// opens on the row that headed the list.
void TFormView::MenuItem_DispModeListClick() {
  ScrollBar_Reg->setValue(0);
  ShowDispMode(dmList);
}

void TFormView::MenuItem_DispModeChartLineClick() {
  ScrollBar_Reg->setValue(0);
  ShowDispMode(dmChartLine);
}

void TFormView::ToolButton_DispModeListClick() { ShowDispMode(dmList); }
void TFormView::ToolButton_DispModeChartLineClick() { ShowDispMode(dmChartLine); }

void TFormView::MenuItem_SetDispDrawItem() {
  MenuItem_DispModeList->setChecked(DispMode == dmList);
  MenuItem_DispModeChartLine->setChecked(DispMode == dmChartLine);
}

void TFormView::SetDispAddr(TDispAddr a) {
  DispAddr = a;
  MenuItem_DispAddrDec->setChecked(a == daDec);
  MenuItem_DispAddrHex->setChecked(a == daHex);
  MenuItem_DispNickName->setChecked(a == daNickName);
  MenuItem_DispAddrRef->setChecked(a == daRef);
}

void TFormView::MenuItem_DispAddrDecClick() { SetDispAddr(daDec); }
void TFormView::MenuItem_DispAddrHexClick() { SetDispAddr(daHex); }
void TFormView::MenuItem_DispNickNameClick() { SetDispAddr(daNickName); }

}  // namespace vx
