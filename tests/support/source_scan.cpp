/*
 * Looks for given names in the statements of a source tree, checks the places found against an
 * allow-list, and works out products of literals. A name search starts in for_each_name, which
 * resolves a word and drops members, declarations and names bound elsewhere; find_names and
 * find_own_names turn the uses into matches, and list_bypasses turns matches into report text. The
 * literal half stands apart: scan_products walks chains of factors and asks literal_expression for
 * a bracketed group's value. Nothing is kept between calls, but a NameUse refers into the tree and
 * must not outlive it.
 */
#include "tests/support/source_scan.h"

#include <functional>
#include <map>

// The report has three parts in this order: entries without a reason, matches that no entry
// covers, and entries that matched nothing.
std::string list_bypasses(const std::vector<SourceMatch>& matches,
                          const std::vector<AllowedPlace>& allowed) {
  std::string report;
  std::vector<int> uses(allowed.size(), 0);
  std::set<std::string> told;  // one report a line
  for (const AllowedPlace& place : allowed)
    if (place.why.empty()) report += "allowed without a reason: " + place.file + " " + place.place + "\n";
  for (const SourceMatch& match : matches) {
    bool is_allowed = false;
    // The loop runs on after a hit, so two entries for the same file and place are both counted
    // and neither is reported as stale.
    for (std::size_t k = 0; k < allowed.size(); ++k) {
      if (allowed[k].file != match.file || allowed[k].place != match.place) continue;
      ++uses[k];
      is_allowed = true;
    }
    // The finished line is also the key in `told`: a name used twice on one source line of a
    // function is reported once.
    const std::string line = match.file + ":" + std::to_string(match.line) + ": in " +
                             (match.place.empty() ? "(no name)" : match.place) + ": " + match.text + "\n";
    if (!is_allowed && told.insert(line).second) report += line;
  }
  for (std::size_t k = 0; k < allowed.size(); ++k)
    if (uses[k] == 0)
      report += "allowed but no longer found (remove the entry): " + allowed[k].file + " " +
                allowed[k].place + "\n";
  return report;
}

// A line outside 1 to lines.size() gives an empty text instead of a read out of bounds.
SourceMatch match_at(const SourceFile& file, const Statement& statement, int line) {
  std::string text = line >= 1 && static_cast<std::size_t>(line) <= file.lines.size()
                         ? file.lines[static_cast<std::size_t>(line - 1)]
                         : "";
  // A blank line gives npos, and substr(npos) would throw, so that case becomes an empty text
  // first.
  const std::size_t first = text.find_first_not_of(" \t");
  text = first == std::string::npos ? "" : text.substr(first);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return {file.path, line, statement.place, text};
}

// Takes the start of the whole qualified name, because the token before its last part would be
// "::".
bool is_member(const std::vector<Token>& tokens, std::size_t name_start) {
  return name_start > 0 && tokens[name_start - 1].kind == TokenKind::PUNCT &&
         (tokens[name_start - 1].text == "." || tokens[name_start - 1].text == "->");
}

namespace {

// "std::filesystem::copy_file" gives "copy_file"; a name without "::" comes back whole.
std::string last_part(const std::string& name) {
  const std::size_t at = name.rfind("::");
  return at == std::string::npos ? name : name.substr(at + 2);
}

}  // namespace

