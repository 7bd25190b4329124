// The program's icon from the resource "/icons/veltrapax": one PNG per size. PNGs rather than the
// SVG itself, so that no image-format plugin is needed at run time.
#include "ui/workspace/program_icon.h"

#include <QApplication>
#include <QDirIterator>

namespace vx {

QIcon ProgramIcon() {
  QIcon icon;
  // Each file's size is read from the image; the desktop picks the nearest one it needs.
  QDirIterator files(QStringLiteral(":/icons/veltrapax"), QDir::Files);
  while (files.hasNext()) icon.addFile(files.next());
  return icon;
}

void InstallProgramIcon() { QApplication::setWindowIcon(ProgramIcon()); }

}  // namespace vx
