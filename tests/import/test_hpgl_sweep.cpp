// The plotter import swept by generated plots, judged by hp2xx: a seeded generator writes HP-GL
// in every form a number takes (separated by a comma, a blank, a sign or nothing; ended by ';',
// by a blank and ';' or by the next command) and every command's parameter forms under every
// state (PA and PR; SC off and on, of each type; P1 and P2 moved by IP and IR; RO's turns; IW's
// window; PE with each of its flags in both encodings; a pen lowered in place, before arcs of
// no radius). The job's geometry must be hp2xx's drawing; where the import names in its note
// what it does not follow (IW's window), the note must name it and the import count as partial
// (exit status 5 of brenvik-import), the geometry still agreeing where the window clips
// nothing. Where hp2xx departs from HP-GL's own documents (P1 and P2 moved under SC, IR's per
// cents, PE's fraction bits: see test_hpgl_grammar.cpp), hp2xx is given the same plot written
// as the documents read it.
//
// 96 plots in the suite (an hp2xx run each, a second or two); BRENVIK_HPGL_SWEEP=N sweeps N, from the seed
// BRENVIK_HPGL_SWEEP_SEED (121 unless given). A failure prints the tally of failing plots by
// the forms they hold, and the first few plots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "import/import_nc.h"
#include "import/import_run.h"
#include "tests/import/hp2xx_judge.h"
#include "tests/import/import_fixture.h"
#include "tests/import/judge_geometry.h"
#include "tests/import/pe_encoding.h"
#include "tests/support/judge.h"

namespace {

constexpr int SWEEP_PLOTS = 96;
constexpr unsigned SWEEP_SEED = 121;

// A plot as the import reads it, and as hp2xx is given it; the forms it holds.
struct GeneratedPlot {
  std::string plot, for_hp2xx;
  std::set<std::string> forms;
  bool names_window = false;  // IW with values: the note names it
};

class PlotGenerator {
 public:
  explicit PlotGenerator(unsigned seed) : random_(seed) {}

  GeneratedPlot next() {
    out_ = {};
    p1x_ = p1y_ = 0;
    p2x_ = HPGL_DEFAULT_P2X;
    p2y_ = HPGL_DEFAULT_P2Y;
    scale_.clear();
    relative_ = false;
    rotation_ = 0;
    both("IN;SP1;");
    both("PU" + numbers({coordinate(), coordinate()}) + terminator());
    const int steps = 3 + below(6);
    for (int k = 0; k < steps; ++k) step();
    both("PU;SP0;");
    return out_;
  }

 private:
  int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  void both(const std::string& text) {
    out_.plot += text;
    out_.for_hp2xx += text;
  }
  void form(const char* name) { out_.forms.insert(name); }

  // A coordinate in the units in force: user units kept small where SC makes them large.
  double coordinate() {
    const double v = below(1400) - 200;
    return chance(20) ? v + below(4) * 0.25 : v;
  }

  // A number as a plot may write it.
  std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string s = text;
    const bool whole = v == static_cast<long>(v);
    if (whole && chance(10)) s += chance(50) ? "." : ".0";
    if (v > 0 && chance(15)) s = "+" + s;
    if (std::fabs(v) < 1 && v != 0 && chance(50)) s.erase(s.find('0'), 1);  // ".5", "-.25"
    return s;
  }

  // Numbers with the separators of HP-GL: a comma, blanks, or none before a sign.
  std::string numbers(const std::vector<double>& values) {
    std::string s = chance(15) ? " " : "";
    for (size_t k = 0; k < values.size(); ++k) {
      std::string n = number(values[k]);
      if (k > 0) {
        const int how = below(10);
        if (how < 4) {
          s += ",";
        } else if (how < 6) {
          s += " ";
          form("blank separator");
        } else if (how < 7) {
          s += " , ";
          form("blank separator");
        } else {
          if (n[0] != '-' && n[0] != '+') n = "+" + n;
          form("sign separator");
        }
      }
      s += n;
    }
    return s;
  }

  std::string terminator() {
    const int how = below(10);
    if (how < 6) return ";";
    if (how < 8) return " ;";
    form("next command for terminator");
    return "";
  }

  std::vector<double> pairs(int count) {
    std::vector<double> v;
    for (int k = 0; k < 2 * count; ++k) v.push_back(coordinate());
    return v;
  }

