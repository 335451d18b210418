/*
 * Checks the order in which a queue of model requests hands out its entries as the visitor's view
 * and focused object change. Small builders turn metres north and a viewing direction into
 * requests and visitors, so that cases read as a table. The usual path is reorder with a visitor,
 * add, then takeNext until it returns nothing, with the ids taken compared to the expected
 * sequence.
 */
#include "model/ActivatorData.h"
#include "model/ApproxLocation.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/ModelRequestQueue.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace model_request_queue_test {

namespace {

constexpr double metresPerDegree = ApproxLocation::earthRadius * std::numbers::pi / 180.0;
const Vector3d north{0, 1, 0};
const Vector3d south{0, -1, 0};

// All places share one longitude, so two of them lie apart by just the difference of their
// northward metres, converted to latitude on the sphere of earthRadius.
std::shared_ptr<ApproxLocation> place(double metresNorth) {
  auto location = ApproxLocation::create();
  location->latitude = 48.0 + metresNorth / metresPerDegree;
  location->longitude = 16.0;
  location->horizontalAccuracy = 5;
  return location;
}

// A picture taken that far north of the visitor's place, looking the way given (none: the compass was not known).
struct Picture {
  const char* activatorId;
  double metresNorth = 0;
  std::optional<Vector3d> lookingAt = std::nullopt;
  // Must be the full object id, as in "OBJ-HALL": requestFor adds the prefix to the activator's id
  // but copies this value as it is.
  std::optional<QString> parentObjectId = std::nullopt;
};

ModelRequest requestFor(const Picture& picture) {
  auto taken = AcquisitionInfo::create();
  taken->deviceLocation = place(picture.metresNorth);
  if (picture.lookingAt) {
    taken->opticalAxis = *picture.lookingAt;
    taken->headingAccuracy = 0.1;
  }
  ModelRequest request;
  request.activatorId = picture.activatorId;
  request.objectId = QStringLiteral("OBJ-") + picture.activatorId;
  request.parentObjectId = picture.parentObjectId;
  request.acquisition = ActivatorData::AcquisitionData::create(*taken, {200, 200}, 150);
  return request;
}

// The visitor at the place, the camera looking the way given; none: a device that knows no place.
ModelRequestQueue::Visitor visitor(bool knowsPlace, std::optional<Vector3d> lookingAt = std::nullopt,
                                   std::optional<QString> focusedObjectId = std::nullopt) {
  auto pose = CameraViewInfo::create();
  if (knowsPlace) pose->location = place(0);
  if (lookingAt) {
    pose->opticalAxis = *lookingAt;
    pose->headingAccuracy = 0.1;
  }
  return {pose, std::move(focusedObjectId)};
}

std::vector<QString> takeAll(ModelRequestQueue& queue) {
  std::vector<QString> taken;
  while (const auto request = queue.takeNext()) taken.push_back(request->activatorId);
  return taken;
}

struct Case {
  const char* name;
  ModelRequestQueue::Visitor visitor;
  std::vector<Picture> pictures;
  std::vector<QString> expected;
};

// Nearness alone does not decide: AHEAD at 8 m beats BEHIND at 2 m because the visitor looks
// north. At 60 m the right direction no longer helps, so BEHIND at 8 m wins. With OBJ-HALL
// focused, its child at 40 m and the object itself at 60 m both precede a picture 2 m ahead.
TEST(ModelRequestQueueTest, ThePicturesTheVisitorNeedsFirstAreTakenFirst) {
  const std::vector<Case> cases{
      {"a device that knows no place takes them as they were asked for", visitor(false),
       {{"FAR", 40}, {"NEAR", 2}, {"MIDDLE", 15}},
       {"FAR", "NEAR", "MIDDLE"}},
      {"the nearest first", visitor(true), {{"FAR", 40}, {"NEAR", 2}, {"MIDDLE", 15}}, {"NEAR", "MIDDLE", "FAR"}},
      {"what the camera faces before what lies behind it, however near", visitor(true, north),
       {{"BEHIND", 2, south}, {"AHEAD", 8, north}},
       {"AHEAD", "BEHIND"}},
      {"of those the camera cannot see, the nearest first", visitor(true, north),
       {{"OUT OF REACH", 60, north}, {"BEHIND", 8, south}},
       {"BEHIND", "OUT OF REACH"}},
      {"the object on screen and its children before everything else", visitor(true, north, "OBJ-HALL"),
       {{"AHEAD", 2, north}, {"IN THE HALL", 40, south, "OBJ-HALL"}, {"HALL", 60}},
       {"IN THE HALL", "HALL", "AHEAD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelRequestQueue queue;
    // The visitor is set before anything is added, so the additions themselves have to end up in
    // the right order.
    queue.reorder(c.visitor);
    for (const Picture& picture : c.pictures) queue.add(requestFor(picture));
    EXPECT_EQ(takeAll(queue), c.expected);
    EXPECT_TRUE(queue.isEmpty());
  }
}

// The visitor walks on while the pictures wait: the one now in front comes next, not the one that was.
TEST(ModelRequestQueueTest, AReorderFollowsTheVisitor) {
  ModelRequestQueue queue;
  queue.reorder(visitor(true, north));
  for (const Picture& picture : std::vector<Picture>{{"AHEAD", 8, north}, {"BEHIND", 8, south}, {"AHEAD TOO", 9, north}})
    queue.add(requestFor(picture));
  ASSERT_EQ(queue.takeNext()->activatorId, "AHEAD");

  // BEHIND and AHEAD TOO are still waiting here. Turning south brings BEHIND into view, while
  // AHEAD TOO, whose picture looks north, drops back.
  queue.reorder(visitor(true, south));
  EXPECT_EQ(takeAll(queue), (std::vector<QString>{"BEHIND", "AHEAD TOO"}));
}

TEST(ModelRequestQueueTest, AnEmptyQueueHandsOutNothing) {
  // No reorder is called, so a queue that was never told of a visitor must still hand out what it
  // gets.
  ModelRequestQueue queue;
  EXPECT_TRUE(queue.isEmpty());
  EXPECT_FALSE(queue.takeNext());
  queue.add(requestFor({"PICTURE"}));
  EXPECT_FALSE(queue.isEmpty());
  EXPECT_EQ(queue.takeNext()->activatorId, "PICTURE");
  EXPECT_FALSE(queue.takeNext());
}

}  // namespace

}  // namespace model_request_queue_test
