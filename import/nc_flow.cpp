// The NC reader's program flow: the whole program is read into memory and run as the machine's
// interpreter runs it, line by line through read_nc_line, with its O-word flow: subroutines
// called with their arguments (each call with its own parameters 1-30 and names), if / elseif
// / else, while and do-while loops, repeats, break and continue of while and do loops, and
// return. A program that opens with % ends at the next %, as it does at M2 and M30. Where the
// interpreter would stop (a block that does not close, a break out of a repeat, loops that run
// on without end) the reading stops and the note names the line and what was not run; a
// subroutine that is not in the file is named, and cuts from where it would have left the tool
// are named, not drawn.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/nc_reader_internal.h"
#include "import/nc_words.h"
#include "job/job_host.h"
#include "platform/files.h"

namespace {

constexpr size_t NC_MAX_LINE = 65536;
// Lines run more than once (loops, calls) beyond this stop the reading: a loop without end.
constexpr int64_t NC_MAX_REPEATED_LINES = 1000000;
// Calls nested deeper than this stop the reading: a subroutine that calls itself without end.
constexpr size_t NC_MAX_CALL_DEPTH = 100;

// One O-word line of the program, and where its block's other lines are.
struct FlowLine {
  std::string label;
  std::string keyword;        // empty: a program number
  std::string error;          // why the line cannot be run
  int64_t opener = -1;        // closers, elseif, else, break, continue, return: the line that
                              // opens their block (for a do loop's closing while, its do)
  int64_t closer = -1;        // openers, elseif, else: the line that closes their block
  std::vector<int64_t> clauses;  // an if: its elseif and else lines and its endif
  bool ends_do = false;       // a while that closes a do loop
};

struct Program {
  std::string text;
  std::vector<size_t> starts;  // of each line in the text; the last entry is the text's end
  std::unordered_map<int64_t, FlowLine> flow;
  std::map<std::string, int64_t> subroutines;  // by label: the sub line
  std::vector<bool> in_definition;             // a line inside a subroutine's definition
  int64_t opening_mark = -1;                   // the line of the opening %, if any

