// The seeded journeys that the runs under load make (tests/shell/load_journeys.h), typed slowly on
// the headless runner: each makes what its episodes name, and the machine's interpreter runs its
// NC program to the end with the feed the journey typed into the program. The runs under load
// hold every run to the slow run's files; a journey astray of its own words would make them
// compare one wrong job with another.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <tuple>
#include <vector>

#include "geometry/drawing_item.h"
#include "job/job_file.h"
#include "records/cam_params.h"
#include "store/line_list.h"
#include "tests/shell/load_journeys.h"
#include "tests/support/headless_script.h"
#include "tests/support/rs274_cuts.h"
#include "tests/support/rs274_run.h"
#include "tests/support/test_folder.h"
#include "text/text_items.h"
#include "text/text_layout.h"

namespace {

namespace fs = std::filesystem;
using load_journeys::Episode;

// An item as the journey's words name it: its kind, its operation, its tool and its font ("" for
// a stroke font or no text).
using NamedItem = std::tuple<uint8_t, uint8_t, int, std::string>;

// The items a journey's episodes make, besides the plate: each from its form or list.
std::vector<NamedItem> items_named(const load_journeys::SeededJourney& journey) {
  std::vector<NamedItem> items;
  for (const auto& made : journey.episodes()) {
    switch (made.episode) {
      case Episode::CIRCLE_POCKET:
        items.emplace_back(ITEM_CIRCLE, CAM_OP_SPIRAL_POCKET, made.tool, "");
        break;
      case Episode::DRILL_POINT:
        items.emplace_back(ITEM_POINT, CAM_OP_CENTERLINE, made.tool, "");
        break;
      case Episode::INNER_CONTOUR:
        items.emplace_back(ITEM_RECTANGLE, CAM_OP_CONTOUR_INSIDE, made.tool, "");
        break;
      case Episode::LIST_TEXT:
        items.emplace_back(ITEM_TEXT, CAM_OP_CENTERLINE, 1, "");
        break;
      case Episode::TRUETYPE_TEXT:
        items.emplace_back(ITEM_TEXT, CAM_OP_CENTERLINE, 1, "DejaVu Sans");
        break;
      case Episode::NEW_JOB_ASKED:
      case Episode::SAVED_THEN_TYPED:
        break;
    }
  }
  // The plate, cut along its centre line by the V-bit.
  items.emplace_back(ITEM_RECTANGLE, CAM_OP_CENTERLINE, 1, "");
  std::sort(items.begin(), items.end());
  return items;
}

// The items of a saved job, as the journey's words name them.
std::vector<NamedItem> items_saved(const fs::path& job) {
  std::vector<NamedItem> items;
  if (read_job_file(job.string(), nullptr) != 0) return items;
  for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next) {
    if (item->extra.empty()) continue;
    CamParams cam;
    read_cam_params(block_cam_params(item_block(item)), &cam);
    std::string face;
    if (item_type(item) == ITEM_TEXT) {
      TextLayout layout;
      read_text_layout(block_text_layout(item_block(item)), &layout);
      face = layout_face_name(layout);
    }
    items.emplace_back(item_type(item), cam.operation, cam.finishing.tool_number, face);
  }
  free_current_list();
  std::sort(items.begin(), items.end());
  return items;
}

std::string described(const std::vector<NamedItem>& items) {
  std::string text;
  for (const auto& [type, operation, tool, face] : items)
    text += "  item type " + std::to_string(type) + ", operation " + std::to_string(operation) +
            ", tool " + std::to_string(tool) + (face.empty() ? "" : ", " + face) + "\n";
  return text;
}

struct SlowRun {
  int status = -1;
  std::string stderr_text;
  fs::path folder;
};

SlowRun run_slowly(const load_journeys::Journey& journey) {
  SlowRun run;
  run.folder = make_test_folder("brenvik_load_journey_" + journey.name);
  fs::create_directories(run.folder / "work");
  copy_program_data_files(BRENVIK_PROGRAM_DIR, run.folder / "program");
  run.status = run_headless_script(run.folder / "work", run.folder / "program", run.folder,
                                   journey.script + "close\n");
  run.stderr_text = read_file_bytes((run.folder / "stderr.txt").string());
  return run;
}

// Two journeys that between them make every episode.
TEST(LoadJourneys, SeededJourneysTypedSlowlyMakeWhatTheirEpisodesNameAndAProgramThatRuns) {
  REQUIRE_JUDGE("rs274", rs274_run::available);
  const std::vector<uint32_t> seeds = {1, 5};
  std::vector<Episode> covered;
  std::vector<std::future<SlowRun>> runs;
  for (const uint32_t seed : seeds)
    runs.push_back(std::async(std::launch::async,
                              [seed] { return run_slowly(load_journeys::seeded_journey(seed)); }));
  for (size_t k = 0; k < seeds.size(); ++k) {
    SCOPED_TRACE("seeded journey " + std::to_string(seeds[k]));
    const SlowRun run = runs[k].get();
    load_journeys::SeededJourney journey(seeds[k]);
    journey.script();
    for (const auto& made : journey.episodes()) covered.push_back(made.episode);
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    const std::vector<NamedItem> saved = items_saved(run.folder / "work" / "journey.job");
    const std::vector<NamedItem> named = items_named(journey);
    EXPECT_TRUE(saved == named) << "the job holds\n" << described(saved) << "where its journey names\n"
                                << described(named);
    // The program: the feed of its first tool typed over on the NC page (row 6), then run by the
    // machine's interpreter to its end, every rapid at the rapid height.
    const fs::path program = run.folder / "work" / "journey.NC";
    std::string said;
    EXPECT_TRUE(rs274_run::runs_to_the_end(program, &said)) << said;
    const std::string text = read_file_bytes(program.string());
    EXPECT_EQ(dump_row(text, 5).substr(0, 13), "M03S18000F600") << text.substr(0, 200);
    if (!HasFailure()) fs::remove_all(run.folder);
  }
  for (const Episode e : {Episode::CIRCLE_POCKET, Episode::DRILL_POINT, Episode::INNER_CONTOUR,
                          Episode::LIST_TEXT, Episode::TRUETYPE_TEXT, Episode::NEW_JOB_ASKED,
                          Episode::SAVED_THEN_TYPED})
    EXPECT_NE(std::find(covered.begin(), covered.end(), e), covered.end())
        << "no journey here makes " << load_journeys::episode_name(e);
}

}  // namespace
