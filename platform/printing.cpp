#include "platform/printing.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bit_order.h"
#include "platform/cp1252.h"
#include "platform/fax_g4.h"
#include "platform/files.h"
#include "platform/library_calls.h"

namespace {

// Cairo, which draws the document, and CUPS, which hands it to a queue, are looked up when a
// run first prints instead of linked: with what they bring (X, TLS, Kerberos, D-Bus) they are
// some forty libraries that every start of the program and of each tool would load and relocate,
// though most runs never print.
#define CAIRO_CALLS(X) \
  X(cairo_clip) \
  X(cairo_create) \
  X(cairo_destroy) \
  X(cairo_font_extents) \
  X(cairo_ft_font_face_create_for_pattern) \
  X(cairo_get_scaled_font) \
  X(cairo_get_source) \
  X(cairo_glyph_free) \
  X(cairo_identity_matrix) \
  X(cairo_format_stride_for_width) \
  X(cairo_image_surface_create) \
  X(cairo_image_surface_create_for_data) \
  X(cairo_image_surface_get_data) \
  X(cairo_image_surface_get_stride) \
  X(cairo_mask) \
  X(cairo_matrix_init_translate) \
  X(cairo_paint) \
  X(cairo_pattern_create_for_surface) \
  X(cairo_pattern_destroy) \
  X(cairo_pattern_set_filter) \
  X(cairo_pattern_set_matrix) \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_pdf_surface_set_metadata) \
  X(cairo_rectangle) \
  X(cairo_reset_clip) \
  X(cairo_restore) \
  X(cairo_save) \
  X(cairo_scale) \
  X(cairo_scaled_font_text_to_glyphs) \
  X(cairo_set_font_face) \
  X(cairo_set_font_size) \
  X(cairo_set_source_rgb) \
  X(cairo_set_source_surface) \
  X(cairo_show_page) \
  X(cairo_show_text_glyphs) \
  X(cairo_status) \
  X(cairo_status_to_string) \
  X(cairo_surface_destroy) \
  X(cairo_surface_finish) \
  X(cairo_surface_flush) \
  X(cairo_surface_mark_dirty) \
  X(cairo_surface_set_mime_data) \
  X(cairo_surface_status) \
  X(cairo_text_extents) \
  X(cairo_toy_font_face_create) \
  X(cairo_translate)

#define CUPS_CALLS(X) \
  X(cupsCancelDestJob) \
  X(cupsCopyDestInfo) \
  X(cupsCreateDestJob) \
  X(cupsFindDestDefault) \
  X(cupsFinishDestDocument) \
  X(cupsFreeDestInfo) \
  X(cupsFreeDests) \
  X(cupsGetDestMediaByName) \
  X(cupsGetDestMediaDefault) \
  X(cupsGetDests2) \
  X(cupsGetNamedDest) \
  X(cupsLastErrorString) \
  X(cupsStartDestDocument) \
  X(cupsWriteRequestData) \
  X(ippGetResolution)

struct CairoCalls {
  CAIRO_CALLS(LIBRARY_CALL_POINTER)
};
struct CupsCalls {
  CUPS_CALLS(LIBRARY_CALL_POINTER)
};
CairoCalls g_cairo;
CupsCalls g_cups;

#define CAIRO_CALL_ENTRY(name) LIBRARY_CALL_ENTRY(g_cairo, name)
#define CUPS_CALL_ENTRY(name) LIBRARY_CALL_ENTRY(g_cups, name)

// A library's calls looked up once for the run: whether they all were found, and else why, in
// words that say what the library is for.
struct LoadedCalls {
  bool loaded = false;
  std::string why;
};

LoadedCalls load_calls_for(const char* what, const char* library,
                           std::initializer_list<LibraryCall> calls) {
  LoadedCalls result;
  result.loaded = load_library_calls(library, calls, &result.why);
  if (!result.loaded) result.why = std::string("cannot load ") + what + ": " + result.why;
  return result;
}

bool loaded_or_told(const LoadedCalls& calls, std::string* why) {
  if (!calls.loaded && why) *why = calls.why;
  return calls.loaded;
}

