// The English catalogue covers the code: lupdate run over the sources into a copy of
// translations/veltrapax_en.ts must find every text already there, translated, with the same
// placeholders and a shortcut wherever the Chinese has one. A new Chinese text without its English
// fails here (run the build's update_translations target, then write the English).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>

namespace vx {
namespace {

struct Entry {
  QString translation;
  bool unfinished = false;
};
// (context, source) -> translation.
using Catalogue = std::map<std::pair<QString, QString>, Entry>;

Catalogue ReadTs(const QString& path) {
  Catalogue out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&f);
  QString context, source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"name") {
      context = xml.readElementText();
    } else if (xml.name() == u"source") {
      source = xml.readElementText();
    } else if (xml.name() == u"translation") {
      Entry e;
      e.unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
      e.translation = xml.readElementText();
      out[{context, source}] = e;
    }
  }
  EXPECT_FALSE(xml.hasError()) << qPrintable(path) << ": " << qPrintable(xml.errorString());
  return out;
}

QStringList Placeholders(const QString& text) {
  static const QRegularExpression arg(QStringLiteral("%[1-9]"));
  QStringList found;
  for (const auto& m : arg.globalMatch(text)) found << m.captured();
  found.sort();
  return found;
}

// A menu shortcut mark: "&" before a letter or digit ("&&" is a plain ampersand).
bool HasShortcut(const QString& text) {
  static const QRegularExpression mark(QStringLiteral("(^|[^&])&[A-Za-z0-9]"));
  return mark.match(text).hasMatch();
}

QString Name(const std::pair<QString, QString>& key) {
  return key.first + QStringLiteral(" / \"") + key.second + u'"';
}

class Translations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    tree_ = ReadTs(QStringLiteral(VELTRAPAX_TS_FILE));
    ASSERT_FALSE(tree_.empty()) << "cannot read " << VELTRAPAX_TS_FILE;
    // lupdate merges into the file it is given: a copy, so the tree's stays as committed.
    const QString copy = dir_.filePath(QStringLiteral("veltrapax_en.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELTRAPAX_TS_FILE), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList args = QStringLiteral(VELTRAPAX_LUPDATE_ARGS).split(u'|', Qt::SkipEmptyParts)
                             << QStringLiteral("-ts") << copy;
    lupdate.start(QStringLiteral(VELTRAPAX_LUPDATE), args);
    ASSERT_TRUE(lupdate.waitForFinished(120000)) << "lupdate did not finish";
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
    // lupdate warns about a tr() it cannot place (no class context, a text built at run time).
    const QString said = QString::fromUtf8(lupdate.readAll());
    EXPECT_FALSE(said.contains(QStringLiteral("warning"), Qt::CaseInsensitive)) << said.toStdString();
    code_ = ReadTs(copy);
    ASSERT_FALSE(code_.empty());
  }

  QTemporaryDir dir_;
  Catalogue tree_;  // translations/veltrapax_en.ts as committed
  Catalogue code_;  // what lupdate makes of it and the sources
};

TEST_F(Translations, EveryTextOfTheCodeHasItsEnglishInTheTree) {
  QStringList missing, unfinished;
  for (const auto& [key, entry] : code_) {
    if (!tree_.count(key)) missing << Name(key);
    else if (entry.unfinished || entry.translation.isEmpty()) unfinished << Name(key);
  }
  EXPECT_TRUE(missing.isEmpty()) << "not in translations/veltrapax_en.ts:\n"
                                 << missing.join(u'\n').toStdString();
  EXPECT_TRUE(unfinished.isEmpty()) << "without English:\n" << unfinished.join(u'\n').toStdString();
}

TEST_F(Translations, TheTreeHoldsNoTextTheCodeNoLongerHas) {
  QStringList stale;
  for (const auto& [key, entry] : tree_)
    if (!code_.count(key)) stale << Name(key);
  EXPECT_TRUE(stale.isEmpty()) << "no longer in the code:\n" << stale.join(u'\n').toStdString();
}

TEST_F(Translations, EnglishKeepsPlaceholdersAndShortcuts) {
  for (const auto& [key, entry] : tree_) {
    if (entry.unfinished) continue;
    EXPECT_EQ(Placeholders(entry.translation), Placeholders(key.second)) << qPrintable(Name(key));
    EXPECT_EQ(HasShortcut(entry.translation), HasShortcut(key.second)) << qPrintable(Name(key));
  }
}

}  // namespace
}  // namespace vx
