// The label components: the validation check over a table of texts and types, the validation
// label's verdict on screen and its linked field, and the link label's click and hover.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <utility>

#include "ui/widgets/data_check.h"
#include "ui/widgets/data_valid.h"
#include "ui/widgets/url_label.h"

namespace vx {
namespace {

TEST(DataCheck, TextsAgainstTheLimitsOfTheirType) {
  struct Case {
    TDataType type;
    const char* text;
    bool ok;
    const char* message;
  } cases[] = {
      {dtUint08, "255", true, "OK"},
      {dtUint08, "0", true, "OK"},
      {dtUint08, "256", false, "Too Large"},
      {dtUint08, "1000", false, "Too long"},
      {dtUint08, "", false, "Too Short"},
      {dtUint08, "-1", false, "Too Small"},
      {dtUint08, "abc", false, "Not a number"},
      {dtUint08, "1.5", false, "Not a number"},
      {dtInt08, "-99", true, "OK"},
      {dtInt08, "-128", false, "Too long"},
      {dtInt08, "128", false, "Too Large"},
      {dtInt16, "-32768", false, "Too long"},  // six characters against a length of five
      {dtInt16, "-9999", true, "OK"},
      {dtInt16, "32768", false, "Too Large"},
      {dtUint16, "65535", true, "OK"},
      {dtUint32, "4294967296", false, "Too Large"},
      {dtInt32, "-2147483648", false, "Too long"},
      {dtBin08, "00000255", true, "OK"},
      {dtBin08, "11111111", false, "Too Large"},     // binary digits, but read as a decimal number
      {dtUint64, "4294967296", false, "Too Large"},  // the 32-bit bound of the 64-bit types
      {dtInt64, "9223372036854775807", true, "OK"},
      {dtInt64, "9999999999999999999", false, "Too Large"},  // beyond 64 bits
      {dtInt64, "-999999999999999999", true, "OK"},
      {dtFloat64, "0", false, "Too Short"},    // the float types want three characters at least
      {dtFloat64, "0.0", false, "Too Small"},  // the lower bound is the smallest normal double
      {dtFloat64, "1.5", true, "OK"},
      {dtFloat64, "-1.5", false, "Too Small"},
      {dtFloat64, "1e309", false, "Too Large"},
      {dtFloat64, "nan", false, "Not a number"},
      {dtFloat64, "1.5x", false, "Not a number"},
      {dtFloat32, "3.4028234664e38", true, "OK"},  // the only value between its two bounds
      {dtFloat32, "1.0", false, "Too Small"},
      {dtFloat32, "12345678901234567890", false, "Too long"},
  };
  for (const Case& c : cases) {
    const DataVerdict v =
        CheckDataText(QString::fromLatin1(c.text), c.type, LimitsForType(c.type, {}));
    EXPECT_EQ(v.ok, c.ok) << c.type << " " << c.text;
    EXPECT_EQ(v.message, QString::fromLatin1(c.message)) << c.type << " " << c.text;
  }
}

TEST(DataCheck, LimitsAreNegativeForNoneAndKeptByTypesThatSetNone) {
  // Without length limits only the value counts.
  DataLimits l;
  l.valueMax = 5;
  EXPECT_TRUE(CheckDataText(QStringLiteral("000000000000005"), dtUint08, l).ok);
  EXPECT_EQ(CheckDataText(QStringLiteral("6"), dtUint08, l).message, QStringLiteral("Too Large"));

  const DataLimits uint08 = LimitsForType(dtUint08, {});
  const DataLimits hex = LimitsForType(dtHex16, uint08);
  EXPECT_EQ(hex.lengthMax, 3);
  EXPECT_EQ(hex.valueMax, 255);
  // A float type keeps the integer bounds it found, an integer type the float bounds.
  const DataLimits f = LimitsForType(dtFloat64, uint08);
  EXPECT_EQ(f.lengthMax, 19);
  EXPECT_EQ(f.lengthMin, 3);
  EXPECT_EQ(f.valueMax, 255);
  EXPECT_EQ(LimitsForType(dtInt08, f).floatMax, f.floatMax);
}

TEST(DataValid, ShowsItsVerdictAndForgetsADeletedField) {
  TDataValid label;
  EXPECT_EQ(label.AllowLengthMax(), -1);
  EXPECT_EQ(label.AllowLengthMin(), -1);
  label.setText(QStringLiteral("before"));
  EXPECT_FALSE(label.IsValid());  // no field: nothing checked, nothing shown
  EXPECT_EQ(label.text(), QStringLiteral("before"));

  auto edit = std::make_unique<QLineEdit>(QStringLiteral("256"));
  label.SetLinKEdit(edit.get());
  label.SetDataType(dtUint08);
  EXPECT_FALSE(label.IsValid());
  EXPECT_EQ(label.text(), QStringLiteral("Too Large"));
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::red));

  edit->setText(QStringLiteral("255"));
  EXPECT_TRUE(label.IsValid());
  EXPECT_EQ(label.ErrorMsg(), QStringLiteral("OK"));
  EXPECT_EQ(label.text(), QString());
  EXPECT_NE(label.palette().color(QPalette::WindowText), QColor(Qt::red));
  label.SetIsDispOK(true);
  EXPECT_TRUE(label.IsValid());
  EXPECT_EQ(label.text(), QStringLiteral("OK"));

  edit.reset();
  EXPECT_EQ(label.LinKEdit(), nullptr);
  EXPECT_FALSE(label.IsValid());
  EXPECT_EQ(label.text(), QStringLiteral("OK"));
}

TEST(UrlLabel, AClickOpensItsLinkThroughTheOpener) {
  QList<QUrl> opened;
  // The widgets see nothing of the core's seam list, so this seam is put back by hand.
  const TUrlLabel::Opener program =
      std::exchange(TUrlLabel::OpenUrl(), [&opened](const QUrl& u) { opened << u; });
  const auto putBack = qScopeGuard([&] { TUrlLabel::OpenUrl() = program; });
  TUrlLabel label;
  label.setText(QStringLiteral("Veltrapax"));
  label.SetURL(QStringLiteral("https://example.com/veltrapax"));
  label.resize(120, 20);
  label.show();
  QSignalSpy clicks(&label, &TUrlLabel::clicked);

  QTest::mouseClick(&label, Qt::RightButton);
  EXPECT_TRUE(opened.isEmpty());
  QTest::mouseClick(&label, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.com/veltrapax")));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
}

TEST(UrlLabel, UnderlinedOnlyWhileThePointerIsOver) {
  TUrlLabel label;
  EXPECT_FALSE(label.font().underline());
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&label, &enter);
  EXPECT_TRUE(label.font().underline());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&label, &leave);
  EXPECT_FALSE(label.font().underline());
}

}  // namespace
}  // namespace vx