// True when cairo's calls are there, loading it the first time; else *why (when given) says why.
bool load_cairo(std::string* why) {
  static const LoadedCalls cairo = load_calls_for("cairo, which makes the PDF", "libcairo.so.2",
                                                  {CAIRO_CALLS(CAIRO_CALL_ENTRY)});
  return loaded_or_told(cairo, why);
}

// True when CUPS's calls are there, loading it the first time; else *why (when given) says why.
bool load_cups(std::string* why) {
  static const LoadedCalls cups = load_calls_for("CUPS, which prints to queues", "libcups.so.2",
                                                 {CUPS_CALLS(CUPS_CALL_ENTRY)});
  return loaded_or_told(cups, why);
}

// Published sizes, truncated to whole millimetres as the text printer's table does.
constexpr PrintPaper PAPERS[] = {
    {"A4", "iso_a4_210x297mm", 210, 297},
    {"Letter", "na_letter_8.5x11in", 215, 279},
    {"Legal", "na_legal_8.5x14in", 215, 355},
    {"A3", "iso_a3_297x420mm", 297, 420},
    {"A5", "iso_a5_148x210mm", 148, 210},
    {"B4", "jis_b4_257x364mm", 257, 364},
    {"B5", "jis_b5_182x257mm", 182, 257},
    {"Executive", "na_executive_7.25x10.5in", 184, 266},
    {"Tabloid", "na_ledger_11x17in", 279, 431},
};

constexpr double MM_PER_INCH = 25.4;
constexpr double POINTS_PER_INCH = 72.0;
constexpr size_t SUBMIT_CHUNK = 65536;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int mm_to_pixels(double mm, int dpi) { return static_cast<int>(std::lround(mm / MM_PER_INCH * dpi)); }

// A queue and what CUPS tells of it; frees both when it goes.
struct QueueInfo {
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  QueueInfo() = default;
  QueueInfo(const QueueInfo&) = delete;
  QueueInfo& operator=(const QueueInfo&) = delete;
  ~QueueInfo() {
    if (info) g_cups.cupsFreeDestInfo(info);
    if (dest) g_cups.cupsFreeDests(1, dest);
  }
};

bool open_queue(const std::string& name, QueueInfo* queue, std::string* error) {
  if (!load_cups(error)) return false;
  queue->dest = g_cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (!queue->dest) {
    *error = "no print queue \"" + name + "\": " + g_cups.cupsLastErrorString();
    return false;
  }
  queue->info = g_cups.cupsCopyDestInfo(CUPS_HTTP_DEFAULT, queue->dest);
  if (!queue->info) {
    *error = "print queue \"" + name + "\" does not answer: " + g_cups.cupsLastErrorString();
    return false;
  }
  return true;
}

// The queue's default resolution in dots per inch, or 0 when it names none.
int queue_resolution(const QueueInfo& queue) {
  ipp_attribute_t* attribute =
      g_cups.cupsFindDestDefault(CUPS_HTTP_DEFAULT, queue.dest, queue.info, "printer-resolution");
  if (!attribute) return 0;
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int x = g_cups.ippGetResolution(attribute, 0, &y, &units);
  if (units == IPP_RES_PER_CM) x = static_cast<int>(std::lround(x * 2.54));
  return x > 0 ? x : 0;
}

// The text face: the monospace face fontconfig finds for the name; one per name for the run.
struct TextFace {
  cairo_font_face_t* face = nullptr;
  double advance_per_em = 0.6;  // width of a cell's glyph
  double height_per_em = 1.2;   // ascent + descent
  double ascent_per_em = 0.9;
};

cairo_font_face_t* monospace_face_for(const std::string& name) {
  FcPattern* pattern = FcPatternCreate();
  if (!name.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match)
    return g_cairo.cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL,
                                              CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_face_t* face = g_cairo.cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  return face;
}

TextFace* text_face(const std::string& name) {
  static std::map<std::string, TextFace> faces;
  auto found = faces.find(name);
  if (found != faces.end()) return &found->second;
  TextFace face;
  face.face = monospace_face_for(name);
  // Measure at a large em so rounding does not matter.
  constexpr double EM = 1000.0;
  cairo_surface_t* scratch = g_cairo.cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = g_cairo.cairo_create(scratch);
  g_cairo.cairo_set_font_face(cr, face.face);
  g_cairo.cairo_set_font_size(cr, EM);
  cairo_font_extents_t fe;
  g_cairo.cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  g_cairo.cairo_text_extents(cr, "M", &te);
  if (te.x_advance > 0) face.advance_per_em = te.x_advance / EM;
  if (fe.ascent + fe.descent > 0) {
    face.height_per_em = (fe.ascent + fe.descent) / EM;
    face.ascent_per_em = fe.ascent / EM;
  }
  g_cairo.cairo_destroy(cr);
  g_cairo.cairo_surface_destroy(scratch);
  return &faces.emplace(name, face).first->second;
}

}  // namespace

