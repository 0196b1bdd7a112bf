/*
 * Ties the template items held in g_import to the path they came from, so that changing the job's
 * path hides the old items even before they are freed.
 */
#include "editor/template_items.h"

#include <cstring>
#include <string>

#include "geometry/drawing_item.h"
#include "import/import_drawing.h"
#include "records/job_settings.h"

namespace {

std::string job_template_path() {
  const JobSettings& job = g_job_settings;
  // The length is bounded because a path filling the whole array has no closing zero.
  const std::string path(job.template_path, strnlen(job.template_path, sizeof job.template_path));
  // The loader reads the path up to a line break, and so does this comparison.
  return path.substr(0, path.find('\n'));
}

}  // namespace

void load_template_items() {
  // Items already loaded have had their offset; a repeated call must not move them again.
  if (job_template_items() != nullptr) return;
  const JobSettings& job = g_job_settings;
  const std::string path = job_template_path();
  if (path.empty()) return;
  if (load_template_file(path) <= 0) return;
  const PointF offset = {job.template_offset[0], job.template_offset[1]};
  translate_item_chain(g_import.template_items.first, &offset);
}

DrawingItem* job_template_items() {
  const std::string path = job_template_path();
  if (path.empty() || path != g_import.template_path) return nullptr;
  return g_import.template_items.first;
}

void free_template_items() {
  free_list(g_import.template_items.first);
  // List and path are reset together, so a later lookup cannot return freed items.
  g_import.template_items = LineList{};
  g_import.template_path.clear();
}
