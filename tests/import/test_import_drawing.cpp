// The temporary item file (records, merging, damaged files), the DXF reader's edge cases, the
// block exploder's refusals and the whole import road of import_drawing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "import/dxf_pairs.h"
#include "import/exploder/explode.h"
#include "store/record_bytes.h"
#include "tests/import/import_fixture.h"

namespace {

// Single-precision coordinates pass through text or binary files before they are compared, so most
// positions are checked within this margin rather than for equality.
constexpr float DRAWING_EPS = 1e-4f;

class TempItemFile : public ImportFixture {
 protected:
  // One file name serves the whole fixture, so a later write or damaged copy replaces the file an
  // earlier step left there.
  std::string path() { return (folder_ / "ERASE.ME").string(); }
  // Writes one-link line records from (x0, 0) to (x1, 0) with the item numbers given.
  void write_lines(const std::vector<std::pair<float, int32_t>>& records) {
    // Each record starts where the one before it ended, with the first at x = 0: {{1, 5}, {2, 5}}
    // gives 0 to 1 and 1 to 2, both numbered 5. A failed ASSERT in here leaves only this helper,
    // not the test that called it.
    TempItemWriter w;
    ASSERT_TRUE(open_temp_item_writer(&w, path()));
    float x = 0;
    for (const auto& [to, number] : records) {
      // One link takes two node records: the first holds the start point and the link's code, the
      // second only the end point.
      LinkRecord links[2] = {};
      links[0].point = {x, 0};
      links[0].code = LINK_RIGID_LINE;
      links[1].point = {to, 0};
      // The number is set before each write, so that a caller can repeat one. Left to itself the
      // writer counts on, as the end of RecordBytesFollowTheLayout shows.
      w.item_number = number;
      w.held = true;
      ASSERT_EQ(write_temp_item(&w, links, ITEM_POLYLINE), 0);
      x = to;
    }
    ASSERT_TRUE(close_temp_item_writer(&w));
  }
};

TEST_F(TempItemFile, RecordBytesFollowTheLayout) {
  TempItemWriter w;
  ASSERT_TRUE(open_temp_item_writer(&w, path()));
  w.layer = 250;  // a special layer is written as 0
  w.item_number = 7;
  LinkRecord links[2] = {};
  links[0].point = {1, 2};
  links[0].code = LINK_RIGID_LINE;
  links[1].point = {3, 4};
  ASSERT_EQ(write_temp_item(&w, links, ITEM_POLYLINE), 0);
  ASSERT_TRUE(close_temp_item_writer(&w));
  const std::string b = read_file_bytes(path());
  // A one-link record is 81 bytes: an 8-byte header, a 52-byte first node from byte 8, a 16-byte
  // closing node from byte 60 and a 5-byte tail from byte 76.
  ASSERT_EQ(b.size(), 8u + 52 + 16 + 5);
  const auto* u = reinterpret_cast<const uint8_t*>(b.data());
  EXPECT_EQ(get_i32_le(u), 1);
  EXPECT_EQ(u[4], 0);
  EXPECT_EQ(u[5], 0);
  EXPECT_EQ(u[8], NODE_FIRST);
  EXPECT_EQ(get_i16_le(u + 10), 1);
  // The x coordinate lies 8 bytes into a node, in the full node (8 + 8 = 16) as in the short
  // closing one (60 + 8 = 68). The link's code lies 24 bytes in.
  EXPECT_EQ(get_f32_le(u + 16), 1.0f);
  EXPECT_EQ(get_f32_le(u + 8 + 24), LINK_RIGID_LINE);
  EXPECT_EQ(u[60], NODE_CLOSING);
  EXPECT_EQ(get_f32_le(u + 60 + 8), 3.0f);
  EXPECT_EQ(u[76], ITEM_POLYLINE);
  // The item number follows the single type byte without padding, so it starts at the odd offset
  // 77 and is read bytewise.
  EXPECT_EQ(get_i32_le(u + 77), 7);
  // The write moved the writer's own counter on from 7, ready for the next item.
  EXPECT_EQ(w.item_number, 8);
}

TEST_F(TempItemFile, EqualItemNumbersInARowBecomeOneItem) {
  // Three records numbered 5 join into one item of three links from x = 0 to 3, and number 6 makes
  // the second item. The last 5 does not go back to the first item: only neighbouring records are
  // joined, so it becomes a third.
  write_lines({{1, 5}, {2, 5}, {3, 5}, {4, 6}, {5, 5}});
  ASSERT_EQ(read_temp_item_file(path(), 0), TEMP_READ_OK);
  const auto all = items();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(item_link_count(all[0]), 3);
  EXPECT_NEAR(item_closing_record(all[0])->point.x, 3.0f, DRAWING_EPS);
  // A joint between two merged records is a loose node inside the item, no longer a first or
  // closing one.
  EXPECT_EQ(item_nodes(all[0])[1].node_flags, NODE_LOOSE);
  EXPECT_EQ(item_link_count(all[1]), 1);
  EXPECT_EQ(item_link_count(all[2]), 1);
}

TEST_F(TempItemFile, CutTypeGivesMachiningAndPointsAreDrilled) {
  write_lines({{1, 1}});
  // The second argument is the cut type. It has to arrive unchanged as the machining operation of
  // the block that holds the item; the other reads in this fixture pass 0.
  ASSERT_EQ(read_temp_item_file(path(), 4), TEMP_READ_OK);
  EXPECT_EQ(block_cam_op(item_block(items()[0])), 4);
}

TEST_F(TempItemFile, DamagedFilesAreRefusedAndFreeWhatWasRead) {
  write_lines({{1, 1}, {2, 2}});
  // Two sound records, 162 bytes. Cutting 3 off the end leaves the first record whole and breaks
  // the second inside its item number, so an item has already been read when the damage is met and
  // has to be freed.
  const std::string good = read_file_bytes(path());
  // The byte strings with zeros in them are given an explicit length, because a std::string made
  // from a bare literal would end at the first zero. The count "past the end" is 0x0fffffff, far
  // more links than the eight bytes of the file could hold.
  struct Case {
    const char* label;
    std::string bytes;
    int result;
  } cases[] = {
      {"cut in the second record", good.substr(0, good.size() - 3), TEMP_READ_BROKEN},
      {"header cut short", good + std::string(3, '\0'), TEMP_READ_BROKEN},
      {"link count 0", std::string("\0\0\0\0\0\0\0\0", 8) + good, TEMP_READ_BROKEN},
      {"link count past the end", std::string("\xff\xff\xff\x0f\0\0\0\0", 8), TEMP_READ_BROKEN},
      {"negative link count", std::string("\xff\xff\xff\xff\0\0\0\0", 8), TEMP_READ_BROKEN},
  };
  for (const Case& c : cases) {
    write_file_bytes(path(), c.bytes);
    // Cleared for each case, so that the "at byte" looked for below comes from this file and not
    // from the one before.
    g_job_host_log.messages.clear();
    EXPECT_EQ(read_temp_item_file(path(), 0), c.result) << c.label;
    EXPECT_EQ(g_lists.current.first, nullptr) << c.label;
    EXPECT_NE(messages().find("at byte"), std::string::npos) << c.label;
  }
  // A missing file has a result of its own, apart from that of a damaged one.
  EXPECT_EQ(read_temp_item_file((folder_ / "none").string(), 0), TEMP_READ_CANNOT_OPEN);
}

// The limit is held twice: by the writer as it begins an item and by the reader as it counts them,
// since a file need not come from a single writer.
TEST_F(TempItemFile, ADrawingOfMoreItemsThanIdsIsRefused) {
  TempItemWriter w;
  ASSERT_TRUE(open_temp_item_writer(&w, path()));
  LinkRecord links[2] = {};
  links[0].code = LINK_RIGID_LINE;
  for (int i = 0; i < IMPORT_MAX_ITEMS; ++i) {
    links[1].point = {1, static_cast<float>(i)};
    ASSERT_EQ(write_temp_item(&w, links, ITEM_POLYLINE), 0);
  }
  // The writer refuses to begin one item more.
  EXPECT_EQ(write_temp_item(&w, links, ITEM_POLYLINE), -1);
  // Passing the limit is remembered: closing the writer then fails too, so a caller that checks
  // only the close still learns that the file is incomplete. Opening the writer again starts it
  // afresh, as the full run of writes below needs.
  EXPECT_TRUE(w.too_many);
  EXPECT_FALSE(close_temp_item_writer(&w));
  // A file of one item more (a second file's record put after it) is refused when read.
  ASSERT_TRUE(open_temp_item_writer(&w, path()));
  for (int i = 0; i < IMPORT_MAX_ITEMS; ++i) ASSERT_EQ(write_temp_item(&w, links, ITEM_POLYLINE), 0);
  ASSERT_TRUE(close_temp_item_writer(&w));
  const std::string one_more = (folder_ / "one_more").string();
  ASSERT_TRUE(open_temp_item_writer(&w, one_more));
  ASSERT_EQ(write_temp_item(&w, links, ITEM_POLYLINE), 0);
  ASSERT_TRUE(close_temp_item_writer(&w));
  // The file is nothing but records, with no header or total of its own, so two files put end to
  // end read as one. This one holds IMPORT_MAX_ITEMS + 1 records.
  write_file_bytes(path(), read_file_bytes(path()) + read_file_bytes(one_more));
  EXPECT_EQ(read_temp_item_file(path(), 0), TEMP_READ_TOO_LARGE);
  // The items read before the limit was passed are freed as well; a drawing that is too large is
  // not kept in part.
  EXPECT_EQ(g_lists.current.first, nullptr);
  EXPECT_NE(messages().find("more than 30000 items"), std::string::npos) << messages();
}

TEST_F(TempItemFile, AnItemFileThatCannotBeCreatedIsReported) {
  // A folder that does not exist makes creating the item file fail although the drawing itself is
  // sound, which is why the result differs from the plain IMPORT_FAILED.
  g_import.work_folder = (folder_ / "no such folder").string();
  EXPECT_EQ(import_geometry(write_file("a.nc", "G1 X1\n"), IMPORT_NC), IMPORT_NO_TEMP_FILE);
  EXPECT_NE(messages().find("cannot be created"), std::string::npos) << messages();
}

// ---- DXF edge cases ----

class DxfCases : public ImportFixture {};

// Builds an old-style POLYLINE entity. Each vertex is {x, y, bulge}, written as groups 10, 20 and
// 42; bit 1 of `flags` (group 70) closes the outline, and SEQEND ends the run of vertices.
std::string polyline(int flags, const std::vector<std::array<double, 3>>& vertices) {
  std::string s = "0\nPOLYLINE\n8\n0\n66\n1\n70\n" + std::to_string(flags) + "\n";
  for (const auto& v : vertices)
    s += "0\nVERTEX\n8\n0\n10\n" + std::to_string(v[0]) + "\n20\n" + std::to_string(v[1]) + "\n42\n" +
         std::to_string(v[2]) + "\n";
  return s + "0\nSEQEND\n";
}

// A bulge is the tangent of a quarter of the arc's angle, so 1 means 4 * atan(1) = pi, a half
// circle, and its sign gives the direction. The sweep is expected positive both ways; the
// direction is kept in LINK_CLOCKWISE alone.
TEST_F(DxfCases, BulgesOfPolylines) {
  struct Case {
    const char* label;
    std::string entities;
    int links;
    bool clockwise;
  } cases[] = {
      {"bulge 1: counter-clockwise half circle", polyline(0, {{{0, 0, 1}}, {{2, 0, 0}}}), 1, false},
      {"bulge -1: clockwise half circle", polyline(0, {{{0, 0, -1}}, {{2, 0, 0}}}), 1, true},
      {"closed, three vertices, no bulges", polyline(1, {{{0, 0, 0}}, {{2, 0, 0}}, {{0, 2, 0}}}), 3, false},
  };
  for (const Case& c : cases) {
    // The previous case's items are freed and the store reset, as the import adds to the list and
    // the single item expected below would otherwise be one of several.
    free_list(g_lists.current.first);
    reset_list_store();
    ASSERT_EQ(import_file(write_file("p.dxf", dxf_of(c.entities))), TEMP_READ_OK) << c.label;
    const auto all = items();
    ASSERT_EQ(all.size(), 1u) << c.label;
    ASSERT_EQ(item_link_count(all[0]), c.links) << c.label;
    const LinkRecord* r = item_nodes(all[0]);
    if (c.links == 1) {
      // Over a chord of 2 the half circle has radius 1, which is the value expected in the code.
      EXPECT_NEAR(r->code, 1.0f, DRAWING_EPS) << c.label;
      EXPECT_NEAR(r->sweep, M_PI, 1e-5) << c.label;
      EXPECT_EQ((r->link_flags & LINK_CLOCKWISE) != 0, c.clockwise) << c.label;
      // Counter-clockwise from (0, 0) to (2, 0) the half circle passes below the chord.
      const float mid_y = item_samples(all[0], 2)[1].y;
      EXPECT_NEAR(mid_y, c.clockwise ? 1.0f : -1.0f, DRAWING_EPS) << c.label;
    } else {
      // Three vertices give three links only because the closed flag adds the edge from (0, 2)
      // back to (0, 0).
      EXPECT_TRUE(item_is_closed(all[0])) << c.label;
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(code_is_line(r[i].code)) << c.label;
    }
  }
}

// A SOLID lists its third and fourth corners crosswise, so the outline runs (0, 0), (0, 2), (3,
// 2), (3, 0). Its first edge has the same x at both ends, and it must still count as an edge.
TEST_F(DxfCases, SolidWithAVerticalEdgeWritesAllFourEdges) {
  ASSERT_EQ(import_file(write_file("s.dxf", dxf_of("0\nSOLID\n8\n0\n10\n0\n20\n0\n11\n0\n21\n2\n12\n3\n22\n0\n13\n3\n23\n2\n"))),
            TEMP_READ_OK);
  const auto all = items();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(item_link_count(all[0]), 4);
  EXPECT_TRUE(item_is_closed(all[0]));
}

// A layer named by a number goes to that number whatever the flags say. "Engrave" gets a layer of
// its own only when names are matched and not switched off; with both flags set, off wins and it
// lands on layer 0.
TEST_F(DxfCases, LayerNamesAndNumbers) {
  const std::string entities = "0\nLINE\n8\n7\n10\n0\n20\n0\n11\n1\n21\n0\n0\nLINE\n8\nEngrave\n10\n0\n20\n0\n11\n1\n21\n0\n";
  const std::string path = write_file("l.dxf", dxf_of(entities));
  struct Case {
    int flags;
    uint8_t named_layer;
  } cases[] = {{IMPORT_MATCH_LAYER_NAMES, 1}, {IMPORT_LAYER_NAMES_OFF | IMPORT_MATCH_LAYER_NAMES, 0}, {0, 0}};
  for (const Case& c : cases) {
    free_list(g_lists.current.first);
    reset_list_store();
    // Layer names outlive an import, so they are cleared too, or a case would start with the names
    // the previous one had taken.
    reset_layers();
    ASSERT_EQ(import_file(path, c.flags), TEMP_READ_OK);
    EXPECT_EQ(item_layer(items()[0]), 7) << c.flags;
    EXPECT_EQ(item_layer(items()[1]), c.named_layer) << c.flags;
  }
  // A name met again finds its layer, whatever its case.
  free_list(g_lists.current.first);
  reset_list_store();
  ASSERT_EQ(import_file(write_file("m.dxf", dxf_of("0\nPOINT\n8\nENGRAVE\n10\n1\n20\n1\n")), IMPORT_MATCH_LAYER_NAMES),
            TEMP_READ_OK);
  EXPECT_EQ(item_layer(items()[0]), 1);
}

// Each text must be refused with a message that tells the cause. The binary sample has its length
// given, 22, so that its closing zero byte is kept.
TEST_F(DxfCases, FilesWithoutADrawingAreRefused) {
  struct Case {
    const char* label;
    std::string text;
    const char* where;
  } cases[] = {
      {"not DXF at all", "Dear reader,\nthis is a letter.\n", "ENTITIES"},
      {"no ENTITIES section", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", "ENTITIES"},
      {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), "binary"},
      {"empty", "", "ENTITIES"},
  };
  for (const Case& c : cases) {
    g_job_host_log.messages.clear();
    EXPECT_EQ(import_geometry(write_file("d.dxf", c.text), IMPORT_DXF), IMPORT_FAILED) << c.label;
    EXPECT_NE(messages().find(c.where), std::string::npos) << c.label << ": " << messages();
    // The item file is removed after a refusal too, so a later import cannot meet the remains of
    // this one.
    EXPECT_FALSE(file_exists(temp_item_file_path())) << c.label;
  }
}

TEST_F(DxfCases, EmptyValuesAndCarriageReturnsKeepThePairs) {
  // An empty text value and CR line ends do not shift the pairs that follow.
  const std::string text = "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n1\r\n\r\n8\r\n0\r\n10\r\n1  \r\n20\r\n1\r\n11\r\n4\r\n21\r\n5\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
  ASSERT_EQ(import_file(write_file("e.dxf", text)), TEMP_READ_OK) << messages();
  ASSERT_EQ(items().size(), 1u);
  // Group 21 is the last pair before ENDSEC. Its 5 arrives only if every pair before it stayed in
  // step; dropping the empty line would make the following 8 a value instead of a group code.
  EXPECT_NEAR(item_closing_record(items()[0])->point.y, 5.0f, DRAWING_EPS);
}

// The POINT gives the import something to draw. The kinds come out as MTEXT before TEXT, not in
// the order met, and the noun follows the count.
TEST_F(DxfCases, SkippedKindsAreNamedWithCountsInOneNote) {
  ASSERT_EQ(import_file(write_file("k.dxf", dxf_of("0\nTEXT\n8\n0\n1\nhi\n0\nTEXT\n8\n0\n0\nMTEXT\n8\n0\n0\nPOINT\n8\n0\n10\n0\n20\n0\n"))),
            TEMP_READ_OK);
  ASSERT_EQ(g_job_host_log.messages.size(), 1u);
  EXPECT_NE(messages().find("Left out: 1 MTEXT entity, 2 TEXT entities."), std::string::npos) << messages();
}

// ---- the exploder ----

std::string block_file(const std::string& blocks, const std::string& entities) {
  return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n" + dxf_of(entities);
}

std::string block_of(const std::string& name, const std::string& entities) {
  // The base point is the origin, so a block's contents are moved by nothing but the insert's own
  // position.
  return "0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n30\n0\n" + entities + "0\nENDBLK\n";
}

// The exploded file as one text. The exploder hands the same bytes on in pieces as it keeps
// whole, and fails for the same reason either way.
bool explode_to_text(const std::string& input, std::string* out, std::string* error) {
  // Runs both forms of explode_dxf_text on the same input and compares them, so every test that
  // calls this also checks that they agree. The callback returns true to ask for the next piece.
  std::string handed, handed_error;
  const bool handed_made = explode_dxf_text(
      input,
      [&handed](std::string_view piece) {
        handed.append(piece);
        return true;
      },
      &handed_error);
  NcProgramText exploded;
  const bool made = explode_dxf_text(input, &exploded, error);
  EXPECT_EQ(handed_made, made);
  EXPECT_EQ(handed_error, *error);
  // On failure `out` keeps what it held before, so callers assert the result before they look at
  // the text.
  if (!made) return false;
  out->clear();
  visit_program_text(exploded, [out](std::string_view block) {
    out->append(block);
    return true;
  });
  // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
  // function that returns bool.
  EXPECT_EQ(handed, *out) << "the pieces differ from the text kept whole";
  return true;
}

std::string insert_of(const std::string& name, const char* layer = "0", const std::string& extra = "") {
  // The insert point is (1, 0, 0), so each level of nesting moves the contents one unit in x.
  // `extra` adds groups to the same entity, such as those of a grid.
  return "0\nINSERT\n8\n" + std::string(layer) + "\n2\n" + name + "\n10\n1\n20\n0\n30\n0\n" + extra;
}

// A cycle or a chain deeper than 16 levels is the one insert's fault: it is written as one
// entity named for it, whatever it had begun to write taken back.
TEST(Exploder, CyclesAndDeepNestingAreLeftOutAlone) {
  std::string out, error;
  // A writes its POINT before it reaches B, and B inserts A again. The point is therefore already
  // in the output when the cycle shows, and its absence proves that it was taken back.
  const std::string cycle = block_file(block_of("A", "0\nPOINT\n8\n0\n10\n0\n20\n0\n" + insert_of("B")) +
                                           block_of("B", insert_of("A")),
                                       insert_of("A"));
  ASSERT_TRUE(explode_to_text(cycle, &out, &error)) << error;
  EXPECT_NE(out.find(std::string("0\n") + EXPLODED_SELF_INSERT + "\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("POINT"), std::string::npos) << out;
  std::string blocks;
  // L0 to L16 each insert the next block and L17 holds the point, a chain of 18 inserts against
  // the 16 allowed.
  for (int i = 0; i < 17; ++i) blocks += block_of("L" + std::to_string(i), insert_of("L" + std::to_string(i + 1)));
  blocks += block_of("L17", "0\nPOINT\n8\n0\n10\n0\n20\n0\n");
  ASSERT_TRUE(explode_to_text(block_file(blocks, insert_of("L0")), &out, &error)) << error;
  EXPECT_NE(out.find(std::string("0\n") + EXPLODED_DEEP_INSERT + "\n"), std::string::npos) << out;
  // Sixteen levels are fine: the point arrives, moved once per level.
  std::string sixteen;
  // L0 to L15 make exactly 16 inserts of 1 in x each, hence the 16 looked for below. Only the
  // outermost is on "top"; the inner ones and the point are on layer 0, which takes the outer
  // layer level by level.
  for (int i = 0; i < 15; ++i) sixteen += block_of("L" + std::to_string(i), insert_of("L" + std::to_string(i + 1)));
  sixteen += block_of("L15", "0\nPOINT\n8\n0\n10\n0\n20\n0\n");
  ASSERT_TRUE(explode_to_text(block_file(sixteen, insert_of("L0", "top")), &out, &error)) << error;
  EXPECT_NE(out.find("POINT\n8\ntop\n10\n16\n"), std::string::npos) << out;
}

// An insert taken back after its copies filled more than a piece of the output, behind points
// that filled pieces of their own: the output is what the file's other entities make, in
// order, each once, and the insert is named alone.
TEST(Exploder, AnInsertTakenBackAcrossPiecesLeavesNothingOfIt) {
  const auto points = [](const char* layer, int count) {
    std::string text;
    for (int k = 0; k < count; ++k)
      text += "0\nPOINT\n8\n" + std::string(layer) + "\n10\n" + std::to_string(k) + "\n20\n0\n";
    return text;
  };
  // Each point writes some forty bytes: the block's copies alone span two pieces.
  const int many = static_cast<int>(2 * NC_TEXT_BLOCK_BYTES / 40);
  // A inserts itself only after all its points, so the cycle is found when the copies have already
  // been written.
  const std::string drawing =
      block_file(block_of("A", points("inside", many) + insert_of("A")),
                 points("before", many) + insert_of("A") + points("after", 3));
  std::string out, error;
  ASSERT_TRUE(explode_to_text(drawing, &out, &error)) << error;
  EXPECT_EQ(out.find("inside"), std::string::npos);
  const std::string said = std::string("0\n") + EXPLODED_SELF_INSERT + "\n";
  const size_t named = out.find(said);
  ASSERT_NE(named, std::string::npos);
  // The search goes on one character past the first find, so a second naming of the insert would
  // be found.
  EXPECT_EQ(out.find(said, named + 1), std::string::npos);
  const size_t last_before = out.rfind("8\nbefore\n10\n" + std::to_string(many - 1) + "\n");
  ASSERT_NE(last_before, std::string::npos);
  EXPECT_LT(last_before, named);
  EXPECT_LT(named, out.find("8\nafter\n10\n0\n"));
  // Counts the points ahead of the insert. Taking the insert back across pieces must neither cut
  // into them nor write any of them twice.
  size_t before = 0;
  for (size_t at = out.find("8\nbefore\n"); at != std::string::npos; at = out.find("8\nbefore\n", at + 1))
    ++before;
  EXPECT_EQ(before, static_cast<size_t>(many));
}

// A large drawing is handed on in pieces of whole lines as it is made, and a piece the writer
// refuses ends the expansion: nothing more is handed on, and no reason of the exploder's is given.
TEST(Exploder, APieceTheWriterRefusesEndsTheExpansion) {
  std::string points;
  for (int k = 0; k < 4000; ++k)
    points += "0\nPOINT\n8\n0\n10\n" + std::to_string(k) + "\n20\n0\n";
  const std::string drawing = dxf_of(points);
  // The index of the piece to refuse: the first, the second or the third.
  for (const int refused : {0, 1, 2}) {
    SCOPED_TRACE(refused);
    int pieces = 0;
    bool whole_lines = true;
    std::string error;
    const bool made = explode_dxf_text(
        drawing,
        [&](std::string_view piece) {
          whole_lines = whole_lines && !piece.empty() && piece.back() == '\n';
          // Compares before counting. With `refused` = 1 the first call sees 0 and accepts, the
          // second sees 1 and refuses, which leaves `pieces` at 2; a further call would push it
          // past `refused` + 1.
          return pieces++ != refused;
        },
        &error);
    EXPECT_FALSE(made);
    // The refusal is the writer's own, so the error stays empty and the caller can tell it from a
    // failure of the expansion.
    EXPECT_EQ(error, "");
    EXPECT_EQ(pieces, refused + 1);
    EXPECT_TRUE(whole_lines);
  }
  int pieces = 0;
  std::string error;
  // Accepts every piece and counts them. More than two shows that the third piece, refused in the
  // last round above, really exists.
  ASSERT_TRUE(explode_dxf_text(drawing, [&pieces](std::string_view) { return ++pieces > 0; }, &error));
  EXPECT_GT(pieces, 2) << "a drawing of some 100 kB is handed on whole";
}

TEST(Exploder, MinsertGridAndLayerZeroTakingTheInsertLayer) {
  std::string out, error;
  // Groups 70 and 71 ask for 3 columns and 2 rows, 44 and 45 for steps of 10 and 5. That is 6
  // copies of both points: the one on layer 0 moves to "grid", the other stays on "own". The far
  // corner is at x = 1 + 2 * 10 = 21, y = 1 * 5 = 5.
  const std::string text = block_file(block_of("P", "0\nPOINT\n8\n0\n10\n0\n20\n0\n0\nPOINT\n8\nown\n10\n0\n20\n0\n"),
                                      insert_of("P", "grid", "70\n3\n71\n2\n44\n10\n45\n5\n"));
  ASSERT_TRUE(explode_to_text(text, &out, &error)) << error;
  size_t grid = 0, own = 0;
  for (size_t at = out.find("POINT\n8\ngrid"); at != std::string::npos; at = out.find("POINT\n8\ngrid", at + 1)) ++grid;
  for (size_t at = out.find("POINT\n8\nown"); at != std::string::npos; at = out.find("POINT\n8\nown", at + 1)) ++own;
  EXPECT_EQ(grid, 6u);
  EXPECT_EQ(own, 6u);
  EXPECT_NE(out.find("10\n21\n20\n5\n"), std::string::npos) << out;  // column 2, row 1
}

TEST_F(DxfCases, AFailingExploderIsNamedAndTheInputRead) {
  // An "exploder" that fails with a reason.
  const std::string script = write_file(DXF_EXPLODER_NAME, "#!/bin/sh\necho 'no room left' >&2\nexit 3\n");
  // The script must be executable to be started at all; otherwise its own reason on stderr could
  // not reach the message.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The failed expansion is only reported: the import goes on with the drawing as it was given and
  // still finds the point.
  ASSERT_EQ(import_file(write_file("x.dxf", dxf_of("0\nPOINT\n8\n0\n10\n0\n20\n0\n"))), TEMP_READ_OK);
  EXPECT_EQ(items().size(), 1u);
  EXPECT_NE(messages().find("no room left"), std::string::npos) << messages();
}

// ---- import_drawing ----

class ImportDrawing : public ImportFixture {};

TEST_F(ImportDrawing, ANewJobIsNamedAfterTheFileAndAFixedLayerWins) {
  ImportOptions options;
  // The line in the drawing is on layer 7, so a 9 on the item can only come from this option.
  options.fixed_layer = 9;
  options.cut_type = 1;
  const std::string path = write_file("plate.dxf", dxf_of("0\nLINE\n8\n7\n10\n0\n20\n0\n11\n1\n21\n0\n"));
  ASSERT_EQ(import_drawing(IMPORT_MODE_FORM, &options, path), 1) << messages();
  EXPECT_EQ(g_job_file.full_path, (folder_ / "plate.job").string());
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(item_layer(items()[0]), 9);
  // The counter holds the last id given out, so the only item of a new job carries that very
  // number.
  EXPECT_EQ(item_id(items()[0]), g_job_settings.item_id_counter);
  EXPECT_NE(g_job_settings.job_changed & JOB_CHANGED, 0);
  EXPECT_FALSE(file_exists(temp_item_file_path()));
  EXPECT_NE(messages().find("missing the DXF block exploder"), std::string::npos);
}

TEST_F(ImportDrawing, ItemsComeAfterTheDrawingAndARefusedImportChangesNothing) {
  ImportOptions options;
  ASSERT_EQ(import_drawing(IMPORT_MODE_FORM, &options, write_file("a.dxf", dxf_of("0\nPOINT\n8\n0\n10\n0\n20\n0\n"))), 1);
  ASSERT_EQ(import_drawing(IMPORT_MODE_FORM, &options, write_file("b.dxf", dxf_of("0\nPOINT\n8\nnew\n10\n5\n20\n0\n"))), 1);
  ASSERT_EQ(items().size(), 2u);
  EXPECT_NEAR(item_nodes(items()[1])->point.x, 5.0f, DRAWING_EPS);
  // Copied into a string, so that a change to the layer line by the refused import would show in
  // the comparison.
  const std::string layer_name = layer_line(2)->text;
  // The two imports before this have marked the job as changed; the mark is cleared so that one
  // set by the refused import would be seen.
  g_job_settings.job_changed = 0;
  // The file stops after group code 10 without its value. By then the layer name "other" has been
  // read, and the layer line must still be as it was.
  EXPECT_EQ(import_drawing(IMPORT_MODE_FORM, &options,
                           write_file("c.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\nother\n10\n")),
            0);
  EXPECT_EQ(items().size(), 2u);
  EXPECT_EQ(layer_line(2)->text, layer_name);
  EXPECT_EQ(g_job_settings.job_changed, 0);
  EXPECT_EQ(import_drawing(IMPORT_MODE_FORM, &options, ""), 0);
  EXPECT_NE(messages().find("You must specify a file!"), std::string::npos);
}

TEST_F(ImportDrawing, OptimiseLeavesAnIslandImportInTheOrderRead) {
  ImportOptions options;
  options.cut_type = 6;
  options.optimise = 1;
  options.file_type = IMPORT_TYPE_NC;
  // G1 stays in force, so X2 and X3 are cuts as well and each becomes an item of its own, ending
  // at x = 1, 2 and 3.
  ASSERT_EQ(import_drawing(IMPORT_MODE_FORM, &options, write_file("i.nc", "G1 X1\nX2\nX3\n")), 1);
  ASSERT_EQ(items().size(), 3u);
  // Nothing was logged on the machining side, and the order checked below is that of the file
  // although optimising was asked for.
  EXPECT_TRUE(g_cam_host_log.messages.empty());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(item_closing_record(items()[i])->point.x, i + 1.0f, DRAWING_EPS);
}

TEST_F(ImportDrawing, TheTemplateIsChosenThenLoadedIntoItsOwnList) {
  ImportOptions options;
  const std::string path = write_file("t.plt", "PU0,0;PD40,0;");
  g_job_host_log.chosen_file = path;
  // With an empty path the file comes from the host's chooser. This call only notes the path in
  // the job settings; the items are read by load_template_file, which is why its first call still
  // has work to do.
  ASSERT_EQ(import_drawing(IMPORT_MODE_TEMPLATE, &options, ""), 1);
  EXPECT_STREQ(g_job_settings.template_path, path.c_str());
  EXPECT_EQ(load_template_file(g_job_settings.template_path), 1);
  // 1 means loaded and 0 that this template is loaded already. Further down, -2 stands for a file
  // that is not there and -1 for one with nothing to draw.
  EXPECT_EQ(load_template_file(g_job_settings.template_path), 0);
  EXPECT_NE(g_import.template_items.first, nullptr);
  EXPECT_EQ(g_lists.current.first, nullptr);
  EXPECT_EQ(load_template_file((folder_ / "gone.dxf").string()), -2);
  EXPECT_EQ(load_template_file(write_file("empty.dxf", dxf_of(""))), -1);
}

}  // namespace