  int64_t count() const { return static_cast<int64_t>(starts.size()) - 1; }
  std::string line(int64_t i) const {
    std::string out;
    for (size_t k = starts[i]; k < starts[i + 1]; ++k)
      if (text[k] != '\r' && text[k] != '\n') out.push_back(text[k]);
    return out;
  }
};

std::string cleaned(std::string line) {
  clean_nc_line(&line);
  return line;
}

bool is_percent_mark(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '%' && line.find_first_not_of(" \t", first + 1) == std::string::npos;
}

bool is_blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// Reads the file into the program; 0, or the refusal shown.
int load_program(ImportRun* run, const std::string& path, Program* program) {
  const int64_t size = file_size(path);
  if (size < 0) return reject_unreadable_file(run, "the file cannot be opened");
  if (size > IMPORT_MAX_TEXT_BYTES) return reject_import_file(run, nullptr, "the file is too large to import");
  program->text.resize(static_cast<size_t>(size));
  FILE* file = std::fopen(path.c_str(), "rb");
  const int open_errno = errno;
  const size_t got = file == nullptr ? 0 : std::fread(program->text.data(), 1, program->text.size(), file);
  if (file != nullptr) std::fclose(file);
  if (file == nullptr)
    return reject_unreadable_file(run, std::string("the file cannot be opened: ") + std::strerror(open_errno));
  if (got != program->text.size()) return reject_unreadable_file(run, "the file cannot be read");
  const std::string& t = program->text;
  for (size_t at = 0; at <= t.size();) {
    program->starts.push_back(at);
    const size_t end = std::min(t.find('\n', at), t.size());
    const std::string where = "line " + std::to_string(program->starts.size());
    if (std::memchr(t.data() + at, '\0', end - at) != nullptr) return reject_import_file(run, where.c_str(), "the file is binary, not an NC program");
    if (end - at > NC_MAX_LINE) return reject_import_file(run, where.c_str(), "the line is too long");
    at = end + 1;
  }
  program->starts.push_back(t.size());
  return 0;
}

// The O-word lines and how their blocks nest, as the interpreter matches them: by their
// labels, each block closed by the line of its own kind and label.
void match_blocks(Program* p) {
  struct Open {
    int64_t line;
    std::string keyword;
  };
  std::vector<Open> open;
  p->in_definition.assign(static_cast<size_t>(p->count()), false);
  for (int64_t i = 0; i < p->count(); ++i) {
    const std::string text = cleaned(p->line(i));
    if (p->opening_mark == -1 && !is_blank(text))
      p->opening_mark = is_percent_mark(text) ? i : -2;  // -2: the program does not open with %
    if (!is_nc_flow_line(text)) continue;
    NcFlowLine read;
    read_nc_flow_line(text, nullptr, &read);
    FlowLine& f = p->flow[i];
    f.label = read.label;
    f.keyword = read.keyword;
    f.error = read.error;
    if (!f.error.empty() || f.keyword.empty() || f.keyword == "call") continue;
    const std::string name = "o" + f.label;
    auto innermost = [&](const std::vector<std::string>& kinds) -> Open* {
      for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (std::find(kinds.begin(), kinds.end(), it->keyword) != kinds.end() && p->flow[it->line].label == f.label)
          return &*it;
      return nullptr;
    };
    const bool top_matches = !open.empty() && p->flow[open.back().line].label == f.label;
    const std::string top = top_matches ? open.back().keyword : "";
    const std::string& k = f.keyword;
    if (k == "sub" || k == "if" || k == "do" || k == "repeat" || (k == "while" && top != "do")) {
      if (k == "sub" && !p->subroutines.emplace(f.label, i).second) f.error = name + " sub is defined twice";
      open.push_back({i, k});
      continue;
    }
    const char* closes = k == "endsub" ? "sub" : k == "endif" ? "if" : k == "endwhile" ? "while" : k == "endrepeat" ? "repeat"
                         : k == "while" ? "do" : k == "elseif" || k == "else" ? "if" : nullptr;
    if (closes != nullptr) {
      if (top != closes) {
        f.error = name + " " + k + " closes no " + closes + " of its label";
        continue;
      }
      FlowLine& opener = p->flow[open.back().line];
      f.opener = open.back().line;
      if (k == "elseif" || k == "else") {
        opener.clauses.push_back(i);
        continue;
      }
      opener.closer = i;
      f.ends_do = k == "while";
      if (k == "endif") {
        opener.clauses.push_back(i);
        for (const int64_t clause : opener.clauses) p->flow[clause].closer = i;
      }
      if (k == "endsub")
        for (int64_t d = open.back().line; d <= i; ++d) p->in_definition[static_cast<size_t>(d)] = true;
      open.pop_back();
      continue;
    }
    // break, continue, return: the block they leave. The interpreter breaks out of and
    // continues while and do loops only, never a repeat.
    const Open* block = k == "return" ? innermost({"sub"}) : innermost({"while", "do"});
    if (block == nullptr)
      f.error = name + " " + k + " stands in no " + (k == "return" ? "sub" : "while or do loop") + " of its label";
    else f.opener = block->line;
  }
  for (const Open& o : open) p->flow[o.line].error = "o" + p->flow[o.line].label + " " + o.keyword + " is never closed";
}

// A call's own parameters, kept while it runs and given back when it returns.
struct Frame {
  int64_t return_line;
  std::unordered_map<int, double> numbered;  // the caller's 1..30
  std::map<std::string, double> named;
  size_t loops;                              // the caller's open loops
};

struct Loop {
  int64_t opener;
  long remaining;  // of a repeat
};

struct Runner {
  ImportRun* run;
  Program* program;
  NcReaderState state;
  std::vector<Frame> frames;
  std::vector<Loop> loops;
  int64_t line = 0;      // the next line to run
  int64_t executed = 0;  // lines run
};

// The line's values, evaluated now; false with the line named when they cannot be.
bool evaluate(Runner* r, int64_t i, NcFlowLine* read) {
  publish_system_parameters(&r->state);
  if (read_nc_flow_line(cleaned(r->program->line(i)), &r->state.parameters, read)) return true;
  note_unread_line(r->run, i + 1, read->error);
  return false;
}

// The reading stops at line i, as the interpreter does: the line is named, and what follows
// it in the file is counted as not run.
void stop_at(Runner* r, int64_t i, const std::string& why) {
  ImportRun* run = r->run;
  run->stop_line = i + 1;
  run->stop_reason = why;
  // Inside a call, the program goes on after the outermost call.
  const int64_t next = r->frames.empty() ? i + 1 : r->frames.front().return_line;
  for (int64_t k = next; k < r->program->count(); ++k) {
    const std::string text = cleaned(r->program->line(k));
    if (!is_blank(text) && !is_percent_mark(text) && !r->program->in_definition[static_cast<size_t>(k)])
      ++run->lines_after_stop;
  }
  r->line = r->program->count();
  r->state.ended = true;
}

// The end of the loop opened at the line: its endwhile, closing while or endrepeat.
int64_t loop_end(const Runner& r, int64_t opener) { return r.program->flow.at(opener).closer; }

void leave_loops_to(Runner* r, int64_t opener, bool including) {
  while (!r->loops.empty() && r->loops.back().opener != opener) r->loops.pop_back();
  if (including && !r->loops.empty()) r->loops.pop_back();
}

void call_subroutine(Runner* r, int64_t i, const FlowLine& f) {
  NcFlowLine read;
  NcReaderState& s = r->state;
  const auto sub = r->program->subroutines.find(f.label);
  const bool evaluated = evaluate(r, i, &read);
  if (sub == r->program->subroutines.end()) {
    // Where the call would have left the tool, and what it set, only the machine knows.
    if (evaluated) note_unread_line(r->run, i + 1, "the subroutine o" + f.label + " is not in the file, so what it cuts is not drawn");
    lose_to_subprogram(&s, "where the subroutine o" + f.label + " left the tool",
                       "by the subroutine o" + f.label + ", which is not in the file");
    return;
  }
  if (r->frames.size() >= NC_MAX_CALL_DEPTH) return stop_at(r, i, "calls nested deeper than 100");
  Frame frame{i + 1, {}, std::move(s.parameters.named), r->loops.size()};
  s.parameters.named.clear();
  for (int n = 1; n <= NC_LAST_CALL_PARAMETER; ++n) {
    const auto found = s.parameters.numbered.find(n);
    if (found != s.parameters.numbered.end()) frame.numbered.emplace(n, found->second);
    s.parameters.numbered.erase(n);
  }
  // Arguments the line could not give are the call's all the same: the subroutine runs, and
  // what it does with them is not known.
  for (int n = 1; !evaluated && n <= NC_LAST_CALL_PARAMETER; ++n)
    set_unknown_parameter(&s.parameters, n, "#" + std::to_string(n) + " was given by the call on line " +
                                                std::to_string(i + 1) + ", which was not read");
  for (size_t n = 0; n < read.values.size() && n < static_cast<size_t>(NC_LAST_CALL_PARAMETER); ++n)
    s.parameters.numbered[static_cast<int>(n) + 1] = read.values[n];
  r->frames.push_back(std::move(frame));
  r->line = sub->second + 1;
}

void return_from_subroutine(Runner* r, int64_t i) {
  NcFlowLine read;
  NcReaderState& s = r->state;
  if (evaluate(r, i, &read)) {
    s.value = read.values.empty() ? 0 : read.values[0];
    s.value_returned = read.values.empty() ? 0 : 1;
  } else {
    s.value = std::nan("");
    s.value_returned = 1;
    s.parameters.unknown_why["#<_value>"] = "#<_value> was returned on line " + std::to_string(i + 1) + ", which was not read";
  }
  Frame& frame = r->frames.back();
  for (int n = 1; n <= NC_LAST_CALL_PARAMETER; ++n) s.parameters.numbered.erase(n);
  for (const auto& [n, v] : frame.numbered) s.parameters.numbered[n] = v;
  s.parameters.named = std::move(frame.named);
  r->loops.resize(std::min(r->loops.size(), frame.loops));
  r->line = frame.return_line;
  r->frames.pop_back();
}

// An if: the first clause whose condition holds runs, or the else.
void branch(Runner* r, int64_t i, const FlowLine& f) {
  NcFlowLine read;
  if (!evaluate(r, i, &read) || read.values.empty()) return stop_at(r, i, "its condition cannot be read");
  if (read.values[0] != 0) {
    r->line = i + 1;
    return;
  }
  for (const int64_t clause : f.clauses) {
    const FlowLine& c = r->program->flow.at(clause);
    r->line = clause + 1;
    if (c.keyword != "elseif") return;
    if (!evaluate(r, clause, &read) || read.values.empty()) return stop_at(r, clause, "its condition cannot be read");
    if (read.values[0] != 0) return;
  }
}

// One O-word line.
void run_flow_line(Runner* r, int64_t i, const FlowLine& f) {
  const std::string& k = f.keyword;
  r->line = i + 1;
  if (!f.error.empty()) return stop_at(r, i, f.error);
  if (k.empty() || k == "endif") return;
  if (k == "sub") {
    r->line = f.closer + 1;  // a definition is run only when called
  } else if (k == "endsub" || k == "return") {
    if (r->frames.empty()) return stop_at(r, i, "o" + f.label + " " + k + " outside a call");
    return_from_subroutine(r, i);
  } else if (k == "call") {
    call_subroutine(r, i, f);
  } else if (k == "if") {
    branch(r, i, f);
  } else if (k == "elseif" || k == "else") {
    r->line = f.closer + 1;  // the clause before it ran
  } else if (k == "do" || (k == "while" && !f.ends_do)) {
    NcFlowLine read;
    const bool looping = r->loops.empty() || r->loops.back().opener != i;
    if (k == "while" && (!evaluate(r, i, &read) || read.values.empty()))
      return stop_at(r, i, "its condition cannot be read");
    if (k == "while" && read.values[0] == 0) {
      if (!looping) r->loops.pop_back();
      r->line = f.closer + 1;
    } else if (looping) {
      r->loops.push_back({i, 0});
    }
  } else if (k == "while") {  // the end of a do loop
    NcFlowLine read;
    if (!evaluate(r, i, &read) || read.values.empty()) return stop_at(r, i, "its condition cannot be read");
    if (read.values[0] != 0) r->line = f.opener + 1;
    else leave_loops_to(r, f.opener, true);
  } else if (k == "endwhile") {
    r->line = f.opener;
  } else if (k == "repeat") {
    NcFlowLine read;
    if (!evaluate(r, i, &read) || read.values.empty()) return stop_at(r, i, "its count cannot be read");
    const long count = static_cast<long>(std::clamp(std::round(read.values[0]), -1.0, 1e9));
    if (count <= 0) r->line = f.closer + 1;
    else r->loops.push_back({i, count});
  } else if (k == "endrepeat") {
    leave_loops_to(r, f.opener, false);
    if (!r->loops.empty() && --r->loops.back().remaining > 0) r->line = f.opener + 1;
    else leave_loops_to(r, f.opener, true);
  } else if (k == "break") {
    leave_loops_to(r, f.opener, true);
    r->line = loop_end(*r, f.opener) + 1;
  } else if (k == "continue") {
    leave_loops_to(r, f.opener, false);
    const FlowLine& loop = r->program->flow.at(f.opener);
    // A while loop tests again at its while; a do loop at its end.
    r->line = loop.keyword == "while" ? f.opener : loop_end(*r, f.opener);
  }
}

}  // namespace

