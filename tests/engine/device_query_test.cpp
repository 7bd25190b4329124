// The identity walk against scripted devices: which request follows each answer, and what the walk
// ends up knowing. A device that has only the basic category, one that splits its objects over two
// answers, one with no identification at all, and one that never answers.
#include "engine/device_query.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;

struct Step {
  const char* request;  // what the walk must ask, hex of the binary form
  const char* reply;    // what the device answers; nullptr: nothing in time
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::pair<uint8_t, std::string>> objects;
  const char* serverId;  // hex, or nullptr when the walk must not have one
};

TEST(IdentityWalk, FollowsTheDeviceToTheEnd) {
  const Case cases[] = {
      {"only the basic category: extended and regular refused",
       {{"012B0E0300", "01AB02"},
        {"012B0E0200", "01AB03"},
        {"012B0E0100", "012B0E01010000020001410103565831"},
        {"", nullptr}},
       {{0, "A"}, {1, "VX1"}},
       nullptr},
      {"more follows: the second request starts at the object the first named",
       {{"012B0E0300", "012B0E0383FF0201000141"},
        {"012B0E0302", "012B0E038300000102025632"},
        {"", nullptr}},
       {{0, "A"}, {2, "V2"}},
       nullptr},
      {"no identification: the server ID instead",
       {{"012B0E0300", "01AB01"}, {"0111", "0111025600"}, {"", nullptr}},
       {},
       "5600"},
      {"silence: asked once each way, then over",
       {{"012B0E0300", nullptr}, {"0111", nullptr}, {"", nullptr}},
       {},
       nullptr},
      {"a device that names the same next object again is not followed round",
       {{"012B0E0300", "012B0E0383FF0001000141"}, {"", nullptr}},
       {{0, "A"}},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdentityWalk walk(1);
    for (const Step& s : c.steps) {
      ASSERT_EQ(walk.Next().toHex().toUpper(), QByteArray(s.request));
      if (walk.Done()) break;
      walk.Take(s.reply ? std::optional<QByteArray>(Hex(s.reply)) : std::nullopt);
    }
    ASSERT_TRUE(walk.Done());
    std::vector<std::pair<uint8_t, std::string>> got;
    for (const DeviceIdObject& o : walk.Objects()) got.emplace_back(o.id, o.value);
    EXPECT_EQ(got, c.objects);
    if (c.serverId) {
      ASSERT_TRUE(walk.ServerId());
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(walk.ServerId()->data()),
                           qsizetype(walk.ServerId()->size())),
                Hex(c.serverId));
    } else {
      EXPECT_FALSE(walk.ServerId());
    }
    EXPECT_EQ(walk.Identified(), !c.objects.empty() || c.serverId);
  }
}

TEST(DeviceQuery, RequestsAreLaidOutByTheirFunction) {
  const uint16_t words[] = {0x1234, 0xABCD};
  EXPECT_EQ(ReadFileRecordRequest(1, 4, 1, 2).toHex().toUpper(), "01140706000400010002");
  EXPECT_EQ(WriteFileRecordRequest(2, 4, 7, words).toHex().toUpper(),
            "02150B0600040007000212"
            "34ABCD");
  EXPECT_EQ(DiagnosticsRequest(1, 11).toHex().toUpper(), "0108000B0000");
  EXPECT_EQ(ExceptionCode(Hex("019402")), 2);
  EXPECT_EQ(ExceptionCode(Hex("01140605060DFE0020")), 0);
}

}  // namespace
}  // namespace vx
