// The log window's list: rows kept in step with the log, scrolling, selection and copy, and the
// paint of the rows in sight.
#include "ui/dialogs/log_view.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace vx {
namespace {
constexpr int kTextMargin = 3;  // pixels left of the text
}  // namespace

TLogView::TLogView(const LineList* lines, QWidget* parent)
    : QAbstractScrollArea(parent), lines_(lines), first_(lines->Dropped()) {
  setFocusPolicy(Qt::StrongFocus);
  // A scroll position is a row, so one step moves one row.
  verticalScrollBar()->setSingleStep(1);
  connect(lines_, &LineList::cleared, this, &TLogView::Cleared);
  auto* copy = new QAction(tr("复制"), this);
  auto* all = new QAction(tr("全选"), this);
  connect(copy, &QAction::triggered, this, &TLogView::Copy);
  connect(all, &QAction::triggered, this, &TLogView::SelectAll);
  addAction(copy);
  addAction(all);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TLogView::Sync() {
  const QScrollBar* bar = verticalScrollBar();
  // Taken before the ranges change, so "at the end" is judged against the old rows.
  const bool atEnd = bar->value() >= bar->maximum();
  const int top = bar->value();
  const qint64 first = lines_->Dropped();
  const qint64 end = first + lines_->Lines().size();
  const qint64 oldEnd = first_ + rows_;
  if (first == first_ && end == oldEnd) return;
  // The rows that left the front since the last Sync, at most the old row count. With first_ 100,
  // rows_ 50, Dropped now 120 and 60 lines, gone is 20, first_ becomes 120 and rows_ 60, and Widen
  // starts at 150 - 120 = 30, the first new line.
  const int gone = int(std::clamp<qint64>(first - first_, 0, rows_));
  first_ = first;
  rows_ = int(end - first);
  Widen(int(std::max(oldEnd, first) - first));
  UpdateBars(atEnd);
  // Moving up by `gone` keeps the same lines in sight: top row 35 becomes 15. The floor of 0 shows
  // the oldest line once the lines in sight are gone.
  if (!atEnd) verticalScrollBar()->setValue(std::max(0, top - gone));
  viewport()->update();
}

void TLogView::Cleared() {
  first_ = lines_->Dropped();
  rows_ = 0;
  widest_ = 0;
  widestPx_ = 0;
  // The selection goes too, and UpdateBars(true) puts the view at the end.
  anchor_ = cursor_ = -1;
  UpdateBars(true);
  viewport()->update();
}

// Only a line longer than any before is measured: a batch costs a count of characters per line.
void TLogView::Widen(int from) {
  const QStringList& lines = lines_->Lines();
  qsizetype longest = -1;
  // Starting from widest_ means only a strictly longer line counts. Only the single longest line
  // is measured, and widestPx_ never shrinks until Cleared.
  qsizetype size = widest_;
  for (qsizetype i = from; i < lines.size(); ++i)
    if (lines[i].size() > size) {
      longest = i;
      size = lines[i].size();
    }
  if (longest < 0) return;
  widest_ = size;
  widestPx_ = std::max(widestPx_, fontMetrics().horizontalAdvance(lines[longest]));
}

void TLogView::UpdateBars(bool atEnd) {
  QScrollBar* v = verticalScrollBar();
  // The range is counted in rows: 100 rows with 20 in sight gives 0..80.
  v->setRange(0, std::max(0, rows_ - RowsInSight()));
  v->setPageStep(std::max(1, RowsInSight()));
  if (atEnd) v->setValue(v->maximum());
  QScrollBar* h = horizontalScrollBar();
  // Counted in pixels, with a margin on both sides of the widest line.
  h->setRange(0, std::max(0, kTextMargin * 2 + widestPx_ - viewport()->width()));
  h->setPageStep(viewport()->width());
  h->setSingleStep(fontMetrics().averageCharWidth());
}

QString TLogView::RowText(int row) const {
  // Maps a row to the log's current index. Between two Sync calls the log may have dropped that
  // line, and the row then yields an empty string.
  const qint64 i = first_ + row - lines_->Dropped();
  return row >= 0 && row < rows_ && i >= 0 && i < lines_->Lines().size() ? lines_->Lines()[i]
                                                                         : QString();
}

// Never 0, so RowsInSight and RowAt never divide by zero.
int TLogView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }
int TLogView::TopRow() const { return verticalScrollBar()->value(); }
int TLogView::RowsInSight() const { return viewport()->height() / RowHeight(); }