struct PrintJob {
  PrintSetup setup;
  PrintDeviceCaps caps;
  std::string title;
  std::string pdf_path;  // what cairo writes: a file in the run's own folder
  SaveFile file;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool page_open = false;
  int origin_x = 0;
  int origin_y = 0;
  int clip_width = 0;
  int clip_height = 0;
  // All-0 pixels for the stencil of a blank picture, never written: a stencil is copied by
  // cairo as it is let go, so one buffer serves them all.
  std::vector<uint8_t> blank_pixels;
};

namespace {

cairo_status_t write_pdf_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* job = static_cast<PrintJob*>(closure);
  return save_write(&job->file, data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void apply_place(PrintJob* job) {
  cairo_t* cr = job->cr;
  g_cairo.cairo_identity_matrix(cr);
  g_cairo.cairo_reset_clip(cr);
  g_cairo.cairo_scale(cr, POINTS_PER_INCH / job->caps.dpi_x, POINTS_PER_INCH / job->caps.dpi_y);
  g_cairo.cairo_translate(cr, job->origin_x, job->origin_y);
  if (job->clip_width > 0 && job->clip_height > 0) {
    g_cairo.cairo_rectangle(cr, 0, 0, job->clip_width, job->clip_height);
    g_cairo.cairo_clip(cr);
  }
}

// Closes cairo's side of the document; false when cairo or the file failed.
bool finish_pdf(PrintJob* job, std::string* error) {
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  if (job->cr) {
    status = g_cairo.cairo_status(job->cr);
    g_cairo.cairo_destroy(job->cr);
    job->cr = nullptr;
  }
  if (job->surface) {
    g_cairo.cairo_surface_finish(job->surface);
    if (status == CAIRO_STATUS_SUCCESS) status = g_cairo.cairo_surface_status(job->surface);
    g_cairo.cairo_surface_destroy(job->surface);
    job->surface = nullptr;
  }
  bool ok = status == CAIRO_STATUS_SUCCESS && !job->file.failed;
  if (job->file.stream) {
    if (ok && !flush_to_disc(job->file.stream)) {
      job->file.error_number = errno;
      ok = false;
    }
    if (fclose(job->file.stream) != 0 && ok) {
      job->file.error_number = errno;
      ok = false;
    }
    job->file.stream = nullptr;
  }
  if (!ok && error) {
    if (job->file.failed || job->file.error_number != 0) {
      *error = "cannot write " + job->pdf_path + ": " +
               std::strerror(job->file.error_number ? job->file.error_number : EIO);
    } else {
      *error = std::string("cannot make the PDF: ") + g_cairo.cairo_status_to_string(status);
    }
  }
  return ok;
}

// The whole document into the save of the PDF file.
bool copy_file_into(const std::string& path, SaveFile* file) {
  FILE* in = fopen(path.c_str(), "rbe");
  if (!in) return false;
  std::vector<char> block(SUBMIT_CHUNK);
  bool good = true;
  size_t got = 0;
  while (good && (got = fread(block.data(), 1, block.size(), in)) > 0)
    good = save_write(file, block.data(), got);
  good = good && !ferror(in);
  fclose(in);
  return good;
}

bool submit_to_queue(PrintJob* job, std::string* error) {
  QueueInfo queue;
  if (!open_queue(job->setup.destination, &queue, error)) return false;
  FILE* pdf = fopen(job->pdf_path.c_str(), "rb");
  if (!pdf) {
    *error = "cannot read " + job->pdf_path + ": " + std::strerror(errno);
    return false;
  }
  int job_id = 0;
  if (g_cups.cupsCreateDestJob(CUPS_HTTP_DEFAULT, queue.dest, queue.info, &job_id,
                               job->title.c_str(), 0, nullptr) > IPP_STATUS_OK_CONFLICTING ||
      job_id <= 0) {
    *error = std::string("the queue refused the job: ") + g_cups.cupsLastErrorString();
    fclose(pdf);
    return false;
  }
  bool ok = g_cups.cupsStartDestDocument(CUPS_HTTP_DEFAULT, queue.dest, queue.info, job_id,
                                         job->title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                         1) == HTTP_STATUS_CONTINUE;
  std::vector<char> chunk(SUBMIT_CHUNK);
  while (ok) {
    const size_t got = fread(chunk.data(), 1, chunk.size(), pdf);
    if (got == 0) break;
    ok = g_cups.cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.data(), got) == HTTP_STATUS_CONTINUE;
  }
  if (ferror(pdf)) ok = false;
  fclose(pdf);
  const ipp_status_t finished =
      g_cups.cupsFinishDestDocument(CUPS_HTTP_DEFAULT, queue.dest, queue.info);
  if (!ok || finished > IPP_STATUS_OK_CONFLICTING) {
    *error = std::string("the queue did not take the document: ") + g_cups.cupsLastErrorString();
    g_cups.cupsCancelDestJob(CUPS_HTTP_DEFAULT, queue.dest, job_id);
    return false;
  }
  return true;
}

// The last part of a path, for the name of its working copy.
std::string name_of_path(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<PrintDestination> print_destinations() {
  std::vector<PrintDestination> list;
  list.push_back({PRINT_DESTINATION_FILE, true, false});
  // Without CUPS the file is the one place a print can go.
  if (!load_cups(nullptr)) return list;
  cups_dest_t* dests = nullptr;
  const int count = g_cups.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance) continue;
    list.push_back({dests[i].name, false, dests[i].is_default != 0});
  }
  g_cups.cupsFreeDests(count, dests);
  return list;
}