int read_nc_file(ImportRun* run, const std::string& path) {
  Program program;
  if (const int refused = load_program(run, path, &program); refused != 0) return refused;
  match_blocks(&program);
  Runner r{run, &program, {}, {}, {}, 0, 0};
  r.state.program_in_inches = !run->job_in_millimetres;
  const int64_t count = program.count();
  int64_t end_line = count;  // the line the program ended at
  while (r.line < count && !r.state.ended) {
    if (++r.executed % 256 == 1 && job_escape_pressed()) return 1;
    if (r.executed > count + NC_MAX_REPEATED_LINES) {
      stop_at(&r, r.line, "its loops run on past a million lines");
      break;
    }
    const int64_t i = r.line;
    r.state.line_number = i + 1;
    const auto flow = program.flow.find(i);
    if (flow != program.flow.end()) {
      run_flow_line(&r, i, flow->second);
      continue;
    }
    r.line = i + 1;
    const std::string text = program.line(i);
    // A program that opens with % ends at the next one; one that does not, ends at a % too,
    // where the interpreter stops.
    if (is_percent_mark(cleaned(text))) {
      if (i != program.opening_mark) r.state.ended = true;
    } else if (read_nc_line(run, &r.state, text) != 0) {
      return reject_import_file(run, nullptr, write_failure_reason(run));
    } else if (!r.state.stop_reason.empty()) {
      stop_at(&r, i, r.state.stop_reason);
    }
    if (r.state.ended) end_line = i;
  }
  // What follows the end in the file, outside the subroutines it may have called, is never run.
  if (run->stop_line == 0)
    for (int64_t i = end_line + 1; i < count; ++i)
      if (!program.in_definition[static_cast<size_t>(i)]) read_nc_line(run, &r.state, program.line(i));
  return 0;
}
