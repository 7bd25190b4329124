// A label that shows a link and opens it with the desktop's handler when clicked; the about box
// places two.
#pragma once

#include <QLabel>
#include <QUrl>
#include <functional>

namespace vx {

class TUrlLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString URL READ URL WRITE SetURL)

 public:
  explicit TUrlLabel(QWidget* parent = nullptr);

  QString URL() const { return url_; }
  void SetURL(const QString& v) { url_ = v; }

  // Opens a link for every TUrlLabel; QDesktopServices::openUrl unless a test put its own here.
  // A link no handler takes is dropped without a word.
  using Opener = std::function<void(const QUrl&)>;
  static Opener& OpenUrl();

 signals:
  // The label's own click handling, after the link has been handed on.
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void SetUnderline(bool on);

  QString url_;
};

}  // namespace vx