std::string print_default_destination() {
  if (!load_cups(nullptr)) return PRINT_DESTINATION_FILE;
  cups_dest_t* dest = g_cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (!dest) return PRINT_DESTINATION_FILE;
  std::string name = dest->name;
  g_cups.cupsFreeDests(1, dest);
  return name;
}

std::span<const PrintPaper> print_papers() { return PAPERS; }

const PrintPaper* find_print_paper(std::string_view name) {
  for (const PrintPaper& paper : PAPERS) {
    if (same_ignoring_case(paper.name, name)) return &paper;
  }
  return nullptr;
}

bool print_measure(const PrintSetup& setup, PrintDeviceCaps* caps, std::string* error) {
  const PrintPaper* paper = find_print_paper(setup.paper);
  if (!paper) {
    *error = "unknown paper \"" + setup.paper + "\"";
    return false;
  }
  *caps = PrintDeviceCaps{};
  double width_mm = paper->width_mm;
  double height_mm = paper->height_mm;
  double left_mm = 0, top_mm = 0, right_mm = 0, bottom_mm = 0;
  if (setup.destination != PRINT_DESTINATION_FILE) {
    QueueInfo queue;
    if (!open_queue(setup.destination, &queue, error)) return false;
    cups_size_t size;
    if (g_cups.cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, queue.dest, queue.info, paper->media_name,
                                      CUPS_MEDIA_FLAGS_DEFAULT, &size) ||
        g_cups.cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, queue.dest, queue.info,
                                       CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
      // Hundredths of a millimetre; a raw queue may know no media and keeps the set-up's paper.
      if (size.width > 0 && size.length > 0) {
        width_mm = size.width / 100.0;
        height_mm = size.length / 100.0;
        left_mm = size.left / 100.0;
        right_mm = size.right / 100.0;
        top_mm = size.top / 100.0;
        bottom_mm = size.bottom / 100.0;
      }
    }
    const int dpi = queue_resolution(queue);
    if (dpi > 0) caps->dpi_x = caps->dpi_y = dpi;
    caps->device_name = setup.destination;
  } else {
    caps->device_name = PRINT_DESTINATION_FILE;
  }
  if (setup.landscape) {
    std::swap(width_mm, height_mm);
    // Turned a quarter anticlockwise: the left margin goes to the bottom.
    const double left = left_mm;
    left_mm = top_mm;
    top_mm = right_mm;
    right_mm = bottom_mm;
    bottom_mm = left;
  }
  caps->paper_width = mm_to_pixels(width_mm, caps->dpi_x);
  caps->paper_height = mm_to_pixels(height_mm, caps->dpi_y);
  caps->offset_x = mm_to_pixels(left_mm, caps->dpi_x);
  caps->offset_y = mm_to_pixels(top_mm, caps->dpi_y);
  caps->printable_width =
      std::max(1, caps->paper_width - caps->offset_x - mm_to_pixels(right_mm, caps->dpi_x));
  caps->printable_height =
      std::max(1, caps->paper_height - caps->offset_y - mm_to_pixels(bottom_mm, caps->dpi_y));
  return true;
}