// Judged from the one or two tokens before the name. The keywords excluded below are words too,
// but an expression follows them, not a declared name.
bool is_declared_here(const std::vector<Token>& tokens, std::size_t at) {
  const Token* prev = at > 0 ? &tokens[at - 1] : nullptr;
  // A declaration names its own variable or function: a type stands before it.
  if (prev && prev->kind == TokenKind::WORD && prev->text != "return" && prev->text != "throw" &&
      prev->text != "else" && prev->text != "case" && prev->text != "do")
    return true;
  // A "*" counts as part of a type if a word or ">" stands before it: "FILE * f" declares f, while
  // in "( * f" the star follows "(" and is a dereference.
  if (prev && prev->kind == TokenKind::PUNCT &&
      (prev->text == ">" || prev->text == "*" || prev->text == "&&" || prev->text == "~"))
    return !(prev->text == "*" && at >= 2 && tokens[at - 2].kind != TokenKind::WORD &&
             tokens[at - 2].text != ">");
  // A reference declared: "LineCopy& copy".
  return prev && prev->text == "&" && at >= 2 && tokens[at - 2].kind == TokenKind::WORD &&
         tokens[at - 2].text != "return";
}

// The declaration test comes first, since "std::string copy(text)" also has a "(" after the name
// and would pass for a call.
bool is_named_use(const std::vector<Token>& tokens, std::size_t at) {
  const Token* prev = at > 0 ? &tokens[at - 1] : nullptr;
  const Token* next = at + 1 < tokens.size() ? &tokens[at + 1] : nullptr;
  if (is_declared_here(tokens, at)) return false;
  if (next && next->text == "(") return true;
  // Its address or value handed on: "= fopen;", "(fopen)", "&fopen".
  const bool value_before = prev && (prev->text == "=" || prev->text == "(" || prev->text == "," ||
                                     prev->text == "&" || prev->text == "return");
  // Both sides must fit: "= fopen;" is a value handed on, "= fopen + 1" is not.
  const bool value_after = !next || next->text == ";" || next->text == ")" || next->text == ",";
  return value_before && value_after;
}

// Runs from the cheapest test to the loosest. With "fopen" banned, "std::fopen" binds, "fopen"
// binds unless the tree has its own function of that name, and "nc::fopen" does not.
bool binds_to(const SourceTree& tree, const SourceFile& file, const std::string& resolved,
              const std::string& banned) {
  if (last_part(resolved) != last_part(banned)) return false;
  std::string full = banned;
  // The C library's names are the same with std:: or the global "::" before them.
  const bool c_name = full.find("::") == std::string::npos;
  std::string name = resolved;
  // Five is the length of "std::". After this `name` differs from `resolved` exactly when the
  // prefix was written, which the own-function test below relies on.
  if (c_name && name.rfind("std::", 0) == 0) name.erase(0, 5);
  // Written without qualification, the tree's own function of that name hides the library's
  // where it is seen: declared in a header, or in the file itself.
  auto own_function = [&](const std::string& n) {
    // This set holds what headers declare or define; a function defined in a .cpp file is found
    // through the file's own list.
    if (tree.tables.defined_functions.count(n)) return true;
    for (const FunctionBody& f : file.functions)
      if (f.name == n) return true;
    return false;
  };
  // A banned name with a namespace passes through here, because the function names compared are
  // single words.
  if (name == full && name == resolved && own_function(name)) return false;
  if (name == full) return true;
  if (c_name) return false;  // another namespace's function of the same name
  if (name.find("::") == std::string::npos) {
    // Unqualified: the tree's own function of that name, unless a using brings the banned one;
    // otherwise found by a using-directive or by its arguments' namespace.
    if (own_function(name)) {
      // With "using namespace std::filesystem;" the space joined to "copy_file" gives the banned
      // name in full, so the use counts although the tree has its own copy_file.
      for (const std::string& space : file.used_namespaces)
        if (space + "::" + name == full) return true;
      return false;
    }
    // Found by its arguments' namespace: the file system's functions take its paths.
    return full.rfind("std::filesystem::", 0) == 0;
  }
  // Partly qualified: a tail of the full name ("filesystem::copy_file").
  return full.size() > name.size() &&
         full.compare(full.size() - name.size(), name.size(), name) == 0 &&
         full[full.size() - name.size() - 1] == ':';
}

