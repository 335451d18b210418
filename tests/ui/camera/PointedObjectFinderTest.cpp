#include "ui/camera/PointedObjectFinder.h"

#include "sensing/VisibleObjectData.h"

#include <gtest/gtest.h>

namespace pointed_object_finder_test {

namespace {

std::shared_ptr<VisibleObjectData> visibleAt(QPointF position, double size) {
  return VisibleObjectData::create({}, position, size, 0, VisibleObjectData::ObjectType::physicalObject, "ACT");
}

struct PointedCase {
  const char* name;
  PhysicalObjectsManager::VisibleObjects visible;
  double aimRelativeSize;
  std::optional<QString> expected;
};

// A 720x1280 frame centred at (360, 640): the aim radius is 288 at full aim size.
const QPointF centre(360, 640);

const std::vector<PointedCase> pointedCases{
    {"nothing visible", {}, 1, std::nullopt},
    {"a size of exactly 0.3 aim radii is too small", {{"A", visibleAt(centre, 86.4)}}, 1, std::nullopt},
    {"just above 0.3 aim radii", {{"A", visibleAt(centre, 87)}}, 1, "A"},
    {"a size of exactly 2 aim radii is too large", {{"A", visibleAt(centre, 576)}}, 1, std::nullopt},
    {"a smaller aim makes the same picture too large", {{"A", visibleAt(centre, 300)}}, 0.5, std::nullopt},
    {"exactly 100 pixels from the centre is too far", {{"A", visibleAt({460, 640}, 200)}}, 1, std::nullopt},
    {"just inside 100 pixels", {{"A", visibleAt({360, 740 - 0.01}, 200)}}, 1, "A"},
    {"the nearest of several", {{"A", visibleAt({400, 640}, 200)}, {"B", visibleAt({370, 640}, 200)}}, 1, "B"},
    {"a tie keeps the first in key order", {{"A", visibleAt({330, 640}, 200)}, {"B", visibleAt({390, 640}, 200)}}, 1,
     "A"},
    {"a nearer object of the wrong size is passed over",
     {{"A", visibleAt(centre, 20)}, {"B", visibleAt({420, 640}, 200)}}, 1, "B"},
};

class PointedObjectTable : public ::testing::TestWithParam<PointedCase> {};

TEST_P(PointedObjectTable, IsTheNearestOfTheAimsSize) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  EXPECT_EQ(PointedObjectFinder::pointedObject(test.visible, {720, 1280}, centre, test.aimRelativeSize),
            test.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PointedObjectTable, ::testing::ValuesIn(pointedCases));

TEST(PointedObjectAim, TakesTheShorterSideOfTheFrame) {
  EXPECT_DOUBLE_EQ(PointedObjectFinder::aimRadius({720, 1280}, 1), 288);
  EXPECT_DOUBLE_EQ(PointedObjectFinder::aimRadius({1280, 720}, 0.5), 144);
}

}  // namespace

}  // namespace pointed_object_finder_test