PrintJob* print_begin(const PrintSetup& setup, const PrintDeviceCaps& caps,
                      const std::string& title, std::string* error) {
  // Refused before any file is made.
  if (!load_cairo(error)) return nullptr;
  auto job = std::make_unique<PrintJob>();
  job->setup = setup;
  job->caps = caps;
  job->title = title;
  int fd = -1;
  if (setup.destination == PRINT_DESTINATION_FILE) {
    if (setup.file_path.empty()) {
      *error = "no file name for the PDF";
      return nullptr;
    }
    // Refused before a page is drawn: the save at the end would refuse it too.
    if (check_save_target(setup.file_path, error) != SAVE_OK) return nullptr;
    // The document is made in the run's own folder and saved as any file is at the end, so
    // that the PDF's name holds the old file or the whole new one, and a pipe or a device is
    // written in place.
    fd = create_run_file("print-" + name_of_path(setup.file_path) + ".tmp", &job->pdf_path);
  } else {
    // What the queue is handed is made in the run's own folder too.
    fd = create_run_file("print-spool.pdf", &job->pdf_path);
  }
  if (fd < 0 && job->pdf_path.empty()) {
    *error = "cannot make the run's working folder in " + temp_folder() + ": " +
             std::strerror(errno);
    return nullptr;
  }
  if (fd >= 0) {
    job->file.stream = fdopen(fd, "wb");
    if (!job->file.stream) close(fd);
  }
  if (!job->file.stream) {
    *error = "cannot create " + job->pdf_path + ": " + std::strerror(errno);
    if (fd >= 0) file_delete(job->pdf_path);
    return nullptr;
  }
  const double width_pt = caps.paper_width * POINTS_PER_INCH / caps.dpi_x;
  const double height_pt = caps.paper_height * POINTS_PER_INCH / caps.dpi_y;
  job->surface =
      g_cairo.cairo_pdf_surface_create_for_stream(write_pdf_bytes, job.get(), width_pt, height_pt);
  g_cairo.cairo_pdf_surface_set_metadata(job->surface, CAIRO_PDF_METADATA_TITLE,
                                         cp1252_to_utf8(title).c_str());
  g_cairo.cairo_pdf_surface_set_metadata(job->surface, CAIRO_PDF_METADATA_CREATOR, "Brenvik");
  job->cr = g_cairo.cairo_create(job->surface);
  if (g_cairo.cairo_status(job->cr) != CAIRO_STATUS_SUCCESS) {
    finish_pdf(job.get(), error);
    file_delete(job->pdf_path);
    return nullptr;
  }
  return job.release();
}

bool print_begin_page(PrintJob* job) {
  if (!job || job->page_open) return false;
  job->page_open = true;
  job->origin_x = job->origin_y = 0;
  job->clip_width = job->clip_height = 0;
  apply_place(job);
  return g_cairo.cairo_status(job->cr) == CAIRO_STATUS_SUCCESS && !job->file.failed;
}

bool print_end_page(PrintJob* job) {
  if (!job || !job->page_open) return false;
  job->page_open = false;
  g_cairo.cairo_show_page(job->cr);
  return g_cairo.cairo_status(job->cr) == CAIRO_STATUS_SUCCESS && !job->file.failed;
}

void print_set_origin(PrintJob* job, int x, int y) {
  if (!job) return;
  job->origin_x = x;
  job->origin_y = y;
  apply_place(job);
}

void print_set_clip(PrintJob* job, int width, int height) {
  if (!job) return;
  job->clip_width = width;
  job->clip_height = height;
  apply_place(job);
}