namespace {

// Whether the function (or the file, outside functions) declares a variable of that name,
// which hides a library function of the same name: "auto unlink = [](...)".
bool declared_in_place(const SourceFile& file, const std::string& place, const std::string& name) {
  for (const Statement& s : file.statements) {
    if (s.place != place) continue;
    // Both neighbours are read, so the first and last tokens are left out. In "auto unlink = [" k
    // is 1, with "auto" before and "=" after.
    for (std::size_t k = 1; k + 1 < s.tokens.size(); ++k)
      if (s.tokens[k].text == name && s.tokens[k].kind == TokenKind::WORD &&
          (s.tokens[k - 1].kind == TokenKind::WORD || s.tokens[k - 1].text == "*" ||
           s.tokens[k - 1].text == "&") &&
          s.tokens[k - 1].text != "return" && (s.tokens[k + 1].text == "=" || s.tokens[k + 1].text == "{"))
        return true;
  }
  return false;
}

}  // namespace

// Visits go in tree, statement and token order. A qualified name skips the declaration and use
// tests, which concern names written bare.
void for_each_name(const SourceTree& tree, const std::vector<std::string>& banned,
                   const std::function<void(const NameUse&)>& visit, bool own) {
  // A cheap filter: most words are turned away by this lookup before resolve_name has to run.
  std::set<std::string> last_parts;
  for (const std::string& b : banned) last_parts.insert(last_part(b));
  for (const auto& file : tree.files)
    for (const Statement& s : file->statements)
      for (std::size_t k = 0; k < s.tokens.size(); ++k) {
        if (s.tokens[k].kind != TokenKind::WORD || !last_parts.count(s.tokens[k].text)) continue;
        // Only the name's last part: "std" of std::fopen is not looked at.
        if (k + 1 < s.tokens.size() && s.tokens[k + 1].text == "::") continue;
        // If `start` still equals k after resolving, the name is treated as written without
        // qualification.
        std::size_t start = k;
        const std::string resolved = resolve_name(tree, *file, s.tokens, k, &start);
        if (is_member(s.tokens, start)) continue;
        for (const std::string& b : banned) {
          // Own names must equal the resolved name exactly; banned ones go through the looser
          // binds_to.
          if (own ? resolved != b : !binds_to(tree, *file, resolved, b)) continue;
          // Unqualified, a namespace's function is found only by a call; a C function's name
          // handed on as a value is the function too.
          const bool call = k + 1 < s.tokens.size() && s.tokens[k + 1].text == "(";
          if (own ? start == k && is_declared_here(s.tokens, k)
                  : start == k && !(b.find("::") == std::string::npos ? is_named_use(s.tokens, k)
                                                                       : call && is_named_use(s.tokens, k)))
            continue;
          // A local variable can hide a bare name only; "std::unlink" still means the library's
          // function.
          if (!own && start == k && declared_in_place(*file, s.place, s.tokens[k].text)) continue;
          visit({*file, s, start, k, b});
          // One visit a token: with both "fopen" and "std::fopen" banned, a use of std::fopen
          // would otherwise be reported twice.
          break;
        }
      }
}

// The line is that of the name itself, not of the statement's start, so a call deep in a long
// statement is shown where it stands.
std::vector<SourceMatch> find_names(const SourceTree& tree, const std::vector<std::string>& banned) {
  std::vector<SourceMatch> found;
  for_each_name(tree, banned, [&](const NameUse& use) {
    found.push_back(match_at(use.file, use.statement, use.statement.tokens[use.name].line));
  });
  return found;
}

std::vector<SourceMatch> find_own_names(const SourceTree& tree, const std::vector<std::string>& names) {
  std::vector<SourceMatch> found;
  for_each_name(
      tree, names,
      [&](const NameUse& use) {
        found.push_back(match_at(use.file, use.statement, use.statement.tokens[use.name].line));
      },
      true);
  return found;
}

