// The whole program, headless, shows a job's template drawing behind its items, and only its own:
// a job that names no template looks the same whether or not a job with a template was open
// before it.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job/job_file.h"
#include "records/job_settings.h"
#include "tests/editor/page_script_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// A plotter file of a rectangle round the jobs' line (0, 0)-(2, 1) (1016 plotter units an inch),
// inside the view a job of that line alone is fitted to.
constexpr char TEMPLATE_PLOT[] = "IN;SP1;PU100,100;PD1900,100,1900,900,100,900,100,100;PU;SP0;\n";
constexpr char OPEN_FIRST[] = "move 5 400\nkey Ctrl+O\nwait 100\ntype ";
constexpr char OPEN_NEXT[] = "key Ctrl+O\nwait 100\ntype ";

class JobTemplateScriptTest : public PageScriptFixture {
 protected:
  JobTemplateScriptTest() : PageScriptFixture("brenvik-job-template") {}

  // A job of one line (0,0)-(2,1), naming the template file when one is given.
  void write_job(const char* name, const fs::path& template_file) {
    reset_job_settings();
    if (!template_file.empty())
      std::snprintf(g_job_settings.template_path, JOB_TEMPLATE_PATH_SIZE, "%s",
                    template_file.c_str());
    push_list();
    clear_current_list();
    add_polyline({{0, 0}, {2, 1}}, 1);
    ASSERT_EQ(write_job_to_path((folder_ / "jobs" / name).string()), 0);
    free_current_list();
    pop_list();
    reset_job_settings();
  }

  // The RGB pixels of a screen picture, empty when it cannot be read.
  static std::vector<png_byte> pixels(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
    return rgb;
  }
  static int differing_pixels(const std::vector<png_byte>& a, const std::vector<png_byte>& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (size_t k = 0; k + 2 < a.size(); k += 3)
      if (std::memcmp(&a[k], &b[k], 3) != 0) ++count;
    return count;
  }

  std::string errors() { return read_file_bytes((folder_ / "stderr.txt").string()); }
};

TEST_F(JobTemplateScriptTest, AJobWithoutATemplateShowsNoneOfTheJobBefore) {
  const fs::path plot = folder_ / "square.plt";
  std::ofstream(plot, std::ios::binary) << TEMPLATE_PLOT;
  write_job("with.job", plot);
  write_job("plain.job", "");
  // Alone, then after the job with the template, then the job with the template itself.
  ASSERT_EQ(run(std::string(OPEN_FIRST) + "plain.job\nkey Enter\nwait 300\npng alone\nclose\n"), 0)
      << errors();
  ASSERT_EQ(run(std::string(OPEN_FIRST) + "with.job\nkey Enter\nwait 300\npng with\n" + OPEN_NEXT +
                "plain.job\nkey Enter\nwait 300\npng after\nclose\n"),
            0)
      << errors();
  const std::vector<png_byte> alone = pixels(folder_ / "alone.png");
  ASSERT_FALSE(alone.empty());
  EXPECT_GT(differing_pixels(pixels(folder_ / "with.png"), alone), 0) << "the template was shown";
  EXPECT_EQ(differing_pixels(pixels(folder_ / "after.png"), alone), 0);
}

}  // namespace
