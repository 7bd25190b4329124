// The help command's address and its opening.
#include "ui/workspace/help_page.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "base/test_seams.h"
#include "base/user_message.h"
#include "ui/workspace/ui_language.h"

#ifndef VELTRAPAX_GUIDE_FROM_BIN
// The guide's place relative to the program's bin folder; a build may define its own path before
// this point.
#define VELTRAPAX_GUIDE_FROM_BIN "../share/doc/veltrapax/guide/index.html"
#endif

namespace vx {
namespace {

void ShowHelpError(const QString& text, QWidget* window) {
  // The given text gets a second line naming the settings file and the key that hold the help
  // address.
  ShowMessage({QStringLiteral("Error"),
               text + u'\n' +
                   QCoreApplication::translate("vx::HelpPage",
                                               "帮助页面的地址可在设置文件 %1 中以 %2 修改。")
                          .arg(ProgramSettings()->fileName(), QString::fromLatin1(kHelpUrlKey)),
               MsgIcon::Error, MsgButtons::Ok, window});
}

// The English guide, index.en.html, sits beside the Chinese index.html.
QString GuidePage(const QString& chinese) {
  if (!EnglishInUse()) return chinese;
  // Same folder as the Chinese page, so "/x/guide/index.html" becomes "/x/guide/index.en.html".
  return QFileInfo(chinese).dir().filePath(QStringLiteral("index.en.html"));
}

}  // namespace

std::unique_ptr<QSettings> ProgramSettings() {
  return std::make_unique<QSettings>(QStringLiteral("Veltrapax"), QStringLiteral("Veltrapax"));
}

QUrl DefaultHelpUrl() {
  // cleanPath folds the "../", so a program in /usr/bin gives
  // /usr/share/doc/veltrapax/guide/index.html.
  const QString installed = GuidePage(QDir::cleanPath(
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VELTRAPAX_GUIDE_FROM_BIN))));
#ifdef VELTRAPAX_GUIDE_IN_BUILD
  const QString inBuild = GuidePage(QStringLiteral(VELTRAPAX_GUIDE_IN_BUILD));
  // The build copy wins only when the installed page is missing and it exists; otherwise the
  // installed path is returned even if missing, and OpenHelpPage reports it as not found.
  if (!QFileInfo::exists(installed) && QFileInfo::exists(inBuild))
    return QUrl::fromLocalFile(inBuild);
#endif
  return QUrl::fromLocalFile(installed);
}

QUrl HelpUrl() {
  // A missing key and a blank or whitespace-only value both fall back to the default.
  const QString text = ProgramSettings()->value(QLatin1String(kHelpUrlKey)).toString().trimmed();
  if (text.isEmpty()) return DefaultHelpUrl();
  // A plain absolute path is taken as a file, anything else as the address it spells.
  return QDir::isAbsolutePath(text) ? QUrl::fromLocalFile(text) : QUrl(text);
}

// Global because the help menu of every window opens the page through it; tests replace it.
HelpOpener& OpenHelpUrl() {
  // Built once on first call; the returned reference is what tests overwrite.
  static HelpOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}
namespace {
[[maybe_unused]] const bool kHelpSeam = RegisterSeam("help page opener", &OpenHelpUrl);
}

void OpenHelpPage(QWidget* window) {
  const QUrl url = HelpUrl();
  // A relative text such as "guide.html" parses without a scheme and is rejected here; the message
  // quotes the setting untrimmed.
  if (!url.isValid() || url.scheme().isEmpty()) {
    const QString text = ProgramSettings()->value(QLatin1String(kHelpUrlKey)).toString();
    ShowHelpError(QCoreApplication::translate("vx::HelpPage", "帮助页面的地址无效：%1").arg(text), window);
    return;
  }
  if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile()) {
    ShowHelpError(QCoreApplication::translate("vx::HelpPage", "找不到帮助页面：%1").arg(url.toLocalFile()), window);
    return;
  }
  // An opener left empty counts as a failure rather than being called.
  if (!OpenHelpUrl() || !OpenHelpUrl()(url))
    ShowHelpError(QCoreApplication::translate("vx::HelpPage", "无法在浏览器中打开帮助页面：%1").arg(url.toString()), window);
}

}  // namespace vx