  void step() {
    switch (below(12)) {
      case 0: case 1: case 2: return moves();
      case 3: case 4: return polyline_encoded();
      case 5: {
        // Often under SC, where the user units follow P1 and P2.
        if (scale_.empty() && chance(50)) scale();
        return scaling_points(), reposition();
      }
      case 6: return scale(), reposition();
      case 7: return rotation(), reposition();
      case 8: return window();
      case 9: return dot();
      case 10: return arc();
      default: return moves();
    }
  }

  // An absolute move after a change of frame: hp2xx keeps the pen's place in user units and
  // moves it with the frame (IP, SC), or lowers it at its place turned by RO, where a plotter's
  // pen stays where it is on the sheet; a plot that moves on from an absolute point is read
  // alike by both.
  void reposition() {
    both("PA;PU" + numbers({coordinate(), coordinate()}) + terminator() + (relative_ ? "PR;" : ""));
  }

  // PU, PD, PA, PR with none to three pairs; a move to where PR left the pen unknown is
  // avoided by an absolute pair now and then.
  void moves() {
    static const char* const NAMES[] = {"PU", "PD", "PA", "PR"};
    const std::string name = NAMES[below(4)];
    if (name == "PA") relative_ = false;
    if (name == "PR") relative_ = true;
    const int count = below(4);
    if (count == 0 && name == "PD") form("dot");
    if (relative_) form("PR");
    both(name + (count > 0 ? numbers(pairs(count)) : "") + terminator());
  }

  // PE: pairs, relative unless '=', drawn unless '<', ':' pens, '>' fraction bits, '7' first.
  void polyline_encoded() {
    form("PE");
    const bool seven_bit = chance(30);
    const int base = seven_bit ? 32 : 64;
    std::string pe = seven_bit ? "7" : "";
    std::string translated = "";
    int fraction_bits = 0;
    if (seven_bit) form("PE 7");
    const int items = 1 + below(5);
    for (int k = 0; k < items; ++k) {
      const int what = below(10);
      if (what == 0) {
        const int pen = 1 + below(4);
        pe += ":" + pe_number(pen, base);
        translated += "SP" + std::to_string(pen) + ";";
        form("PE :");
        continue;
      }
      if (what == 1) {
        fraction_bits = below(5);
        pe += ">" + pe_number(fraction_bits, base);
        form("PE >");
        continue;
      }
      const bool lift = what == 2 || what == 3, absolute = what == 4;
      if (lift) pe += "<", form("PE <");
      if (absolute) pe += "=", form("PE =");
      // Whole values, or values of the fraction bits in force.
      const double step = 1.0 / (1 << fraction_bits);
      const auto held = [&](double v) { return std::ldexp(std::llround(std::ldexp(v, fraction_bits)), -fraction_bits); };
      const double x = absolute ? held(coordinate()) : below(400) - 200 + below(1 << fraction_bits) * step;
      const double y = absolute ? held(coordinate()) : below(400) - 200 + below(1 << fraction_bits) * step;
      pe += pe_number(x, base, fraction_bits) + pe_number(y, base, fraction_bits);
      translated += std::string(absolute ? "PA;" : "PR;") + (lift ? "PU" : "PD") + number(x) + "," + number(y) + ";";
    }
    out_.plot += "PE" + pe + ";";
    // hp2xx multiplies numbers with fraction bits: it is given the pairs as PU and PD.
    const bool departs = out_.forms.count("PE >") != 0 && pe.find('>') != std::string::npos;
    out_.for_hp2xx += departs ? translated + (relative_ ? "PR;" : "PA;") : "PE" + pe + ";";
  }

  // IP or IR, of none, two or four values; under SC the user units follow.
  void scaling_points() {
    const bool per_cent = chance(50);
    const int count = below(3) * 2;
    std::vector<double> v;
    // P2 above and right of P1: hp2xx places SC's isotropic scale otherwise on mirrored points.
    for (int k = 0; k < count; ++k) v.push_back((per_cent ? below(50) : below(8000)) + (k >= 2 ? v[k - 2] + 1 : 0));
    const double width = p2x_ - p1x_, height = p2y_ - p1y_;
    if (count == 0) {
      p1x_ = p1y_ = 0;
      p2x_ = HPGL_DEFAULT_P2X;
      p2y_ = HPGL_DEFAULT_P2Y;
    } else {
      std::vector<double> at = v;
      if (per_cent)
        for (int k = 0; k < count; ++k) at[k] *= (k % 2 == 0 ? HPGL_DEFAULT_P2X : HPGL_DEFAULT_P2Y) / 100;
      p1x_ = at[0];
      p1y_ = at[1];
      p2x_ = count == 4 ? at[2] : at[0] + width;
      p2y_ = count == 4 ? at[3] : at[1] + height;
    }
    form(per_cent ? "IR" : "IP");
    if (!scale_.empty()) form(per_cent ? "IR under SC" : "IP under SC");
    out_.plot += (per_cent ? "IR" : "IP") + (count > 0 ? numbers(v) : "") + terminator();
    // hp2xx ends scaling at IP and takes IR's per cents of P1-P2: it is given the points, and
    // the scale again.
    out_.for_hp2xx += "IP" + numbers({p1x_, p1y_, p2x_, p2y_}) + ";";
    if (!scale_.empty()) out_.for_hp2xx += "SC" + numbers(scale_) + ";";
  }

