// Opening a job without the interface: after the read, the items are settled (boxes, arcs,
// numbers) whatever the file said about them; the reader alone already gives them their boxes.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "tests/job/job_fixture.h"

namespace {

TEST_F(JobTest, OpeningSettlesBoxesArcsAndNumbers) {
  build_sample_job();
  // Numbers with gaps, as a job edited for a while has them; the file keeps no link boxes.
  const int32_t stored_ids[] = {40, 7, 19, 3};
  for (int i = 0; i < 4; ++i) set_item_id(nth_line(i), stored_ids[i]);
  g_job_settings.item_id_counter = 40;
  const std::string file = path("settled.job");
  ASSERT_EQ(write_job_to_path(file), 0);
  free_current_list();

  ASSERT_EQ(load_job_file(file, nullptr), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(item_id(nth_line(i)), i + 1) << "item " << i;
  EXPECT_EQ(g_job_settings.item_id_counter, 4);

  const LinkRecord* line = item_nodes(nth_line(0));
  EXPECT_EQ(line[0].box_min.x, 0.0f);
  EXPECT_EQ(line[0].box_max.x, 10.0f);
  // The clockwise half circle from (10, 0) to (10, 10) about (10, 5) bulges to x = 5.
  EXPECT_NEAR(line[1].box_min.x, 5.0f, 1e-4);
  EXPECT_NEAR(line[1].box_max.y, 10.0f, 1e-4);
  const LinkRecord* frame = item_nodes(nth_line(3));
  EXPECT_EQ(frame[0].box_max.x, 30.0f) << "text frames get their boxes too";
}

// The file keeps no link boxes, and a reader that works with the items (the NC tool, the
// statistics, the re-ordering) may read them before anything settles the job: the reader
// itself gives every item it reads its boxes, far from the origin as near it.
TEST_F(JobTest, EveryItemReadFromAFileCarriesItsBoxes) {
  build_sample_job();
  const PointF far{-4817.25f, 2903.5f};
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    translate_item(item, &far);
    item_bounding_boxes(item);
  }
  const std::string file = path("boxes.job");
  ASSERT_EQ(write_job_to_path(file), 0);
  free_current_list();

  ASSERT_EQ(read_job_file(file, nullptr), 0);
  int links = 0;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    const int32_t n = item_link_count(item);
    const std::vector<LinkRecord> read(item_nodes(item), item_nodes(item) + n);
    item_bounding_boxes(item);
    for (int32_t k = 0; k < n; ++k, ++links) {
      const LinkRecord& fresh = item_nodes(item)[k];
      EXPECT_EQ(read[k].box_min.x, fresh.box_min.x) << "item " << item_id(item) << " link " << k;
      EXPECT_EQ(read[k].box_min.y, fresh.box_min.y) << "item " << item_id(item) << " link " << k;
      EXPECT_EQ(read[k].box_max.x, fresh.box_max.x) << "item " << item_id(item) << " link " << k;
      EXPECT_EQ(read[k].box_max.y, fresh.box_max.y) << "item " << item_id(item) << " link " << k;
    }
  }
  EXPECT_GE(links, 8);
  EXPECT_NEAR(item_nodes(nth_line(0))[0].box_min.x, far.x, 1e-2);
}

TEST_F(JobTest, AFailedOpenLeavesTheItemsAlone) {
  build_sample_job();
  const std::string file = path("broken.job");
  write_file(file, {'S', 'I', '1', '2'});
  EXPECT_EQ(load_job_file(file, nullptr), -1);
  EXPECT_EQ(item_id(nth_line(0)), 1);
  EXPECT_EQ(item_id(nth_line(3)), 4);
  EXPECT_EQ(g_job_settings.item_id_counter, 4);
}

}  // namespace
