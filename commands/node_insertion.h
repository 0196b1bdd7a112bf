// The ways nodes come into being outside a drag: a node inserted at a point of the node
// context's current link, a link or an ellipse divided into equal parts, a node placed by
// construction.
#pragma once

#include "geometry/drawing_item.h"
#include "geometry/float2d.h"

// Divides the context's current link into n equal parts, or an ellipse item into a polyline of
// n flexible lines (n negative: as many as the job's tolerance asks). 0, or -1 when the item
// could not grow.
int divide_link(DrawingItem* item, int n);
// Asks for the number of parts and divides the current link. 0; -1 when cancelled;
// DIVIDE_GROW_FAILED when the item could not grow (the user has been told so).
constexpr int DIVIDE_GROW_FAILED = -2;
int divide_link_command();
// Inserts a node at the point into the context's current link; the link index moves on by one.
// 0, or -1 when the item could not grow.
int insert_node_in_working_item(DrawingItem* item, const PointF& point);
// Lets the user construct a point on the current link and inserts a node there. -1 when
// cancelled or impossible, else 0.
int node_by_construction();