  // SC off, or of type 0, 1 (with or without its place) or 2.
  void scale() {
    const int type = below(4);
    if (type == 3) {
      scale_.clear();
      both("SC" + terminator());
      return;
    }
    const double x0 = below(100) - 50, y0 = below(100) - 50;
    std::vector<double> v;
    if (type == 2) {
      // Factors other than the minima: hp2xx takes SC's type 2 for none where they are equal.
      v = {x0, 51.0 + below(20), y0, 51.0 + below(20), 2};
      form("SC type 2");
    } else {
      v = {x0, x0 + 100 + below(900), y0, y0 + 100 + below(900)};
      if (type == 1) {
        v.push_back(1);
        if (chance(50)) v.insert(v.end(), {static_cast<double>(below(101)), static_cast<double>(below(101))});
        form("SC type 1");
      }
    }
    // P1 and P2 on one line give no scale.
    if (p1x_ == p2x_ || p1y_ == p2y_) return;
    scale_ = v;
    form("SC");
    both("SC" + numbers(v) + terminator());
  }

  // RO of a turn; hp2xx adds each turn to the last, where HP-GL's RO gives the turn of the
  // plot: it is given the difference.
  void rotation() {
    form("RO");
    const int turn = 90 * below(4);
    out_.plot += "RO" + numbers({static_cast<double>(turn)}) + terminator();
    out_.for_hp2xx += "RO" + std::to_string((turn - rotation_ + 360) % 360) + ";";
    rotation_ = turn;
  }

  // IW of a window that clips nothing here: named, the lines drawn whole; or IW alone.
  void window() {
    // hp2xx takes IW alone as a window on P1-P2, where HP-GL's IW alone sets the hard-clip
    // limits: it is given a window that clips nothing.
    if (chance(50)) {
      out_.plot += "IW" + terminator();
      out_.for_hp2xx += "IW-5000000,-5000000,5000000,5000000;";
      return;
    }
    out_.names_window = true;
    form("IW");
    both("IW" + numbers({-5e6, -5e6, 5e6, 5e6}) + terminator());
  }

  // The pen lowered where it stands, then nothing, an arc of no radius about it, or a line.
  void dot() {
    const double x = coordinate(), y = coordinate();
    form("dot");
    both("PA;PU" + numbers({x, y}) + terminator() + "PD;");
    const int then = below(3);
    if (then == 0) both("AA" + numbers({x, y, 90}) + terminator()), form("dot before AA of no radius");
    if (then == 1) both("AR" + numbers({0, 0, -45}) + terminator()), form("dot before AR of no radius");
    both(relative_ ? "PR;" : "PA;");
  }

  // AA or AR, where no SC is in force: hp2xx draws arcs under SC of unequal units otherwise
  // than as circles on the sheet.
  void arc() {
    if (!scale_.empty()) return moves();
    form("arc");
    if (chance(50)) both("AR" + numbers({below(200) - 100.0, below(200) - 100.0, below(360) - 180.0}) + terminator());
    else both("AA" + numbers({coordinate(), coordinate(), below(360) - 180.0, 5.0 + below(10)}) + terminator());
  }

  std::mt19937 random_;
  GeneratedPlot out_;
  double p1x_ = 0, p1y_ = 0, p2x_ = HPGL_DEFAULT_P2X, p2y_ = HPGL_DEFAULT_P2Y;
  std::vector<double> scale_;  // SC's values in force; empty: scaling off
  bool relative_ = false;
  int rotation_ = 0;
};

