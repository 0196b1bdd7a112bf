// The value gate itself: its answer at the edges of what a program carries, and every value as
// the run's program writes it, rounded at the last digit of its unit and kind. The CAM tests
// judge the gate through whole runs of every factory format (tests/cam/test_nc_value_gate.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "nc/nc_value_gate.h"
#include "records/job_settings.h"

namespace {

constexpr double GATE_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr double GATE_INF = std::numeric_limits<double>::infinity();

// The gate's answer at its edges, value by value: a length counts as it is written, so a value
// that rounds to the largest passes and one that rounds past it is refused, in either unit and
// sign; an angle keeps 3 decimals in an inch job; feeds are not rounded. Far below the bound
// and at the bound the answers are the same.
TEST(NcValueBounds, EachValueIsJudgedAsItIsWritten) {
  const std::string PAST_MM = "is above 99999.999, beyond what an NC program can carry";
  const std::string PAST_INCH = "is above 9999.9999, beyond what an NC program can carry";
  struct Case {
    double value;
    NcValueKind kind;
    bool inch;
    std::string problem;
  };
  const Case cases[] = {
      {0.0, NC_VALUE_LENGTH, false, ""},
      {-0.0004, NC_VALUE_LENGTH, false, ""},
      {12.3456, NC_VALUE_LENGTH, false, ""},
      {99800.0, NC_VALUE_LENGTH, false, ""},
      {99900.0, NC_VALUE_LENGTH, false, ""},
      {99999.999, NC_VALUE_LENGTH, false, ""},
      {99999.9994, NC_VALUE_LENGTH, false, ""},
      {-99999.9994, NC_VALUE_LENGTH, false, ""},
      {99999.9996, NC_VALUE_LENGTH, false, PAST_MM},
      {-99999.9996, NC_VALUE_LENGTH, false, "is below -99999.999, beyond what an NC program can carry"},
      {1e30, NC_VALUE_LENGTH, false, PAST_MM},
      {9999.9999, NC_VALUE_LENGTH, true, ""},
      {9999.99994, NC_VALUE_LENGTH, true, ""},
      {9999.99996, NC_VALUE_LENGTH, true, PAST_INCH},
      {10000.0, NC_VALUE_LENGTH, true, PAST_INCH},
      {-10000.0, NC_VALUE_LENGTH, true, "is below -9999.9999, beyond what an NC program can carry"},
      {99999.9994, NC_VALUE_ANGLE, true, ""},
      {99999.9996, NC_VALUE_ANGLE, true, PAST_MM},
      {9999.99994, NC_VALUE_SIZE, true, ""},
      {9999.99996, NC_VALUE_PECK, true, PAST_INCH},
      {0.0, NC_VALUE_SIZE, false, "is 0 or less: no tool has it"},
      {99999.0, NC_VALUE_FEED, false, ""},
      {99999.4, NC_VALUE_FEED, false, "is above 99999, beyond what an NC program can carry"},
      {0.0, NC_VALUE_FEED, true, "is 0 or less: the tool would not move"},
      {99999.4, NC_VALUE_WRITTEN_SPEED, false, "is above 99999, beyond what an NC program can carry"},
      {GATE_NAN, NC_VALUE_LENGTH, false, "is not a number"},
      {-GATE_INF, NC_VALUE_LENGTH, true, "is infinite"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nc_value_problem(c.value, c.kind, c.inch), c.problem)
        << nc_value_text(c.value) << " kind " << c.kind << (c.inch ? " inch" : " mm");
}

// Values as the run's program writes them, rounded at the last digit of their unit and kind.
TEST(NcValueBounds, TheWrittenValueIsRoundedAtItsLastDigit) {
  struct Case {
    bool inch;
    int feed_decimals;
    bool engraver;
    double value;
    NcValueKind kind;
    double written;
  };
  const Case cases[] = {
      {false, 2, false, 1.23449, NC_VALUE_LENGTH, 1.234},
      {false, 2, false, 1.2346, NC_VALUE_LENGTH, 1.235},
      {false, 2, false, -1.2346, NC_VALUE_LENGTH, -1.235},
      {false, 2, false, 0.0, NC_VALUE_LENGTH, 0.0},
      {false, 2, false, 99999.9994, NC_VALUE_LENGTH, 99999.999},
      {true, 2, false, 1.23456, NC_VALUE_LENGTH, 1.2346},
      {true, 2, false, -9999.99994, NC_VALUE_LENGTH, -9999.9999},
      {true, 2, false, 12.34567, NC_VALUE_ANGLE, 12.346},
      {false, 2, false, 12.346, NC_VALUE_FEED, 12.35},
      {false, 1, false, 12.36, NC_VALUE_FEED, 12.4},
      {false, 0, false, 12.57, NC_VALUE_FEED, 12.5},
      {false, 2, false, 0.123456, NC_VALUE_REVOLUTION_FEED, 0.1235},
      {true, 2, false, 0.123456, NC_VALUE_REVOLUTION_FEED, 0.12346},
      {true, 2, true, 1.23456, NC_VALUE_LENGTH, 1.235},
  };
  for (const Case& c : cases) {
    set_nc_written_form(c.inch, c.feed_decimals, c.engraver);
    EXPECT_DOUBLE_EQ(nc_written_value(c.value, c.kind), c.written)
        << nc_value_text(c.value) << " kind " << c.kind << (c.inch ? " inch" : " mm");
  }
  set_nc_written_form(false, 2, false);
}

// A value the format writes as 0 is refused, the least step it writes is taken, in each form.
TEST(NcValueBounds, AValueWrittenAs0IsRefusedWithTheLeastStep) {
  struct Case {
    bool inch;
    int feed_decimals;
    bool engraver;
    double value;
    NcValueKind kind;
    bool refused;
    const char* least;
  };
  const Case cases[] = {
      {false, 2, false, 0.0004, NC_VALUE_SIZE, true, "0.001"},
      {false, 2, false, 0.0005, NC_VALUE_SIZE, false, "0.001"},
      {true, 2, false, 0.00004, NC_VALUE_PECK, true, "0.0001"},
      {true, 2, false, 0.00005, NC_VALUE_PECK, false, "0.0001"},
      {false, 2, false, 0.004, NC_VALUE_FEED, true, "0.01"},
      {false, 2, false, 0.005, NC_VALUE_FEED, false, "0.01"},
      {false, 0, false, 0.09, NC_VALUE_FEED, true, "0.1"},
      {false, 0, false, 0.1, NC_VALUE_FEED, false, "0.1"},
      {false, 2, false, 0.00004, NC_VALUE_REVOLUTION_FEED, true, "0.0001"},
      {false, 2, false, 0.00005, NC_VALUE_REVOLUTION_FEED, false, "0.0001"},
      {false, 2, true, 0.02, NC_VALUE_FEED, true, "a speed of 0.0001 cm/s"},
      {false, 2, true, 0.06, NC_VALUE_FEED, false, "a speed of 0.0001 cm/s"},
  };
  for (const Case& c : cases) {
    set_nc_written_form(c.inch, c.feed_decimals, c.engraver);
    const std::string problem = nc_written_problem(c.value, c.kind);
    EXPECT_EQ(!problem.empty(), c.refused) << nc_value_text(c.value) << " kind " << c.kind << ": "
                                           << problem;
    EXPECT_EQ(nc_least_step_text(c.kind), c.least) << " kind " << c.kind;
  }
  set_nc_written_form(false, 2, false);
}

// The run's refusal of a value, through the shortcut that lets a coordinate well in range pass
// before any words are made: a length of either sign beyond the largest the job's unit carries is
// refused, in millimetres and in inches, and an angle keeps its own limit in an inch job.
TEST(NcValueRefusal, ALengthBeyondTheJobsUnitIsRefusedWhateverItsSign) {
  const std::string BELOW_MM = " is below -99999.999, beyond what an NC program can carry";
  const std::string ABOVE_INCH = " is above 9999.9999, beyond what an NC program can carry";
  const std::string BELOW_INCH = " is below -9999.9999, beyond what an NC program can carry";
  struct Case {
    bool inch;
    NcValueKind kind;
    double value;
    std::string refusal;
  };
  const Case cases[] = {
      {false, NC_VALUE_LENGTH, -1e6, "its X coordinate of -1000000" + BELOW_MM},
      {false, NC_VALUE_LENGTH, -99999.9996, "its X coordinate of -99999.9996" + BELOW_MM},
      {false, NC_VALUE_LENGTH, -99999.999, ""},
      {false, NC_VALUE_LENGTH, -99000.0, ""},
      {false, NC_VALUE_ANGLE, -2e5, "its X coordinate of -200000" + BELOW_MM},
      {true, NC_VALUE_LENGTH, 50000.0, "its X coordinate of 50000" + ABOVE_INCH},
      {true, NC_VALUE_LENGTH, 10000.5, "its X coordinate of 10000.5" + ABOVE_INCH},
      {true, NC_VALUE_LENGTH, -10000.5, "its X coordinate of -10000.5" + BELOW_INCH},
      {true, NC_VALUE_LENGTH, -3e7, "its X coordinate of -30000000" + BELOW_INCH},
      {true, NC_VALUE_LENGTH, -9990.0, ""},
      {true, NC_VALUE_ANGLE, 50000.0, ""},
      {true, NC_VALUE_LENGTH, GATE_NAN, "its X coordinate of nan is not a number"},
  };
  for (const Case& c : cases) {
    g_job_settings.units = c.inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    set_nc_written_form(c.inch, 2, false);
    EXPECT_EQ(nc_value_refusal("X coordinate", c.value, c.kind), c.refusal)
        << nc_value_text(c.value) << " kind " << c.kind << (c.inch ? " inch" : " mm");
  }
  g_job_settings = JobSettings{};
  set_nc_written_form(false, 2, false);
}

// The shortcut answers as the whole gate does: seeded values of every kind in both units, of
// either sign, from far inside the largest value to far beyond it and close about it, with the
// values no program carries.
TEST(NcValueRefusal, TheShortcutAnswersAsTheWholeGate) {
  const NcValueKind kinds[] = {NC_VALUE_LENGTH, NC_VALUE_FEED,  NC_VALUE_SPEED,
                               NC_VALUE_SIZE,   NC_VALUE_WRITTEN_SPEED, NC_VALUE_REVOLUTION_FEED,
                               NC_VALUE_ANGLE,  NC_VALUE_PECK};
  std::mt19937 random(120);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int refused = 0, passed = 0, differed = 0;
  for (int k = 0; k < 4000; ++k) {
    const bool inch = k % 2 == 1;
    const NcValueKind kind = kinds[(k / 2) % std::size(kinds)];
    const double most = nc_value_most(kind, inch);
    double value;
    switch (k % 7) {
      case 0: value = most * std::pow(10.0, -8.0 + 11.0 * unit(random)); break;
      case 1: value = most * (1.0 + (unit(random) - 0.5) * 2e-3); break;
      case 2: value = most * (1.0 + (unit(random) - 0.5) * 2e-8); break;
      case 3: value = most * (0.998 + 0.002 * unit(random)); break;
      case 4: value = nc_value_most(kind, !inch) * (0.9 + 0.2 * unit(random)); break;
      case 5: value = (k / 7) % 3 == 0 ? GATE_NAN : (k / 7) % 3 == 1 ? GATE_INF : 0.0; break;
      default: value = std::pow(10.0, -6.0 + 14.0 * unit(random)); break;
    }
    if (unit(random) < 0.5) value = -value;
    g_job_settings.units = inch ? JOB_UNITS_INCH : JOB_UNITS_MILLIMETRE;
    set_nc_written_form(inch, static_cast<int>(unit(random) * 3), unit(random) < 0.2);
    std::string problem = nc_value_problem(value, kind, inch);
    if (problem.empty()) problem = nc_written_problem(value, kind);
    const std::string whole =
        problem.empty() ? "" : "its depth of " + nc_value_text(value) + " " + problem;
    const std::string refusal = nc_value_refusal("depth", value, kind);
    (refusal.empty() ? passed : refused)++;
    if (refusal != whole && ++differed <= 5)
      ADD_FAILURE() << nc_value_text(value) << " kind " << kind << (inch ? " inch" : " mm")
                    << ": the run says \"" << refusal << "\", the gate \"" << whole << "\"";
  }
  EXPECT_EQ(differed, 0);
  EXPECT_GT(refused, 1000);
  EXPECT_GT(passed, 1000);
  g_job_settings = JobSettings{};
  set_nc_written_form(false, 2, false);
}

}  // namespace