// In "f(a, g(b, c))" with `open` at 1 the result is [2, 3) and [4, 10), and `close` is 10: the
// inner comma stands at depth 2 and does not split.
std::vector<std::pair<std::size_t, std::size_t>> call_arguments(const std::vector<Token>& tokens,
                                                                std::size_t open, std::size_t* close) {
  std::vector<std::pair<std::size_t, std::size_t>> arguments;
  int depth = 0;
  std::size_t begin = open + 1;
  for (std::size_t k = open; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (t.kind != TokenKind::PUNCT) continue;
    if (t.text == "(" || t.text == "[" || t.text == "{") ++depth;
    if (t.text == ")" || t.text == "]" || t.text == "}") {
      if (--depth == 0) {
        // "f()" has nothing between the brackets and gives no argument.
        if (k > begin) arguments.push_back({begin, k});
        if (close) *close = k;
        return arguments;
      }
    }
    if (depth == 1 && t.text == ",") {
      arguments.push_back({begin, k});
      begin = k + 1;
    }
  }
  // An unclosed call sets `close` to tokens.size(), so callers must compare it before using it as
  // an index.
  if (close) *close = tokens.size();
  return arguments;
}

// A path without '/' comes back whole, since find gives npos.
std::string folder_of_path(const std::string& path) { return path.substr(0, path.find('/')); }

