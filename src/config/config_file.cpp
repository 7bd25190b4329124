// Configuration file load and save over the port registry.
#include "config/config_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <memory>

#include "base/file_read.h"
#include "base/user_message.h"
#include "base/version.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "registry/reg_removal.h"

namespace vx {

// Line 1 of every saved file: the project version as four numbers.
QString ProgramFileVersion() { return QString::fromLatin1(kVersion) + QStringLiteral(".0"); }

// Ports are collected before registers, one section per distinct port name in order of first use:
// rows on COM1, COM2 and COM1 give sections COM1 and COM2. A name with no registered port gets no
// section, and it is not added to `taken`, so later rows on it are looked up again.
TQcfFile CollectConfig(const TRegList& Regs, const TFormGeometry& Form, const QString& Version,
                       TDateTime SavedAt, const TViewSettings& View) {
  TQcfFile f;
  f.Version = Version;
  // Fourteen digits with no separators, from year down to seconds.
  f.SavedAt = FromDateTime(SavedAt).toString(QStringLiteral("yyyyMMddHHmmss"));
  QStringList taken;
  for (const TViewReg& r : Regs) {
    if (taken.contains(r.PortName)) continue;
    const int32_t i = FindPort(r.PortName);
    if (i < 0) continue;
    taken << r.PortName;
    const TMBm* m = Ports()[size_t(i)];
    TQcfPort p;
    p.SerialPort = m->SerialPort();
    p.NickName = m->NickName();
    p.SerialSpeed = m->SerialSpeed();
    p.SerialBits = m->SerialBits();
    p.SerialStops = m->SerialStops();
    p.SerialParity = m->SerialParity();
    p.HistoryRecSize = m->HistoryRecSize();
    p.ScanDelay = m->ScanDelay();
    p.RxTimeOut = m->RxTimeOut();
    p.ProtocolType = m->ProtocolType();
    p.Extras = m->Extras();
    f.Ports.push_back(p);
  }
  for (const TViewReg& r : Regs) {
    TQcfReg q;
    q.ID = r.ID;
    q.FC = r.FC;
    q.Addr = r.Addr;
    q.NickName = r.NickName;
    q.PortName = r.PortName;
    q.RegType = r.RegType;
    q.ByteOrder = r.ByteOrder;
    q.RegOrder = r.RegOrder;
    q.MultiRd = r.MultiRd ? 1 : 0;
    q.MultiWr = r.MultiWr ? 1 : 0;
    // A row without rule source leaves RuleSource unset rather than empty. LoadConfigBytes splits
    // the text on '\n' again, so the lines come back as they were.
    if (r.Rules.Source) q.RuleSource = r.Rules.Source->join('\n');
    q.RuleEnabled = r.Rules.Enabled;
    q.Scale = r.Scale;
    q.Offset = r.Offset;
    q.Unit = r.Unit;
    f.Regs.push_back(q);
  }
  f.Form = Form;
  f.View = View;
  return f;
}

bool ConfirmSaveTarget(const QString& Path) {
  return !QFileInfo::exists(Path) ||
         AskQuestion(QCoreApplication::translate("vx::ConfigFile", "文件已存在，是否覆盖？"));
}

bool SaveConfigFile(const QString& Path, const TRegList& Regs, const TFormGeometry& Form,
                    const TViewSettings& View) {
  // Formatting happens before the file is opened, so a formatting step cannot leave a half-written
  // target.
  const QByteArray text = FormatQcf(CollectConfig(Regs, Form, ProgramFileVersion(), Now(), View));
  // Written aside and renamed over the target, so a failed write keeps the previous file.
  QSaveFile file(Path);
  // A failed open, a short write or a failed commit all take this branch. An uncommitted QSaveFile
  // discards its temporary file, so the old content stays.
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    ShowError(QCoreApplication::translate("vx::ConfigFile", "文件保存失败!") + Path);
    // The result is inverted: true means the save failed.
    return true;
  }
  return false;
}

bool LoadConfigFile(const QString& Path, TRegList& Regs, TFormGeometry& Form,
                    const TDesktopSize& Desktop, QString* Why, const TConfigLoadExtras& Extras) {
  // Devices and pipes load like files (a shell's <(...) is a pipe); a directory is no file.
  const QFileInfo info(Path);
  // Only a missing path or a directory is refused here. Device and pipe paths pass on to the
  // capped read.
  if (!info.exists() || info.isDir()) {
    if (Why)
      *Why = Path + (info.isDir() ? QStringLiteral(": is a directory")
                                  : QStringLiteral(": No such file or directory"));
    ShowError(QCoreApplication::translate("vx::ConfigFile", "所选文件不存在!"));
    return true;
  }
  // The question is asked only when the window already has rows. Answering No returns true with
  // the window untouched.
  if (!Regs.empty() &&
      !AskQuestion(QCoreApplication::translate("vx::ConfigFile", "是否覆盖当前窗口设置？")))
    return true;
  // Too large or unreadable: the size check's message, as for a file that reads empty.
  QByteArray bytes;
  QString why;
  const FileReadFault fault = ReadFileCapped(Path, kMaxInputFileBytes, bytes, why);
  // A TooLarge fault reads "Path is <why>"; any other fault reads "Path: <why>".
  if (fault != FileReadFault::None) {
    if (Why)
      *Why = Path +
             (fault == FileReadFault::TooLarge ? QStringLiteral(" is ") : QStringLiteral(": ")) +
             why;
    ShowError(QCoreApplication::translate("vx::ConfigFile", "文件大小异常!"));
    return true;
  }
  return LoadConfigBytes(bytes, Regs, Form, Desktop, Why, Extras);
}

