// The list of the log window: the lines of the traffic log, one row each, drawn straight from the
// log. The log drops its oldest lines by itself, so the view keeps which stretch of the log its
// rows are (counted as LineList::Dropped counts) and, at each Sync, takes off the rows that left
// the front and adds the new ones as two numbers. Every row has the same height: a scroll position
// is a row, and a paint draws only the rows in sight. A batch costs the same however long the log,
// where a text document or an item view lays out every one of 100,000 rows again.
#pragma once

#include <QAbstractScrollArea>
#include <QStringList>

#include "engine/line_sink.h"

namespace vx {

class TLogView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TLogView(const LineList* lines, QWidget* parent = nullptr);

  // Brings the rows up to date with the log. A view at its end stays at the end; a view scrolled
  // back keeps the same lines in sight while the log still holds them, and then shows the oldest
  // the log has.
  void Sync();

  int RowCount() const { return rows_; }
  // The line of a row; empty once the log has dropped it (until the next Sync takes the row off).
  QString RowText(int row) const;
  int RowHeight() const;
  int TopRow() const;       // the first row in sight
  int RowsInSight() const;  // whole rows the viewport holds
  int RowAt(int y) const;   // the row at viewport height y, -1 for none

  // The selection runs from one row to another and stays on its lines while they scroll or the
  // rows before them go; Ctrl+C copies it, Ctrl+A selects every row.
  void SelectRows(int from, int to);
  QStringList SelectedLines() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void Cleared();
  void Widen(int from);
  void UpdateBars(bool atEnd);
  void Copy() const;
  void SelectAll();

  const LineList* lines_;
  qint64 first_ = 0;  // the log's line in row 0, counted as LineList::Dropped counts
  int rows_ = 0;
  qsizetype widest_ = 0;  // characters of the widest line measured since the last clear
  int widestPx_ = 0;
  qint64 anchor_ = -1;  // the selected lines, counted as first_ is; -1: nothing selected
  qint64 cursor_ = -1;
};

}  // namespace vx
