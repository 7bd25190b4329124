// Saving a window's set-up (the ports its registers use, its registers, its position and size) to
// a .qcf file and loading one into a window. Messages go through the message seam; the menu
// commands and file dialogs belong to the window, which applies the geometry to itself.
#pragma once

#include <QByteArray>
#include <QString>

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
// order of first appearance; every register; the geometry.
TQcfFile CollectConfig(const TRegList& Regs, const TFormGeometry& Form, const QString& Version,
                       TDateTime SavedAt);

// The save command's two messages around its file dialog: the notice shown before every save, and
// the question for an existing target (true when the file may be written).
void ShowSaveRulesNotice();
bool ConfirmSaveTarget(const QString& Path);

// Writes the window's file, replacing the previous content only once the new one is complete.
// True on failure (after showing an error).
bool SaveConfigFile(const QString& Path, const TRegList& Regs, const TFormGeometry& Form);

// Loads a file into a window. Asks before replacing a window that has registers; checks the whole
// file before changing anything, so a faulty file leaves the window as it was. Adds the file's
// ports (existing ones keep their settings) and switches their polling on, then replaces Regs with
// the file's registers, rules disabled. Each stored coordinate within the desktop is copied into
// Form. True when the file was not loaded (refused, missing or faulty; the message was shown).
// Devices and pipes are read like files, never more than kMaxInputFileBytes + 1 bytes of them.
// A refused file leaves in *Why, when given, one line of English saying what is wrong (the box
// names only the line, "文件格式异常!LineIndex:6"), for the command-line tool to print.
bool LoadConfigFile(const QString& Path, TRegList& Regs, TFormGeometry& Form,
                    const TDesktopSize& Desktop, QString* Why = nullptr);

// The same on file contents already read, without the question (fuzz target, tests, the
// command-line tool with its empty window).
bool LoadConfigBytes(const QByteArray& Bytes, TRegList& Regs, TFormGeometry& Form,
                     const TDesktopSize& Desktop, QString* Why = nullptr);

}  // namespace vx
