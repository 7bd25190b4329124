// TFormCtrl: the program's hidden main form. Closing it ends the program; it is never left on
// screen. The port engines belong to the port registry and end with the forms (DestroyForms).
#pragma once

#include <QWidget>

namespace vx {

class TFormCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit TFormCtrl(QWidget* parent = nullptr);

  // The one way the program ends: emits closed() once and quits the event loop.
  void Close();
  bool IsClosed() const { return closed_; }

 signals:
  void closed();

 protected:
  void showEvent(QShowEvent* e) override;  // FormShow: hides itself again at once
  void closeEvent(QCloseEvent* e) override;

 private:
  bool closed_ = false;
};

}  // namespace vx
