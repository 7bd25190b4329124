// The window's file menu: saving its set-up to a configuration file and loading one into it.
#include <QGuiApplication>
#include <QScreen>

#include "config/config_file.h"
#include "config/qcf_file.h"
#include "rules/rule_check.h"
#include "ui/workspace/config_io.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"

namespace vx {

namespace {

// A loaded rule is compiled as the rule editor compiles the rule it stores.
TCompiledRuleText CompileLoadedRule(const QStringList& source) {
  const rules::RuleCheckResult r = rules::CompileRuleText(source);
  return {r.compiled ? r.compiledForm : QByteArray(), r.lines};
}

}  // namespace

ConfigIo ProgramConfigIo() {
  // The window has no use for the reason a refused file gets beside its message box.
  return {SaveConfigFile, [](const QString& path, TRegList& regs, TFormGeometry& form,
                             const TDesktopSize& desktop, TViewSettings& view) {
            return LoadConfigFile(path, regs, form, desktop, nullptr,
                                  TConfigLoadExtras{&view, CompileLoadedRule});
          }};
}

void TFormView::MenuItem_FileSaveCFGClick() { SaveSetup(); }

bool TFormView::SaveSetup() {
  SaveCFG1->setDirectory(qEnvironmentVariable("HOME"));
  SaveCFG1->selectFile(Caption() + QString::number(Tag));
  const QString path = RunFileDialog()(SaveCFG1);
  if (path.isEmpty()) return false;
  if (!ConfirmSaveTarget(path)) return false;
  if (ctx_.ConfigFiles.Save(path, Regs, {y(), x(), height(), width()}, {DispMode, DispAddr}))
    return false;
  savedSetup_ = SetupText();
  return true;
}

// The file's own text is the one measure of what a save keeps, so whatever the file comes to hold
// counts as a change without a second list of fields here.
QByteArray TFormView::SetupText() const {
  return FormatQcf(CollectConfig(Regs, TFormGeometry{}, QString(), 0, {DispMode, DispAddr}));
}

bool TFormView::SetupModified() const { return SetupText() != savedSetup_; }

void TFormView::MenuItem_FileOpenCFGClick() {
  OpenCFG1->setDirectory(qEnvironmentVariable("HOME"));
  const QString path = RunFileDialog()(OpenCFG1);
  if (path.isEmpty()) return;
  LoadConfigFile(path);
}

void TFormView::LoadConfigFile(const QString& path) {
  TFormGeometry form{y(), x(), height(), width()};
  TDesktopSize desktop;
  rowUndo_ = TRowUndo{};  // the rows it held are not this file's to bring back
  if (const QScreen* s = QGuiApplication::primaryScreen())
    desktop = {s->virtualGeometry().width(), s->virtualGeometry().height()};
  TViewSettings view{DispMode, DispAddr};
  const bool failed = ctx_.ConfigFiles.Load(path, Regs, form, desktop, view);
  PaintBox1->update();
  if (failed) return;
  // The display mode as the tool buttons set it: the rows keep their place.
  ShowDispMode(view.DispMode);
  SetDispAddr(view.DispAddr);
  savedSetup_ = SetupText();
  move(form.Left, form.Top);
  resize(form.Width, form.Height);
}

}  // namespace vx