bool LoadConfigBytes(const QByteArray& Bytes, TRegList& Regs, TFormGeometry& Form,
                     const TDesktopSize& Desktop, QString* Why, const TConfigLoadExtras& Extras) {
  TQcfFile f;
  QString error;
  // Parsing runs before ClearViewRegs, so a parse fault returns with Regs still as they were.
  if (ParseQcf(Bytes, f, error, Why)) {
    ShowError(error);
    return true;
  }

  // The window's registers go, each releasing the addresses no other window shows.
  ClearViewRegs(Regs);

  for (const TQcfPort& p : f.Ports) {
    // The notice does not skip the port. AddPort is still called, and its returned index decides
    // what follows.
    if (FindPort(p.SerialPort) >= 0)
      ShowConfirmation(
          QCoreApplication::translate("vx::ConfigFile", "端口\"%1\"已存在，将沿用现有参数。")
              .arg(p.SerialPort));
    const int32_t i = AddPort(p.SerialPort, uint32_t(p.SerialSpeed), uint8_t(p.SerialBits),
                              uint8_t(p.SerialParity), uint8_t(p.SerialStops), p.NickName,
                              TMbType(uint8_t(p.ProtocolType)), 0, uint16_t(p.RxTimeOut),
                              uint16_t(p.ScanDelay), uint16_t(p.HistoryRecSize), p.Extras);
    // A negative index from AddPort leaves m null. Both that and a poll that stayed off give the
    // same error, and loading goes on with the next port.
    TMBm* m = i < 0 ? nullptr : Ports()[size_t(i)];
    if (m) m->SetPoll(true);
    if (!m || !m->GetPoll()) ShowError(QCoreApplication::translate("vx::ConfigFile", "端口打开异常!Port:") + p.SerialPort);
  }

  QStringList faultyRules;
  for (size_t j = 0; j < f.Regs.size(); ++j) {
    const TQcfReg& r = f.Regs[j];
    TRules rules;
    rules.Enabled = r.RuleEnabled;
    if (r.RuleSource) {
      rules.Source = std::make_shared<const QStringList>(r.RuleSource->split('\n'));
      // Without a compiler, `c` is empty, so the rule gets no compiled form and is not listed as
      // faulty.
      const TCompiledRuleText c =
          Extras.CompileRule ? Extras.CompileRule(*rules.Source) : TCompiledRuleText{};
      rules.Compiled = c.Compiled;
      if (Extras.CompileRule && c.Compiled.isEmpty()) {
        // The first error names the place; the editor lists them all.
        const auto error = std::find_if(c.Messages.begin(), c.Messages.end(), [](const QString& m) {
          return m.startsWith(QLatin1String("[Error]"));
        });
        // The message uses the register's file index and nickname. It quotes the first "[Error]"
        // line, or else the first message, or else empty text when there are no messages.
        faultyRules << QStringLiteral("[View%1] %2: %3")
                           .arg(j)
                           .arg(r.NickName, error != c.Messages.end() ? *error : c.Messages.value(0));
      }
    }
    AddRegisters(Regs, r.PortName, uint8_t(r.ID), uint8_t(r.FC), r.Addr, r.NickName,
                 TRegType(r.RegType), rules, TByteOrder(r.ByteOrder), TRegOrder(r.RegOrder),
                 r.MultiRd > 0, r.MultiWr > 0, 1);
    // These three fields are written to the last row of Regs, which is the row AddRegisters has
    // just appended.
    Regs.back().Scale = r.Scale;
    Regs.back().Offset = r.Offset;
    Regs.back().Unit = r.Unit;
  }
  if (Extras.View) *Extras.View = f.View;

  // Each stored value is checked on its own. With a 1920×1080 desktop, Top=1200 is ignored while
  // Left=300 is copied, and a negative value never replaces the current one.
  if (f.Form.Top >= 0 && f.Form.Top <= Desktop.Height) Form.Top = f.Form.Top;
  if (f.Form.Left >= 0 && f.Form.Left <= Desktop.Width) Form.Left = f.Form.Left;
  if (f.Form.Height >= 0 && f.Form.Height <= Desktop.Height) Form.Height = f.Form.Height;
  if (f.Form.Width >= 0 && f.Form.Width <= Desktop.Width) Form.Width = f.Form.Width;
  // The rows are loaded; a rule that no longer compiles is kept for the editor, which shows its
  // errors when opened on it.
  if (!faultyRules.isEmpty())
    ShowWarning(QCoreApplication::translate("vx::ConfigFile", "以下寄存器的规则无法编译，不会运行：\n") + faultyRules.join('\n'));
  // Port errors and faulty rules still count as loaded, so the result is false.
  return false;
}

}  // namespace vx
