// Saving a window's set-up (the ports its registers use, its registers with their rules, how it
// shows them, its position and size) to a .qcf file and loading one into a window. Messages go through the message seam; the menu
// commands and file dialogs belong to the window, which applies the geometry to itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "base/clock.h"
#include "config/qcf_file.h"
#include "model/view_reg.h"

namespace vx {

// The version text written into line 1 of every saved file.
QString ProgramFileVersion();

// The desktop (all monitors together) that bounds a loaded window position.
struct TDesktopSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// The file contents for a window: a port section for each registered port its registers name, in
// order of first appearance, with its engine's line settings; every register with its rule (source
// and enabled flag), full register order, scale, offset and unit; how the window shows its rows;
// the geometry.
TQcfFile CollectConfig(const TRegList& Regs, const TFormGeometry& Form, const QString& Version,
                       TDateTime SavedAt, const TViewSettings& View = {});

// The save command's question for an existing target (true when the file may be written).
bool ConfirmSaveTarget(const QString& Path);

// Writes the window's file, replacing the previous content only once the new one is complete.
// True on failure (after showing an error).
bool SaveConfigFile(const QString& Path, const TRegList& Regs, const TFormGeometry& Form,
                    const TViewSettings& View = {});

// A rule's source compiled as the rule editor compiles a rule it stores: the stored form, empty
// when it does not compile, with the lines the editor shows for it. The rule language sits beside
// this layer, not below it, so whoever loads a file hands its compiler in.
struct TCompiledRuleText {
  QByteArray Compiled;
  QStringList Messages;
};
using TRuleCompiler = std::function<TCompiledRuleText(const QStringList& Source)>;

// What loading gives a window besides its rows and geometry.
struct TConfigLoadExtras {
  // Receives how the file's window showed its rows (the defaults for a file without them).
  TViewSettings* View = nullptr;
  // Compiles every loaded rule. A rule that does not compile keeps its source, stays without a
  // compiled form (so it is never run) and is named in one warning after loading. Without a
  // compiler no rule gets a compiled form.
  TRuleCompiler CompileRule;
};

// Loads a file into a window. Asks before replacing a window that has registers; checks the whole
// file before changing anything, so a faulty file leaves the window as it was. Adds the file's
// ports with their line settings (existing ones keep all of theirs) and switches their polling on, then replaces Regs with
// the file's registers and their rules (compiled through Extras, not started). Each stored coordinate within the desktop is copied into
// Form. True when the file was not loaded (refused, missing or faulty; the message was shown).
// Devices and pipes are read like files, never more than kMaxInputFileBytes + 1 bytes of them.
// A refused file leaves in *Why, when given, one line of English saying what is wrong (the box
// names only the line, "文件格式异常!LineIndex:6"), for the command-line tool to print.
bool LoadConfigFile(const QString& Path, TRegList& Regs, TFormGeometry& Form,
                    const TDesktopSize& Desktop, QString* Why = nullptr,
                    const TConfigLoadExtras& Extras = {});

// The same on file contents already read, without the question (fuzz target, tests, the
// command-line tool with its empty window).
bool LoadConfigBytes(const QByteArray& Bytes, TRegList& Regs, TFormGeometry& Form,
                     const TDesktopSize& Desktop, QString* Why = nullptr,
                     const TConfigLoadExtras& Extras = {});

}  // namespace vx
