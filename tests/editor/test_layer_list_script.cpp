// The whole program, headless, on a job whose layers are named, switched and coloured and whose
// items lie on them: the layer list opened from the Drawing page's "L:" button, Ctrl+S pressed in
// it, the job saved. The saved job, read back, keeps every layer's number, name, on/off state,
// colour and style, and every item its layer.
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "geometry/layers.h"
#include "job/job_file.h"
#include "job/job_open.h"
#include "records/job_settings.h"
#include "tests/editor/page_script_fixture.h"

namespace fs = std::filesystem;

namespace {

// The "L:" button of the Drawing page's strip.
constexpr char OPEN_LAYER_LIST[] = "click 505 70\nwait 300\n";

struct LayerState {
  std::string name;
  uint8_t state = 0;
  uint32_t colour = 0;
  uint8_t style = 0;
  bool operator==(const LayerState&) const = default;
};

// The user layers as the layer table holds them now.
std::vector<LayerState> user_layers() {
  std::vector<LayerState> layers;
  for (int i = 0; i < LAYER_USER_COUNT; ++i) {
    const TextLine* line = layer_line(i);
    layers.push_back({line != nullptr ? line->text : "", line != nullptr ? line->state : uint8_t{0},
                      g_layers.colours[i], g_layers.styles[i]});
  }
  return layers;
}

class LayerListScript : public PageScriptFixture {
 protected:
  LayerListScript() : PageScriptFixture("brenvik-layer-list") {}

  // sample.job, alone in the jobs folder, and a program folder without the preferences of an
  // earlier run: named layers, two of them off, two with colours and a style of their own, and
  // an item on each of five layers at seeded places away from the origin.
  void write_sample_job() {
    fs::remove_all(folder_ / "jobs");
    fs::create_directories(folder_ / "jobs");
    for (const char* name : {"KR_INIT_t.KR5", "KR_INIT_t.KR5.BAK"})
      fs::remove(folder_ / "program" / name);
    item_layers_.clear();
    reset_job_settings();
    reset_layers();
    const std::pair<int, const char*> names[] = {{0, "Outline"}, {1, "Holes"}, {3, "Text"},
                                                 {7, "Aids"}, {12, "Spare"}};
    for (const auto& [layer, name] : names) set_line_text(name, layer_line(layer));
    layer_line(2)->state = 0;
    layer_line(7)->state = 0;
    copy_layer_visibility(g_layers.visibility.data());
    g_layers.colours[1] = 0x00A0FF;
    g_layers.colours[12] = 0x123456;
    g_layers.styles[3] = LAYER_STYLE_DASHED;
    push_list();
    clear_current_list();
    std::mt19937 random(94);
    std::uniform_real_distribution<float> place(5.0f, 40.0f);
    int32_t id = 0;
    for (const uint8_t layer : {0, 1, 3, 2, 7}) {
      const PointF at{place(random), place(random)};
      DrawingItem* item = ++id % 2 == 0 ? add_circle(at, 2.0f, layer)
                                        : add_polyline({at, {at.x + 4, at.y}, {at.x + 4, at.y + 3}},
                                                       layer);
      set_item_id(item, id);
      item_layers_[id] = layer;
    }
    g_job_settings.item_id_counter = id;
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / "sample.job").string()), 0);
    free_current_list();
    pop_list();
    layers_ = user_layers();
  }

  // The saved job read back: its user layers and each item's layer by its ID.
  void read_saved(std::vector<LayerState>* layers, std::map<int32_t, uint8_t>* item_layers) {
    push_list();
    clear_current_list();
    ASSERT_EQ(load_job_file((folder_ / "jobs" / "sample.job").string(), nullptr), 0);
    *layers = user_layers();
    for (DrawingItem* item = g_lists.current.first; item != nullptr; item = item->next)
      if (item_type(item) != 0 && !item->extra.empty())
        (*item_layers)[item_id(item)] = item_block(item)->layer;
    free_current_list();
    pop_list();
  }

  std::vector<LayerState> layers_;
  std::map<int32_t, uint8_t> item_layers_;
};

TEST_F(LayerListScript, CtrlSInTheLayerListKeepsEveryLayerAndItsItems) {
  struct Case {
    const char* name;
    const char* after;  // after Ctrl+S in the list, up to the program's end
  };
  const Case cases[] = {
      {"the list closed with Esc, the job saved on the page",
       "key Esc\nwait 300\nkey Ctrl+S\nwait 1500\nclose\n"},
      {"the job saved by the key in the list", "wait 900\nclose\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(write_sample_job());
    // Layer 5 is named in the list first, so that the job has a change to save.
    std::string script = open_sample_job() + "move 400 400\nwait 300\n" + OPEN_LAYER_LIST;
    for (int i = 0; i < 5; ++i) script += "key Down\n";
    script += "type Frame\nkey Enter\nwait 100\nkey Ctrl+S\nwait 600\nsnap list-after-key\n";
    script += c.after;
    EXPECT_EQ(run(script), 0) << read(folder_ / "stderr.txt");
    EXPECT_TRUE(fs::exists(folder_ / "jobs" / "sample.BAK")) << "the job was not saved";
    std::vector<LayerState> layers;
    std::map<int32_t, uint8_t> item_layers;
    ASSERT_NO_FATAL_FAILURE(read_saved(&layers, &item_layers));
    std::vector<LayerState> wanted = layers_;
    wanted[5].name = "Frame";
    ASSERT_EQ(layers.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
      EXPECT_TRUE(layers[i] == wanted[i])
          << "layer " << i << ": \"" << layers[i].name << "\" state " << int{layers[i].state}
          << " colour " << layers[i].colour << " style " << int{layers[i].style} << ", not \""
          << wanted[i].name << "\" state " << int{wanted[i].state} << " colour "
          << wanted[i].colour << " style " << int{wanted[i].style};
    EXPECT_EQ(item_layers, item_layers_);
  }
}

}  // namespace