namespace {

constexpr uint32_t WHITE = 0xFFFFFFu;

// The picture's ink pixels copied into cairo's one-bit surface.
void copy_stencil_pixels(cairo_surface_t* surface, const PrintImage& image, size_t row_bytes,
                         unsigned ink) {
  g_cairo.cairo_surface_flush(surface);
  uint8_t* data = g_cairo.cairo_image_surface_get_data(surface);
  const auto stride = static_cast<size_t>(g_cairo.cairo_image_surface_get_stride(surface));
  // The picture's rows hold the first pixel in a byte's high bit; cairo's one-bit rows are
  // 32-bit words holding the first pixel in the low bit, so on a little-endian machine each
  // byte is turned round.
  const bool turn = std::endian::native == std::endian::little;
  const uint8_t flip = ink == 0 ? 0xFF : 0x00;
  const size_t used = (static_cast<size_t>(image.width) + 7) / 8;
  const int spare = static_cast<int>(used * 8 - static_cast<size_t>(image.width));
  for (int r = 0; r < image.height; ++r) {
    const uint8_t* in = image.bits.data() + row_bytes * static_cast<size_t>(r);
    uint8_t* out = data + stride * static_cast<size_t>(r);
    for (size_t b = 0; b < used; ++b) {
      const auto bits = static_cast<uint8_t>(in[b] ^ flip);
      out[b] = turn ? REVERSED_BITS[bits] : bits;
    }
    // The pixels past the picture's width stay clear.
    const auto last = static_cast<uint8_t>(0xFFu << spare);
    out[used - 1] &= turn ? REVERSED_BITS[last] : last;
    std::fill(out + used, out + stride, uint8_t{0});
  }
  g_cairo.cairo_surface_mark_dirty(surface);
}

// The picture's stencil in CCITT group 4 code, handed to the PDF as it stands (cairo writes it
// with its decoding parameters instead of compressing the stencil's bits itself, which cost a
// printed drawing most of its time). False when the picture cannot be coded so.
bool attach_fax_stencil(cairo_surface_t* surface, const PrintImage& image, size_t row_bytes,
                        unsigned ink) {
  auto* code = new std::vector<uint8_t>();
  const bool coded = image.blank ? encode_blank_fax_g4(image.width, image.height, code)
                                 : encode_fax_g4(image.bits.data(), row_bytes, image.width,
                                                 image.height, ink, code);
  if (!coded) {
    delete code;
    return false;
  }
  const auto drop_code = [](void* data) { delete static_cast<std::vector<uint8_t>*>(data); };
  if (g_cairo.cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_CCITT_FAX, code->data(),
                                          code->size(), drop_code, code) != CAIRO_STATUS_SUCCESS) {
    delete code;
    return false;
  }
  // The black pixels are the ink and come out as 1: the stencil paints where it is 1.
  auto* params = new std::string("Columns=" + std::to_string(image.width) + " Rows=" +
                                 std::to_string(image.height) + " K=-1 BlackIs1=true");
  const auto drop_params = [](void* data) { delete static_cast<std::string*>(data); };
  if (g_cairo.cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_CCITT_FAX_PARAMS,
                                          reinterpret_cast<const unsigned char*>(params->data()),
                                          params->size(), drop_params,
                                          params) != CAIRO_STATUS_SUCCESS) {
    delete params;
    g_cairo.cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_CCITT_FAX, nullptr, 0, nullptr,
                                        nullptr);
    return false;
  }
  return true;
}

// A one-bit surface for the picture: clear pixels of its own, or for a blank picture shared
// clear pixels that nothing writes.
cairo_surface_t* make_stencil_surface(PrintJob* job, const PrintImage& image) {
  if (!image.blank)
    return g_cairo.cairo_image_surface_create(CAIRO_FORMAT_A1, image.width, image.height);
  const int stride = g_cairo.cairo_format_stride_for_width(CAIRO_FORMAT_A1, image.width);
  // Too wide for cairo: refused as it refuses any surface of that size.
  if (stride <= 0)
    return g_cairo.cairo_image_surface_create(CAIRO_FORMAT_A1, image.width, image.height);
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(image.height);
  if (job->blank_pixels.size() < bytes) job->blank_pixels.resize(bytes);
  return g_cairo.cairo_image_surface_create_for_data(job->blank_pixels.data(),
                                                     CAIRO_FORMAT_A1, image.width, image.height,
                                                     stride);
}