namespace {

// A recursive descent over [at, end): sum calls product, product calls primary, and primary calls
// sum for brackets, so "2 + 3 * 4" gives 14. `failed` is never cleared, and a value means nothing
// once it is set.
struct DoubleReader {
  const std::vector<Token>& t;
  std::size_t at;
  std::size_t end;
  bool failed = false;
  double primary() {
    if (at >= end) {
      failed = true;
      return 0;
    }
    const Token& token = t[at++];
    if (token.text == "(") {
      const double v = sum();
      if (at >= end || t[at].text != ")") failed = true;
      // Stepping on after a missing ")" can put `at` past `end`; the later tests use < and >=, so
      // nothing is read there.
      ++at;
      return v;
    }
    if (token.text == "-") return -primary();
    if (token.text == "+") return primary();
    if (token.kind == TokenKind::NUMBER) {
      const std::optional<double> v = literal_value(token.text);
      if (!v) failed = true;
      return v ? *v : 0;
    }
    // A name, string or call has no value here, and one of them fails the whole expression.
    failed = true;
    return 0;
  }
  // Works from left to right and in double: "7 / 2" gives 3.5, even for integer literals.
  double product() {
    double v = primary();
    while (!failed && at < end && (t[at].text == "*" || t[at].text == "/")) {
      const bool times = t[at++].text == "*";
      const double r = primary();
      v = times ? v * r : v / r;
    }
    return v;
  }
  double sum() {
    double v = product();
    while (!failed && at < end && (t[at].text == "+" || t[at].text == "-")) {
      const bool plus = t[at++].text == "+";
      const double r = product();
      v = plus ? v + r : v - r;
    }
    return v;
  }
};

// Counts one kind of bracket and returns `to` when none closes. Callers then step to `to` + 1, so
// their loops must test with <.
std::size_t matching(const std::vector<Token>& t, std::size_t open, std::size_t to) {
  const std::string o = t[open].text;
  const std::string c = o == "(" ? ")" : o == "[" ? "]" : o == "<" ? ">" : "}";
  int depth = 0;
  for (std::size_t k = open; k < to; ++k) {
    if (t[k].text == o) ++depth;
    if (t[k].text == c && --depth == 0) return k;
  }
  return to;
}

// Leading zeros do not count, trailing ones do: "0.0254" has 3 digits and "25.40" has 4. An
// exponent or suffix ends the count.
int significant_digits(const std::string& text) {
  int digits = 0;
  bool started = false;
  for (char c : text) {
    if (c == 'e' || c == 'E' || c == 'f' || c == 'F') break;
    if (c >= '1' && c <= '9') started = true;
    if (started && c >= '0' && c <= '9') ++digits;
  }
  return digits;
}

// "inches * 2.54 * 10.0" puts out 2.54, then 10.0, then the chain's 25.4. What stands in brackets
// is scanned as chains of its own before the enclosing chain is put out.
void scan_products(const std::vector<Token>& t, std::size_t from, std::size_t to,
                   std::vector<LiteralProduct>* out) {
  std::size_t i = from;
  while (i < to) {
    // One chain: operand (('*' | '/') operand)*.
    double value = 1;
    bool any_literal = false, floating = false, operand = false;
    int line = t[i].line;
    // Says how the next operand enters the value. In "x / (254.0 / 10.0)" it is set before the
    // group, so 1 is divided by 25.4.
    bool divide = false;
    for (;;) {
      while (i < to && (t[i].text == "-" || t[i].text == "+") && !operand) ++i;
      if (i >= to) break;
      std::optional<double> literal;
      bool literal_float = false;
      const Token& token = t[i];
      if (token.kind == TokenKind::NUMBER) {
        literal = literal_value(token.text);
        literal_float = is_floating_literal(token.text);
        if (literal) out->push_back({*literal, literal_float, significant_digits(token.text), token.line});
        ++i;
      } else if (token.text == "(") {
        const std::size_t close = matching(t, i, to);
        scan_products(t, i + 1, close, out);
        // Gives nothing if the group holds a name; the group is then an operand that leaves the
        // value unchanged.
        literal = literal_expression(t, i + 1, close);
        for (std::size_t k = i + 1; k < close; ++k)
          if (t[k].kind == TokenKind::NUMBER && is_floating_literal(t[k].text)) literal_float = true;
        i = close + 1;
      } else if (token.kind == TokenKind::WORD) {
        // A name, a call, a member, a subscript, a cast: no literal, but its insides are read.
        while (i < to) {
          if (t[i].kind == TokenKind::WORD || t[i].text == "::" || t[i].text == "." || t[i].text == "->") {
            // The "<double>" of static_cast<double> must be skipped whole, or its "<" would end
            // the chain.
            const bool cast = t[i].text.size() > 5 && t[i].text.compare(t[i].text.size() - 5, 5, "_cast") == 0;
            ++i;
            if (cast && i < to && t[i].text == "<") i = matching(t, i, to) + 1;
          } else if (t[i].text == "(" || t[i].text == "[") {
            const std::size_t close = matching(t, i, to);
            scan_products(t, i + 1, close, out);
            i = close + 1;
          } else {
            break;
          }
        }
      } else {
        // Stepping over the token keeps the outer loop moving; without it a "," or ";" would be
        // met forever.
        ++i;
        break;  // no operand: the chain ends here
      }
      operand = true;
      if (literal) {
        any_literal = true;
        floating = floating || literal_float;
        value = divide ? value / *literal : value * *literal;
      }
      if (i < to && (t[i].text == "*" || t[i].text == "/")) {
        divide = t[i].text == "/";
        ++i;
        operand = false;
        continue;
      }
      break;
    }
    // Zero digits mark a chain. A literal standing alone is therefore put out twice, once with its
    // digits and once as a chain of one.
    if (any_literal) out->push_back({value, floating, 0, line});
  }
}

}  // namespace

std::optional<double> literal_expression(const std::vector<Token>& tokens, std::size_t from,
                                         std::size_t to) {
  if (from >= to) return std::nullopt;
  DoubleReader reader{tokens, from, to};
  const double v = reader.sum();
  // The whole range must be used up: "2 3" reads 2 without failing but stops before `to`.
  if (reader.failed || reader.at != to) return std::nullopt;
  return v;
}

std::vector<LiteralProduct> literal_products(const std::vector<Token>& tokens) {
  std::vector<LiteralProduct> out;
  scan_products(tokens, 0, tokens.size(), &out);
  return out;
}
