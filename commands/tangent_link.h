// Making one end of a link tangent to other geometry: the node editor's "Make node tangent".
// The construction works on copies and writes the link only when it succeeds.
#pragma once

#include "geometry/drawing_item.h"
#include "geometry/float2d.h"

// What becomes of the link's other end.
constexpr int TANGENT_OTHER_ROTATES = 'r';
constexpr int TANGENT_OTHER_FLOATS = 'f';
constexpr int TANGENT_OTHER_TANGENT = 't';
constexpr int TANGENT_OTHER_ALONE = 'a';
constexpr int TANGENT_OTHER_PERPENDICULAR = 'p';
constexpr int TANGENT_OTHER_PARALLEL = 'l';

// A picked target: a link with its end node (two records, or two picked points as a line), the
// target point's selector (2 its node, 15 its next point) and where it was picked.
struct TangentTarget {
  LinkRecord records[2] = {};
  int selector = 2;
  PointF pick{};
};

// Rotates both nodes of the link (and an arc's centre) about the centre; an arc's angles follow.
void rotate_link_about(LinkRecord link[2], const PointF& centre, double angle);

// Makes the link's end at the selector (2 its node, 15 its next point) tangent to the target,
// its other end as the answer says: a second target for TANGENT_OTHER_TANGENT, the master line
// for TANGENT_OTHER_PERPENDICULAR and TANGENT_OTHER_PARALLEL (the line from the chosen end to
// the other end takes that direction). A circle kept as one coded arc is worked on as a whole
// circle from its node and keeps its code. 0 when the link was changed; -1 when no
// construction exists, the link as it was.
int make_link_tangent(LinkRecord link[2], int selector, const TangentTarget& target, int answer,
                      const PointF& cursor, const TangentTarget* second);

// The node editor's command on its current link and chosen end: the picks, the question, the
// construction. 0 when the link was changed, -1 when cancelled or impossible ("Can't do it!").
int make_tangent_command(LinkRecord* link, int selector);