// A 1-bit picture over blank paper whose pixels of index `ink` have `colour` and the others are
// white: the colour painted through a stencil of the ink pixels (the PDF's image mask), the
// white left to the paper. The stencil goes to the PDF in group 4 code; only where it cannot be
// coded so are its pixels copied for cairo to compress. False when cairo has no memory for it.
bool draw_ink_stencil(PrintJob* job, int x, int y, const PrintImage& image, size_t row_bytes,
                      unsigned ink, uint32_t colour) {
  cairo_surface_t* surface = make_stencil_surface(job, image);
  if (g_cairo.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    g_cairo.cairo_surface_destroy(surface);
    return false;
  }
  // Marked as painted, a surface drops its code: the pixels are copied only where there is none,
  // and a blank picture has none to copy into the surface's clear ones.
  if (!attach_fax_stencil(surface, image, row_bytes, ink) && !image.blank)
    copy_stencil_pixels(surface, image, row_bytes, ink);
  cairo_t* cr = job->cr;
  g_cairo.cairo_save(cr);
  g_cairo.cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                               (colour & 0xFF) / 255.0);
  cairo_pattern_t* mask = g_cairo.cairo_pattern_create_for_surface(surface);
  cairo_matrix_t place;
  g_cairo.cairo_matrix_init_translate(&place, -x, -y);
  g_cairo.cairo_pattern_set_matrix(mask, &place);
  g_cairo.cairo_pattern_set_filter(mask, CAIRO_FILTER_NEAREST);
  g_cairo.cairo_mask(cr, mask);
  g_cairo.cairo_pattern_destroy(mask);
  g_cairo.cairo_restore(cr);
  g_cairo.cairo_surface_destroy(surface);
  return true;
}

}  // namespace

bool print_draw_image(PrintJob* job, int x, int y, const PrintImage& image) {
  if (!job || image.width < 1 || image.height < 1) return false;
  const int bpp = image.bits_per_pixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  const size_t row_bytes = ((static_cast<size_t>(image.width) * bpp + 31) / 32) * 4;
  if (!image.blank && image.bits.size() < row_bytes * static_cast<size_t>(image.height))
    return false;
  auto colour_of = [&](unsigned index) -> uint32_t {
    return index < image.palette.size() ? image.palette[index] & 0xFFFFFFu : 0u;
  };
  if (image.over_paper && bpp == 1) {
    if (colour_of(0) == WHITE) return draw_ink_stencil(job, x, y, image, row_bytes, 1, colour_of(1));
    if (colour_of(1) == WHITE) return draw_ink_stencil(job, x, y, image, row_bytes, 0, colour_of(0));
  }
  cairo_surface_t* surface =
      g_cairo.cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  if (g_cairo.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    g_cairo.cairo_surface_destroy(surface);
    return false;
  }
  g_cairo.cairo_surface_flush(surface);
  uint8_t* data = g_cairo.cairo_image_surface_get_data(surface);
  const int stride = g_cairo.cairo_image_surface_get_stride(surface);
  // One bit a pixel: the two colours looked up once.
  const uint32_t bit_colours[2] = {colour_of(0), colour_of(1)};
  for (int r = 0; r < image.height; ++r) {
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(stride) * r);
    if (image.blank) {
      std::fill(out, out + image.width, colour_of(0));
      continue;
    }
    const uint8_t* row = image.bits.data() + row_bytes * r;
    if (bpp == 1) {
      for (int c = 0; c < image.width; ++c) out[c] = bit_colours[(row[c >> 3] >> (7 - (c & 7))) & 1u];
      continue;
    }
    for (int c = 0; c < image.width; ++c) {
      uint32_t colour = 0;
      switch (bpp) {
        case 1: colour = colour_of((row[c >> 3] >> (7 - (c & 7))) & 1u); break;
        case 4: colour = colour_of((c & 1) ? row[c >> 1] & 0xFu : row[c >> 1] >> 4); break;
        case 8: colour = colour_of(row[c]); break;
        default: {
          const uint8_t* p = row + 3 * c;
          colour = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
      }
      out[c] = colour;
    }
  }
  g_cairo.cairo_surface_mark_dirty(surface);
  g_cairo.cairo_save(job->cr);
  g_cairo.cairo_set_source_surface(job->cr, surface, x, y);
  g_cairo.cairo_pattern_set_filter(g_cairo.cairo_get_source(job->cr), CAIRO_FILTER_NEAREST);
  // Painted, not filled through a rectangle: the rectangle's corners are rounded to cairo's
  // fixed point, and a clip that falls a hair inside the picture's edge loses its first row in
  // readers that clip strictly.
  g_cairo.cairo_paint(job->cr);
  g_cairo.cairo_restore(job->cr);
  g_cairo.cairo_surface_destroy(surface);
  return true;
}

