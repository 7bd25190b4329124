// TFormAbout: the about box. The product name, the program's version, a one-line description and
// two link labels, in a fixed-size box that stays on top and closes with Esc.
//
// One instance lives for the whole program; the workspace window's "关于..." shows it. The link
// targets are set by whoever shows the box (the guide's address is a setting of the desktop
// program, which this layer does not read).
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;

namespace vx {

class TUrlLabel;

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* parent = nullptr);

  QGroupBox* GroupBox1;
  QLabel* Label1;  // "Veltrapax"
  QLabel* Label2;  // the version, filled in when shown
  QLabel* Label3;  // the description
  TUrlLabel* UrlLabel1;  // the user guide
  TUrlLabel* UrlLabel2;  // mail to the maintainers

  // The maintainers' address behind UrlLabel2.
  static const char* const kMailUrl;

 public slots:
  void FormShow();  // puts the program's file version into Label2

 protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace vx
