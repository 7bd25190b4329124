// The window's file menu: saving its set-up to a configuration file and loading one into it.
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "base/user_message.h"
#include "ui/workspace/config_io.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/port_link.h"

namespace vx {

ConfigIo& ConfigFiles() {
  static ConfigIo io;
  return io;
}

void TFormView::MenuItem_FileSaveCFGClick() {
  ShowMessage({QStringLiteral("Info"), QStringLiteral("规则设置暂不支持保存至文件。"),
               MsgIcon::Question, MsgButtons::Ok});
  SaveCFG1->setDirectory(qEnvironmentVariable("HOME"));
  SaveCFG1->selectFile(windowTitle() + QString::number(Tag));
  const QString path = RunFileDialog()(SaveCFG1);
  if (path.isEmpty()) return;
  if (QFileInfo::exists(path) && !AskQuestion(QStringLiteral("文件已存在，是否覆盖？"))) return;
  const FormBox box{y(), x(), height(), width()};
  // A file that could not be written must not pass for saved.
  if (!ConfigFiles().Save || ConfigFiles().Save(path, Regs, box))
    ShowError(QStringLiteral("文件保存失败!"));
}

void TFormView::MenuItem_FileOpenCFGClick() {
  OpenCFG1->setDirectory(qEnvironmentVariable("HOME"));
  const QString path = RunFileDialog()(OpenCFG1);
  if (path.isEmpty()) return;
  LoadConfigFile(path);
}

void TFormView::LoadConfigFile(const QString& path) {
  if (!QFileInfo::exists(path)) {
    ShowError(QStringLiteral("所选文件不存在!"));
    return;
  }
  if (!Regs.empty()) {
    if (!AskQuestion(QStringLiteral("是否覆盖当前窗口设置？"))) return;
    // Emptied before the file is read: a faulty file leaves the window empty.
    while (!Regs.empty()) {
      WorkspacePorts().RemoveViewReg(Regs.back());
      Regs.pop_back();
    }
  }
  FormBox box;
  const bool failed = !ConfigFiles().Load || ConfigFiles().Load(path, Regs, box);
  PaintBox1->update();
  if (failed) return;
  QRect desk(0, 0, 0, 0);
  if (const QScreen* s = QGuiApplication::primaryScreen()) desk = s->virtualGeometry();
  // Each coordinate is applied only when it lies on the desktop; the others stay as they were.
  QPoint pos = this->pos();
  QSize size = this->size();
  if (box.Top >= 0 && box.Top <= desk.height()) pos.setY(box.Top);
  if (box.Left >= 0 && box.Left <= desk.width()) pos.setX(box.Left);
  if (box.Height >= 0 && box.Height <= desk.height()) size.setHeight(box.Height);
  if (box.Width >= 0 && box.Width <= desk.width()) size.setWidth(box.Width);
  move(pos);
  resize(size);
}

}  // namespace vx
