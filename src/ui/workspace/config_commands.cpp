// The window's file menu: saving its set-up to a configuration file and loading one into it.
#include <QGuiApplication>
#include <QScreen>

#include "ui/workspace/config_io.h"
#include "ui/workspace/form_view.h"

namespace vx {

ConfigIo& ConfigFiles() {
  // The window has no use for the reason a refused file gets beside its message box.
  static ConfigIo io{SaveConfigFile, [](const QString& path, TRegList& regs, TFormGeometry& form,
                                        const TDesktopSize& desktop) {
                       return LoadConfigFile(path, regs, form, desktop);
                     }};
  return io;
}

void TFormView::MenuItem_FileSaveCFGClick() {
  ShowSaveRulesNotice();
  SaveCFG1->setDirectory(qEnvironmentVariable("HOME"));
  SaveCFG1->selectFile(windowTitle() + QString::number(Tag));
  const QString path = RunFileDialog()(SaveCFG1);
  if (path.isEmpty()) return;
  if (!ConfirmSaveTarget(path)) return;
  ConfigFiles().Save(path, Regs, {y(), x(), height(), width()});
}

void TFormView::MenuItem_FileOpenCFGClick() {
  OpenCFG1->setDirectory(qEnvironmentVariable("HOME"));
  const QString path = RunFileDialog()(OpenCFG1);
  if (path.isEmpty()) return;
  LoadConfigFile(path);
}

void TFormView::LoadConfigFile(const QString& path) {
  TFormGeometry form{y(), x(), height(), width()};
  TDesktopSize desktop;
  if (const QScreen* s = QGuiApplication::primaryScreen())
    desktop = {s->virtualGeometry().width(), s->virtualGeometry().height()};
  const bool failed = ConfigFiles().Load(path, Regs, form, desktop);
  PaintBox1->update();
  if (failed) return;
  move(form.Left, form.Top);
  resize(form.Width, form.Height);
}

}  // namespace vx