void print_draw_text_cells(PrintJob* job, int x, int y, std::string_view text, int cell_width,
                           int cell_height, const std::string& face_name) {
  if (!job || text.empty() || cell_width < 1 || cell_height < 1) return;
  const TextFace* face = text_face(face_name);
  const double size = std::min(cell_width / face->advance_per_em, cell_height / face->height_per_em);
  cairo_t* cr = job->cr;
  g_cairo.cairo_save(cr);
  g_cairo.cairo_set_font_face(cr, face->face);
  g_cairo.cairo_set_font_size(cr, size);
  g_cairo.cairo_set_source_rgb(cr, 0, 0, 0);
  const double baseline =
      y + (cell_height - face->height_per_em * size) / 2 + face->ascent_per_em * size;
  // Each character in its own cell, whatever the face's own advance.
  std::string utf8;
  std::vector<cairo_text_cluster_t> clusters;
  std::vector<cairo_glyph_t> glyphs;
  cairo_scaled_font_t* scaled = g_cairo.cairo_get_scaled_font(cr);
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string one = cp1252_to_utf8(std::string(1, text[i]));
    cairo_glyph_t* got = nullptr;
    int count = 0;
    if (g_cairo.cairo_scaled_font_text_to_glyphs(
            scaled, 0, 0, one.data(), static_cast<int>(one.size()), &got, &count, nullptr, nullptr,
            nullptr) != CAIRO_STATUS_SUCCESS) {
      continue;
    }
    const double cell_x = x + static_cast<double>(i) * cell_width;
    for (int g = 0; g < count; ++g) glyphs.push_back({got[g].index, cell_x + got[g].x, baseline});
    g_cairo.cairo_glyph_free(got);
    utf8 += one;
    clusters.push_back({static_cast<int>(one.size()), count});
  }
  if (!glyphs.empty()) {
    g_cairo.cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                                   static_cast<int>(glyphs.size()), clusters.data(),
                                   static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
  }
  g_cairo.cairo_restore(cr);
}

bool print_end(PrintJob* job, std::string* error) {
  if (!job) return false;
  std::unique_ptr<PrintJob> owned(job);
  if (job->page_open) print_end_page(job);
  std::string reason;
  bool ok = finish_pdf(job, &reason);
  bool tell = false;
  if (ok && job->setup.destination == PRINT_DESTINATION_FILE) {
    const SaveResult saved = save_file_safely(job->setup.file_path, [job](SaveFile* file) {
      return copy_file_into(job->pdf_path, file);
    }, &reason);
    ok = save_wrote_file(saved);
    tell = saved != SAVE_OK;
  } else if (ok) {
    ok = submit_to_queue(job, &reason);
  }
  file_delete(job->pdf_path);
  if ((!ok || tell) && error) *error = reason;
  return ok;
}

std::string print_problem(const PrintJob* job) {
  if (!job) return "";
  if (job->file.failed)
    return "cannot write " + job->pdf_path + ": " +
           std::strerror(job->file.error_number ? job->file.error_number : EIO);
  if (job->cr && g_cairo.cairo_status(job->cr) != CAIRO_STATUS_SUCCESS)
    return std::string("cannot make the PDF: ") +
           g_cairo.cairo_status_to_string(g_cairo.cairo_status(job->cr));
  return "";
}

void print_abort(PrintJob* job) {
  if (!job) return;
  std::unique_ptr<PrintJob> owned(job);
  finish_pdf(job, nullptr);
  file_delete(job->pdf_path);
}