int TLogView::RowAt(int y) const {
  if (y < 0) return -1;
  const int row = TopRow() + y / RowHeight();
  // A y below the last row gives -1.
  return row < rows_ ? row : -1;
}

void TLogView::SelectRows(int from, int to) {
  // Stored as log line numbers rather than rows, so the selection stays on its lines as first_
  // moves.
  anchor_ = first_ + from;
  cursor_ = first_ + to;
  viewport()->update();
}

QStringList TLogView::SelectedLines() const {
  QStringList picked;
  if (anchor_ < 0) return picked;
  const qint64 dropped = lines_->Dropped();
  const QStringList& lines = lines_->Lines();
  // Lines the log has dropped meanwhile are no longer there to copy.
  const qint64 lo = std::max(std::min(anchor_, cursor_) - dropped, qint64(0));
  // The end is clamped to the last line; if both ends were dropped, lo passes hi and the loop adds
  // nothing.
  const qint64 hi = std::min(std::max(anchor_, cursor_) - dropped, qint64(lines.size()) - 1);
  for (qint64 i = lo; i <= hi; ++i) picked << lines[i];
  return picked;
}

// Lines are joined with newlines, with none after the last.
void TLogView::Copy() const { QGuiApplication::clipboard()->setText(SelectedLines().join(u'\n')); }

void TLogView::SelectAll() {
  if (rows_ > 0) SelectRows(0, rows_ - 1);
}

void TLogView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QFontMetrics fm = fontMetrics();
  const int h = RowHeight();
  const int x = kTextMargin - horizontalScrollBar()->value();
  const qint64 lo = std::min(anchor_, cursor_), hi = std::max(anchor_, cursor_);
  for (int row = TopRow(), y = 0; row < rows_ && y < viewport()->height(); ++row, y += h) {
    // lo and hi are -1 when nothing is selected, so anchor_ >= 0 guards the test.
    const bool picked = anchor_ >= 0 && first_ + row >= lo && first_ + row <= hi;
    if (picked) p.fillRect(0, y, viewport()->width(), h, palette().highlight());
    p.setPen(palette().color(picked ? QPalette::HighlightedText : QPalette::Text));
    // The text sits on its baseline at y plus the ascent, shifted left by the horizontal scroll.
    p.drawText(x, y + fm.ascent(), RowText(row));
  }
}

void TLogView::resizeEvent(QResizeEvent* e) {
  const QScrollBar* bar = verticalScrollBar();
  // Read before the base class resizes, so a view at its end stays there with the new bars.
  const bool atEnd = bar->value() >= bar->maximum();
  QAbstractScrollArea::resizeEvent(e);
  UpdateBars(atEnd);
}

// The pixel deltas are ignored: paintEvent reads both scroll values itself, so a repaint is
// enough.
void TLogView::scrollContentsBy(int, int) { viewport()->update(); }

void TLogView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(e);
    return;
  }
  const int row = RowAt(e->position().toPoint().y());
  // A click below the last row leaves the selection as it is.
  if (row < 0) return;
  // Shift extends an existing selection from its anchor; without an anchor, the click starts a new
  // one.
  if (e->modifiers() & Qt::ShiftModifier && anchor_ >= 0) {
    cursor_ = first_ + row;
    viewport()->update();
  } else {
    SelectRows(row, row);
  }
}

// Dragging past the top or bottom edge scrolls a row at a time.
void TLogView::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton) || anchor_ < 0 || rows_ == 0) return;
  const int y = e->position().toPoint().y();
  QScrollBar* bar = verticalScrollBar();
  if (y < 0) bar->setValue(bar->value() - 1);
  if (y >= viewport()->height()) bar->setValue(bar->value() + 1);
  // The last row in sight, or TopRow when fewer rows than a screenful remain.
  const int last = std::max(TopRow(), std::min(rows_, TopRow() + RowsInSight()) - 1);
  // The cursor never leaves the rows in sight, even when the pointer is outside the viewport.
  cursor_ = first_ + std::clamp(TopRow() + y / RowHeight(), TopRow(), last);
  viewport()->update();
}

void TLogView::keyPressEvent(QKeyEvent* e) {
  QScrollBar* bar = verticalScrollBar();
  if (e == QKeySequence::Copy)
    Copy();
  else if (e == QKeySequence::SelectAll)
    SelectAll();
  else if (e == QKeySequence::MoveToStartOfDocument)
    bar->setValue(bar->minimum());
  else if (e == QKeySequence::MoveToEndOfDocument)
    bar->setValue(bar->maximum());
  else
    QAbstractScrollArea::keyPressEvent(e);
}

}  // namespace vx
