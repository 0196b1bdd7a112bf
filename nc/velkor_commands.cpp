/*
 * Turns moves, depths and feeds into engraver command lines, with the numbers formatted by NcGate.
 * The pen, 3D and extents writers hand a finished line back to the caller, while the put_ writers
 * check the value first and append to the path code themselves. velkor_lift_before writes nothing;
 * it updates the caller's VelkorPen and tells whether a lift is due.
 */
#include "nc/velkor_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "nc/nc_value_gate.h"
#include "nc/path_code.h"
#include "records/job_settings.h"

int32_t velkor_units(double value) {
  const double scaled = value * 1000.0;
  // The value gate stops a run whose values do not fit; nothing wraps meanwhile.
  if (!(std::fabs(scaled) < 2.0e9)) return 0;
  // The cast cuts toward zero, so a half is added first: 12.5 becomes 13 and -12.5 becomes -13.
  // The negated limit test above also turns a NaN into 0.
  return static_cast<int32_t>(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
}

NcLine velkor_pen_move(bool down, double x, double y) {
  NcLine line;
  line.add(NcGate::engraver_command(down ? NcCode("PD") : NcCode("PU"),
                                    {velkor_units(x), velkor_units(y)}));
  return line.end();
}

NcLine velkor_3d_move(double x, double y, double z) {
  NcLine line;
  line.add(NcGate::engraver_command("PZ", {velkor_units(x), velkor_units(y), velkor_units(-z)}));
  return line.end();
}

NcLine velkor_extents(double x1, double y1, double z1, double x2, double y2, double z2) {
  NcLine line;
  line.add(NcGate::engraver_command("EX", {velkor_units(x1), velkor_units(y1), velkor_units(-z1),
                                           velkor_units(x2), velkor_units(y2), velkor_units(-z2)}));
  return line.end();
}

void put_velkor_units_line(NcCode command, double value) {
  const char* field = command.text() == VELKOR_PEN_DOWN.text() ? "cutting depth" : "rapid height";
  // A refused value adds no line to the path code.
  if (!path_value_writable(field, value, NC_VALUE_LENGTH)) return;
  NcLine line;
  line.add(NcGate::engraver_command(command, {velkor_units(value)}));
  path_put_line(line.end());
}

// 600 mm per minute gives 1 cm/s, and 60 inches per minute gives 2.54 cm/s.
double velkor_speed(double feed) {
  const bool inch = g_job_settings.units == JOB_UNITS_INCH;
  return feed * (inch ? VELKOR_SPEED_FACTOR : VELKOR_SPEED_FACTOR_MM);
}

void put_velkor_speed_line(NcCode command, double feed) {
  const char* field = command.text() == VELKOR_PLUNGE_SPEED.text() ? "plunge feed" : "feed";
  if (!path_value_writable(field, feed, NC_VALUE_FEED)) return;
  NcLine line = command;
  line.add(NcGate::fixed_value(velkor_speed(feed), 4)).add(NcCode(";"));
  path_put_line(line.end());
}

bool velkor_lift_before(VelkorPen* pen, std::string_view line) {
  const auto starts = [&line](std::string_view command) { return line.substr(0, 2) == command; };
  // Read before the state changes: with the pen down a "VS" line returns true and marks the pen
  // up, so the next such line needs no second lift.
  const bool lift = pen->down && !starts("PU") && !starts("PD") && !starts("PZ");
  if (lift || starts("PU")) pen->down = false;
  if (starts("PD")) pen->down = true;
  return lift;
}