// Points of the one geometry off the other, beyond the tolerance. hp2xx draws a dot as a
// line from a hundredth of a unit beside it, which SC may make as long as 0.2 mm, and a line
// from the dot starts there: a shape's first point so near its second need not be imported.
int points_apart(const std::vector<DrawingItem*>& items, const std::vector<JudgeShape>& drawn, double tolerance) {
  std::vector<JudgeShape> imported;
  for (DrawingItem* item : items) {
    JudgeShape s;
    for (const PointF& p : item_samples(item, 64)) s.push_back({p.x, p.y});
    imported.push_back(s);
  }
  int apart = 0;
  for (const JudgeShape& s : imported)
    for (const JudgePoint& p : s) apart += distance_to_shapes(p.x, p.y, drawn) > tolerance;
  for (const JudgeShape& s : drawn) {
    const bool from_dot = s.size() >= 2 && std::hypot(s[1].x - s[0].x, s[1].y - s[0].y) < 0.2;
    for (size_t k = from_dot ? 1 : 0; k < s.size(); ++k) apart += distance_to_shapes(s[k].x, s[k].y, imported) > tolerance;
  }
  return apart;
}

std::string printable(const std::string& text) {
  std::string s;
  for (const unsigned char c : text) {
    if (c >= 32 && c < 127) {
      s += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      s += code;
    }
  }
  return s;
}

int sweep_size() {
  const char* size = std::getenv("BRENVIK_HPGL_SWEEP");
  return size != nullptr && std::atoi(size) > 0 ? std::atoi(size) : SWEEP_PLOTS;
}

unsigned sweep_seed() {
  const char* seed = std::getenv("BRENVIK_HPGL_SWEEP_SEED");
  return seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : SWEEP_SEED;
}

class HpglSweep : public ImportFixture {};

TEST_F(HpglSweep, GeneratedPlotsComeInAsHp2xxDrawsThem) {
  if (!hp2xx_available()) SKIP_WITHOUT_JUDGE("hp2xx", "hp2xx is not installed: run tools/install-deps.sh");
  PlotGenerator generator(sweep_seed());
  const int size = sweep_size();
  const std::string out = (folder_ / "hp2xx.hpgl").string();
  std::map<std::string, int> failing_by_form, all_by_form;
  std::vector<std::string> shown;
  int failing = 0;
  for (int k = 0; k < size; ++k) {
    const GeneratedPlot g = generator.next();
    for (const std::string& f : g.forms) ++all_by_form[f];
    free_list(g_lists.current.first);
    reset_list_store();
    reset_import_state();
    g_job_host_log.messages.clear();
    const int read = import_file(write_file("sweep.plt", g.plot), IMPORT_PLOTTER);
    const std::vector<JudgeShape> drawn = hp2xx_shapes(write_file("judged.plt", g.for_hp2xx), out);
    std::string why;
    if (read != TEMP_READ_OK) {
      why = "not read";
    } else {
      const int apart = points_apart(items(), drawn, g_job_settings.tolerance + 0.002);
      if (apart > 0) why = std::to_string(apart) + " points apart from hp2xx's drawing";
      const bool named = messages().find("HPGL IW command") != std::string::npos;
      if (g.names_window && (!named || !g_import.left_out)) why += " IW not named as left out";
      if (!g.names_window && messages().find("Left out") != std::string::npos) why += " a note of a loss: " + messages();
    }
    if (why.empty()) continue;
    ++failing;
    for (const std::string& f : g.forms) ++failing_by_form[f];
    if (shown.size() < 4)
      shown.push_back(printable(g.plot) + "\n    " + why +
                      (g.for_hp2xx != g.plot ? "\n    hp2xx given " + printable(g.for_hp2xx) : ""));
  }
  std::string tally;
  for (const auto& [f, n] : all_by_form)
    tally += "  " + f + ": " + std::to_string(failing_by_form[f]) + " of " + std::to_string(n) + "\n";
  EXPECT_EQ(failing, 0) << failing << " of " << size << " plots (seed " << sweep_seed()
                        << ") drawn otherwise than hp2xx draws them; failing plots by the forms they hold:\n"
                        << tally << "the first:\n  " << [&] {
                             std::string s;
                             for (const std::string& p : shown) s += p + "\n  ";
                             return s;
                           }();
  if (std::getenv("BRENVIK_HPGL_SWEEP") != nullptr) std::printf("%d plots, %d failing\n%s", size, failing, tally.c_str());
}

}  // namespace
