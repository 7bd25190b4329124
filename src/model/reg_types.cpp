// Texts of the display-type table: the type list's entries and the command line's type names.
#include "model/reg_types.h"

namespace vx {
namespace {

QString Text(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

QString RegTypeListText(TRegType t) {
  const TRegTypeRow* r = FindRegType(t);
  return r ? Text(r->ListText) : QString();
}

QString RegTypeCliName(TRegType t) {
  const TRegTypeRow* r = FindRegType(t);
  return r ? Text(r->CliName) : QString();
}

bool RegTypeFromCliName(const QString& Name, TRegType& RegType) {
  if (Name.isEmpty()) return false;
  for (const TRegTypeRow& r : kRegTypes)
    if (Name.compare(Text(r.CliName), Qt::CaseInsensitive) == 0) {
      RegType = r.Type;
      return true;
    }
  return false;
}

}  // namespace vx
